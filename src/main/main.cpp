// The program's entry: start-up in a fixed order, then the frame loop until the overlay is
// closed or the process is asked to stop.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/clock.h"
#include "config/settings.h"
#include "data/http.h"
#include "data/service_config.h"
#include "data/stream.h"
#include "data/stream_state.h"
#include "gfx/overlay_imgui.h"
#include "gfx/renderer.h"
#include "gfx/texture_store.h"
#include "main/frame_loop.h"
#include "main/menu_steps.h"
#include "menu/menu.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

// The live scene behind the loop: its state between frames, drawn with the overlay's store. Each
// new snapshot is read into the record the layers draw from (the loop holds the snapshot while
// it is drawn), and the settings are read again for them when they change.
class OverlayScene final : public plinq::LiveScene {
 public:
  explicit OverlayScene(plinq::TextureStore& textures) : textures_(textures) {}
  void update(const plinq::Snapshot& snapshot, plinq::SettingsStore& settings, double scene_time) override {
    record_.read(snapshot);
    scene_.update(snapshot, settings, scene_time);
  }
  void draw(const plinq::OverlayDraw& target, const plinq::Snapshot& snapshot, double scene_time,
            float alpha) override {
    settings_.refresh(target.settings);
    plinq::DrawCtx ctx{.draw_list = target.draw_list, .textures = textures_, .renderer = target.renderer,
                       .scene = scene_, .settings = target.settings, .scale = target.scale,
                       .width = target.width, .height = target.height, .alpha = alpha, .record = &record_,
                       .read_settings = &settings_};
    plinq::Scene::draw(ctx, snapshot, scene_time, alpha);
  }

 private:
  plinq::TextureStore& textures_;
  plinq::Scene scene_;
  plinq::SceneRecord record_;
  plinq::SceneSettings settings_;
};

}  // namespace

int main() {
  using namespace plinq;

  // 1. DEFAULT_BASE, from the compiled-in endpoints and their environment overrides.
  http_global_init();
  const std::string DEFAULT_BASE = service_config().default_base;
  // 2. DPI awareness: declared by the Windows platform as it starts (and in the program's
  //    manifest); X11 reports physical pixels already.

  // 3. The overlay over the whole primary monitor, shown without taking the focus.
  std::unique_ptr<platform::Platform> system = platform::create_platform();
  const platform::MonitorRect screen = system->primary_monitor();
  std::unique_ptr<platform::OverlayWindow> overlay = system->create_overlay_window(screen);
  const auto width = static_cast<uint32_t>(screen.width());
  const auto height = static_cast<uint32_t>(screen.height());

  // 4. UI_SCALE from the primary monitor, once.
  set_ui_scale(system->ui_scale());

  // 5. and 6. The overlay's renderer and Dear ImGui context.
  Renderer renderer(*overlay, width, height);
  ImGuiContext* imgui = create_overlay_imgui(static_cast<float>(width), static_cast<float>(height),
                                             renderer.max_texture_size());

  // 7. An empty stream state, generation 0.
  auto stream = std::make_shared<StreamState>();
  auto generation = std::make_shared<StreamGeneration>(0);

  // 8. The overlay's texture store (its icon workers start). Declared after the renderer, so it
  //    releases its textures while the renderer still exists.
  TextureStore textures;

  // 9. and 10. Settings, and the watch code as stored (a string, used as it is).
  SettingsStore settings = SettingsStore::load();
  const Json& stored_code = settings.get("code");
  const std::string code = stored_code.is_string() ? stored_code.get<std::string>() : std::string();

  // 11. The calibration preview's scene is the frame loop's own (made with the loop, kept for
  //     the run).
  // 12. A stored code starts the watch stream (generation 1).
  if (!code.empty()) spawn_watch_stream(DEFAULT_BASE, code, stream, generation);
  // 13. Menu::new, the real updater in place of its idle one (the update check starts now), and
  //     the loading screen (the code dialog opens when no code is stored).
  std::unique_ptr<Menu> menu = Menu::create(
      MenuSystem{*system,
                 [](platform::MenuWindow& window, uint32_t w, uint32_t h) -> std::unique_ptr<FrameRenderer> {
                   return std::make_unique<Renderer>(window, w, h);
                 }},
      ui_scale());
  menu->default_base = DEFAULT_BASE;
  menu->updater = std::make_unique<UpdaterPort>(Updater::create());
  textures.preload();
  if (run_loading_screen(LoadingParts{*system, *menu, textures, settings, imgui})) {
    MenuSteps menu_steps(*menu, stream, generation, DEFAULT_BASE);

    // 14. The live scene, then the loop.
    OverlayScene live_scene(textures);
    FrameLoop loop(OverlayParts{*system, *overlay, renderer, imgui, settings, stream, generation,
                                live_scene, ui_scale(),
                                ImVec2(static_cast<float>(width), static_cast<float>(height)), &textures,
                                &menu_steps});
    // Test aid for the end-to-end tests and the README's pictures: PLINQ_DEBUG_CALIBRATE=1 opens
    // the calibration screen at the first frame, without going through the menu. Read once, here.
    if (const char* debug = std::getenv("PLINQ_DEBUG_CALIBRATE"); debug != nullptr && std::string(debug) == "1")
      loop.start_calibration();
    loop.run();
  } else {
    // The overlay was closed or a stop asked for during loading.
    settings.save();
  }

  // The run is over and the settings are saved. Detached workers (the watch stream, icon
  // downloads) may still be inside libcurl or OpenSSL; running the static destructors and exit
  // handlers under them could crash a clean exit, so the process ends here, as it would on Windows.
  std::fflush(nullptr);
  std::_Exit(0);
}
