// One frame of the menu window: input from the process-wide values, the window's own scale and
// drag, then the layers from the background up (layers.cpp draws the upper ones), rendered and
// presented with the menu's renderer.
#include <algorithm>
#include <chrono>

#include "config/settings.h"
#include "gfx/texture_store.h"
#include "menu/dodge/page.h"
#include "menu/menu.h"
#include "menu/pages/pages.h"
#include "platform/input.h"

namespace plinq {

namespace {

// The title strip left of the window controls drags the window; the update pill does not.
constexpr float DRAG_STRIP_HEIGHT = 36, DRAG_STRIP_RIGHT = 856;
constexpr float WHEEL_STEP = 48;  // logical pixels per notch
constexpr size_t SHAPE_CACHE_LIMIT = 256, TEXT_CACHE_LIMIT = 4000;

bool dodge_page_shown(const Menu& m) { return m.pages.at(m.page).id == PAGE_DODGE; }

}  // namespace

float Menu::frame_seconds(Instant t) {
  const float dt = seconds_between(last_frame, t);
  last_frame = t;
  return dt;
}

void Menu::frame(SettingsStore& settings, std::string_view status, ImGuiContext* main_ctx, SnapshotRef snap) {
  // 1. and 2. Kept even while hidden: the close request is acted on by the next pump.
  snapshot = std::move(snap);
  if (MENU_CLOSE_REQUEST.exchange(false)) close_request = true;
  if (!visible) return;

  // 3. Timing. A minimised window draws nothing and fades in again when it comes back; what it was
  //    fading out for is done now, since no frame would finish the fade.
  const Instant t = now();
  float dt = frame_seconds(t);
  if (window->iconic()) {
    window_fade = 0;
    if (show_request != SHOW_NONE) finish_fade_out();
    return;
  }
  dt = std::max(dt, 0.0001f);

  // 4. and 5.
  scale_step(settings, t);
  textures->poll();
  ImGui::SetCurrentContext(imgui_ctx);
  ImGui::GetIO().DeltaTime = dt;

  // 6. to 9. Pointer, window drag, the wheel.
  pointer_step();
  window_drag_step();
  drag_start_step();
  wheel_step();

  // 10. Frame set-up.
  tooltip_request.active = false;
  trim_caches();
  ImGui::NewFrame();
  draw_list = ImGui::GetForegroundDrawList();
  alpha = 1;

  // 11. and 12.
  background();
  input_blocked = close_dialog.has_value() || popup.has_value();
  title_bar(dt);

  // 13. and 14. The pages take no input under a popup or a dialog, nor under the dodge page's
  //     saves popup where the pointer is over it.
  input_blocked = popup.has_value() || close_dialog.has_value() || code_dialog.has_value() || dodge->dialog_open() ||
                  (dodge_page_shown(*this) && dodge->pointer_over_saves_popup(*this, settings));
  page_body(settings, status, dt);
  input_blocked = false;

  // 15. and 16.
  if (!close_dialog) {
    popup_layer(settings, dt);
    tooltip_step(t, dt);
  }

  // 17. On every page. 18.
  dodge->sync_dodge(*this, settings, t);
  if (dodge_page_shown(*this) && !close_dialog) dodge->dodge_dialogs(*this, settings, dt);

  // 19. The code dialog, over everything so far.
  input_blocked = close_dialog.has_value();
  code_dialog_step(settings, dt);

  // 20. to 22.
  close_dialog_step(settings, dt);
  startup_cover(t);
  window_fade_step(dt);

  // 23.
  render_and_present(main_ctx);
}

void Menu::render_and_present(ImGuiContext* main_ctx) {
  ImGui::Render();
  renderer->render(ImGui::GetDrawData(), ClearColor{0, 0, 0, 0});
  window->present();
  ImGui::SetCurrentContext(main_ctx);
}

void Menu::scale_step(const SettingsStore& settings, Instant t) {
  // The window does not resize under the pointer while "uiScale" itself is being dragged.
  if (!dragged_slider) {
    float v = settings.get_number("uiScale", 100);
    v = round_half_away(v / 10) * 10;
    v = std::min(150.0f, std::max(80.0f, v));  // NaN gives 80
    const float target = v / 100 * dpi_scale;
    if (!scale_target) {
      scale_target = target;
      set_scale(target);
    } else if (std::fabs(*scale_target - target) > 0.001f) {
      scale_target = target;
      scale_anim = {scale, target, t};
    }
  }
  if (scale_anim.start) {
    const float p = std::min(1.0f, seconds_between(*scale_anim.start, t) / 0.22f);
    if (p >= 1) scale_anim.start.reset();
    set_scale(scale_anim.from + (scale_anim.to - scale_anim.from) * (3 - 2 * p) * p * p);
  }
}

void Menu::pointer_step() {
  const platform::PixelPoint c = window->cursor_in_client();
  mouse_x = static_cast<float>(c.x) / scale;
  mouse_y = static_cast<float>(c.y) / scale;
  // Whatever clears MENU_MOUSE_DOWN (a release, or the backend on a focus loss) is a release here;
  // a press released before this frame is still this frame's press.
  const bool held = MENU_MOUSE_PRESSES.frame_state(mouse_was_down, MENU_MOUSE_DOWN.load());
  if (held) {
    clicked = !mouse_was_down;
  } else {
    clicked = false;
    if (mouse_was_down) {
      dragged_slider.reset();
      window_drag.reset();
    }
  }
  mouse_was_down = held;
  right_clicked = MENU_RIGHT_CLICK.exchange(false);
}

void Menu::follow_window_drag() {
  const platform::PixelPoint c = window->cursor_on_desktop();
  window->move_to({c.x - window_drag->first, c.y - window_drag->second});
}

void Menu::window_drag_step() {
  if (window_drag) follow_window_drag();
}

void Menu::drag_start_step() {
  const bool over_update = updater->available_version().has_value() && 704 <= mouse_x && mouse_x < 852 &&
                           5 <= mouse_y && mouse_y < 31;
  if (clicked && mouse_y < DRAG_STRIP_HEIGHT && mouse_x < DRAG_STRIP_RIGHT && !close_dialog && !popup &&
      !over_update) {
    const platform::PixelPoint c = window->cursor_in_client();
    window_drag.emplace(c.x, c.y);
  }
}

void Menu::wheel_step() {
  const int32_t d = MENU_WHEEL_DELTA.exchange(0);
  if (d == 0 || popup) return;
  // The dodge page scrolls its own two columns instead.
  if (dodge_page_shown(*this)) {
    dodge->wheel(*this, d);
    return;
  }
  const float moved = scroll - static_cast<float>(d) / static_cast<float>(WHEEL_NOTCH) * WHEEL_STEP;
  scroll = std::min(scroll_max, std::max(0.0f, moved));
}

void Menu::trim_caches() {
  // Everything is rebuilt on demand; this only bounds what a long run accumulates.
  if (textures->shape_texture_count() > SHAPE_CACHE_LIMIT) textures->shape_textures_clear();
  if (textures->text_texture_count() > TEXT_CACHE_LIMIT) textures->text_textures_clear();
}

void Menu::background() {
  const float s = scale;
  const uint32_t w = whole_pixels(MENU_WIDTH * s), h = whole_pixels(MENU_HEIGHT * s);
  auto tex = textures->round_rect_texture(*renderer, w, h, 10 * s, 0xFF171413u, 0x12FFFFFFu);
  if (tex)
    draw_list->AddImage(*tex, ImVec2(0, 0), ImVec2(static_cast<float>(w), static_cast<float>(h)), ImVec2(0, 0),
                        ImVec2(1, 1), rgba(0xFFFFFF, alpha_byte(255)));
}

}  // namespace plinq
