// The whole overlay under Xvfb: the real program watching the devserver's demo match, with
// placeholder icons and a settings folder of its own. Screenshots of the root window must show
// the map layers in the default minimap frame, the three panels where they belong beside it, and
// nothing anywhere else. Against a hostile snapshot (every list far past its cap) it must go on
// drawing within the memory of the demo; what such a frame costs is bench/program_cost.py's
// figure (its marksN phases), not a test's. A service that accepts and never answers, or falls silent in
// the middle of its stream, is left for a new connection, and the match shows once one answers.
// With no compositor the overlay's transparent parts show black and the rest its premultiplied
// colours.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "data/samples.h"
#include "e2e/overlay_checks.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"
#include "integration/data/wait.h"
#include "support/capped_snapshot.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class LiveOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::start_xvfb(e2e::W, e2e::H)) GTEST_SKIP() << "Xvfb is not installed";
    home = e2e::make_temp_dir();
    icons = home + "/icons";
    fs::create_directories(home + "/quorbel plinq");
  }
  void TearDown() override {
    if (pid > 0) e2e::kill_child(pid);
    if (!home.empty()) fs::remove_all(home);
  }

  // The screen now, also kept as a picture in the build folder to look at.
  e2e::Shot screenshot() { return e2e::screenshot(e2e::shot_path(PLINQ_SHOT_DIR, "e2e-live-overlay"), home + "/shot.rgb"); }

  // The placeholder icons into `icons`, for the devserver to serve.
  void make_icons() {
    ASSERT_EQ(e2e::run_command("python3 '" PLINQ_SOURCE_DIR "/tools/icons/make_icons.py' --out '" + icons +
                               "' >/dev/null"),
              0);
  }

  // Starts the program with these environment changes and sends its menu to the tray once it
  // has loaded, leaving the overlay alone on the screen.
  void start_overlay(std::vector<std::string> env) {
    env.push_back("APPDATA=" + home);
    pid = e2e::spawn(PLINQ_PROGRAM, env, home + "/output.txt");
    ASSERT_GT(pid, 0);
    e2e::XProbe probe;
    ASSERT_NE(probe.find_window("plinq native", 30.0), 0u) << e2e::read_file(home + "/output.txt");
    const unsigned long menu = probe.find_window("quorbel", 30.0);
    ASSERT_NE(menu, 0u);
    probe.send_close(menu);
  }

  // What the demo match is missing on the screen, empty once a screenshot shows all of it: the
  // stream, the first cards and the icons take their time; cards come and go with the demo's
  // events and slide in when they come: shots until one catches them settled.
  std::string demo_match_missing_after(std::chrono::seconds limit) {
    std::string why = "no screenshot";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!why.empty() && std::chrono::steady_clock::now() < deadline) {
      e2e::Shot shot = screenshot();
      why = shot.valid() ? e2e::demo_match_missing(shot) : "the screenshot could not be read";
      if (!why.empty()) std::this_thread::sleep_for(500ms);
    }
    return why;
  }

  std::string home;
  std::string icons;
  pid_t pid = -1;
};

