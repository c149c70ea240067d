#pragma once
// What the drawing benchmarks share: a texture device that keeps no pixels, a headless Dear
// ImGui draw list emptied for every frame, and the demo match's pictures filed as loaded.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "alloc_count.h"
#include "config/settings.h"
#include "data/samples.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"

namespace plinq::bench {

// A device that makes every texture without keeping pixels, as a renderer's upload would.
class NullDevice : public TextureDevice {
 public:
  ImTextureID create_texture(uint32_t, uint32_t, const uint8_t*) override { return next_++; }
  void release_texture(ImTextureID) override {}
  void mark_linear(ImTextureID) override {}
  uint32_t max_texture_size() const override { return 16384; }

 private:
  ImTextureID next_ = 1;
};

// A headless Dear ImGui context and a 1920 × 1080 draw list that is emptied for every frame, as
// the overlay's foreground list is; nothing is rendered.
class BenchFrame {
 public:
  BenchFrame() : imgui_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset | ImGuiBackendFlags_RendererHasTextures;
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60;
    io.Fonts->AddFontDefault();
    ImGui::NewFrame();  // sets up the shared draw data; the frame itself is not measured
    list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  }
  ~BenchFrame() {
    list_.reset();
    ImGui::EndFrame();
    ImGui::DestroyContext(imgui_);
  }
  BenchFrame(const BenchFrame&) = delete;
  BenchFrame& operator=(const BenchFrame&) = delete;

  ImDrawList& begin() {
    list_->_ResetForNewFrame();
    list_->PushClipRectFullScreen();
    list_->PushTexture(ImGui::GetIO().Fonts->TexRef);
    return *list_;
  }

 private:
  ImGuiContext* imgui_;
  std::unique_ptr<ImDrawList> list_;
};

// Every picture the demo match can ask for, filed as loaded, so frames draw real textures.
inline void load_demo_pictures(TextureStore& store) {
  RgbaImage square;
  square.width = square.height = 32;
  square.pixels.assign(32 * 32 * 4, 200);
  auto file = [&](std::string_view name) { store.image_insert(name, square); };
  std::string_view rest = HERO_NAMES;
  while (!rest.empty()) {
    size_t end = std::min(rest.find('\n'), rest.size());
    std::string hero(rest.substr(0, end));
    std::erase(hero, ' ');
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (hero.empty()) continue;
    file("mm_" + hero);
    file("portrait_" + hero);
  }
  for (std::string_view icon : PRELOAD_ICONS) file(icon);
  for (const SampleHero& hero : DEMO_HEROES)
    for (std::string_view ability : hero.abilities) file("spell_" + std::string(ability));
}

// The live overlay's share of a frame as the frame loop runs it: the texture store's poll and
// trim, then, when a new snapshot has come, the layers' reading of it and Scene::update, and
// Scene::draw. The settings do not change here, so they are read once. The scene time runs
// 0.25 s ahead of `clock`, the program clock.
class LiveOverlay {
 public:
  explicit LiveOverlay(const SettingsStore& settings) : settings_(settings) {
    read_settings_.read(settings);
    scene_.clock = [this] { return clock; };
  }
  LiveOverlay(const LiveOverlay&) = delete;
  LiveOverlay& operator=(const LiveOverlay&) = delete;

  // One frame into `list`; gives the heap allocations Scene::draw made.
  uint64_t frame(ImDrawList& list, TextureStore& store, TextureDevice& device, const Json& snap, bool fresh) {
    store.poll();
    store.trim_caches();
    if (fresh) {
      record_.read(snap);
      scene_.update(snap, settings_, clock + 0.25);
    }
    DrawCtx ctx{.draw_list = &list, .textures = store, .renderer = device, .scene = scene_, .settings = settings_,
                .scale = 1, .width = 1920, .height = 1080, .record = &record_, .read_settings = &read_settings_};
    const uint64_t before = heap_allocations();
    Scene::draw(ctx, snap, clock + 0.25, 1.0f);
    return heap_allocations() - before;
  }

  double clock = 1000;

 private:
  const SettingsStore& settings_;
  Scene scene_;
  SceneRecord record_;
  SceneSettings read_settings_;
};

// What the timed frames of a drawing benchmark added up to, for its counters.
struct FrameTotals {
  uint64_t allocations = 0;
  uint64_t vertices = 0;
};

// `warm` frames (600 by default) to warm the caches, then one timed frame an iteration;
// `frame(timed)` runs one frame, adds to `totals` when timed, and gives the seconds it took.
template <class F>
void time_frames(benchmark::State& state, const FrameTotals& totals, F&& frame, int warm = 600) {
  for (int i = 0; i < warm; ++i) frame(false);
  for (auto _ : state) state.SetIterationTime(frame(true));
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(totals.allocations), benchmark::Counter::kAvgIterations);
  state.counters["vertices/frame"] =
      benchmark::Counter(static_cast<double>(totals.vertices), benchmark::Counter::kAvgIterations);
}

}  // namespace plinq::bench
