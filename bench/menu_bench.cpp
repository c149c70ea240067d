// One frame of the menu window as main runs it each pass (Menu::pump, then Menu::frame: input,
// scale, the title bar, the navigation and the current page, the layers, the window fade, Dear
// ImGui's render and the renderer's hand-over), with warm caches.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "alloc_count.h"
#include "bench_frame.h"
#include "config/settings.h"
#include "main/overlay_imgui.h"
#include "menu/menu.h"
#include "platform/null_platform.h"

using namespace plinq;

namespace {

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

// range(0): 0 the first page, 1 with the update pill downloading (spinner and progress line),
// 2 the settings page, 3 the code dialog over the first page.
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
  bench::time_frames(state, totals, run_frame);
  menu.reset();
  ImGui::DestroyContext(main_ctx);
}
BENCHMARK(BM_MenuFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime();

}  // namespace
