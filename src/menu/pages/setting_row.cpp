// One 40 px row of a settings page: the label on the left, the control in the rightmost 148 px
// (a switch, a choice, a slider with a typed value, a colour swatch, or the calibration button),
// and a hairline under it. Every row reads its key each frame and writes it when changed.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "config/settings.h"
#include "menu/menu.h"
#include "menu/popup/popup.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {

namespace {

// The slider uses the full width: a 92 px track, a 10 px gap and a 46 px number box make 148.
constexpr float CONTROL_W = 148;
// The picker opens below its row unless it would pass this line.
constexpr float PICKER_H = 216, PICKER_BOTTOM_LIMIT = 592;
// Further digits are ignored while typing. Four of them reach 9999 at most, so the later
// conversion to a 64-bit integer cannot overflow.
constexpr size_t SLIDER_MAX_DIGITS = 4;

float ease_factor(float dt, float time_constant) { return 1 - std::exp(-dt / time_constant); }

// Whole milliseconds since `since` (an instant ahead of `t` counts as 0).
int64_t millis_between(Menu::Instant since, Menu::Instant t) {
  return t <= since ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(t - since).count();
}

}  // namespace

// Call only while slider_edit holds this row's key, since it is dereferenced at once. Nothing is
// stored until the edit finishes, and finishing resets slider_edit, so the caller must test it
// again before reading the text.
void Menu::type_slider_value(const SettingRow& row, SettingsStore& settings, bool pressed_elsewhere) {
  std::string& typed = slider_edit->second;
  bool finished = pressed_elsewhere;
  for (uint32_t c : MENU_CHAR_QUEUE.take()) {
    if (c == 8) {
      if (!typed.empty()) typed.pop_back();
    } else if (c == 13 || c == 27) {
      // Enter (13) and Escape (27) both finish the edit, and both keep what was typed.
      finished = true;
    } else if (c >= '0' && c <= '9' && typed.size() < SLIDER_MAX_DIGITS) {
      typed.push_back(static_cast<char>(c));
    }
  }
  if (!finished) return;
  int64_t p = 0;
  // An empty field stores nothing, so opening the box and leaving it keeps the old value.
  if (!typed.empty() && std::from_chars(typed.data(), typed.data() + typed.size(), p).ec == std::errc()) {
    // On a 60 to 180 row, 45 becomes 60 and 999 becomes 180.
    const float value = std::clamp(static_cast<float>(p), row.min, row.max);
    settings.set(row.key, Json(saturate<int64_t>(round_half_away(value))));
  }
  slider_edit.reset();
}

