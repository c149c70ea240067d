// The menu window's frames on the null platform with a renderer that only serves texture
// requests: a whole frame, and a page's live preview (the eased settings copy, the sample match
// and the scene drawn into the box), alone and while it cross-fades from the previous page.
// Every picture is filed as loaded and the caches are warm from a second of frames first.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <memory>
#include <string>

#include "alloc_count.h"
#include "null_device.h"
#include "config/settings.h"
#include "data/samples.h"
#include "gfx/texture_store.h"
#include "main/overlay_imgui.h"
#include "menu/menu.h"
#include "platform/null_platform.h"
#include "support/imgui_harness.h"

using namespace plinq;

namespace {

// Textures as the null device makes them; Dear ImGui's own acknowledged as a renderer would.
class NullRenderer final : public FrameRenderer {
 public:
  void render(ImDrawData* data, const ClearColor&) override {
    if (data == nullptr || data->Textures == nullptr) return;
    for (ImTextureData* tex : *data->Textures) testing::serve_texture_request(tex, next_atlas_id_);
  }
  void resize(uint32_t, uint32_t) override {}
  ImTextureID create_texture(uint32_t w, uint32_t h, const uint8_t* rgba) override {
    return device_.create_texture(w, h, rgba);
  }
  void release_texture(ImTextureID) override {}
  void mark_linear(ImTextureID) override {}
  uint32_t max_texture_size() const override { return device_.max_texture_size(); }

 private:
  bench::NullDevice device_;
  ImTextureID next_atlas_id_ = ImTextureID(1) << 48;
};

void file_picture(TextureStore& store, std::string_view name, uint32_t side) {
  RgbaImage img;
  img.width = img.height = side;
  img.pixels.assign(static_cast<size_t>(side) * side * 4, 200);
  store.image_insert(name, std::move(img));
}

// Every picture a page and its preview can ask for.
void file_pictures(TextureStore& store) {
  file_picture(store, "map.jpg", 256);
  for (const SampleHero& hero : PREVIEW_HEROES) {
    file_picture(store, "mm_" + std::string(hero.name), 32);
    file_picture(store, "portrait_" + std::string(hero.name), 32);
    for (std::string_view ability : hero.abilities) file_picture(store, "spell_" + std::string(ability), 32);
  }
  for (std::string_view name : {"mm_axe", "mm_lina", "mm_antimage", "mm_spirit_breaker", "item_tpscroll", "eye_obs",
                                "eye_sentry", "item_smoke_of_deceit", "scan", "t_lotus", "rn_8", "glyph",
                                "item_aegis", "rosh_color", "g_coin"})
    file_picture(store, name, 32);
}

struct MenuBench {
  platform::NullPlatform platform;
  ImGuiContext* main_ctx = create_overlay_imgui(1920, 1080, 16384);
  std::unique_ptr<Menu> menu;
  SettingsStore settings = SettingsStore::preview(default_settings());

  MenuBench() {
    MenuSystem system{platform,
                      [](platform::MenuWindow&, uint32_t, uint32_t) { return std::make_unique<NullRenderer>(); },
                      IconSource{"http://127.0.0.1:9/assets/"}};
    menu = Menu::create(std::move(system), 1);
    file_pictures(*menu->textures);
  }
  ~MenuBench() {
    menu.reset();
    ImGui::DestroyContext(main_ctx);
  }

  // A frame of the menu's context holding only the preview step.
  void preview_frame(std::string_view page, std::string_view prev) {
    ImGui::SetCurrentContext(menu->imgui_ctx);
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    menu->draw_list = ImGui::GetForegroundDrawList();
    menu->alpha = 1;
    menu->page_preview(settings, page, prev, "layers.fog", 1.0f / 60);
    benchmark::DoNotOptimize(menu->draw_list->VtxBuffer.Size);
    ImGui::Render();
    menu->renderer->render(ImGui::GetDrawData(), ClearColor{0, 0, 0, 0});
    ImGui::SetCurrentContext(main_ctx);
  }
};

// The whole menu frame as main calls it, presented on the null window.
void BM_MenuFrame(benchmark::State& state) {
  MenuBench b;
  for (int i = 0; i < 60; ++i) b.menu->frame(b.settings, "Нет связи", b.main_ctx, nullptr);
  for (auto _ : state) b.menu->frame(b.settings, "Нет связи", b.main_ctx, nullptr);
}
BENCHMARK(BM_MenuFrame);

// The preview of page `range(0)` ("fog" 0, "timers" 1, "look" 2), settled; with `range(1)` the
// previous page's preview is drawn under it as on a page switch.
void BM_PagePreview(benchmark::State& state) {
  constexpr std::string_view PAGES[] = {"fog", "timers", "look"};
  const std::string_view page = PAGES[state.range(0)];
  const bool cross_fade = state.range(1) != 0;
  MenuBench b;
  for (int i = 0; i < 60; ++i) b.preview_frame(page, page);
  uint64_t allocations = 0;
  for (auto _ : state) {
    // Half-way through the fade, for as long as the benchmark runs.
    if (cross_fade) b.menu->page_switched_at = std::chrono::steady_clock::now() - std::chrono::milliseconds(160);
    const uint64_t before = bench::heap_allocations();
    b.preview_frame(page, cross_fade ? "tp" : page);
    allocations += bench::heap_allocations() - before;
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PagePreview)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1});

// The preview's parts one by one: the reshaped settings copy (as a copy, the way tests see it),
// the sample match, a frame's easing of the whole copy, and the scene alone on each kind of page.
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

void BM_PreviewScene(benchmark::State& state) {
  constexpr std::string_view PAGES[] = {"fog", "tp", "charge", "wards", "smoke", "scan", "timers", "look"};
  const std::string_view page = PAGES[state.range(0)];
  state.SetLabel(std::string(page));
  MenuBench b;
  const SettingsStore shown = SettingsStore::preview(preview_focus(page, b.settings.root, 348, 564).settings);
  const Json snap = preview_snapshot(page, 100, 90);
  ImGui::SetCurrentContext(b.menu->imgui_ctx);
  uint64_t allocations = 0;
  for (auto _ : state) {
    ImGui::NewFrame();
    DrawCtx ctx{.draw_list = ImGui::GetForegroundDrawList(), .textures = *b.menu->textures,
                .renderer = *b.menu->renderer, .scene = b.menu->preview_scene, .settings = shown, .scale = 1,
                .width = 348, .height = 564, .alpha = 1, .preview = 1};
    const uint64_t before = bench::heap_allocations();
    Scene::draw(ctx, snap, 100, 1);
    allocations += bench::heap_allocations() - before;
    state.counters["vertices"] = ctx.draw_list->VtxBuffer.Size;
    ImGui::Render();
    b.menu->renderer->render(ImGui::GetDrawData(), ClearColor{0, 0, 0, 0});
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  ImGui::SetCurrentContext(b.main_ctx);
}
BENCHMARK(BM_PreviewScene)->DenseRange(0, 7);

}  // namespace
