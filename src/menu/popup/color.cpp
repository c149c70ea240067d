// The colour picker of a colour row: a saturation/value square, a hue strip, six presets and a
// hex field. Every change is written at once, so the page's preview follows it; only a press
// outside closes the picker.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "config/settings.h"
#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "menu/popup/popup.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {

namespace {

constexpr float PICKER_W = 228, PICKER_H = 216;
// Across, an 8 px margin, the square, an 8 px gap, the strip and another 8 px margin add up to
// PICKER_W. The drawing code below writes these offsets out as numbers, so a new size has to be
// changed there too.
constexpr float SQUARE_W = 190, SQUARE_H = 132, STRIP_W = 14, STRIP_H = 124;
constexpr float MAX_HUE = 0.9999f;  // the strip's bottom is not red again
constexpr size_t HEX_DIGITS = 6;

// Stored colours may use either letter case, and a preset should be framed in both. Only ASCII
// letters are folded, which covers hex digits.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int64_t millis_between(Menu::Instant since, Menu::Instant t) {
  return t <= since ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(t - since).count();
}

// Typed characters into the hex field: backspace, and hex digits up to six, letters upper-cased.
void type_hex(std::string& hex, const std::vector<uint32_t>& chars) {
  // Works through the characters in order, so a backspace removes a digit typed just before it in
  // the same batch. Anything else, including "#" and Enter, is skipped.
  for (uint32_t c : chars) {
    if (c == 8) {
      if (!hex.empty()) hex.pop_back();
      continue;
    }
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if ((digit || letter) && hex.size() < HEX_DIGITS) hex.push_back(upper(static_cast<char>(c)));
  }
}

}  // namespace

// Red is in the low byte and blue in the third; bits above those are ignored. Hue comes back as a
// fraction of the full circle, not in degrees, and saturation and value run from 0 to 1.
Hsv hsv_from_rgb(uint32_t packed) {
  const float r = static_cast<float>(packed & 0xFF) / 255, g = static_cast<float>((packed >> 8) & 0xFF) / 255,
              b = static_cast<float>((packed >> 16) & 0xFF) / 255;
  const float max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b)), d = max - min;
  float hue = 0;
  // Greys have no hue and would divide by zero below, so they keep hue 0.
  if (d != 0) {
    if (max == r) {
      // fmod keeps the sign, so reds leaning to blue come out negative. For red 1, green 0 and
      // blue 0.5 it gives -0.5, which becomes 5.5 and then a hue of about 0.917.
      float h = std::fmod((g - b) / d, 6.0f);
      if (h < 0) h += 6;
      hue = h / 6;
    } else if (max == g) {
      hue = ((b - r) / d + 2) / 6;
    } else {
      hue = ((r - g) / d + 4) / 6;
    }
  }
  // Black has a maximum of 0, so its saturation is set to 0 without dividing.
  return {hue, max == 0 ? 0 : d / max, max};
}

// The inverse of hsv_from_rgb, returned as lower-case "#rrggbb". For hue 0.25 at full saturation
// and value, h6 is 1.5, x is 0.5 and sector 1 applies: red 0.5, green 1, blue 0, so "#80ff00".
std::string rgb_from_hsv(float hue, float sat, float val) {
  const float c = val * sat, h6 = 6 * hue;
  const float x = c * (1 - std::fabs(std::fmod(h6, 2.0f) - 1)), m = val - c;
  // These starting values are already those of sector 5, which is why the default case changes
  // nothing.
  float r = c, g = 0, b = x;
  switch (saturate<int32_t>(std::floor(h6)) % 6) {
    case 0: r = c, g = x, b = 0; break;
    case 1: r = x, g = c, b = 0; break;
    case 2: r = 0, g = c, b = x; break;
    case 3: r = 0, g = x, b = c; break;
    case 4: r = x, g = 0, b = c; break;
    default: break;
  }
  auto channel = [m](float v) { return saturate<uint32_t>(round_half_away((v + m) * 255)); };
  // Exactly "#", six digits and the terminating zero. The masks hold each channel to two digits so
  // the text always fits.
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", channel(r) & 0xFFu, channel(g) & 0xFFu, channel(b) & 0xFFu);
  return out;
}

