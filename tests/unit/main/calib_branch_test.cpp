// The frame loop with a calibration open: what opening it does, the pointer, keys and wheel it
// hands over, the live scene set aside, and the hand-back when it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "gfx/overlay_imgui.h"
#include "main/frame_loop.h"
#include "platform/input.h"
#include "platform/null_platform.h"
#include "support/texture_fixtures.h"
#include "unit/gfx/renderer_fake.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;

// Draws nothing and only counts its calls, which is enough to tell whether the live scene was
// running or set aside.
class CountingScene final : public LiveScene {
 public:
  void update(const Snapshot&, SettingsStore&, double) override { ++updates; }
  void draw(const OverlayDraw&, const Snapshot&, double, float) override { ++draws; }
  int updates = 0, draws = 0;
};

class CalibBranchTest : public ::testing::Test {
 protected:
  // The key queue, wheel and cursor are globals shared by all tests, so they are reset here, or
  // one test's input would reach the next.
  CalibBranchTest() {
    imgui = create_overlay_imgui(1920, 1080, 16384);
    settings.root = Json{{"lay", Json::object()}, {"show", true}};
    OVERLAY_KEY_QUEUE.clear();
    OVERLAY_WHEEL_DELTA = 0;
    OVERLAY_CURSOR = 0;
  }
  ~CalibBranchTest() override { ImGui::DestroyContext(imgui); }

  // The loop works on the fixture's own members, so tests can set input and read results from
  // outside. Its time is `clock`, which moves only when a test moves it.
  FrameLoop make_loop(float scale = 1.0f) {
    return FrameLoop(OverlayParts{platform, window, renderer, imgui, settings, stream, generation, scene, scale,
                                  ImVec2(1920, 1080), &textures},
                     [this] { return clock; });
  }
  // Each frame advances the time by 16 ms, so 15 frames are 240 ms. A pass that returns false
  // would mean the overlay was closed.
  void frames(FrameLoop& loop, int n) {
    for (int i = 0; i < n; ++i) {
      clock += 16ms;
      ASSERT_TRUE(loop.pass());
    }
  }
  void pointer(int x, int y, bool down, bool shift = false) { window.pointer_state = {x, y, down, shift}; }
  void publish_snapshot() {
    std::lock_guard lock(stream->mutex);
    stream->snapshot = std::make_shared<const Snapshot>(Json{{"t", 1}});
  }
  // Frames until the calibration has gone, at most two seconds of them.
  void until_closed(FrameLoop& loop) {
    for (int i = 0; i < 120 && loop.calibration() != nullptr; ++i) frames(loop, 1);
  }

  platform::NullPlatform platform;
  platform::NullOverlayWindow window{{0, 0, 1920, 1080}};
  testing::FakeRenderer renderer;
  TextureStore textures{testing::offline_icon_source()};
  ImGuiContext* imgui = nullptr;
  SettingsStore settings;
  std::shared_ptr<StreamState> stream = std::make_shared<StreamState>();
  std::shared_ptr<StreamGeneration> generation = std::make_shared<StreamGeneration>(0);
  CountingScene scene;
  FrameLoop::Clock::time_point clock = FrameLoop::Clock::now();
};

// At scale 1.5 the 1920 x 1080 window is 1280 x 720 logical, and the pointer at (225, 780) is at
// (150, 520). Keys and wheel turns that arrived before the opening must be thrown away.
TEST_F(CalibBranchTest, OpeningMakesTheOverlayInteractiveAndDropsStaleInput) {
  FrameLoop loop = make_loop(1.5f);
  OVERLAY_KEY_QUEUE.push(vk::ESCAPE);
  OVERLAY_WHEEL_DELTA = 3 * WHEEL_NOTCH;
  pointer(225, 780, false);  // over T (150, 520 logical)
  loop.start_calibration();
  EXPECT_TRUE(window.interactive());
  EXPECT_EQ(window.raises, 1u);
  ASSERT_NE(loop.calibration(), nullptr);
  EXPECT_EQ(loop.calibration()->screen_w, 1280);
  EXPECT_EQ(loop.calibration()->screen_h, 720);
  frames(loop, 5);
  ASSERT_NE(loop.calibration(), nullptr) << "a stale Esc ended the new calibration";
  EXPECT_EQ(loop.calibration()->mode, CalibMode::Open);
  EXPECT_EQ(dump_json(loop.calibration()->lay), "{}") << "a stale wheel scaled a panel";
}

