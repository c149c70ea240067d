// main's side of the menu: the loading screen's progress and loop, and the menu's steps in the
// frame loop.
#include "main/menu_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "unit/gfx/renderer_fake.h"
#include "unit/menu/menu_harness.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::MenuHarness;

// Progress is the answered part of the requests times the phase's share: with 10 requests and 3
// pending, 7/10 of 0.5 is 0.35. When more are pending than were counted at the start, 25 against
// 10, an unsigned subtraction would wrap to a huge number, so the result has to be held at 0.
TEST(LoadingProgress, FollowsThePicturesWithinItsShare) {
  struct Case {
    uint32_t total, pending;
    float share, progress;
  };
  const Case cases[] = {
      {10, 3, 0.5f, 0.35f}, {10, 0, 0.5f, 0.5f}, {10, 10, 0.5f, 0.0f},
      {10, 25, 0.5f, 0.0f},  // requests made since the start: never wraps to nearly full
      {1, 0, 1 / 73.0f, 1 / 73.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(loading_progress(c.total, c.pending, c.share), c.progress) << c.pending;
  EXPECT_FLOAT_EQ(loading_share(1, 6), 1 / 73.0f) << "each map size weighs twelve pictures";
  // The share is pictures / (pictures + 12 * map sizes): 36 / (36 + 72) is a third. With no map
  // sizes to make, as in the next check, the pictures take the whole bar.
  EXPECT_FLOAT_EQ(loading_share(36, 6), 0.333333343f);
  EXPECT_FLOAT_EQ(loading_share(5, 0), 1);
}

struct LoadingTest : ::testing::Test {
  LoadingParts parts() {
    // The clock moves 1 ms on each reading, so the loop sees time pass without a real timer. The
    // lambda captures the fixture, so the parts must not outlive the test.
    return LoadingParts{h.platform, *h.menu, overlay_store, h.settings, h.main_ctx, [this] {
                          h.clock += 1ms;
                          // The workers' failed fetches take real time (more of it under wine or
                          // on a busy machine): while any is out, each millisecond of the loop's
                          // clock waits one of real time, so its 20 s cannot run out first.
                          if (overlay_store.pending() + h.menu->textures->pending() > 0)
                            std::this_thread::sleep_for(1ms);
                          return h.clock;
                        }};
  }
  MenuHarness h;
  // Declared after h, so it is destroyed before the harness.
  TextureStore overlay_store{testing::offline_icon_source()};
};

TEST_F(LoadingTest, RunsUntilThePicturesAreInThenMakesTheMapSizes) {
  overlay_store.preload();
  // Without a request in flight the run would have nothing to wait for, and the check for zero
  // pending afterwards would prove nothing.
  ASSERT_GT(overlay_store.pending(), 0u);
  h.tick = 1ms;
  ASSERT_TRUE(run_loading_screen(parts()));
  EXPECT_EQ(overlay_store.pending() + h.menu->textures->pending(), 0u) << "every answer came (all failures here)";
  EXPECT_GT(h.renderer->renders, 0);
  EXPECT_TRUE(h.menu->started_at) << "the map phase ran and the menu's opening fade is set";
  EXPECT_GE(h.menu->loading_shown, 0.995f);
  // ImGui's current context is global state, so code that draws after the loading screen would
  // draw into the wrong one if it were not main's again.
  EXPECT_EQ(ImGui::GetCurrentContext(), h.main_ctx);
}

TEST_F(LoadingTest, ARunThatEndsDuringLoadingEndsItAtOnce) {
  // Closed before the first pass: the run must return false without drawing a frame or setting the
  // time the opening fade starts from.
  h.platform.closed = true;
  EXPECT_FALSE(run_loading_screen(parts()));
  EXPECT_FALSE(h.menu->started_at);
  EXPECT_EQ(h.renderer->renders, 0);
}

// A scene that draws and updates nothing, so the frame loop's passes show only the effects of the
// menu and the overlay.
struct NoScene final : LiveScene {
  void update(const Snapshot&, SettingsStore&, double) override {}
  void draw(const OverlayDraw&, const Snapshot&, double, float) override {}
};

struct MenuStepsTest : ::testing::Test {
  // The constructor body runs after every member initializer, so stream already points to its
  // state here.
  MenuStepsTest() { stream->connected = false; }
  // The frame loop with the menu's steps, on the harness's clock.
  FrameLoop make_loop() {
    ImGui::SetCurrentContext(h.main_ctx);
    // The loop works on the fixture's own objects and must not outlive it. Its clock stands still
    // until a test adds to h.clock, so each pass sees exactly the time step the test chose.
    return FrameLoop(OverlayParts{h.platform, overlay, overlay_renderer, h.main_ctx, h.settings, stream, generation,
                                  scene, 1.0f, ImVec2(1920, 1080), &overlay_store, &steps},
                     [this] { return h.clock; });
  }

  MenuHarness h;
  platform::NullOverlayWindow overlay{{0, 0, 1920, 1080}};
  testing::FakeRenderer overlay_renderer;
  TextureStore overlay_store{testing::offline_icon_source()};
  NoScene scene;
  std::shared_ptr<StreamState> stream = std::make_shared<StreamState>();
  std::shared_ptr<StreamGeneration> generation = std::make_shared<StreamGeneration>(0);
  // Members are initialized in declaration order, so steps has to come after h, stream and
  // generation, which it is built from. The last argument is the default base, used while the
  // stream has not named one.
  MenuSteps steps{*h.menu, stream, generation, "http://127.0.0.1:9/api/plinq"};
};

TEST_F(MenuStepsTest, HandsTheMenuTheSnapshotAndWhereToPost) {
  // The stream holds neither a base nor a snapshot yet, so the menu gets the default base and an
  // empty snapshot.
  steps.frame(h.settings, h.main_ctx);
  EXPECT_EQ(h.menu->served_base, "http://127.0.0.1:9/api/plinq");
  EXPECT_FALSE(h.menu->snapshot);

  auto snap = std::make_shared<const Snapshot>(Json{{"me", 2}});
  {
    // The stream's state is shared with its thread, hence the lock. The block releases it before
    // steps.frame reads the same state on this thread, because a std::mutex cannot be locked twice
    // by one thread.
    std::lock_guard lock(stream->mutex);
    stream->served_base = "http://127.0.0.1:9/second";
    stream->snapshot = snap;
  }
  h.clock += 16ms;
  steps.frame(h.settings, h.main_ctx);
  EXPECT_EQ(h.menu->served_base, "http://127.0.0.1:9/second");
  // Comparing shared pointers compares addresses: the menu holds the very snapshot the stream
  // published, not an equal copy.
  EXPECT_EQ(h.menu->snapshot, snap);
  EXPECT_EQ(ImGui::GetCurrentContext(), h.main_ctx);
}

TEST_F(MenuStepsTest, ANewCodeRestartsTheStreamOnTheDefaultBase) {
  {
    std::lock_guard lock(stream->mutex);
    stream->connected = true;
    stream->served_base = "http://127.0.0.1:9/second";
  }
  h.menu->new_code = "ABC123";
  // One frame consumes the code, clears what the old stream had stored and raises the generation
  // from 0 to 1, which tells a thread started under the old number to stop.
  steps.frame(h.settings, h.main_ctx);
  EXPECT_FALSE(h.menu->new_code);
  EXPECT_EQ(generation->load(), 1u);
  {
    std::lock_guard lock(stream->mutex);
    EXPECT_FALSE(stream->served_base) << "the old stream's state is gone";
  }
  generation->fetch_add(1);  // retires the test's stream thread
}

TEST_F(MenuStepsTest, QuitRemovesTheTrayIconAndSaves) {
  // The process id keeps test runs in parallel out of each other's directory, and the removal
  // clears what an earlier process with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("plinq-menu-quit-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  SettingsStore settings = SettingsStore::load(dir / "settings.json");
  settings.set("onClose", Json("quit"));
  steps.pump(settings);
  // The icon has to be there first, or its absence after the quit would prove nothing.
  ASSERT_TRUE(h.window->tray);
  // quit is asked on every turn and answers false until the menu's quit_request is set; only then
  // does it take the icon down and save.
  EXPECT_FALSE(steps.quit(settings));
  h.menu->quit_request = true;
  EXPECT_TRUE(steps.quit(settings));
  EXPECT_FALSE(h.window->tray);
  EXPECT_TRUE(fs::exists(dir / "settings.json"));
  fs::remove_all(dir);
}

TEST_F(MenuStepsTest, FrameLoopRunsTheMenuAroundTheOverlayToggle) {
  FrameLoop loop = make_loop();

  // A press that only set a new binding is withdrawn by the pump before the loop flips "show".
  h.menu->binds_changed_at = h.clock;
  OVERLAY_TOGGLE_REQUEST = true;
  ASSERT_TRUE(loop.pass());
  EXPECT_TRUE(h.settings.get_bool("show"));
  EXPECT_EQ(h.renderer->renders, 1) << "the menu drew its frame";

  // A second later the binding change is too old to explain the press, so this one counts and
  // flips "show" from true to false.
  h.clock += 1s;
  OVERLAY_TOGGLE_REQUEST = true;
  ASSERT_TRUE(loop.pass());
  EXPECT_FALSE(h.settings.get_bool("show"));

  TRAY_QUIT_REQUEST = true;
  int passes = 0;
  // The tray's request does not end the loop at once: passes keep returning true while the window
  // fades. The limit of 30 keeps the test from hanging if the loop would not end. At 16 ms a pass,
  // the nine passes required below are at least 144 ms.
  while (loop.pass() && passes < 30) {
    h.clock += 16ms;
    ++passes;
  }
  EXPECT_TRUE(h.menu->quit_request);
  EXPECT_GE(passes, 9) << "after the window's fade-out";
  EXPECT_FALSE(h.window->tray);
}

TEST_F(MenuStepsTest, ACalibrationSendsTheMenuAwayAndBringsItBack) {
  struct Case {
    bool visible;
    uint8_t show_request;
    float fade;
    uint8_t request_after;
    float fade_after;
    const char* what;
  };
  const Case cases[] = {
      {false, SHOW_NONE, 0.7f, SHOW_NONE, 0, "hidden to the tray: shown, fading in from 0"},
      {true, SHOW_HIDE, 0.4f, SHOW_NONE, 0, "hiding: shown again from 0"},
      {true, SHOW_NONE, 0.8f, SHOW_NONE, 0.8f, "shown and not hiding keeps its fade"},
      {true, SHOW_MINIMIZE, 0.5f, SHOW_NONE, 0.5f, "minimising: the request is withdrawn"},
      {true, SHOW_QUIT, 0.3f, SHOW_QUIT, 0.3f, "fading out to quit: the quit goes on"},
  };
  // Each case overwrites all three fields, so one steps object serves them all and their order
  // does not matter. The fades can be compared exactly because they are either left alone or set
  // to 0.
  for (const Case& c : cases) {
    h.menu->visible = c.visible;
    h.menu->show_request = c.show_request;
    h.menu->window_fade = c.fade;
    steps.calibration_ended();
    EXPECT_TRUE(h.menu->visible) << c.what;
    EXPECT_EQ(h.menu->show_request, c.request_after) << c.what;
    EXPECT_EQ(h.menu->window_fade, c.fade_after) << c.what;
    EXPECT_TRUE(h.window->shown) << c.what;
  }

  // The last case left the menu visible, which matters here: only a visible menu with no quit
  // under way is asked to hide. The final check, with the menu already hidden, expects no request.
  h.menu->show_request = SHOW_NONE;
  steps.calibration_started();
  EXPECT_EQ(h.menu->show_request, SHOW_HIDE);
  h.menu->show_request = SHOW_QUIT;
  steps.calibration_started();
  EXPECT_EQ(h.menu->show_request, SHOW_QUIT) << "a quit under way is not turned into a hide";
  h.menu->visible = false;
  h.menu->show_request = SHOW_NONE;
  steps.calibration_started();
  EXPECT_EQ(h.menu->show_request, SHOW_NONE);
}

TEST_F(MenuStepsTest, TheMenusCalibrationRequestOpensTheScreenAndTheMenuReturnsAfter) {
  FrameLoop loop = make_loop();
  // ASSERT_TRUE in a lambda returns from the lambda only, so a failed pass is reported but does
  // not stop the test itself.
  auto passes = [&](int n) {
    for (int i = 0; i < n; ++i) {
      h.clock += 16ms;
      ASSERT_TRUE(loop.pass());
    }
  };
  passes(2);
  h.menu->calib_request = true;
  // A single pass takes the request, opens the calibration screen and lets the overlay receive
  // input.
  passes(1);
  EXPECT_FALSE(h.menu->calib_request);
  ASSERT_NE(loop.calibration(), nullptr);
  EXPECT_TRUE(overlay.interactive());
  // 15 passes of 16 ms give the menu 240 ms to fade out.
  passes(15);
  EXPECT_FALSE(h.menu->visible) << "faded out of the way";

  OVERLAY_KEY_QUEUE.push(vk::ESCAPE);
  // Escape does not have to close the screen within one pass, so up to 120 passes (1.92 s) are
  // allowed. The assertion after the loop tells a closed screen from a used-up limit.
  for (int i = 0; i < 120 && loop.calibration() != nullptr; ++i) passes(1);
  ASSERT_EQ(loop.calibration(), nullptr);
  EXPECT_FALSE(overlay.interactive());
  EXPECT_TRUE(h.menu->visible);
  EXPECT_TRUE(h.window->shown);
  passes(1);
  // After one more pass of 16 ms the fade is still low, which shows that it restarted from 0 and
  // did not jump back to full.
  EXPECT_LT(h.menu->window_fade, 0.2f) << "fading in from transparent";
}

}  // namespace
}  // namespace plinq