// Returns true when the popup should close. Hue, saturation and value live in the picker between
// frames and are not read back from the stored colour: dragging down to black stores "#000000",
// from which the hue and saturation could not be recovered.
bool Menu::color_picker(const Popup& p, ColorPicker& c, SettingsStore& settings, bool act, float px, float py) {
  const float s = scale;
  const ImU32 white = rgba(0xFFFFFF, alpha_byte(255));
  shape(px, py, PICKER_W, PICKER_H, 8, 0xFF24201Eu, 0xFF36312Fu);

  // The square and the strip.
  if (auto tex = textures->sv_square_texture(*renderer, c.hue, whole_pixels(SQUARE_W * s), whole_pixels(SQUARE_H * s)))
    draw_list->AddImageRounded(*tex, ImVec2((px + 8) * s, (py + 8) * s), ImVec2((px + 198) * s, (py + 140) * s),
                               ImVec2(0, 0), ImVec2(1, 1), white, 4 * s);
  if (auto tex = textures->hue_strip_texture(*renderer, whole_pixels(STRIP_W * s), whole_pixels(STRIP_H * s)))
    draw_list->AddImageRounded(*tex, ImVec2((px + 206) * s, (py + 12) * s), ImVec2((px + 220) * s, (py + 136) * s),
                               ImVec2(0, 0), ImVec2(1, 1), white, 3 * s);

  // Drags: the strip's hit box is 2 px wider on each side and as tall as the square.
  if (act && inside(px + 8, py + 8, SQUARE_W, SQUARE_H)) c.drag = PickerDrag::Square;
  if (act && inside(px + 204, py + 8, 18, SQUARE_H)) c.drag = PickerDrag::Hue;
  // A drag starts only with a press inside its area, but then lasts while the button is held,
  // wherever the pointer goes; the clamps keep the result in range.
  if (!mouse_was_down) {
    c.drag = PickerDrag::None;
  } else if (c.drag != PickerDrag::None) {
    if (c.drag == PickerDrag::Square) {
      c.sat = clampf((mouse_x - (px + 8)) / SQUARE_W, 0, 1);
      c.val = 1 - clampf((mouse_y - (py + 8)) / SQUARE_H, 0, 1);
    } else {
      // Unlike the hit box, the hue is measured over the strip itself, so the extra 4 px above and
      // below it give the end values.
      c.hue = clampf((mouse_y - (py + 12)) / STRIP_H, 0, MAX_HUE);
    }
    // Leaves the hex field's edit. Six digits still standing there would be written over the
    // dragged colour further down in this same frame.
    c.hex_text.clear();
    settings.set(p.key, Json(rgb_from_hsv(c.hue, c.sat, c.val)));
  }

  // Markers.
  const ImVec2 mark((px + 8 + SQUARE_W * c.sat) * s, (py + 8 + SQUARE_H * (1 - c.val)) * s);
  draw_list->AddCircle(mark, 7 * s, rgba(0x000000, alpha_byte(102)), 24, s);
  draw_list->AddCircle(mark, 5 * s, white, 24, 2 * s);
  const float yh = py + 12 + STRIP_H * c.hue;
  draw_list->AddRect(ImVec2((px + 204) * s, (yh - 4) * s), ImVec2((px + 222) * s, (yh + 4) * s), white, 3 * s, 0,
                     2 * s);

  // Presets, the current one framed 3 px outside its swatch.
  const std::string stored(settings.get_str(p.key));
  // Six swatches and five 6 px gaps fill 212 px: each swatch is about 30.3 px wide and they repeat
  // every 36.3 px.
  const float sw = (212.0f - 5 * 6) / 6, step = sw + 6;
  for (size_t i = 0; i < PICKER_PALETTE.size(); ++i) {
    const std::string_view entry = PICKER_PALETTE[i];
    const float xi = px + 8 + step * static_cast<float>(i);
    rect(xi, py + 148, xi + sw, py + 168, parse_hex_color(entry), alpha_byte(255), 4);
    if (equal_ignoring_case(stored, entry))
      draw_list->AddRect(ImVec2((xi - 3) * s + 0.5f, (py + 145) * s + 0.5f),
                         ImVec2((xi + sw + 3) * s - 0.5f, (py + 171) * s - 0.5f), white, 6 * s, 0, 1);
    if (act && inside(xi, py + 148, sw, 20)) {
      settings.set(p.key, Json(std::string(entry)));
      // Half-typed digits would write the old colour back over the preset on the next frame.
      c.hex_text.clear();
      const Hsv hsv = hsv_from_rgb(parse_hex_color(entry));
      // The markers follow the picker's own values, so they move to the preset only if these are
      // set along with the setting.
      c.hue = hsv.hue, c.sat = hsv.sat, c.val = hsv.val;
    }
  }

  // The hex field: a click fills it with the stored digits, and six typed digits are written.
  shape(px + 8, py + 176, 212, 30, 6, 0xFF1A1716u, 0x14FFFFFFu);
  if (act && inside(px + 8, py + 176, 212, 30)) {
    std::string_view digits = stored;
    while (digits.starts_with('#')) digits.remove_prefix(1);
    c.hex_text.clear();
    for (char ch : digits) c.hex_text.push_back(upper(ch));
    MENU_CHAR_QUEUE.clear();
  }
  // Non-empty text is what marks the field as being edited. Deleting the last digit therefore ends
  // the edit, and the stored colour is shown again. A click fills the field, so a backspace is
  // needed before a new digit fits.
  if (!c.hex_text.empty()) {
    type_hex(c.hex_text, MENU_CHAR_QUEUE.take());
    if (c.hex_text.size() == HEX_DIGITS) {
      std::string candidate = "#";
      for (char ch : c.hex_text) candidate.push_back(lower(ch));
      // A complete field stays open, so this test runs each frame. Without it the colour would be
      // written again every time, and the picker's values would be replaced by ones derived from
      // the rounded channels.
      if (candidate != stored) {
        settings.set(p.key, Json(candidate));
        const Hsv hsv = hsv_from_rgb(parse_hex_color(candidate));
        c.hue = hsv.hue, c.sat = hsv.sat, c.val = hsv.val;
      }
    }
  }
  // Checked again because a backspace above may have emptied the text.
  if (!c.hex_text.empty()) {
    const std::string shown = "#" + c.hex_text;
    label(FONT_TEXT, shown, 13, 0xEDEAE9, 0, px + 17, py + 191);
    if (millis_between(page_switched_at, now()) % 1000 < 550) {
      const float tw = text_width(FONT_TEXT, shown, 13);
      rect(px + 18 + tw, py + 183, px + 19 + tw, py + 199, 0xFFFFFF, alpha_byte(255));
    }
  } else {
    std::string shown(stored);
    for (char& ch : shown) ch = upper(ch);
    label(FONT_TEXT, shown, 13, 0xEDEAE9, 0, px + 17, py + 191);
  }
  // Reports a press outside the panel, the only thing that closes the picker from here; drags,
  // presets and a completed hex value leave it open.
  return act && !inside(px, py, PICKER_W, PICKER_H);
}

}  // namespace plinq
