#pragma once
// A menu on the null platform for headless tests: the real record, text engine and texture store
// (downloading nothing), a recording stand-in for its renderer, a scripted update, a clock the
// test moves, and a Dear ImGui context standing in for the overlay's.
//
//   MenuHarness h;
//   h.pass();                       // pump, then frame, 16 ms later
//   auto drawn = textured_shapes(*h.menu->draw_list);
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "gfx/overlay_imgui.h"
#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "platform/input.h"
#include "platform/null_platform.h"
#include "support/imgui_harness.h"
#include "support/recording_device.h"
#include "support/texture_fixtures.h"

namespace plinq::testing {

using namespace std::chrono_literals;

// The menu's renderer: textures on a recording device, Dear ImGui's own served with ids far from
// the device's, and what the menu asked of it.
class MenuRenderer final : public FrameRenderer {
 public:
  void render(ImDrawData* data, const ClearColor& clear) override {
    ++renders;
    last_clear = clear;
    if (data == nullptr || data->Textures == nullptr) return;
    for (ImTextureData* tex : *data->Textures) serve_texture_request(tex, next_atlas_id);
  }
  void resize(uint32_t w, uint32_t h) override { sizes.push_back({w, h}); }
  ImTextureID create_texture(uint32_t w, uint32_t h, const uint8_t* rgba) override {
    return device.create_texture(w, h, rgba);
  }
  void release_texture(ImTextureID id) override { device.release_texture(id); }
  void mark_linear(ImTextureID id) override { device.mark_linear(id); }
  uint32_t max_texture_size() const override { return device.max_texture_size(); }

  RecordingDevice device;
  int renders = 0;
  ClearColor last_clear{1, 1, 1, 1};
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  ImTextureID next_atlas_id = ImguiHarness::ATLAS_ID_BASE;
};

// An update whose state the test sets.
class ScriptedUpdate final : public UpdatePort {
 public:
  UpdateStatus status() const override { return state; }
  std::optional<std::string> available_version() const override { return version; }
  void install() override { ++installs; }

  UpdateStatus state;
  std::optional<std::string> version;
  int installs = 0;
};

// The process-wide values the menu reads, back to rest.
inline void reset_menu_input() {
  MENU_KEY_QUEUE.clear();
  MENU_CHAR_QUEUE.clear();
  MENU_WHEEL_DELTA = 0;
  MENU_RIGHT_CLICK = false;
  MENU_CLOSE_REQUEST = false;
  MENU_HOTKEY_REQUEST = false;
  TRAY_SHOW_REQUEST = false;
  TRAY_QUIT_REQUEST = false;
  MENU_MOUSE_DOWN = false;
  MENU_MOUSE_PRESSES.clear();
  OVERLAY_TOGGLE_REQUEST = false;
}

struct MenuHarness {
  explicit MenuHarness(float scale = 1) {
    reset_menu_input();
    main_ctx = create_overlay_imgui(1920, 1080, 4096);
    MenuSystem system{platform,
                      [this](platform::MenuWindow&, uint32_t, uint32_t) {
                        auto r = std::make_unique<MenuRenderer>();
                        renderer = r.get();
                        return std::unique_ptr<FrameRenderer>(std::move(r));
                      },
                      offline_icon_source(), [this] {
                        clock += tick;
                        return clock;
                      }};
    menu = Menu::create(std::move(system), scale);
    window = static_cast<platform::NullMenuWindow*>(menu->window.get());
    auto u = std::make_unique<ScriptedUpdate>();
    update = u.get();
    menu->updater = std::move(u);
  }
  ~MenuHarness() {
    end_widget_frame();
    menu.reset();
    ImGui::DestroyContext(main_ctx);
    reset_menu_input();
  }
  MenuHarness(const MenuHarness&) = delete;

  void frame(std::chrono::milliseconds step = 16ms) {
    clock += step;
    menu->frame(settings, "Нет связи", main_ctx, nullptr);
  }
  void pump() { menu->pump(settings); }
  // One loop pass as main runs it.
  void pass(std::chrono::milliseconds step = 16ms) {
    pump();
    frame(step);
  }
  void passes(int n, std::chrono::milliseconds step = 16ms) {
    for (int i = 0; i < n; ++i) pass(step);
  }
  // The pointer at logical (x, y) in the window.
  void point(float x, float y) {
    window->cursor = {static_cast<int32_t>(std::lround(x * menu->scale)), static_cast<int32_t>(std::lround(y * menu->scale))};
  }
  // A press at (x, y) taken by the next frame, then its release by the one after.
  void click(float x, float y) {
    point(x, y);
    MENU_MOUSE_DOWN = true;
    pass();
    MENU_MOUSE_DOWN = false;
    pass();
  }

  // The texture the store holds for a text, as the menu draws it at scale 1.
  ImTextureID text_id(uint8_t font, std::string_view text, float size, uint32_t colour, uint8_t align) {
    return menu->textures->text_texture(*renderer, font, text, size * menu->scale, colour, false, 0, align, menu->scale)
        .tex._TexID;
  }
  // The textured shapes drawn with that text's texture in the last frame.
  std::vector<Shape> drawn_text(uint8_t font, std::string_view text, float size, uint32_t colour, uint8_t align = 0) {
    return shapes_with_texture(*menu->draw_list, text_id(font, text, size, colour, align));
  }

  // A frame of the menu's own context for calling widgets alone, with the pointer at logical
  // (x, y) and the left button pressed this frame or not.
  ImDrawList* widget_frame(float x, float y, bool press = false) {
    ImGui::SetCurrentContext(menu->imgui_ctx);
    if (in_widget_frame) ImGui::Render();
    ImGui::NewFrame();
    in_widget_frame = true;
    // Served now, so shapes read back mid-frame already carry the atlas's id.
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) serve_texture_request(tex, renderer->next_atlas_id);
    for (ImTextureData* tex : ImGui::GetIO().Fonts->TexList) serve_texture_request(tex, renderer->next_atlas_id);
    menu->draw_list = ImGui::GetForegroundDrawList();
    menu->alpha = 1;
    menu->mouse_x = x;
    menu->mouse_y = y;
    menu->clicked = press;
    menu->mouse_was_down = press;
    return menu->draw_list;
  }
  void end_widget_frame() {
    if (!in_widget_frame) return;
    ImGui::SetCurrentContext(menu->imgui_ctx);
    ImGui::Render();
    renderer->render(ImGui::GetDrawData(), ClearColor{0, 0, 0, 0});
    in_widget_frame = false;
    ImGui::SetCurrentContext(main_ctx);
  }

  Menu::Instant clock = Menu::Instant{} + 1000s;
  // Added to the clock at every reading, for code that waits on it in a loop.
  std::chrono::milliseconds tick{0};
  bool in_widget_frame = false;
  platform::NullPlatform platform;
  ImGuiContext* main_ctx = nullptr;
  MenuRenderer* renderer = nullptr;
  std::unique_ptr<Menu> menu;
  platform::NullMenuWindow* window = nullptr;
  ScriptedUpdate* update = nullptr;
  SettingsStore settings = SettingsStore::preview(default_settings());
};

}  // namespace plinq::testing
