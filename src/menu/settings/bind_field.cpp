// The hot-key field of the settings page: the stored combination as key caps, and a capture mode
// in which the next acceptable key press with the modifiers held becomes the new binding. While a
// field captures, both global hot keys are off, so pressing the current combination reaches the
// field instead of acting.
#include <algorithm>
#include <vector>

#include "config/settings.h"
#include "menu/menu.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {

namespace {

constexpr std::string_view PRESS_A_KEY = "Нажмите клавишу";
constexpr std::string_view NEEDS_MODIFIER = "Нужен Ctrl, Shift или Alt";

// Keys that type text: bound alone they would swallow it everywhere.
bool needs_modifier(std::string_view name) {
  return name.starts_with("Key") || name.starts_with("Digit") || name == "Space" || name == "Enter" ||
         name == "Backspace" || name == "Tab";
}

bool modifier_or_windows_key(uint32_t code) {
  return code == vk::SHIFT || code == vk::CONTROL || code == vk::MENU || code == vk::LWIN || code == vk::RWIN;
}

}  // namespace

void Menu::cancel_bind_capture() {
  bind_capture.reset();
  hotkeys_dirty = true;
}

void Menu::bind_field(std::string_view text, std::string_view bind, std::string_view other_bind,
                      std::string_view other_label, SettingsStore& settings, float y, bool last) {
  const NameBuf key("binds.", bind);
  label(FONT_TEXT, text, 13, 0xEDEAE9, 0, 252, y + 20);
  const bool hovered = inside(410, y + 6, 170, 28);
  const bool capturing = bind_capture && bind_capture->first == bind;

  if (!capturing) {
    const std::string stored(settings.get_str(key));
    if (stored.empty()) {
      label(FONT_TEXT, "Нет бинда", 12, 0x9B928E, 2, 580, y + 20);
    } else {
      // Caps from the right, so they read left to right in the stored order.
      std::vector<std::string_view> parts;
      for (size_t start = 0;;) {
        const size_t plus = stored.find('+', start);
        parts.push_back(std::string_view(stored).substr(start, plus == std::string::npos ? plus : plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
      }
      float r = 580;
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const std::string cap = key_label(*it);
        const float cw = std::max(text_width(FONT_TEXT_MEDIUM, cap, 12) + 14, 24.0f);
        rect(r - cw, y + 8, r, y + 32, 0x2D2826, alpha_byte(255), 4);
        label(FONT_TEXT_MEDIUM, cap, 12, 0xEDEAE9, 1, r - cw / 2, y + 20);
        r -= cw + 4;
      }
    }
    if (hovered && clicked) {
      MENU_KEY_QUEUE.clear();
      window->unregister_hotkey(HOTKEY_MENU);
      window->unregister_hotkey(HOTKEY_OVERLAY);
      bind_capture.emplace(std::string(bind), std::string(PRESS_A_KEY));
      // Ending the other field's capture in this same frame asked for both hot keys again; they
      // stay off until this capture ends, which asks for them anew.
      hotkeys_dirty = false;
      clicked = false;
    }
  } else {
    label(FONT_TEXT, bind_capture->second, 12, 0x9B928E, 2, 580, y + 20);
    for (uint32_t code : MENU_KEY_QUEUE.take()) {
      if (modifier_or_windows_key(code)) continue;
      if (code == vk::ESCAPE) {
        settings.set(key, Json(""));
        cancel_bind_capture();
        break;
      }
      const std::optional<std::string> name = vk_name(code);
      if (!name) continue;
      const uint32_t held = window->held_modifiers();
      std::string combo;
      if (held & platform::hotkey_mod::CONTROL) combo += "ctrl+";
      if (held & platform::hotkey_mod::SHIFT) combo += "shift+";
      if (held & platform::hotkey_mod::ALT) combo += "alt+";
      if (combo.empty() && needs_modifier(*name)) {
        bind_capture->second = NEEDS_MODIFIER;
        continue;
      }
      combo += *name;
      if (combo == other_bind) {
        bind_capture->second = "Уже занято: " + std::string(other_label);
        continue;
      }
      settings.set(key, Json(combo));
      cancel_bind_capture();
      binds_changed_at = now();
      break;
    }
    if (bind_capture && clicked && !hovered) cancel_bind_capture();
  }

  if (last) return;
  const float s = scale, line = round_half_away((y + 39) * s);
  draw_list->AddRectFilled(ImVec2(round_half_away(252 * s), line), ImVec2(round_half_away(580 * s), line + 1),
                           rgba(0xFFFFFF, alpha_byte(15)));
}

}  // namespace plinq
