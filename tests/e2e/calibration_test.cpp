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
#include "e2e/stand_in.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int W = 1920, H = 1080;

using e2e::wait_until;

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
  // The settings once Done has stored them; none when that does not happen within 10 s.
  std::optional<Json> saved_when_done() {
    std::optional<Json> settings;
    if (!wait_until([&] { return (settings = saved()) && settings->contains("calDone"); }, 30s)) return std::nullopt;
    return settings;
  }
  // The program on a settings file with an empty layout, its calibration open at start-up.
  void start_calibrating() {
    std::ofstream(home + "/quorbel plinq/settings.json") << R"({"lay":{},"snap":false})";
    pid = e2e::spawn(PLINQ_PROGRAM,
                     {"APPDATA=" + home, "PLINQ_DEBUG_CALIBRATE=1", "PLINQ_ASSET_BASE=http://127.0.0.1:9/assets/"},
                     home + "/output.txt");
    ASSERT_GT(pid, 0);
  }
  // The screen as 8-bit RGB, also kept under this name in the build folder to look at.
  std::string screen(const std::string& name) {
    const std::string png = e2e::shot_path(PLINQ_SHOT_DIR, name), raw = home + "/shot.rgb";
    return e2e::screenshot_rgb(png, raw);
  }

  std::string home;
  pid_t pid = -1;
};

// Pixels of the screenshot in a box that `pick` takes; none without a whole screenshot.
int pixels(const std::string& rgb, int x0, int y0, int w, int h, const std::function<bool(const unsigned char*)>& pick) {
  if (rgb.size() != static_cast<size_t>(W) * H * 3) return 0;
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      n += pick(reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * W + x) * 3) ? 1 : 0;
  return n;
}
// Lit pixels (no compositor: what is not drawn is black).
int lit_pixels(const std::string& rgb, int x0, int y0, int w, int h) {
  return pixels(rgb, x0, y0, w, h, [](const unsigned char* p) { return std::max({p[0], p[1], p[2]}) > 24; });
}
// The primary button's blue.
int blue_pixels(const std::string& rgb, int x0, int y0, int w, int h) {
  return pixels(rgb, x0, y0, w, h, [](const unsigned char* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 30; });
}

TEST_F(CalibrationScreen, ADragAndEnterStoreTheFrameAndTheOverlayLetsClicksThroughAgain) {
  start_calibrating();
  e2e::XProbe probe;
  const unsigned long window = probe.find_window("plinq native", 30.0);
  ASSERT_NE(window, 0u) << e2e::read_file(home + "/output.txt");
  ASSERT_TRUE(wait_until([&] { return !probe.input_region(window).empty(); }, 30s)) << "the overlay takes the mouse";
  // Faded in: its fade counts at most a tenth of a second a frame, so it takes both time and
  // frames.
  ASSERT_TRUE(probe.wait_presents(window, 2, 30.0)) << "the calibration is drawn";
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(probe.wait_presents(window, 4, 30.0));

  // The open screen: the frame with its dots in the bottom-left corner, the card beside it.
  const std::string png = e2e::shot_path(PLINQ_SHOT_DIR, "e2e-calibration");
  const std::string rgb = screen("e2e-calibration");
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

  const std::optional<Json> settings = saved_when_done();
  ASSERT_TRUE(settings) << e2e::read_file(home + "/quorbel plinq/settings.json");
  EXPECT_EQ(dump_json((*settings)["rect"]), R"({"h":262.0,"w":262.0,"x":205.0,"y":613.0})");
  EXPECT_EQ(dump_json((*settings)["lay"]), "{}");
  EXPECT_EQ((*settings)["calDone"], Json(true));
  EXPECT_TRUE(wait_until([&] { return probe.input_region(window).empty(); }, 30s)) << "click-through again";
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

// With a game beneath it that had the keyboard: the open screen takes the mouse and Esc from
// the real keyboard (XTest, not a key sent to the window), and gives the focus back when it
// closes; clicks then reach the game again.
TEST_F(CalibrationScreen, TakesTheMouseAndTheKeysWhileOpenAndGivesThemBack) {
  e2e::StandIn game("game", 0, 0, W, H, 0x205080);
  e2e::XProbe probe;
  ASSERT_NE(probe.find_window("game", 30.0), 0u);
  if (e2e::test_window_manager().empty())
    probe.focus(game.window());
  else
    game.activate();
  ASSERT_TRUE(wait_until([&] { return probe.focused_window() == game.window(); }, 20s));

  std::ofstream(home + "/quorbel plinq/settings.json") << R"({"lay":{},"snap":false})";
  pid = e2e::spawn(PLINQ_PROGRAM,
                   {"APPDATA=" + home, "PLINQ_DEBUG_CALIBRATE=1", "PLINQ_ASSET_BASE=http://127.0.0.1:9/assets/",
                    "PLINQ_SERVICE_BASE=http://127.0.0.1:9/api/plinq",
                    "PLINQ_UPDATE_MIRRORS=http://127.0.0.1:9/app http://127.0.0.1:9/app"},
                   home + "/output.txt");
  ASSERT_GT(pid, 0);
  const unsigned long window = probe.find_window("plinq native", 30.0);
  ASSERT_NE(window, 0u) << e2e::read_file(home + "/output.txt");
  ASSERT_TRUE(wait_until([&] { return probe.focused_window() == window; }, 60s)) << "the open screen has the keyboard";

  // Far from the frame and the card: a click there does nothing on the screen, and must not reach
  // the game.
  probe.click(1500, 300);
  probe.tap_key(XK_Escape);
  EXPECT_TRUE(wait_until([&] { return probe.focused_window() != window; }, 20s)) << "the focus given back";
  // The menu shows itself again and takes the focus.
  const unsigned long menu = probe.find_window("quorbel", 20.0);
  ASSERT_NE(menu, 0u);
  EXPECT_TRUE(wait_until([&] { return probe.focused_window() == menu; }, 20s));

  // Back to the game, as the player goes (some window managers keep the click that focuses a
  // window for themselves), and a click on it beside the menu.
  if (e2e::test_window_manager().empty())
    probe.focus(game.window());
  else
    game.activate();
  ASSERT_TRUE(wait_until([&] { return probe.focused_window() == game.window(); }, 20s));
  probe.click(1700, 100);
  EXPECT_EQ(game.wait_for_presses(1, 20.0), 1) << "only the click after the screen closed reached the game";
  EXPECT_FALSE(saved().value_or(Json::object()).contains("calDone")) << "Esc keeps nothing";
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

// A press and release that go out together (`xdotool click`, a touchpad's tap) reach the program
// between two frames; the button still takes them.
TEST_F(CalibrationScreen, AClickWithNoDelayOnDoneEndsIt) {
  start_calibrating();
  e2e::XProbe probe;
  const unsigned long window = probe.find_window("plinq native", 30.0);
  ASSERT_NE(window, 0u) << e2e::read_file(home + "/output.txt");
  // "Готово" on the side card beside the default frame (card at 363, 850).
  const int x = 609, y = 1024;
  ASSERT_TRUE(wait_until([&] { return blue_pixels(screen("e2e-calibration-done"), x, y, 80, 30) > 1200; }, 20s))
      << "the card's \"Готово\"";
  probe.warp_pointer(x + 40, y + 15);
  probe.fake_button(1, true);
  probe.fake_button(1, false);
  probe.sync();
  EXPECT_TRUE(saved_when_done()) << e2e::read_file(home + "/quorbel plinq/settings.json");
  EXPECT_TRUE(wait_until([&] { return probe.input_region(window).empty(); }, 30s)) << "click-through again";
}

}  // namespace
}  // namespace plinq
