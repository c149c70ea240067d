// The overlay on a desktop as players have it (a window manager, a compositor, a game beneath),
// judged from outside the program: the clicks a game window of the test's own receives, what the
// screen shows, the focus and the task bar's list. The overlay is the test pattern's
// (tests/e2e/overlay_pattern.cpp), so what it draws and where is known. Run on every desktop of
// PLINQ_TEST_WM.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/overlay_checks.h"
#include "e2e/stand_in.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;

constexpr int W = e2e::PATTERN_W, H = e2e::PATTERN_H;
constexpr unsigned long GAME_RGB = 0x205080;

using e2e::wait_until;

bool near(const std::vector<int>& got, unsigned long rgb) {
  const int want[3] = {static_cast<int>(rgb >> 16) & 0xFF, static_cast<int>(rgb >> 8) & 0xFF,
                       static_cast<int>(rgb) & 0xFF};
  if (got.size() != 3) return false;
  for (int c = 0; c < 3; ++c)
    if (std::abs(got[c] - want[c]) > 6) return false;
  return true;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
    probe = std::make_unique<e2e::XProbe>();
    home = e2e::make_temp_dir();
    output = home + "/output.txt";
  }
  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "program said:\n%s\n", e2e::read_file(output).c_str());
    e2e::kill_child(pid);
    std::filesystem::remove_all(home);
  }
  bool window_manager() const { return !e2e::test_window_manager().empty(); }

  // The test pattern on the overlay, waited for until its first frame is on the screen.
  void start_pattern() {
    pid = e2e::spawn(PLINQ_PATTERN, {"APPDATA=" + home}, output);
    ASSERT_GT(pid, 0);
    overlay = probe->find_window("plinq native", 30.0);
    ASSERT_NE(overlay, 0u) << "no overlay window";
    // A new damage watch reports the window once, and then each present.
    int reports = 0;
    ASSERT_TRUE(wait_until([&] { return (reports += probe->count_presents(overlay, 0.1)) >= 2; }, 30s))
        << "the overlay presents nothing";
  }
  void wait_for_pattern() {
    ASSERT_TRUE(wait_until([&] { return e2e::read_file(output).find("pattern drawn") != std::string::npos; }, 30s));
  }
  std::vector<int> pixel(int x, int y) {
    const std::string png = home + "/shot.png";
    if (e2e::run_command("import -window root '" + png + "'") != 0) return {};
    return e2e::screenshot_pixel(png, x, y);
  }
  // As a task bar decides: a window the window manager lists, unless it asks to be left out.
  bool listed_for_task_bars(unsigned long window) {
    std::vector<unsigned long> list = probe->client_list();
    std::vector<std::string> states = probe->wm_states(window);
    return std::find(list.begin(), list.end(), window) != list.end() &&
           std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR") == states.end();
  }

  std::unique_ptr<e2e::XProbe> probe;
  std::string home, output;
  pid_t pid = -1;
  unsigned long overlay = 0;
};

// Where the pattern draws (a red rectangle, a yellow disc) and where it draws nothing.
struct Point {
  int x, y;
  const char* what;
};
constexpr Point BLANK{10, 10, "nothing drawn, at the first frame"};
constexpr Point LATER[] = {
    {140, 90, "the red rectangle"}, {140, 260, "the yellow disc"}, {900, 560, "nothing drawn"}};

TEST_F(DesktopTest, ClicksReachTheWindowBeneathFromTheFirstFrameWhereverTheOverlayDraws) {
  e2e::StandIn game("game", 0, 0, W, H, GAME_RGB);
  ASSERT_NE(probe->find_window("game", 30.0), 0u);
  start_pattern();
  probe->click(BLANK.x, BLANK.y);
  EXPECT_EQ(game.wait_for_presses(1, 20.0), 1) << BLANK.what;

  wait_for_pattern();
  int expected = 1;
  for (const Point& p : LATER) {
    SCOPED_TRACE(p.what);
    probe->click(p.x, p.y);
    EXPECT_EQ(game.wait_for_presses(++expected, 20.0), expected);
  }
  EXPECT_NE(probe->focused_window(), overlay);
  EXPECT_FALSE(listed_for_task_bars(overlay));
}

TEST_F(DesktopTest, StaysInSightAboveAFocusedFullScreenWindowWithoutTakingTheFocus) {
  if (!window_manager()) GTEST_SKIP() << "full screen is the window manager's";
  start_pattern();
  wait_for_pattern();
  // The game starts, or the player switches to it, while the overlay runs.
  e2e::StandIn game("game", 100, 100, 400, 300, GAME_RGB, true);
  ASSERT_NE(probe->find_window("game", 30.0), 0u);
  game.activate();
  ASSERT_TRUE(wait_until(
      [&] { return probe->focused_window() == game.window() && probe->geometry(game.window()) == std::vector<int>{0, 0, W, H}; },
      20s))
      << "the game is full screen with the focus";

  // The pattern's red over the game, and the game through the overlay where it draws nothing.
  std::vector<int> red, blank;
  EXPECT_TRUE(wait_until(
      [&] {
        red = pixel(140, 90);
        blank = pixel(900, 560);
        return near(red, 0xE62828) && near(blank, GAME_RGB);
      },
      20s))
      << "at (140, 90): " << ::testing::PrintToString(red) << ", at (900, 560): " << ::testing::PrintToString(blank);
  EXPECT_EQ(probe->focused_window(), game.window());
  EXPECT_FALSE(listed_for_task_bars(overlay));
}

// A screen locker or another overlay raises itself whenever it is covered: the overlay keeps above
// the windows the window manager stacks, and leaves that one above it.
TEST_F(DesktopTest, DoesNotFightAWindowThatKeepsItselfOnTop) {
  if (!window_manager()) GTEST_SKIP() << "stacking the windows is the window manager's";
  start_pattern();
  wait_for_pattern();
  e2e::KeepsItselfOnTop keeper(700, 400, 120, 120, 0xC000C0);
  e2e::StandIn game("game", 0, 0, W, H, GAME_RGB), chat("chat", 600, 350, 300, 200, 0x208040);
  ASSERT_NE(probe->find_window("chat", 30.0), 0u);

  constexpr int ROUNDS = 6;
  for (int round = 0; round < ROUNDS; ++round) {
    e2e::StandIn& raised = round % 2 == 0 ? game : chat;
    SCOPED_TRACE(round);
    raised.activate();
    ASSERT_TRUE(wait_until(
        [&] { return probe->focused_window() == raised.window() && probe->stacked_above(overlay, raised.window()); },
        20s))
        << "the overlay went back above the window the window manager raised";
  }
  // Some dozens of the overlay's frames: a fight would raise the other window in each of them.
  int presents = 0;
  ASSERT_TRUE(wait_until([&] { return (presents += probe->count_presents(overlay, 0.2)) >= 60; }, 60s));
  EXPECT_LE(keeper.raises(), 2 * (ROUNDS + 2)) << "raises of the window that keeps itself on top";
  EXPECT_TRUE(probe->stacked_above(keeper.window(), overlay));
  std::vector<int> top = pixel(760, 460), red = pixel(140, 90);
  EXPECT_TRUE(near(top, 0xC000C0)) << ::testing::PrintToString(top);
  EXPECT_TRUE(near(red, 0xE62828)) << ::testing::PrintToString(red);
}

}  // namespace
}  // namespace plinq
