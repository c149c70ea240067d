// One frame of the calibration screen as the frame loop's calibration branch runs it: the tick,
// the preview scene (the preview settings, the sample cards and Scene::draw on the demo match,
// rebuilt every 0.1 s) and Calib::draw, with warm caches.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <memory>

#include "alloc_count.h"
#include "bench_frame.h"
#include "calib/calib.h"
#include "config/settings.h"
#include "data/samples.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"

using namespace plinq;

namespace {

// range(0): 0 idle over the frame, 1 with a live match of ten heroes under it as well.
void BM_CalibrationFrame(benchmark::State& state) {
  const bool live_match = state.range(0) != 0;
  bench::BenchFrame frame;
  bench::NullDevice device;
  TextureStore store(IconSource{"http://127.0.0.1:9/assets/"});
  bench::load_demo_pictures(store);
  SettingsStore settings = SettingsStore::preview(default_settings());
  double clock = 1000;
  Scene scene;
  scene.clock = [&clock] { return clock; };
  Calib calib(settings, 1920, 1080, false, [&clock] { return clock; });
  Json live = Json::object();
  if (live_match) {
    live = demo_snapshot(clock);
    live["me"] = 2;
  }
  Json demo;
  double demo_built = -1;
  int64_t frames = 0;
  bench::FrameTotals totals;

  auto run_frame = [&](bool timed) -> double {
    const uint64_t before = bench::heap_allocations();
    const auto start = std::chrono::steady_clock::now();
    calib.tick();
    if (clock - demo_built >= 0.1) {
      demo = demo_snapshot(clock);
      demo_built = clock;
    }
    const SettingsStore preview = SettingsStore::preview(calib.preview_settings(settings));
    scene.demo_notifications(preview, clock);
    ImDrawList& list = frame.begin();
    DrawCtx ctx{.draw_list = &list, .textures = store, .renderer = device, .scene = scene, .settings = preview,
                .scale = 1, .width = 1920, .height = 1080};
    const float f = calib.fade;
    Scene::draw(ctx, demo, clock, f * f * (3 - 2 * f));
    calib.set_measured(scene.drawn_panels);
    const CalibMode mode = calib.draw(CalibDrawCtx{store, device, &list, 1, 1}, live_match ? &live : nullptr, settings,
                                      136, 944, false, {});
    const auto end = std::chrono::steady_clock::now();
    if (timed) {
      totals.allocations += bench::heap_allocations() - before;
      totals.vertices += static_cast<uint64_t>(list.VtxBuffer.Size);
    }
    benchmark::DoNotOptimize(mode);
    clock += 1.0 / 60;
    ++frames;
    return std::chrono::duration<double>(end - start).count();
  };
  bench::time_frames(state, totals, run_frame);
}
BENCHMARK(BM_CalibrationFrame)->Arg(0)->Arg(1)->UseManualTime();

}  // namespace