// Draws the row and handles its input in the same call. Coordinates are in unscaled menu units;
// helpers such as rect and label take them as they are, while direct draw_list calls multiply by
// scale.
void Menu::setting_row(const SettingRow& row, SettingsStore& settings, float x, float y, float w, bool last, float dt) {
  const float sx = x + w - CONTROL_W;
  switch (row.kind) {
    case RowKind::Toggle: {
      help_label(row.label, row.hint, x, y);
      const bool on = settings.get_bool(row.key);
      if (toggle(row.key, on, x + w - 32, y + 12, dt)) settings.set(row.key, Json(!on));
      break;
    }

    case RowKind::Choice: {
      label(FONT_TEXT, row.label, 13, 0xEDEAE9, 0, x, y + 20);
      // A missing or non-string value falls back to the row's missing_choice. If the result
      // matches no option, the control shows no text.
      const std::string_view current =
          settings.get(row.key).is_string() ? settings.get_str(row.key) : std::string_view(row.missing_choice);
      std::string_view shown;
      for (const ChoiceOption& o : row.options) {
        if (o.value == current) {
          shown = o.label;
          break;
        }
      }
      // This only opens the list. The choice is written later by choice_list, which finds the
      // setting through the popup's key.
      choice_control(row.key, shown, 14, row.options, false, sx, y + 5, CONTROL_W, dt);
      break;
    }

    case RowKind::Slider: {
      help_label(row.label, row.hint, x, y);
      const float min = row.min, max = row.max;
      // A key the defaults leave out reads as what the program goes by without it.
      const float fallback = row.missing_number.value_or(min);
      const float v = settings.get_number(row.key, fallback);
      // With bounds 60 and 180, a stored 100 gives a third of the way. A stored value outside the
      // bounds pins the knob to an end, though the number box still shows it as stored.
      const float t = clampf((v - min) / (max - min), 0, 1);
      const bool dragging = dragged_slider == row.key;
      const float f = anim_exp(NameBuf("slide:", row.key), t, ease_factor(dt, dragging ? 0.03f : 0.07f));
      // The knob's centre travels from sx + 6 to sx + 86, so this box reaches 12 px beyond it at
      // both ends and stops 4 px short of the number box.
      const bool over_knob = inside(sx - 6, y + 11, 104, 18);
      const float h = anim(NameBuf("thumb:", row.key), dragging || over_knob ? 1.0f : 0.0f, dt);

      const float s = scale, knob_x = sx + 6 + 80 * f;
      rect(sx, y + 18, sx + 92, y + 22, 0xFFFFFF, alpha_byte(26), 2);
      rect(sx, y + 18, knob_x, y + 22, 0xE07F4F, alpha_byte(255), 2);
      draw_list->AddCircleFilled(ImVec2(knob_x * s, (y + 20) * s), (6 + h) * s, rgba(0xFFFFFF, alpha_byte(255)), 32);

      // From here the drag follows the key and not the hit box, so the pointer may leave the
      // track; the clamp below holds the value at the nearer end.
      if (clicked && over_knob) dragged_slider = row.key;
      if (dragged_slider == row.key) {
        const float p = clampf((mouse_x - sx - 6) / 80, 0, 1);
        settings.set(row.key, Json(saturate<int64_t>(round_half_away(min + (max - min) * p))));
      }

      const bool box_hovered = inside(sx + 102, y + 7, 46, 26);
      hover_card(row.key, sx + 102, y + 7, 46, 26, box_hovered, dt);
      if (slider_edit && slider_edit->first == row.key) {
        type_slider_value(row, settings, clicked && !box_hovered);
      } else if (box_hovered && clicked) {
        // Drops characters queued before the click, which would otherwise be typed into the newly
        // opened field.
        MENU_CHAR_QUEUE.clear();
        slider_edit.emplace(row.key, std::string());
      }
      // Tested afresh because the block above may have just opened or finished the edit.
      if (slider_edit && slider_edit->first == row.key) {
        const std::string& typed = slider_edit->second;
        label(FONT_TEXT, typed, 12, 0xEDEAE9, 2, sx + 142, y + 20);
        // The caret shows for 550 ms of every second, counted from the last page switch.
        if (millis_between(page_switched_at, now()) % 1000 < 550) {
          const float tw = text_width(FONT_TEXT, typed, 12);
          rect(sx + 141 - tw, y + 13, sx + 142 - tw, y + 27, 0xFFFFFF, alpha_byte(255));
        }
      } else {
        const float shown = settings.get_number(row.key, fallback);
        label(FONT_TEXT, std::to_string(saturate<int64_t>(round_half_away(shown))), 12, 0xEDEAE9, 2, sx + 142, y + 20);
      }
      break;
    }

    case RowKind::Color: {
      label(FONT_TEXT, row.label, 13, 0xEDEAE9, 0, x, y + 20);
      const std::string_view text = settings.get_str(row.key);
      const bool hovered = inside(sx, y + 5, CONTROL_W, 30);
      hover_card(row.key, sx, y + 5, CONTROL_W, 30, hovered, dt);
      rect(sx + 9, y + 13, sx + 23, y + 27, parse_hex_color(text) & 0xFFFFFFu, alpha_byte(255), 3);
      std::string upper(text);
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      label(FONT_TEXT, upper, 13, 0xEDEAE9, 0, sx + 31, y + 20);
      if (hovered && clicked) {
        const Hsv hsv = hsv_from_rgb(parse_hex_color(text));
        // A row at y = 300 would end its picker at 553, so it opens below, at 337. At y = 340 the
        // end would be 593, past the limit, and the picker opens above, at 127.
        const float py = y + 37 + PICKER_H < PICKER_BOTTOM_LIMIT ? y + 37 : y - 213;
        // The left edge is sx - 80 so that the 228 px picker ends level with the control's right
        // edge.
        push_popup(Popup{row.key, sx - 80, py, ColorPicker{{}, hsv.hue, hsv.sat, hsv.val, PickerDrag::None}});
      }
      break;
    }

    case RowKind::Action: {
      help_label(row.label, row.hint, x, y);
      const bool hovered = inside(sx, y + 5, CONTROL_W, 30);
      hover_card(row.label, sx, y + 5, CONTROL_W, 30, hovered, dt);
      label(FONT_TEXT, row.button, 13, 0xEDEAE9, 1, sx + 74, y + 20);
      // main opens the calibration screen after this frame.
      if (hovered && clicked) calib_request = true;
      break;
    }
  }

  if (last) return;
  const float s = scale, line = round_half_away((y + 39) * s);
  draw_list->AddRectFilled(ImVec2(round_half_away(x * s), line), ImVec2(round_half_away((x + w) * s), line + 1),
                           rgba(0xFFFFFF, alpha_byte(15)));
}

}  // namespace plinq
