// One frame of the menu window as main runs it each pass (Menu::pump, then Menu::frame: input,
// scale, the title bar, the navigation and the current page with its live preview, the layers,
// the window fade, Dear ImGui's render and the renderer's hand-over), with warm caches; and a
// page's preview alone (the eased settings copy, the sample match and the scene drawn into the
// box), while it cross-fades from the previous page, and part by part.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "alloc_count.h"
#include "bench_frame.h"
#include "config/settings.h"
#include "data/samples.h"
#include "gfx/overlay_imgui.h"
#include "menu/menu.h"
#include "menu/preview/preview.h"
#include "platform/null_platform.h"

using namespace plinq;

namespace {

// Two minutes of frames before timing: the previews' fog marks age through their whole 90 s
// cycle, so every age text has been drawn once and the text engine keeps its glyphs' coverage
// (a text seen for the first time allocates while it is rasterised).
constexpr int MENU_WARM_FRAMES = 120 * 60;

// The renderer's side without a GPU: Dear ImGui's texture requests answered, nothing drawn.
class BenchRenderer final : public FrameRenderer {
 public:
  void render(ImDrawData* data, const ClearColor&) override {
    if (data == nullptr || data->Textures == nullptr) return;
    for (ImTextureData* tex : *data->Textures) {
      if (tex->Status == ImTextureStatus_WantCreate) {
        tex->SetTexID(next_++);
        tex->SetStatus(ImTextureStatus_OK);
      } else if (tex->Status == ImTextureStatus_WantUpdates) {
        tex->SetStatus(ImTextureStatus_OK);
      }
    }
  }
  void resize(uint32_t, uint32_t) override {}
  ImTextureID create_texture(uint32_t w, uint32_t h, const uint8_t* p) override { return device_.create_texture(w, h, p); }
  void release_texture(ImTextureID) override {}
  void mark_linear(ImTextureID) override {}
  uint32_t max_texture_size() const override { return 16384; }

 private:
  bench::NullDevice device_;
  ImTextureID next_ = ImTextureID(1) << 48;
};

class BenchUpdate final : public UpdatePort {
 public:
  explicit BenchUpdate(bool downloading) : downloading_(downloading) {}
  UpdateStatus status() const override { return downloading_ ? UpdateStatus{1, 0.5f} : UpdateStatus{}; }
  std::optional<std::string> available_version() const override {
    if (!downloading_) return std::nullopt;
    return "2.0.4";
  }
  void install() override {}

 private:
  bool downloading_;
};

// Every picture a page's preview can ask for, the map at the size the fog page draws it.
void file_preview_pictures(TextureStore& store) {
  bench::load_demo_pictures(store);
  RgbaImage map;
  map.width = map.height = 256;
  map.pixels.assign(256 * 256 * 4, 120);
  store.image_insert("map.jpg", std::move(map));
  for (const SampleHero& hero : PREVIEW_HEROES)
    for (std::string_view ability : hero.abilities) store.request("spell_" + std::string(ability));
}

// range(0): 0 the first page, 1 with the update pill downloading (spinner and progress line),
// 2 the settings page, 3 the code dialog over the first page, 4 the first page with every
// picture loaded, so that its preview draws the map and the portraits as a player sees them.
void BM_MenuFrame(benchmark::State& state) {
  platform::NullPlatform system;
  ImGuiContext* main_ctx = create_overlay_imgui(1920, 1080, 16384);
  auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::unique_ptr<Menu> menu = Menu::create(
      MenuSystem{system,
                 [](platform::MenuWindow&, uint32_t, uint32_t) -> std::unique_ptr<FrameRenderer> {
                   return std::make_unique<BenchRenderer>();
                 },
                 IconSource{"http://127.0.0.1:9/assets/"}, [&t] { return t; }},
      1.0f);
  menu->updater = std::make_unique<BenchUpdate>(state.range(0) == 1);
  SettingsStore settings = SettingsStore::preview(default_settings());
  if (state.range(0) == 2) menu->switch_page(menu->pages.size() - 1);
  if (state.range(0) == 3) open_code_dialog(*menu, settings);
  if (state.range(0) == 4) file_preview_pictures(*menu->textures);
  bench::FrameTotals totals;

  auto run_frame = [&](bool timed) -> double {
    t += std::chrono::microseconds(16667);
    const uint64_t before = bench::heap_allocations();
    const auto start = std::chrono::steady_clock::now();
    menu->pump(settings);
    menu->frame(settings, "Нет связи", main_ctx, nullptr);
    const auto end = std::chrono::steady_clock::now();
    if (timed) {
      totals.allocations += bench::heap_allocations() - before;
      totals.vertices += static_cast<uint64_t>(menu->draw_list->VtxBuffer.Size);
    }
    return std::chrono::duration<double>(end - start).count();
  };
  bench::time_frames(state, totals, run_frame, MENU_WARM_FRAMES);
  menu.reset();
  ImGui::DestroyContext(main_ctx);
}
BENCHMARK(BM_MenuFrame)->DenseRange(0, 4)->UseManualTime();

// The menu on the null platform with its clock, the preview scenes' clock and the settings.
struct PreviewBench {
  platform::NullPlatform system;
  ImGuiContext* main_ctx = create_overlay_imgui(1920, 1080, 16384);
  std::chrono::steady_clock::time_point t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::unique_ptr<Menu> menu;
  SettingsStore settings = SettingsStore::preview(default_settings());

