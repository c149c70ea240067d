// The devserver's two mirrors, driven by its switches, checked with the real updater.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "integration/update/mirror_stub.h"
#include "unit/update/minisign_tool.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

// The devserver binary on two free ports; killed and reaped at the end.
class Devserver {
 public:
  // Starts the binary and blocks until it has printed its two addresses or closed its output.
  // Failures are not thrown: the addresses stay empty and up() returns false, so a test must ask
  // up() before it uses mirrors().
  explicit Devserver(std::vector<std::string> args) {
    args.insert(args.begin(), PLINQ_DEVSERVER);
    args.push_back("--die-with-parent");
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete before this loop and must
    // stay unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The pid is set back to 0 after a failed spawn because its value is then unspecified, and the
    // destructor signals whatever is above 0.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end. Otherwise a child that dies without printing
    // would never produce end of file, and the read below would hang.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char primary[128] = {}, second[128] = {};
    // A width of 127 leaves room for the closing zero in 128 bytes. Both addresses must be read
    // before either is kept.
    if (lines && std::fscanf(lines, "primary=%127s second=%127s", primary, second) == 2) {
      primary_ = primary;
      second_ = second;
    }
    if (lines) std::fclose(lines);
  }
  ~Devserver() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waiting after the signal reaps the child and makes sure it has ended before the next case
      // starts its own devserver.
      waitpid(pid_, nullptr, 0);
    }
  }
  std::array<std::string, 2> mirrors() const { return {primary_ + "/app", second_ + "/app"}; }
  bool up() const { return !primary_.empty() && !second_.empty(); }

 private:
  pid_t pid_ = 0;
  std::string primary_, second_;
};

}  // namespace

TEST(DevserverMirrors, EverySwitchDoesWhatItSays) {
  MinisignTool tool;
  MinisignTool::Key key = tool.make_key("dev");
  // The script ends at exit 0; the 200000 padding characters after its 17 bytes only give the
  // download some size.
  const std::string installer = "#!/bin/sh\nexit 0\n" + std::string(200000, '#');
  std::filesystem::path file = tool.folder() / "installer.run";
  write_file(file, installer);
  write_file(file.string() + ".minisig", tool.sign(key, installer, false));
  const std::vector<std::string> release = {"--mirror-installer=" + file.string(),
                                            "--mirror-signature=" + file.string() + ".minisig"};

  enum Mirror { NONE, EITHER, PRIMARY, SECOND };
  struct Case {
    std::vector<std::string> switches;
    Mirror offered_on;  // whose address the race's answer names (EITHER: both answer alike)
    // Being offered and being installable are separate: tampered files on both mirrors leave the
    // manifest valid, so the update is found and then refused. With one mirror tampered the
    // install succeeds even if the race names that one, since the other is tried next.
    bool installs;
  } cases[] = {
      {{}, EITHER, true},
      {{"--mirror-version=2.0.2"}, NONE, false},
      {{"--mirror-tampered"}, EITHER, false},
      {{"--mirror-tampered", "--mirror-only=primary"}, EITHER, true},
      {{"--mirror-tampered", "--mirror-only=second"}, EITHER, true},
      {{"--mirror-bad-signature"}, EITHER, false},
      {{"--mirror-500"}, NONE, false},
      {{"--mirror-500", "--mirror-only=primary"}, SECOND, true},
      {{"--mirror-500", "--mirror-only=second"}, PRIMARY, true},
      {{"--mirror-delay=400", "--mirror-only=primary"}, SECOND, true},
      {{"--mirror-no-length"}, EITHER, true},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& s : c.switches) name += s + " ";
    std::vector<std::string> args = release;
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    Devserver server(args);
    ASSERT_TRUE(server.up()) << name;

    auto found = race_mirrors(server.mirrors(), 5s);
    // The outcome is fatal when wrong because the rest of the loop reads found; cases that expect
    // NONE have nothing to install and stop at the next line.
    ASSERT_EQ(found.has_value(), c.offered_on != NONE) << name;
    if (!found) continue;
    EXPECT_EQ(found->version, "2.0.4") << name;
    std::array<std::string, 2> urls = {installer_url(server.mirrors()[0], "2.0.4"),
                                       installer_url(server.mirrors()[1], "2.0.4")};
    if (c.offered_on == EITHER) {
      EXPECT_TRUE(found->url == urls[0] || found->url == urls[1]) << name << found->url;
    } else {
      // With one mirror failing or 400 ms late, the winner is certain and its exact address can be
      // checked.
      EXPECT_EQ(found->url, urls[c.offered_on == PRIMARY ? 0 : 1]) << name;
    }

    TempFolder temp;
    Launches launches;
    SharedProgress progress{0.02f};
    UpdateSetup setup{.mirrors = server.mirrors(),
                      .public_key = key.public_base64,
                      .temp_root = temp.path,
                      .launch = launches.launcher()};
    EXPECT_EQ(install_update(*found, progress, setup).ok(), c.installs) << name;
    // A refused file must not reach the launcher at all. The count is asserted because the first
    // entry is read next.
    ASSERT_EQ(launches.seen().size(), c.installs ? 1u : 0u) << name;
    if (c.installs) {
      EXPECT_EQ(launches.seen()[0].bytes, installer) << name;
    }
  }
}
