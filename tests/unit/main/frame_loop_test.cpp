#include "main/frame_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "config/clock.h"
#include "gfx/overlay_imgui.h"
#include "platform/input.h"
#include "platform/null_platform.h"
#include "unit/gfx/renderer_fake.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class FakeScene final : public LiveScene {
 public:
  void update(const Snapshot& snapshot, SettingsStore&, double ts) override {
    updated.push_back(&snapshot);
    update_times.push_back(ts);
  }
  void draw(const OverlayDraw& target, const Snapshot& snapshot, double ts, float alpha) override {
    drawn.push_back(&snapshot);
    draw_times.push_back(ts);
    last_alpha = alpha;
    last_width = target.width;
    last_height = target.height;
    target.draw_list->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32_WHITE);
  }

  std::vector<const Snapshot*> updated, drawn;
  std::vector<double> update_times, draw_times;
  float last_alpha = 0, last_width = 0, last_height = 0;
};

class FrameLoopTest : public ::testing::Test {
 protected:
  FrameLoopTest() {
    dir = fs::temp_directory_path() / ("plinq-loop-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    settings = SettingsStore::load(dir / "settings.json");
    imgui = create_overlay_imgui(1920, 1080, 16384);
    OVERLAY_TOGGLE_REQUEST = false;
  }
  ~FrameLoopTest() override {
    ImGui::DestroyContext(imgui);
    fs::remove_all(dir);
  }

  FrameLoop make_loop(float scale = 1.0f) {
    return FrameLoop(OverlayParts{platform, window, renderer, imgui, settings, stream, generation,
                                  scene, scale, ImVec2(1920, 1080)},
                     [this] { return clock; });
  }
  void publish(Json snapshot, std::optional<double> offset = std::nullopt) {
    std::lock_guard lock(stream->mutex);
    stream->snapshot = std::make_shared<const Snapshot>(std::move(snapshot));
    stream->clock_offset = offset;
  }
  void frames(FrameLoop& loop, int n) {
    for (int i = 0; i < n; ++i) {
      clock += 16ms;
      ASSERT_TRUE(loop.pass());
    }
  }
  bool saved() const { return fs::exists(dir / "settings.json"); }

  fs::path dir;
  platform::NullPlatform platform;
  platform::NullOverlayWindow window{{0, 0, 1920, 1080}};
  testing::FakeRenderer renderer;
  ImGuiContext* imgui = nullptr;
  SettingsStore settings;
  std::shared_ptr<StreamState> stream = std::make_shared<StreamState>();
  std::shared_ptr<StreamGeneration> generation = std::make_shared<StreamGeneration>(0);
  FakeScene scene;
  FrameLoop::Clock::time_point clock = FrameLoop::Clock::now();
};

TEST_F(FrameLoopTest, ASnapshotIsAppliedOncePerSharedObjectAndDrawnEveryFrame) {
  settings.root["show"] = true;
  FrameLoop loop = make_loop();
  publish(Json{{"t", 1}});
  frames(loop, 5);
  EXPECT_EQ(scene.updated.size(), 1u);
  EXPECT_EQ(scene.drawn.size(), 5u);

  // A new object with the same content is a new snapshot.
  publish(Json{{"t", 1}});
  frames(loop, 3);
  EXPECT_EQ(scene.updated.size(), 2u);
  EXPECT_EQ(scene.drawn.size(), 8u);
  EXPECT_EQ(loop.last_applied().get(), scene.updated.back());
  EXPECT_EQ(scene.last_alpha, 1.0f);
}

TEST_F(FrameLoopTest, NothingIsAppliedOrDrawnUnlessShowIsTrue) {
  for (Json show : {Json(false), Json(1), Json("true"), Json(nullptr)}) {
    SCOPED_TRACE(show.dump());
    FakeScene fresh;
    scene = fresh;
    settings.root["show"] = show;
    FrameLoop loop = make_loop();
    publish(Json{{"t", 1}});
    frames(loop, 3);
    EXPECT_TRUE(scene.updated.empty());
    EXPECT_TRUE(scene.drawn.empty());
    EXPECT_EQ(loop.last_applied(), nullptr);

    // Shown again: the latest snapshot is applied at the next frame.
    settings.root["show"] = true;
    frames(loop, 1);
    EXPECT_EQ(scene.updated.size(), 1u);
  }
  settings.root.erase("show");
  FrameLoop loop = make_loop();
  frames(loop, 2);
  EXPECT_EQ(scene.updated.size(), 1u);  // unchanged: no "show" at all draws nothing
}

// Without a snapshot nothing is drawn: the first pass renders and presents a cleared, fully
// transparent frame (and serves the font atlas's request), and so does the pass after the first
// monitor is applied; later empty passes leave the window as it is and only pace, but for one
// present a second.
TEST_F(FrameLoopTest, AnEmptyFrameIsPresentedOnceAndThenOnlyPaced) {
  settings.root["show"] = true;
  FrameLoop loop = make_loop();
  frames(loop, 1);
  EXPECT_EQ(renderer.renders, 1);
  EXPECT_EQ(window.presents, 1u);
  EXPECT_EQ(renderer.last_clear, (ClearColor{0, 0, 0, 0}));
  EXPECT_EQ(renderer.last_vertices, 0);
  frames(loop, 1);
  const int renders = renderer.renders;
  const size_t presents = window.presents;
  frames(loop, 4);
  EXPECT_TRUE(scene.drawn.empty());
  EXPECT_EQ(renderer.renders, renders);
  EXPECT_EQ(window.presents, presents);
  EXPECT_EQ(platform.waits, 6u);

  clock += FrameLoop::IDLE_REFRESH - 64ms;
  frames(loop, 1);
  EXPECT_EQ(window.presents, presents + 1);
  EXPECT_EQ(renderer.last_vertices, 0);
  frames(loop, 10);
  EXPECT_EQ(window.presents, presents + 1);
}

TEST_F(FrameLoopTest, DrawnFramesArePresentedEveryPassAndTheFirstEmptyOneClearsThem) {
  settings.root["show"] = true;
  FrameLoop loop = make_loop();
  publish(Json{{"t", 1}});
  frames(loop, 3);
  EXPECT_EQ(renderer.renders, 3);
  EXPECT_EQ(window.presents, 3u);
  EXPECT_GT(renderer.last_vertices, 0);

  settings.root["show"] = false;
  frames(loop, 3);
  EXPECT_EQ(renderer.renders, 4);
  EXPECT_EQ(window.presents, 4u);
  EXPECT_EQ(renderer.last_vertices, 0);

  settings.root["show"] = true;
  frames(loop, 1);
  EXPECT_EQ(window.presents, 5u);
  EXPECT_EQ(platform.waits, 7u);
}

// A texture request is work for the renderer even when nothing is drawn.
TEST_F(FrameLoopTest, AnEmptyFrameWithATextureRequestIsRendered) {
  ImGui::SetCurrentContext(imgui);
  ImGui::NewFrame();
  ImGui::Render();
  EXPECT_FALSE(draw_data_idle(ImGui::GetDrawData()));  // the font atlas waits to be made
  for (ImTextureData* tex : *ImGui::GetDrawData()->Textures) {
    ImTextureID id = 1;
    testing::serve_texture_request(tex, id);
  }
  ImGui::NewFrame();
  ImGui::Render();
  EXPECT_TRUE(draw_data_idle(ImGui::GetDrawData()));
  ImGui::NewFrame();
  ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
  ImGui::Render();
  EXPECT_FALSE(draw_data_idle(ImGui::GetDrawData()));
  EXPECT_TRUE(draw_data_idle(nullptr));
}

// Texts from the snapshots (hero names) must not grow the overlay's text cache without end: a
// frame starts by trimming it, as the menu trims its own.
TEST_F(FrameLoopTest, TheOverlayStoreIsTrimmedBeforeTheFrameIsDrawn) {
  TextureStore textures(IconSource{"http://127.0.0.1:9/assets/"});
  for (size_t i = 0; i <= TEXT_TEXTURES_MAX; ++i)
    textures.text_texture(renderer, 0, std::to_string(i), 12, 0xFFFFFF, false, 0, 0, 1);
  settings.root["show"] = true;
  publish(Json{{"t", 1}});
  FrameLoop loop(OverlayParts{platform, window, renderer, imgui, settings, stream, generation, scene, 1.0f,
                              ImVec2(1920, 1080), &textures},
                 [this] { return clock; });
  frames(loop, 1);
  EXPECT_EQ(textures.text_texture_count(), 0u);
  EXPECT_EQ(scene.drawn.size(), 1u);
}

TEST_F(FrameLoopTest, SceneTimeIsTheProgramClockPlusTheStreamOffset) {
  settings.root["show"] = true;
  FrameLoop loop = make_loop(1.5f);
  publish(Json::object(), 1000.0);
  double before = program_seconds();
  frames(loop, 1);
  double after = program_seconds();
  ASSERT_EQ(scene.update_times.size(), 1u);
  EXPECT_EQ(scene.update_times[0], scene.draw_times[0]);
  EXPECT_GE(scene.draw_times[0], before + 1000.0);
  EXPECT_LE(scene.draw_times[0], after + 1000.0);
  // Logical drawing area: physical pixels over the UI scale.
  EXPECT_FLOAT_EQ(scene.last_width, 1280.0f);
  EXPECT_FLOAT_EQ(scene.last_height, 720.0f);
}

TEST_F(FrameLoopTest, TheToggleFlipsShow) {
  struct Case {
    Json before;
    bool after;
  };
  for (const Case& c : {Case{Json(true), false}, Case{Json(false), true}, Case{Json(1), true},
                        Case{Json(nullptr), true}}) {
    settings.root["show"] = c.before;
    FrameLoop loop = make_loop();
    OVERLAY_TOGGLE_REQUEST = true;
    frames(loop, 1);
    EXPECT_EQ(settings.root["show"], Json(c.after)) << c.before.dump();
    EXPECT_FALSE(OVERLAY_TOGGLE_REQUEST.load());
    frames(loop, 1);
    EXPECT_EQ(settings.root["show"], Json(c.after)) << "taken once";
  }
}

TEST_F(FrameLoopTest, ChangesAreSavedOnce300msAfterTheLatest) {
  FrameLoop loop = make_loop();
  settings.set("opacity", Json(50));
  settings.dirty_since = clock;
  clock += 299ms;
  ASSERT_TRUE(loop.pass());
  EXPECT_FALSE(saved());
  clock += 1ms;
  ASSERT_TRUE(loop.pass());
  EXPECT_TRUE(saved());
  EXPECT_FALSE(settings.dirty_since);
}

// Closing the overlay ends the run at the next drain without drawing; the changes of the last
// 300 ms are saved all the same.
TEST_F(FrameLoopTest, ClosingTheOverlayEndsTheRunAndSavesPendingChanges) {
  FrameLoop loop = make_loop();
  frames(loop, 2);
  settings.set("opacity", Json(42));
  settings.dirty_since = clock;
  const int renders = renderer.renders;
  platform.closed = true;
  loop.run();
  EXPECT_EQ(renderer.renders, renders);
  ASSERT_TRUE(saved());
  std::ifstream in(dir / "settings.json");
  Json written = Json::parse(in);
  EXPECT_EQ(written["opacity"], 42);
}

TEST_F(FrameLoopTest, ACleanStoreIsNotWrittenAtTheEnd) {
  FrameLoop loop = make_loop();
  platform.closed = true;
  loop.run();
  EXPECT_FALSE(saved());
}

TEST_F(FrameLoopTest, DeltaTimeIsNeverBelowATenthOfAMillisecond) {
  FrameLoop loop = make_loop();
  ASSERT_TRUE(loop.pass());  // the clock did not move since the loop was made
  EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 0.0001f);
  clock += 20ms;
  ASSERT_TRUE(loop.pass());
  EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 0.020f);
  clock -= 5ms;  // a clock that went back counts as no time
  ASSERT_TRUE(loop.pass());
  EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 0.0001f);
  EXPECT_FLOAT_EQ(frame_delta_seconds(-1.0), 0.0001f);
  EXPECT_FLOAT_EQ(frame_delta_seconds(0.00005), 0.0001f);
}