  PreviewBench() {
    menu = Menu::create(MenuSystem{system,
                                   [](platform::MenuWindow&, uint32_t, uint32_t) -> std::unique_ptr<FrameRenderer> {
                                     return std::make_unique<BenchRenderer>();
                                   },
                                   IconSource{"http://127.0.0.1:9/assets/"}, [this] { return t; }},
                        1.0f);
    file_preview_pictures(*menu->textures);
    auto program_clock = [this] { return std::chrono::duration<double>(t.time_since_epoch()).count(); };
    menu->preview_scene.clock = menu->prev_preview_scene.clock = program_clock;
  }
  ~PreviewBench() {
    menu.reset();
    ImGui::DestroyContext(main_ctx);
  }

  // A frame of the menu's own context holding the preview step alone.
  void frame(std::string_view page, std::string_view prev) {
    ImGui::SetCurrentContext(menu->imgui_ctx);
    ImGui::NewFrame();
    menu->draw_list = ImGui::GetForegroundDrawList();
    menu->alpha = 1;
    menu->page_preview(settings, page, prev, "layers.fog", 1.0f / 60);
    ImGui::Render();
    menu->renderer->render(ImGui::GetDrawData(), ClearColor{0, 0, 0, 0});
    ImGui::SetCurrentContext(main_ctx);
  }
};

constexpr std::string_view PREVIEW_PAGES[] = {"fog", "tp", "charge", "wards", "smoke", "scan", "timers", "look"};

// The preview of page range(0) (an index of PREVIEW_PAGES), settled; with range(1) the previous
// page's preview under it, half-way through the cross-fade, every frame.
void BM_PagePreview(benchmark::State& state) {
  const std::string_view page = PREVIEW_PAGES[state.range(0)];
  const bool cross_fade = state.range(1) != 0;
  state.SetLabel(std::string(page) + (cross_fade ? " over tp" : ""));
  PreviewBench b;
  bench::FrameTotals totals;
  auto run_frame = [&](bool timed) -> double {
    b.t += std::chrono::microseconds(16667);
    if (cross_fade) b.menu->page_switched_at = b.t - std::chrono::milliseconds(160);
    const uint64_t before = bench::heap_allocations();
    const auto start = std::chrono::steady_clock::now();
    b.frame(page, cross_fade ? "tp" : page);
    const auto end = std::chrono::steady_clock::now();
    if (timed) {
      totals.allocations += bench::heap_allocations() - before;
      totals.vertices += static_cast<uint64_t>(b.menu->draw_list->VtxBuffer.Size);
    }
    return std::chrono::duration<double>(end - start).count();
  };
  bench::time_frames(state, totals, run_frame, MENU_WARM_FRAMES);
}
BENCHMARK(BM_PagePreview)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0}})->Args({0, 1})->UseManualTime();

// The preview's parts one by one: the reshaped settings copy (as a copy, the way tests see it),
// the sample match, a frame's easing of the whole copy.
void BM_PreviewFocusCopy(benchmark::State& state) {
  const Json s = default_settings();
  for (auto _ : state) benchmark::DoNotOptimize(preview_focus("fog", s, 348, 564));
}
BENCHMARK(BM_PreviewFocusCopy);

void BM_PreviewSnapshot(benchmark::State& state) {
  double t = 100;
  const uint64_t before = bench::heap_allocations();
  for (auto _ : state) benchmark::DoNotOptimize(preview_snapshot("fog", t += 1.0 / 60, 90));
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::heap_allocations() - before),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PreviewSnapshot);

void BM_EasePreviewCopy(benchmark::State& state) {
  const Json s = default_settings();
  Json copy = s;
  AnimMap anims;
  for (auto _ : state) benchmark::DoNotOptimize(ease_preview_copy(copy, s, anims, 1.0f / 60));
}
BENCHMARK(BM_EasePreviewCopy);

}  // namespace
