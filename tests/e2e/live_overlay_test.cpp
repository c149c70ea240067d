// The whole overlay under Xvfb: the real program watching the devserver's demo match, with
// placeholder icons and a settings folder of its own. Screenshots of the root window must show
// the map layers in the default minimap frame, the three panels where they belong beside it, and
// nothing anywhere else.
// With no compositor the overlay's transparent parts show black and the rest its premultiplied
// colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/overlay_checks.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"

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
  e2e::Shot screenshot() { return e2e::screenshot(std::string(PLINQ_SHOT_DIR) + "/e2e-live-overlay.png", home + "/shot.rgb"); }

  std::string home;
  pid_t pid = -1;
};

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
  std::this_thread::sleep_for(3s);  // the stream, the first cards and the icons

  // Cards come and go with the demo's events and slide in when they come: a few shots may be
  // needed to catch one settled.
  std::string why = "no screenshot";
  for (int attempt = 0; attempt < 20 && !why.empty(); ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(500ms);
    e2e::Shot shot = screenshot();
    why = shot.valid() ? e2e::demo_match_missing(shot) : "the screenshot could not be read";
  }
  EXPECT_EQ(why, "") << "see " PLINQ_SHOT_DIR "/e2e-live-overlay.png\n" << e2e::read_file(home + "/output.txt");
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

}  // namespace
}  // namespace plinq
