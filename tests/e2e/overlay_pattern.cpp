// A test pattern on the real overlay: the program's own platform, renderer and frame loop with a
// stand-in scene that draws known shapes. The end-to-end tests take a screenshot of it. It also
// changes a setting every frame, so the only save is the one when the run ends.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/clock.h"
#include "config/settings.h"
#include "gfx/overlay_imgui.h"
#include "gfx/renderer.h"
#include "main/frame_loop.h"
#include "platform/platform.h"

namespace plinq {
namespace {

class PatternScene final : public LiveScene {
 public:
  explicit PatternScene(TextureDevice& device) {
    // 4 x 4 checkerboard of red and blue, drawn scaled up with point sampling.
    std::vector<uint32_t> pixels(16);
    for (int i = 0; i < 16; ++i) pixels[i] = ((i % 4) + (i / 4)) % 2 == 0 ? 0xFF0000FFu : 0xFFFF0000u;
    checker_ = device.create_texture(4, 4, reinterpret_cast<const uint8_t*>(pixels.data()));
  }

  void update(const Snapshot&, SettingsStore&, double) override {}

  void draw(const OverlayDraw& target, const Snapshot&, double, float) override {
    ImDrawList* dl = target.draw_list;
    const float s = target.scale;
    dl->AddRectFilled(ImVec2(40 * s, 40 * s), ImVec2(240 * s, 140 * s), IM_COL32(230, 40, 40, 255));
    dl->AddRectFilled(ImVec2(260 * s, 40 * s), ImVec2(460 * s, 140 * s), IM_COL32(40, 200, 60, 128));
    dl->AddRect(ImVec2(480 * s, 40 * s), ImVec2(680 * s, 140 * s), IM_COL32(60, 120, 255, 255), 8 * s,
                0, 4 * s);
    dl->AddCircleFilled(ImVec2(140 * s, 260 * s), 80 * s, IM_COL32(255, 220, 0, 255), 64);
    dl->AddCircle(ImVec2(360 * s, 260 * s), 80 * s, IM_COL32(255, 255, 255, 255), 64, 3 * s);
    dl->AddImage(ImTextureRef(checker_), ImVec2(480 * s, 180 * s), ImVec2(640 * s, 340 * s));
    dl->PushClipRect(ImVec2(40 * s, 380 * s), ImVec2(240 * s, 430 * s));
    dl->AddCircleFilled(ImVec2(140 * s, 430 * s), 80 * s, IM_COL32(200, 80, 255, 255), 64);
    dl->PopClipRect();
    dl->AddText(ImVec2(260 * s, 390 * s), IM_COL32_WHITE, "quorbel plinq overlay test pattern");
    target.settings.set("patternFrames", Json(++frames_));
    if (frames_ == 30) {
      std::printf("pattern drawn\n");
      std::fflush(stdout);
    }
  }

 private:
  ImTextureID checker_;
  int frames_ = 0;
};

}  // namespace
}  // namespace plinq

int main() {
  using namespace plinq;
  auto system = platform::create_platform();
  const platform::MonitorRect screen = system->primary_monitor();
  auto overlay = system->create_overlay_window(screen);
  const auto w = static_cast<uint32_t>(screen.width()), h = static_cast<uint32_t>(screen.height());
  set_ui_scale(system->ui_scale());
  Renderer renderer(*overlay, w, h);
  ImGuiContext* imgui = create_overlay_imgui(static_cast<float>(w), static_cast<float>(h),
                                             renderer.max_texture_size());
  SettingsStore settings = SettingsStore::load();
  settings.root["show"] = true;
  auto stream = std::make_shared<StreamState>();
  stream->snapshot = std::make_shared<const Snapshot>(Json::object());
  auto generation = std::make_shared<StreamGeneration>(0);
  PatternScene scene(renderer);
  FrameLoop loop(OverlayParts{*system, *overlay, renderer, imgui, settings, stream, generation, scene,
                              ui_scale(), ImVec2(static_cast<float>(w), static_cast<float>(h))});
  loop.run();
  return 0;
}
