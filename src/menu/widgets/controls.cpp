// The basic controls: cards and hover backgrounds, buttons, the modal box, the toggle, the
// checkbox, the help label, the scroll bar and the settings page's value rows. Each reports a
// click only as hovered and Menu::clicked; none of them uses the click up.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "menu/menu.h"
#include "text/text.h"

namespace plinq {

namespace {

// Clamped first, because converting a float outside the byte's range is undefined.
uint8_t trunc_byte(float v) { return static_cast<uint8_t>(clampf(v, 0, 255)); }

}  // namespace

// The caller does the hit test. The highlight is inset by one pixel with a smaller radius, so the
// card's border stays visible around it.
void Menu::hover_card(std::string_view id, float x, float y, float w, float h, bool hovered, float dt) {
  shape(x, y, w, h, 6, 0xFF24201Eu, 0x14FFFFFFu);
  const float a = anim(NameBuf("hover:", id), hovered ? 1.0f : 0.0f, dt);
  if (a > 0) rect(x + 1, y + 1, x + w - 1, y + h - 1, 0x2B2624, alpha_byte(trunc_byte(255 * a)), 5);
}

bool Menu::hover_bg(std::string_view id, float x, float y, float w, float h, float radius, float dt) {
  const bool hovered = inside(x, y, w, h);
  const float a = anim(NameBuf("bg:", id), hovered ? 1.0f : 0.0f, dt);
  if (a > 0) rect(x, y, x + w, y + h, 0xFFFFFF, alpha_byte(trunc_byte(13 * a)), radius);
  return hovered;
}

// The text doubles as the animation id, so two buttons with the same text share one hover fade.
bool Menu::text_button(std::string_view text, float size, float x, float y, float w, float h, float dt) {
  const bool hovered = hover_bg(text, x, y, w, h, 6, dt);
  label(FONT_TEXT, text, size, 0x9B928E, 1, x + w / 2, y + h / 2);
  return hovered && clicked;
}

// A disabled button never counts as hovered, so it cannot report a click, and a highlight it
// already had fades out.
bool Menu::button(std::string_view text, float x, float y, float w, bool primary, bool enabled, float dt) {
  const bool hovered = enabled && inside(x, y, w, 30);
  const float a = anim(NameBuf("btn:", text), hovered ? 1.0f : 0.0f, dt);
  const uint32_t base = primary ? 0xE07F4Fu : 0x2D2826u, lit = primary ? 0xE68B5Fu : 0x36302Eu;
  uint32_t fill = 0;
  // Blends each colour byte on its own, so no channel carries into the next: 0x26 toward 0x2E at a
  // = 0.5 is 38 + 8 * 0.5 = 42.
  for (int shift = 0; shift < 24; shift += 8) {
    const float b = static_cast<float>((base >> shift) & 0xFF), l = static_cast<float>((lit >> shift) & 0xFF);
    fill |= static_cast<uint32_t>(trunc_byte(b + (l - b) * a)) << shift;
  }
  const float saved = alpha;
  alpha *= enabled ? 1.0f : 0.5f;
  rect(x, y, x + w, y + 30, fill, alpha_byte(255), 6);
  label(FONT_TEXT, text, 13, primary ? 0xFFFFFF : 0xEDEAE9, 1, x + w / 2, y + 15);
  alpha = saved;
  return hovered && clicked;
}

// Leaves alpha at fade, so what the caller draws next fades with the box; the caller has to set
// alpha back afterwards. The box rises 8 pixels as fade goes from 0 to 1, and the returned corner
// includes that shift, so contents placed from it move along.
ImVec2 Menu::modal_box(float fade, float w, float h) {
  alpha = fade;
  // The shade's opacity already contains fade, so it does not go through alpha_byte as well.
  rect(0, 0, MENU_WIDTH, MENU_HEIGHT, 0x000000, trunc_byte(std::round(153 * fade)), 10);
  const float left = (MENU_WIDTH - w) / 2;
  const float top = round_half_away((MENU_HEIGHT - h) / 2 + 8 * (1 - fade));
  shape(left, top, w, h, 8, 0xFF24201Eu, 0xFF36312Fu);
  return {left, top};
}

// Only reports the click: the caller flips the value, and the next call with the new state starts
// the slide. The id goes to the store without a prefix, so it must differ from other animation
// ids.
bool Menu::toggle(std::string_view id, bool on, float x, float y, float dt) {
  const float a = anim(id, on ? 1.0f : 0.0f, dt);
  // The track runs from white at opacity 31 to bytes 79, 127, 224 at opacity 255, while the knob
  // travels 12 pixels.
  const uint32_t track = trunc_byte(255 - 176 * a) | (trunc_byte(255 - 128 * a) << 8) | (trunc_byte(255 - 31 * a) << 16);
  rect(x, y, x + 32, y + 16, track, alpha_byte(trunc_byte(31 + 224 * a)), 8);
  rect(x + 2 + 12 * a, y + 2, x + 18 + 12 * a, y + 14, 0xFFFFFF, alpha_byte(255), 6);
  return inside(x - 2, y - 2, 36, 20) && clicked;
}

bool Menu::checkbox(std::string_view id, bool ticked, std::string_view text, float x, float y, float dt) {
  const float a = anim(NameBuf("check:", id), ticked ? 1.0f : 0.0f, dt);
  const float tw = text_width(FONT_TEXT, text, 13);
  // The label is part of the target: 24 pixels for the box and gap, then the text's width.
  const bool hit = inside(x, y - 2, 24 + tw, 20) && clicked;
  shape(x, y, 16, 16, 4, 0xFF2D2826u, 0x14FFFFFFu);
  if (a > 0) {
    const float saved = alpha;
    alpha *= a;
    shape(x, y, 16, 16, 4, 0xFFE07F4Fu, 0);
    // The tick grows from 60 % to full size as it fades in.
    const float s = scale, k = 0.6f + 0.4f * a, cx = x + 8, cy = y + 8;
    draw_list->PathLineTo(ImVec2((cx - 3.6f * k) * s, (cy + 0.2f * k) * s));
    draw_list->PathLineTo(ImVec2((cx - k) * s, (cy + 2.8f * k) * s));
    draw_list->PathLineTo(ImVec2((cx + 3.8f * k) * s, (cy - 2.6f * k) * s));
    draw_list->PathStroke(rgba(0xFFFFFF, alpha_byte(255)), 0, 1.8f * s);
    alpha = saved;
  }
  label(FONT_TEXT, text, 13, 0xEDEAE9, 0, x + 24, y + 8);
  return hit;
}

void Menu::help_label(std::string_view text, std::string_view hint, float x, float y) {
  label(FONT_TEXT, text, 13, 0xEDEAE9, 0, x, y + 20);
  if (hint.empty()) return;
  const float tw = text_width(FONT_TEXT, text, 13), s = scale;
  const float cx = x + tw + 12, cy = y + 20;
  draw_list->AddCircle(ImVec2(cx * s, cy * s), 5.5f * s, rgba(0x9B928E, alpha_byte(255)), 32, s);
  label(FONT_TEXT_MEDIUM, "?", 8.5f, 0x9B928E, 1, cx, cy);
  // Only records the request. If several hints are hit before it is consumed, the last one called
  // wins.
  if (inside(x + tw + 6, y + 12, 12, 16)) {
    tooltip_request.active = true;
    tooltip_request.text.assign(hint);
    tooltip_request.x = x + tw + 12;
    tooltip_request.y = y + 8;
  }
}

// Returns the offset to use from now on; the caller must keep it and pass it back. With h = 200
// and content = 800 the thumb is 50, the range 600 and the track 150, so offset 300 puts the thumb
// 75 below y.
float Menu::scroll_pane(std::string_view id, float x, float y, float h, float content, float offset, float dt) {
  const bool hovered = inside(x - 3, y, 10, h);
  bool dragging = scroll_drag && scroll_drag->first == id;
  const float a = anim(NameBuf("bar:", id), hovered || dragging ? 1.0f : 0.0f, dt);
  if (!(content > 0)) content = h;  // nothing to scroll; keeps the arithmetic finite
  const float thumb = std::max(h * h / content, 24.0f);
  // At least 1, since content that just fits would otherwise make the division below 0 by 0.
  const float range = std::max(content - h, 1.0f);
  const float track = h - thumb;
  const float top = offset * track / range + y;
  rect(x, top + 3, x + 4, top + thumb - 3, 0xFFFFFF, alpha_byte(trunc_byte(36 + 28 * a)), 2);
  if (hovered && clicked) {
    // A press beside the thumb centres it on the pointer.
    const float grab = top <= mouse_y && mouse_y < top + thumb ? mouse_y - top : thumb / 2;
    // Keeps the distance from the thumb's top to the pointer, so a thumb pressed off its middle
    // does not jump when the drag starts.
    scroll_drag.emplace(std::string(id), grab);
    dragging = true;
  }
  if (!dragging) return offset;
  // The inverse of the formula for top: the pointer less the grab distance gives the thumb's place
  // on the track. Clamping holds the result within 0 to range even when the pointer leaves the
  // pane.
  const float result = range * clampf((mouse_y - scroll_drag->second - y) / std::max(track, 1.0f), 0, 1);
  // Checked after the result is worked out, so the frame that ends the drag still applies the
  // pointer's last position.
  if (!mouse_was_down) scroll_drag.reset();
  return result;
}

void Menu::value_row(std::string_view text, std::string_view value, float y, bool last) {
  label(FONT_TEXT, text, 13, 0xEDEAE9, 0, 252, y + 20);
  label(FONT_TEXT_SEMIBOLD, value, 13, 0xEDEAE9, 2, 580, y + 20);
  if (last) return;
  const float s = scale, top = round_half_away((y + 39) * s);
  // The height is one unscaled pixel from a rounded edge, so the line stays equally thin and sharp
  // at every scale.
  draw_list->AddRectFilled(ImVec2(round_half_away(252 * s), top), ImVec2(round_half_away(580 * s), top + 1),
                           rgba(0xFFFFFF, alpha_byte(15)));
}

}  // namespace plinq