// The default frame is 262 wide and high at (5, 813), so the press at (136, 944) hits its centre.
// Moving by (+100, -100) leaves it at (105, 713), as stored below.
TEST_F(CalibBranchTest, ADragAndEnterStoreTheFrameAndHandTheOverlayBack) {
  publish_snapshot();
  FrameLoop loop = make_loop();
  frames(loop, 2);
  const int live_draws = scene.draws;
  loop.start_calibration();
  pointer(136, 944, false);
  frames(loop, 15);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::SIZEALL);
  // Press, move and release get a frame each, since the loop reads the pointer's state once per
  // pass.
  pointer(136, 944, true);
  frames(loop, 1);
  pointer(236, 844, true);
  frames(loop, 1);
  pointer(236, 844, false);
  frames(loop, 1);
  EXPECT_EQ(scene.draws, live_draws) << "the live scene is not drawn under the calibration";
  // One snapshot was published and it was applied before the calibration opened, so the count
  // stays at one.
  EXPECT_EQ(scene.updates, 1);

  OVERLAY_KEY_QUEUE.push(vk::RETURN);
  frames(loop, 1);
  ASSERT_NE(loop.calibration(), nullptr) << "it fades out first";
  // The overlay keeps taking input until the fade is over and is handed back only then.
  EXPECT_TRUE(window.interactive());
  until_closed(loop);
  EXPECT_EQ(loop.calibration(), nullptr);
  EXPECT_FALSE(window.interactive());
  EXPECT_EQ(OVERLAY_CURSOR.load(), 0u);
  EXPECT_EQ(dump_json(settings.get("rect")), R"({"h":262.0,"w":262.0,"x":105.0,"y":713.0})");
  EXPECT_EQ(settings.get("calDone"), Json(true));
  frames(loop, 1);
  EXPECT_EQ(scene.draws, live_draws + 1) << "the live scene is back";
}

// However far the wheel turned since the last frame, it counts as one step, and only its sign
// matters: three notches up give 1.05 and a delta of -1 takes it back to 1.0. The long number is
// the float 1.05 written as a double.
TEST_F(CalibBranchTest, OneWheelStepPerFrameAndShiftForEveryKeyOfTheFrame) {
  FrameLoop loop = make_loop();
  loop.start_calibration();
  frames(loop, 15);
  pointer(150, 795, false);
  OVERLAY_WHEEL_DELTA = 3 * WHEEL_NOTCH;
  frames(loop, 1);
  EXPECT_EQ(loop.calibration()->lay["T"]["s"], Json(1.0499999523162842));
  EXPECT_EQ(OVERLAY_WHEEL_DELTA.load(), 0);
  OVERLAY_WHEEL_DELTA = -1;
  frames(loop, 1);
  EXPECT_EQ(loop.calibration()->lay["T"]["s"], Json(1.0));

  // Moves the pointer off the panel and holds Shift. Each Right then moves the frame by 10, so two
  // take it from 5 to 25.
  pointer(1900, 20, false, true);
  OVERLAY_KEY_QUEUE.push(vk::RIGHT);
  OVERLAY_KEY_QUEUE.push(vk::RIGHT);
  frames(loop, 1);
  EXPECT_EQ(loop.calibration()->target_rect.x, 25.0f);
}

// The button is already down when the calibration opens and the pointer is on the frame. Moving it
// 164 pixels must not drag anything, because a drag needs a press that began after the opening.
TEST_F(CalibBranchTest, TheClickThatOpenedItIsNoPressAndANewOneReplacesTheOld) {
  FrameLoop loop = make_loop();
  pointer(136, 944, true);
  loop.start_calibration();
  frames(loop, 2);
  pointer(300, 944, true);
  frames(loop, 2);
  EXPECT_EQ(loop.calibration()->target_rect.x, 5.0f);

  pointer(300, 944, false, true);
  OVERLAY_KEY_QUEUE.push(vk::RIGHT);
  frames(loop, 1);
  EXPECT_EQ(loop.calibration()->target_rect.x, 15.0f);
  loop.start_calibration();
  EXPECT_EQ(loop.calibration()->target_rect.x, 5.0f) << "the old calibration's work is dropped";
  EXPECT_EQ(loop.calibration()->fade, 0.0f);
}

// Press and release both reported before one frame, as a quick click or a touchpad's tap makes
// them: the side card's controls beside the default frame still take it, once.
TEST_F(CalibBranchTest, AClickShorterThanAFramePressesOnce) {
  FrameLoop loop = make_loop();
  loop.start_calibration();
  frames(loop, 15);
  // The pointer's state says the button is up when the frame reads it, so the click exists only in
  // the two button events reported to the window.
  auto quick_click = [&](int x, int y) {
    pointer(x, y, false);
    window.left_button(true);
    window.left_button(false);
  };
  quick_click(674, 967);  // "Прилипание"
  // More than one frame, so that a click taken twice would show as the switch going back off.
  frames(loop, 3);
  EXPECT_EQ(settings.get("snap"), Json(true)) << "switched on, and not back off";
  quick_click(649, 1039);  // "Готово"
  frames(loop, 1);
  until_closed(loop);
  EXPECT_EQ(loop.calibration(), nullptr);
  EXPECT_EQ(settings.get("calDone"), Json(true));
}

// Shift is read once per frame and stamped on each key of that frame; the order matters because a
// move before Enter has to be in what Enter stores.
TEST(CollectKeyEvents, EveryCodeInOrderWithTheFramesShift) {
  const auto keys = collect_key_events({vk::RIGHT, vk::RETURN}, true);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].vk, vk::RIGHT);
  EXPECT_EQ(keys[1].vk, vk::RETURN);
  EXPECT_EQ(keys[0].shift, 1);
  EXPECT_EQ(keys[1].shift, 1);
  EXPECT_TRUE(collect_key_events({}, false).empty());
}

}  // namespace
}  // namespace plinq
