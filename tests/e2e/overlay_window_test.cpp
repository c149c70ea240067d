// The X11 overlay window under a real X server: its place and hints, click-through by an empty
// input region, input into the process-wide queues, and closing.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "platform/input.h"
#include "platform/platform.h"

namespace plinq {
namespace {

constexpr int W = 800, H = 600;

class OverlayWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!e2e::start_xvfb(W, H)) return;
    probe = new e2e::XProbe();
    // The resource database is read when GLFW connects, so set before the platform exists.
    probe->set_xft_dpi(144);
    system = platform::create_platform().release();
    overlay = system->create_overlay_window(system->primary_monitor()).release();
    id = probe->find_window("plinq native", 30.0);
  }

  void SetUp() override {
    if (system == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(id, 0u) << "the overlay window never became viewable";
  }

  // Events reach the backend only through the drain.
  void drain() {
    probe->sync();
    for (int i = 0; i < 5; ++i) {
      system->drain_messages();
      probe->sync();
    }
  }

  static inline e2e::XProbe* probe = nullptr;
  static inline platform::Platform* system = nullptr;
  static inline platform::OverlayWindow* overlay = nullptr;
  static inline unsigned long id = 0;
};

TEST_F(OverlayWindowTest, CoversThePrimaryMonitorAboveOthersAndOutOfTheTaskBar) {
  EXPECT_EQ(system->monitors(), (std::vector<platform::MonitorRect>{{0, 0, W, H}}));
  EXPECT_EQ(probe->geometry(id), (std::vector<int>{0, 0, W, H}));
  EXPECT_FLOAT_EQ(system->ui_scale(), 1.5f);  // Xft.dpi 144
  // What task bars and pagers list.
  const std::vector<unsigned long> listed = probe->client_list();
  EXPECT_EQ(std::find(listed.begin(), listed.end(), id), listed.end());
  // A window opened later goes above it until the overlay's drain puts it back on top, when a
  // window manager stacks the windows.
  if (e2e::test_window_manager().empty()) return;
  const unsigned long later = probe->create_window("opened later", 50, 50, 200, 100);
  ASSERT_NE(probe->find_window("opened later", 20.0), 0u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!probe->stacked_above(id, later) && std::chrono::steady_clock::now() < deadline) {
    drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(probe->stacked_above(id, later));
}

TEST_F(OverlayWindowTest, IsClickThroughUntilMadeInteractive) {
  EXPECT_TRUE(probe->input_region(id).empty());
  EXPECT_FALSE(probe->accepts_focus(id));

  overlay->set_overlay_interactive(true);
  probe->sync();
  EXPECT_EQ(probe->input_region(id), (std::vector<std::vector<int>>{{0, 0, W, H}}));
  EXPECT_TRUE(probe->accepts_focus(id));

  overlay->set_overlay_interactive(false);
  probe->sync();
  EXPECT_TRUE(probe->input_region(id).empty());
  EXPECT_FALSE(probe->accepts_focus(id));
}

TEST_F(OverlayWindowTest, KeyPressesArriveAsVirtualKeyCodes) {
  OVERLAY_KEY_QUEUE.clear();
  probe->send_key(id, XK_a);
  probe->send_key(id, XK_Escape);
  probe->send_key(id, XK_F5);
  probe->send_key(id, XK_Left);
  // Shift does not change a key's code.
  probe->send_key(id, XK_a, ShiftMask);
  // Keys pressed with Alt are system keys, not queued on the overlay.
  probe->send_key(id, XK_b, Mod1Mask);
  drain();
  EXPECT_EQ(OVERLAY_KEY_QUEUE.take(), (std::vector<uint32_t>{'A', vk::ESCAPE, vk::F1 + 4,
                                                             vk::LEFT, 'A'}));
}

TEST_F(OverlayWindowTest, WheelNotchesAddUpInMultiplesOf120) {
  OVERLAY_WHEEL_DELTA = 0;
  for (int button : {4, 4, 4, 5}) probe->send_wheel(id, button);
  drain();
  EXPECT_EQ(OVERLAY_WHEEL_DELTA.exchange(0), 240);
}

TEST_F(OverlayWindowTest, MovesOntoAMonitorRectangle) {
  overlay->move_to({100, 50, 500, 350});
  drain();
  EXPECT_EQ(probe->geometry(id), (std::vector<int>{100, 50, 400, 300}));
  overlay->move_to(system->primary_monitor());
  drain();
  EXPECT_EQ(probe->geometry(id), (std::vector<int>{0, 0, W, H}));
}

// The calibration polls the pointer in the overlay's client pixels and takes the keyboard once
// the overlay is interactive and in front.
TEST_F(OverlayWindowTest, PointerIsInClientPixelsAndTheInteractiveOverlayTakesTheFocus) {
  overlay->move_to({100, 50, 500, 350});
  drain();
  probe->warp_pointer(223, 95);
  platform::PointerState p = overlay->pointer();
  EXPECT_EQ(p.x, 123);
  EXPECT_EQ(p.y, 45);
  EXPECT_FALSE(p.left_down);
  EXPECT_FALSE(p.shift_down);
  overlay->move_to(system->primary_monitor());

  // The window that had the keyboard gets it back when the overlay is click-through again.
  const unsigned long other = probe->create_window("focused before", 10, 10, 100, 100);
  ASSERT_NE(probe->find_window("focused before", 10.0), 0u);
  probe->focus(other);
  overlay->set_overlay_interactive(true);
  overlay->bring_to_front();
  drain();
  EXPECT_EQ(probe->focused_window(), id);
  overlay->set_overlay_interactive(false);
  drain();
  EXPECT_EQ(probe->focused_window(), other);
}

TEST_F(OverlayWindowTest, ClosingTheWindowEndsTheRunAtTheNextDrain) {
  EXPECT_TRUE(system->drain_messages());
  probe->send_close(id);
  probe->sync();
  bool running = true;
  for (int i = 0; i < 20 && running; ++i) running = system->drain_messages();
  EXPECT_FALSE(running);
}

}  // namespace
}  // namespace plinq