TEST_F(FrameLoopTest, TheChosenMonitorMovesTheOverlayAndResizesTheDrawing) {
  platform.monitor_list = {{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}};
  settings.root["show"] = true;
  settings.root["monitor"] = 1;
  FrameLoop loop = make_loop(2.0f);
  publish(Json::object());
  frames(loop, 2);
  EXPECT_EQ(window.rect(), (platform::MonitorRect{1920, 0, 4480, 1440}));
  ASSERT_EQ(renderer.sizes.size(), 1u);
  EXPECT_EQ(renderer.sizes[0].w, 2560u);
  EXPECT_EQ(renderer.sizes[0].h, 1440u);
  EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 2560.0f);
  EXPECT_FLOAT_EQ(scene.last_width, 1280.0f);
  EXPECT_FLOAT_EQ(scene.last_height, 720.0f);
  EXPECT_EQ(window.moves, 1u);
}

// The moved and resized window holds none of our frames: an empty one is presented again.
TEST_F(FrameLoopTest, AMovedOverlayIsClearedOnceMore) {
  platform.monitor_list = {{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}};
  FrameLoop loop = make_loop();
  frames(loop, 3);
  const size_t presents = window.presents;
  settings.root["monitor"] = 1;
  frames(loop, 3);  // the move comes after the pass's present, so the next pass clears
  EXPECT_EQ(window.rect(), (platform::MonitorRect{1920, 0, 4480, 1440}));
  EXPECT_EQ(window.presents, presents + 1);
}

}  // namespace
}  // namespace plinq
