// The menu's construction and its small window functions: scale changes about the centre, the
// tray icon's removal, the clipboard, showing, quitting and what a finished fade-out does.
#include "menu/menu.h"

#include <algorithm>
#include <cmath>

#include "data/service_config.h"
#include "gfx/overlay_imgui.h"
#include "gfx/texture_store.h"
#include "menu/dodge/page.h"
#include "platform/input.h"

namespace plinq {

namespace {

// Asked for as soon as the menu exists, so the pages and the previews have them when shown: the
// map pages' icons and the map, then the preview samples' pictures (the dodge page's follow).
constexpr std::string_view MENU_PICTURES[] = {
    "mm_axe", "item_tpscroll", "mm_spirit_breaker", "eye_obs", "item_smoke_of_deceit", "scan", "t_lotus", "rn_8",
    "map.jpg", "mm_lina", "mm_antimage", "eye_sentry", "glyph", "item_aegis", "rosh_color", "g_coin", "g_coin#gray",
    "mm_phantom_assassin", "mm_lion", "mm_crystal_maiden", "portrait_phantom_assassin", "portrait_lion",
    "portrait_axe", "portrait_lina", "portrait_crystal_maiden", "portrait_spirit_breaker",
    "spell_phantom_assassin_coup_de_grace", "spell_lion_finger_of_death", "spell_axe_culling_blade",
    "spell_lina_laguna_blade", "spell_crystal_maiden_freezing_field"};

}  // namespace

std::unique_ptr<Menu> Menu::create(MenuSystem system, float ui_scale) {
  std::unique_ptr<Menu> menu(new Menu());
  menu->platform = &system.platform;
  menu->now = std::move(system.now);

  const uint32_t w = whole_pixels(MENU_WIDTH * ui_scale), h = whole_pixels(MENU_HEIGHT * ui_scale);
  const platform::MonitorRect screen = system.platform.primary_monitor();
  const int32_t x = screen.left + (screen.width() - static_cast<int32_t>(w)) / 2;
  const int32_t y = screen.top + (screen.height() - static_cast<int32_t>(h)) / 2;
  menu->window = system.platform.create_menu_window(
      {x, y, x + static_cast<int32_t>(w), y + static_cast<int32_t>(h)}, std::string(MENU_TITLE));
  menu->renderer = system.make_renderer(*menu->window, w, h);

  // Set up like the overlay's; whoever was current stays current.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  menu->imgui_ctx = create_overlay_imgui(static_cast<float>(w), static_cast<float>(h), menu->renderer->max_texture_size());
  ImGui::SetCurrentContext(previous);

  menu->textures = std::make_unique<TextureStore>(system.icons ? *system.icons : IconSource{service_config().asset_base});
  for (std::string_view name : MENU_PICTURES) menu->textures->request(name);
  for (const std::string& name : all_ability_keys()) menu->textures->request(name);

  menu->updater = std::make_unique<UpdaterPort>(Updater::idle());
  menu->scale = menu->dpi_scale = ui_scale;
  const Instant t = menu->now();
  menu->last_frame = menu->page_switched_at = menu->created_at = t;
  menu->dodge = std::make_unique<DodgePage>(t);
  return menu;
}

Menu::~Menu() {
  // The store's textures go before the renderer that made them (member order), the context last.
  textures.reset();
  if (imgui_ctx != nullptr) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(imgui_ctx);
    if (previous != imgui_ctx) ImGui::SetCurrentContext(previous);
  }
}

void Menu::set_scale(float s) {
  if (std::fabs(s - scale) < 0.0005f) return;
  const platform::MonitorRect r = window->rect();
  const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  scale = s;
  const uint32_t w = whole_pixels(MENU_WIDTH * s), h = whole_pixels(MENU_HEIGHT * s);
  const int32_t x = cx - static_cast<int32_t>(w / 2), y = cy - static_cast<int32_t>(h / 2);
  window->set_rect({x, y, x + static_cast<int32_t>(w), y + static_cast<int32_t>(h)});
  renderer->resize(w, h);
  ImGui::SetCurrentContext(imgui_ctx);
  ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
}

void Menu::remove_tray_icon() { window->remove_tray_icon(); }

std::string Menu::clipboard_text() { return utf8_from_clipboard_units(window->clipboard_text()); }

bool Menu::on_screen() const { return visible && !window->iconic(); }

void Menu::show_menu() {
  // A hidden window, or one fading out to hide, fades in again from transparent; a hidden one
  // drew no frames, so its next frame's time step starts now rather than at the hide.
  if (!(visible && show_request != SHOW_HIDE)) window_fade = 0;
  if (!visible) last_frame = now();
  show_request = SHOW_NONE;
  visible = true;
  window->show();
  window->restore();
  window->bring_to_front();
}

void Menu::quit() {
  // A minimised window draws no frames, so a fade-out there would never end.
  if (on_screen())
    show_request = SHOW_QUIT;
  else
    quit_request = true;
}

void Menu::hide_now() {
  visible = false;
  close_dialog.reset();
  window->hide();
}

void Menu::finish_fade_out() {
  const uint8_t r = show_request;
  show_request = SHOW_NONE;
  if (r == SHOW_HIDE)
    hide_now();
  else if (r == SHOW_MINIMIZE)
    window->minimize();
  else if (r == SHOW_QUIT)
    quit_request = true;
}

std::vector<platform::MonitorRect> collect_monitor(platform::Platform& platform) { return platform.monitors(); }

size_t encode_utf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

std::string utf8_from_clipboard_units(std::u16string_view units) {
  constexpr size_t MAX_UNITS = 64;
  units = units.substr(0, std::min(units.find(u'\0'), MAX_UNITS));
  std::string out;
  char buf[4];
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t cp = units[i];
    const bool high = cp >= 0xD800 && cp <= 0xDBFF, low = cp >= 0xDC00 && cp <= 0xDFFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (high || low) {
      cp = 0xFFFD;
    }
    out.append(buf, encode_utf8(cp, buf));
  }
  return out;
}

}  // namespace plinq
