// The frame loop fed by a real watch stream from the devserver, started as start-up does for a
// stored code: the loop applies the streamed snapshots on the service clock, and the status
// the menu shows is computed from the loop's share of the state.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "config/clock.h"
#include "data/snapshot.h"
#include "data/stream.h"
#include "gfx/overlay_imgui.h"
#include "integration/data/devserver_process.h"
#include "integration/data/wait.h"
#include "main/frame_loop.h"
#include "platform/null_platform.h"
#include "unit/gfx/renderer_fake.h"

using namespace plinq;
using namespace std::chrono_literals;
using plinq::testing::DevServerProcess;
using plinq::testing::wait_for;
using plinq::testing::with_state;

namespace {

class RecordingScene final : public LiveScene {
 public:
  void update(const Snapshot& snapshot, SettingsStore&, double ts) override {
    service_times.push_back(snap_number(snapshot, "t"));
    scene_times.push_back(ts);
  }
  void draw(const OverlayDraw&, const Snapshot&, double, float) override { ++draws; }
  std::vector<double> service_times, scene_times;
  int draws = 0;
};

TEST(LoopWithStream, StoredCodeStreamsIntoTheLoop) {
  DevServerProcess dev({"--code=LOOP01", "--interval=0.05"});
  auto dir = std::filesystem::temp_directory_path() / ("plinq-loop-stream-" + std::to_string(::getpid()));
  SettingsStore settings = SettingsStore::load(dir / "settings.json");
  settings.root["show"] = true;
  platform::NullPlatform platform;
  platform::NullOverlayWindow window{{0, 0, 1280, 720}};
  plinq::testing::FakeRenderer renderer;
  ImGuiContext* imgui = create_overlay_imgui(1280, 720, 16384);
  auto stream = std::make_shared<StreamState>();
  auto generation = std::make_shared<StreamGeneration>(0);
  RecordingScene scene;
  FrameLoop loop(OverlayParts{platform, window, renderer, imgui, settings, stream, generation, scene, 1.0f,
                              ImVec2(1280, 720)});

  EXPECT_EQ(with_state(*stream, [](StreamState& s) { return std::string(stream_status_text(s)); }), "Нет связи");
  EXPECT_EQ(spawn_watch_stream(dev.primary(), "LOOP01", stream, generation, dev.second()), 1u);
  bool connected_seen = false;
  ASSERT_TRUE(wait_for([&] {
    EXPECT_TRUE(loop.pass());
    connected_seen = connected_seen || with_state(*stream, [](StreamState& s) { return s.connected; });
    return scene.service_times.size() >= 5;
  }, 10s));
  EXPECT_TRUE(connected_seen);
  with_state(*stream, [&](StreamState& s) {
    EXPECT_EQ(stream_status_text(s), "В матче");
    EXPECT_EQ(posts_base(s, "unused"), dev.primary());
  });
  // Scene time is the service's clock: program time plus the smoothed offset.
  for (size_t i = 0; i < scene.scene_times.size(); ++i)
    EXPECT_NEAR(scene.scene_times[i], scene.service_times[i], 0.3) << "snapshot " << i;
  EXPECT_GE(scene.draws, 5);

  generation->fetch_add(1);
  EXPECT_TRUE(wait_for([] { return running_watch_streams() == 0; }));
  ImGui::DestroyContext(imgui);
  std::filesystem::remove_all(dir);
}

}  // namespace
