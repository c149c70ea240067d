// The calibration screen on the real program under Xvfb: opened by its start-up switch, the
// frame dragged with XTest pointer input, Enter pressed; the frame, the layout and "calDone"
// must reach the settings file and the overlay must let clicks through again. A screenshot of
// the open screen is kept in the build folder to look at.
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "base/json.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int W = 1920, H = 1080;

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

class CalibrationScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
    home = e2e::make_temp_dir();
    fs::create_directories(home + "/quorbel plinq");
  }
  void TearDown() override {
    if (pid > 0) e2e::kill_child(pid);
    if (!home.empty()) fs::remove_all(home);
  }
  std::optional<Json> saved() {
    return parse_json(e2e::read_file(home + "/quorbel plinq/settings.json"));
  }

  std::string home;
  pid_t pid = -1;
};

// Lit pixels of the screenshot in a box (no compositor: what is not drawn is black).
int lit_pixels(const std::string& rgb, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * W + x) * 3;
      n += std::max({p[0], p[1], p[2]}) > 24 ? 1 : 0;
    }
  return n;
}

TEST_F(CalibrationScreen, ADragAndEnterStoreTheFrameAndTheOverlayLetsClicksThroughAgain) {
  std::ofstream(home + "/quorbel plinq/settings.json") << R"({"lay":{},"snap":false})";
  pid = e2e::spawn(PLINQ_PROGRAM,
                   {"APPDATA=" + home, "PLINQ_DEBUG_CALIBRATE=1", "PLINQ_ASSET_BASE=http://127.0.0.1:9/assets/"},
                   home + "/output.txt");
  ASSERT_GT(pid, 0);
  e2e::XProbe probe;
  const unsigned long window = probe.find_window("plinq native", 30.0);
  ASSERT_NE(window, 0u) << e2e::read_file(home + "/output.txt");
  ASSERT_TRUE(wait_for([&] { return !probe.input_region(window).empty(); }, 30s)) << "the overlay takes the mouse";
  // Faded in: its fade counts at most a tenth of a second a frame, so it takes both time and
  // frames.
  ASSERT_TRUE(probe.wait_presents(window, 2, 30.0)) << "the calibration is drawn";
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(probe.wait_presents(window, 4, 30.0));

  // The open screen: the frame with its dots in the bottom-left corner, the card beside it.
  const std::string png = std::string(PLINQ_SHOT_DIR) + "/e2e-calibration.png";
  const std::string raw = home + "/shot.rgb";
  ASSERT_EQ(e2e::run_command("import -window root '" + png + "' && convert '" + png + "' -depth 8 'rgb:" + raw + "'"),
            0);
  const std::string rgb = e2e::read_file(raw);
  ASSERT_EQ(rgb.size(), static_cast<size_t>(W) * H * 3);
  EXPECT_GT(lit_pixels(rgb, 5, 813, 262, 262), 300) << "frame and reference dots, see " << png;
  EXPECT_GT(lit_pixels(rgb, 363, 850, 340, 214), 20000) << "the side card, see " << png;
  EXPECT_EQ(lit_pixels(rgb, 800, 100, 1000, 500), 0) << "nothing far from the frame, see " << png;

  // Drag the frame from its middle 200 pixels right and 200 up, as a mouse would. The screen
  // reads the pointer and its button once a frame: each step waits until frames have seen it.
  auto seen = [&] { EXPECT_TRUE(probe.wait_presents(window, 2, 30.0)) << "the calibration stopped drawing"; };
  probe.warp_pointer(136, 944);
  seen();
  probe.fake_button(1, true);
  probe.sync();
  seen();
  for (int i = 1; i <= 10; ++i) {
    probe.warp_pointer(136 + 20 * i, 944 - 20 * i);
    seen();
  }
  probe.fake_button(1, false);
  probe.sync();
  seen();
  probe.send_key(window, XK_Return);

  std::optional<Json> settings;
  ASSERT_TRUE(wait_for(
      [&] {
        settings = saved();
        return settings && settings->contains("calDone");
      },
      30s))
      << e2e::read_file(home + "/quorbel plinq/settings.json");
  EXPECT_EQ(dump_json((*settings)["rect"]), R"({"h":262.0,"w":262.0,"x":205.0,"y":613.0})");
  EXPECT_EQ(dump_json((*settings)["lay"]), "{}");
  EXPECT_EQ((*settings)["calDone"], Json(true));
  EXPECT_TRUE(wait_for([&] { return probe.input_region(window).empty(); }, 30s)) << "click-through again";
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

}  // namespace
}  // namespace plinq
