// The whole overlay under Xvfb: the real program watching the devserver's demo match, with
// placeholder icons and a settings folder of its own. Screenshots of the root window must show
// the map layers in the default minimap frame, the three panels where they belong beside it, and
// nothing anywhere else. Against a hostile snapshot (every list far past its cap) it must go on
// drawing within the memory of the demo; what such a frame costs is bench/program_cost.py's
// figure (its marksN phases), not a test's.
// With no compositor the overlay's transparent parts show black and the rest its premultiplied
// colours.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "e2e/overlay_checks.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"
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
    fs::create_directories(home + "/quorbel plinq");
  }
  void TearDown() override {
    if (pid > 0) e2e::kill_child(pid);
    if (!home.empty()) fs::remove_all(home);
  }

  // The screen now, also kept as a picture in the build folder to look at.
  e2e::Shot screenshot() { return e2e::screenshot(e2e::shot_path(PLINQ_SHOT_DIR, "e2e-live-overlay"), home + "/shot.rgb"); }

  std::string home;
  pid_t pid = -1;
};

// Resident memory of a process, in bytes; 0 when it cannot be read.
size_t resident_bytes(pid_t pid) {
  std::istringstream in(e2e::read_file("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

TEST_F(LiveOverlay, AHostileSnapshotIsDrawnWithinTheMemoryOfTheDemo) {
  const std::string icons = home + "/icons";
  ASSERT_EQ(e2e::run_command("python3 '" PLINQ_SOURCE_DIR "/tools/icons/make_icons.py' --out '" + icons +
                             "' >/dev/null"),
            0);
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
  const std::string icons = home + "/icons";
  ASSERT_EQ(e2e::run_command("python3 '" PLINQ_SOURCE_DIR "/tools/icons/make_icons.py' --out '" + icons +
                             "' >/dev/null"),
            0);
  testing::DevServerProcess dev({"--code=LIVE01", "--interval=0.1", "--mirror-version=2.0.2", "--assets=" + icons});
  std::ofstream(home + "/quorbel plinq/settings.json") << R"({"code":"LIVE01","onClose":"tray"})";
  std::vector<std::string> env = dev.program_env();
  env.push_back("APPDATA=" + home);
  pid = e2e::spawn(PLINQ_PROGRAM, env, home + "/output.txt");
  ASSERT_GT(pid, 0);
  e2e::XProbe probe;
  ASSERT_NE(probe.find_window("plinq native", 30.0), 0u) << e2e::read_file(home + "/output.txt");
  // The menu goes to the tray once it has loaded, leaving the overlay alone on the screen.
  const unsigned long menu = probe.find_window("quorbel", 30.0);
  ASSERT_NE(menu, 0u);
  probe.send_close(menu);

  // The stream, the first cards and the icons take their time; cards come and go with the
  // demo's events and slide in when they come: shots until one catches them settled.
  std::string why = "no screenshot";
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (int attempt = 0; !why.empty() && std::chrono::steady_clock::now() < deadline; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(500ms);
    e2e::Shot shot = screenshot();
    why = shot.valid() ? e2e::demo_match_missing(shot) : "the screenshot could not be read";
  }
  EXPECT_EQ(why, "") << "see " << e2e::shot_path(PLINQ_SHOT_DIR, "e2e-live-overlay") << "\n"
                     << e2e::read_file(home + "/output.txt");
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

}  // namespace
}  // namespace plinq
