// The real program under Xvfb against the devserver: a stored code opens the watch stream at
// start-up and keeps it while the program runs; with no code no stream is opened.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/http.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"
#include "integration/data/wait.h"

using namespace plinq;
using namespace std::chrono_literals;
using plinq::testing::DevServerProcess;
using plinq::testing::wait_for;

namespace {

// Each test gets its own home directory and at most one child process. An empty home and a pid of
// -1 mean there is nothing to remove or kill, and TearDown depends on both, because gtest still
// runs it after SetUp has skipped.
class ProgramStream : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::start_xvfb(800, 600)) GTEST_SKIP() << "Xvfb is not installed";
    home = e2e::make_temp_dir();
    std::filesystem::create_directories(home + "/quorbel plinq");
  }
  void TearDown() override {
    if (pid > 0) e2e::kill_child(pid);
    if (!home.empty()) std::filesystem::remove_all(home);
  }
  // The settings have to be on disk before the spawn, since the program reads its code at
  // start-up. The temporary ofstream closes at the end of its statement, which flushes the file in
  // time.
  void start(const DevServerProcess& dev, const std::string& settings) {
    std::ofstream(home + "/quorbel plinq/settings.json") << settings;
    std::vector<std::string> env = dev.program_env();
    env.push_back("APPDATA=" + home);
    pid = e2e::spawn(PLINQ_PROGRAM, env, home + "/output.txt");
    ASSERT_GT(pid, 0);
  }
  // What the service sees: open watch replies and data lines sent.
  static Json status(const DevServerProcess& dev) {
    HttpClient client;
    auto r = client.fetch(HttpRequest{.url = dev.primary_host() + "/devserver/status"});
    return r.ok() ? parse_json(r.value->body).value_or(Json()) : Json();
  }

  std::string home;
  pid_t pid = -1;
};

TEST_F(ProgramStream, StoredCodeIsWatchedWhileTheProgramRuns) {
  DevServerProcess dev({"--code=PROG01", "--mirror-version=2.0.2"});
  start(dev, R"({"code":"PROG01","show":true})");
  // Ten events show that data keeps flowing, not merely that a watch was opened.
  ASSERT_TRUE(wait_for([&] { return status(dev).value("events", 0) >= 10; }, 30s))
      << e2e::read_file(home + "/output.txt");
  EXPECT_EQ(status(dev).value("watching", -1), 1);

  ::kill(pid, SIGTERM);
  std::optional<int> end = e2e::wait_exit(pid, 20s);
  ASSERT_TRUE(end);
  // The child has been reaped, so its pid may be reused; resetting it keeps TearDown from
  // signalling some other process.
  pid = -1;
  EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << e2e::read_file(home + "/output.txt");
  EXPECT_TRUE(wait_for([&] { return status(dev).value("watching", -1) == 0; }, 10s));
}

TEST_F(ProgramStream, NoCodeNoStream) {
  DevServerProcess dev({"--code=PROG01", "--mirror-version=2.0.2"});
  start(dev, R"({"show":true})");
  // The absence of a stream can't be polled for, so the program gets a fixed time in which it
  // could have opened one.
  std::this_thread::sleep_for(3s);
  // The default of -1 makes a status without this field fail instead of passing as zero watchers.
  EXPECT_EQ(status(dev).value("watching", -1), 0);
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

}  // namespace