// Resident memory of a process, in bytes; 0 when it cannot be read.
size_t resident_bytes(pid_t pid) {
  std::istringstream in(e2e::read_file("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

// A watch service of the test's own on a loopback port: its first connection is never answered,
// its second gets the headers and one snapshot and then silence, and every later one the demo
// match ten times a second, as a real service streams it. Each connection stays open until the
// program closes it.
class SilentThenAnsweringService {
 public:
  SilentThenAnsweringService() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      ADD_FAILURE() << "no loopback listener";
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~SilentThenAnsweringService() {
    stop_ = true;
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
    ::close(listener_);
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/plinq"; }
  // Seconds since the start: when each connection came, and when the second one's last byte went.
  std::vector<double> arrivals() {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }
  double fell_silent() {
    std::lock_guard lock(mutex_);
    return fell_silent_;
  }

 private:
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  // Waits up to `ms` for the socket to be readable and reads what is there; false once the peer
  // closed the connection or the service stops.
  bool pump(int fd, int ms, std::string* into = nullptr) {
    pollfd p{fd, POLLIN, 0};
    if (stop_) return false;
    if (::poll(&p, 1, ms) <= 0) return !stop_;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    if (into) into->append(buf, static_cast<size_t>(n));
    return !stop_;
  }
  bool send_all(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  void accept_loop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      size_t index;
      {
        std::lock_guard lock(mutex_);
        index = arrivals_.size();
        arrivals_.push_back(seconds());
      }
      connections_.emplace_back([this, fd, index] {
        serve(fd, index);
        ::close(fd);
      });
    }
  }
  void serve(int fd, size_t index) {
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos)
      if (!pump(fd, 100, &request)) return;
    if (index > 0) {
      const char* head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";
      if (!send_all(fd, head)) return;
    }
    for (;;) {
      if (index >= 2 || (index == 1 && fell_silent() == 0)) {
        if (!send_all(fd, "data: " + dump_json(Json{{"snap", demo_snapshot(seconds())}}) + "\n\n")) return;
        if (index == 1) {
          std::lock_guard lock(mutex_);
          fell_silent_ = seconds();
        }
      }
      if (!pump(fd, 100)) return;
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::vector<double> arrivals_;
  double fell_silent_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // added to by the acceptor alone
};

TEST_F(LiveOverlay, AHostileSnapshotIsDrawnWithinTheMemoryOfTheDemo) {
  ASSERT_NO_FATAL_FAILURE(make_icons());
  // One snapshot with every list at ten times its cap, played once by the devserver's file mode
  // and then drawn every frame.
  const std::string hostile = home + "/hostile";
  fs::create_directories(hostile);
  std::ofstream(hostile + "/hostile.json") << dump_json(testing::capped_snapshot(5000, 10));
  std::ofstream(home + "/quorbel plinq/settings.json") << R"({"code":"HOST01","onClose":"tray"})";

  struct Run {
    int presents = 0;
    size_t rss = 0;
  };
  // The program against a devserver with these options: its presents in 2 s once the stream
  // has run for a while, then its resident memory.
  auto run = [&](std::vector<std::string> options) {
    options.insert(options.end(), {"--code=HOST01", "--interval=0.1", "--mirror-version=2.0.2", "--assets=" + icons});
    testing::DevServerProcess dev(options);
    std::vector<std::string> env = dev.program_env();
    env.push_back("APPDATA=" + home);
    // The sanitizer build keeps freed memory aside for a while; kept small in both runs, so
    // they compare like for like.
    env.push_back("ASAN_OPTIONS=quarantine_size_mb=4");
    pid = e2e::spawn(PLINQ_PROGRAM, env, home + "/output.txt");
    Run r;
    e2e::XProbe probe;
    unsigned long window = probe.find_window("plinq native", 30.0);
    EXPECT_NE(window, 0u) << e2e::read_file(home + "/output.txt");
    // The menu goes to the tray once it has loaded, leaving the overlay alone on the screen.
    const unsigned long menu = probe.find_window("quorbel", 30.0);
    EXPECT_NE(menu, 0u);
    if (window == 0 || menu == 0) return r;
    probe.send_close(menu);
    // Drawing the match once the stream's first snapshot is in: an empty overlay presents only
    // once a second.
    bool drawing = false;
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!drawing && std::chrono::steady_clock::now() < deadline) drawing = probe.count_presents(window, 1.0) >= 3;
    EXPECT_TRUE(drawing) << "the match is drawn";
    r.presents = probe.count_presents(window, 2.0);
    r.rss = resident_bytes(pid);
    EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
    e2e::kill_child(pid);
    pid = -1;
    return r;
  };
  const Run demo = run({});
  const Run attacked = run({"--snapshots=" + hostile});
  std::printf("demo: %d presents in 2 s, %.1f MB resident; hostile snapshot: %d presents, %.1f MB\n", demo.presents,
              demo.rss / 1e6, attacked.presents, attacked.rss / 1e6);
  EXPECT_GT(attacked.presents, 0) << "the hostile match is drawn";
  EXPECT_GT(attacked.rss, 0u);
  EXPECT_LE(attacked.rss, 2 * demo.rss);
}

TEST_F(LiveOverlay, DemoMatchShowsTheMapLayersAndThePanelsInTheirPlaces) {
  ASSERT_NO_FATAL_FAILURE(make_icons());
  testing::DevServerProcess dev({"--code=LIVE01", "--interval=0.1", "--mirror-version=2.0.2", "--assets=" + icons});
  std::ofstream(home + "/quorbel plinq/settings.json") << R"({"code":"LIVE01","onClose":"tray"})";
  ASSERT_NO_FATAL_FAILURE(start_overlay(dev.program_env()));
  EXPECT_EQ(demo_match_missing_after(60s), "")
      << "see " PLINQ_SHOT_DIR "/e2e-live-overlay.png\n" << e2e::read_file(home + "/output.txt");
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

TEST_F(LiveOverlay, AServiceThatFallsSilentIsLeftAndTheMatchShowsOnceItAnswers) {
  ASSERT_NO_FATAL_FAILURE(make_icons());
  // The devserver for the icons and the update check; the watch stream goes to the test's service.
  testing::DevServerProcess dev({"--code=QUIET1", "--mirror-version=2.0.2", "--assets=" + icons});
  SilentThenAnsweringService service;
  std::ofstream(home + "/quorbel plinq/settings.json") << R"({"code":"QUIET1","onClose":"tray"})";
  std::vector<std::string> env = dev.program_env();
  env.push_back("PLINQ_SERVICE_BASE=" + service.base());
  ASSERT_NO_FATAL_FAILURE(start_overlay(env));

  // The unanswered request and the stream gone silent are each given up for a new connection.
  ASSERT_TRUE(testing::wait_for([&] { return service.arrivals().size() >= 2; }, 120s))
      << "still waiting on the first connection, which never answers";
  ASSERT_TRUE(testing::wait_for([&] { return service.arrivals().size() >= 3; }, 120s))
      << "still waiting on the second connection, silent after one snapshot";
  const std::vector<double> at = service.arrivals();
  std::printf("a new connection %.1f s after the unanswered one, %.1f s after the last byte of the silent one\n",
              at[1] - at[0], at[2] - service.fell_silent());

  // The third answers as a real service does: the match is on the screen.
  EXPECT_EQ(demo_match_missing_after(60s), "")
      << "see " PLINQ_SHOT_DIR "/e2e-live-overlay.png\n" << e2e::read_file(home + "/output.txt");
  EXPECT_EQ(service.arrivals().size(), 3u) << "the answering service keeps the program";
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

}  // namespace
}  // namespace plinq
