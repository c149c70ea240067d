// The live overlay's frame on the demo match as the program pays it: Scene::update (and the
// layers' reading) on each new snapshot, Scene::draw and Dear ImGui's render, frame after frame, with the median and the 99th
// percentile per frame. In the program the GL driver's work between two frames (clearing,
// compositing and copying a 1920 x 1080 screen) leaves the processor's caches cold, so a
// benchmark that runs frame after frame reads several times low; "cold" frames run after a pass
// over a buffer as large as the last-level cache. `marks` adds that many fog marks and wards to
// the demo match, for the cost per mark.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "alloc_count.h"
#include "config/settings.h"
#include "data/samples.h"
#include "gfx/overlay_imgui.h"
#include "scene/scene.h"
#include "bench_frame.h"

using namespace plinq;

namespace {

using Clock = std::chrono::steady_clock;

// Reads a buffer larger than the last-level cache, as the driver's frame would sweep it.
void evict_caches() {
  static std::vector<unsigned char> sweep(64u << 20, 1);
  unsigned sum = 0;
  for (size_t i = 0; i < sweep.size(); i += 64) sum += sweep[i];
  benchmark::DoNotOptimize(sum);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p / 100 * static_cast<double>(v.size() - 1) + 0.5))];
}

// The overlay's Dear ImGui context, its foreground list and the texture requests a renderer
// would serve.
class OverlayFrames {
 public:
  OverlayFrames() : imgui_(create_overlay_imgui(1920, 1080, 16384)) { ImGui::GetIO().DeltaTime = 1.0f / 60; }
  ~OverlayFrames() { ImGui::DestroyContext(imgui_); }
  OverlayFrames(const OverlayFrames&) = delete;
  OverlayFrames& operator=(const OverlayFrames&) = delete;

  ImDrawList* begin() {
    ImGui::NewFrame();
    return ImGui::GetForegroundDrawList();
  }
  void end() {
    ImGui::Render();
  }
  void serve() {
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
      if (tex->Status == ImTextureStatus_WantCreate) tex->SetTexID(next_id_++);
      if (tex->Status != ImTextureStatus_Destroyed) tex->SetStatus(ImTextureStatus_OK);
    }
  }

 private:
  ImGuiContext* imgui_;
  ImTextureID next_id_ = ImTextureID(1) << 40;
};

void BM_DemoFrame(benchmark::State& state) {
  const int marks = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  constexpr int FRAMES_PER_SNAPSHOT = 6;  // the demo streams every 0.1 s, the display runs at 60 Hz
  OverlayFrames frames;
  bench::NullDevice device;
  TextureStore store(IconSource{"http://127.0.0.1:9/assets/"});
  bench::load_demo_pictures(store);
  SettingsStore settings = SettingsStore::preview(default_settings());
  bench::LiveOverlay overlay(settings);
  Json snap;
  int64_t frame_no = 0;
  std::vector<double> scene_us, frame_us;
  uint64_t draw_allocations = 0;

  auto run_frame = [&](bool timed) -> double {
    const bool fresh = frame_no % FRAMES_PER_SNAPSHOT == 0;
    if (fresh) snap = marked_demo_snapshot(overlay.clock + 0.25, marks);  // the stream thread's work
    if (cold && timed) evict_caches();
    ImDrawList* list = frames.begin();
    const auto start = Clock::now();
    const uint64_t drawn_allocations = overlay.frame(*list, store, device, snap, fresh);
    const auto drawn = Clock::now();
    frames.end();
    const auto end = Clock::now();
    frames.serve();
    overlay.clock += 1.0 / 60;
    ++frame_no;
    if (timed) {
      draw_allocations += drawn_allocations;
      scene_us.push_back(std::chrono::duration<double, std::micro>(drawn - start).count());
      frame_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    return std::chrono::duration<double>(end - start).count();
  };
  // Ten minutes of play first: past the demo's longest cycle (90 s of fog ages), and long enough
  // for the game clock's digits to have stood at each of their places, whose coverage the text
  // engine keeps (after two minutes a new one still comes about once a second). The caches of
  // texts and textures then hold everything the match shows, as in a long run.
  for (int i = 0; i < 600 * 60; ++i) run_frame(false);
  for (auto _ : state) state.SetIterationTime(run_frame(true));

  state.counters["median_us"] = percentile(frame_us, 50);
  state.counters["p99_us"] = percentile(frame_us, 99);
  state.counters["scene_median_us"] = percentile(scene_us, 50);
  state.counters["scene_p99_us"] = percentile(scene_us, 99);
  state.counters["over_200us"] =
      static_cast<double>(std::count_if(frame_us.begin(), frame_us.end(), [](double us) { return us > 200; }));
  state.counters["draw_allocs/frame"] =
      benchmark::Counter(static_cast<double>(draw_allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DemoFrame)
    ->ArgNames({"marks", "cold"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({5, 1})
    ->Args({50, 1})
    ->Args({500, 1})
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
