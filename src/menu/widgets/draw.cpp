// The drawing rules every widget shares: texts placed by anchor and line centre, cached shapes
// snapped to whole pixels, glyphs and named images; every alpha goes through Menu::alpha.
#include <cmath>

#include "base/fatal.h"
#include "base/num.h"
#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "text/text.h"

namespace plinq {

namespace {

ImU32 white(uint8_t a) { return rgba(0xFFFFFF, a); }

}  // namespace

uint8_t Menu::alpha_byte(double base) const {
  double v = std::round(base * static_cast<double>(alpha));
  return static_cast<uint8_t>(v <= 0 || std::isnan(v) ? 0 : (v >= 255 ? 255 : v));
}

bool Menu::inside(float x, float y, float w, float h) const {
  if (input_blocked || !(x <= mouse_x && mouse_x < x + w && y <= mouse_y && mouse_y < y + h)) return false;
  if (draw_list == nullptr) return true;
  // What the current clip rectangle cuts away is not on screen, so it takes no input either: a
  // row scrolled under a header or the title bar stays where the user cannot aim at it.
  const ImVec2 lo = draw_list->GetClipRectMin(), hi = draw_list->GetClipRectMax();
  const float px = mouse_x * scale, py = mouse_y * scale;
  return lo.x <= px && px < hi.x && lo.y <= py && py < hi.y;
}

void Menu::label(uint8_t font, std::string_view text, float size, uint32_t colour, uint8_t align, float x, float y) {
  const float s = scale;
  TextTexture tt = textures->text_texture(*renderer, font, text, size * s, colour, false, 0, align, s);
  if (tt.tex._TexID == 0) return;
  FontMetrics m = font_metrics(font, size * s);
  ImVec2 p(round_half_away(x * s) - tt.anchor_x,
           round_half_away(y * s) + round_half_away((m.ascent - m.descent) * 0.5f) - tt.baseline_y);
  draw_list->AddImage(tt.tex, p, ImVec2(p.x + static_cast<float>(tt.width), p.y + static_cast<float>(tt.height)),
                      ImVec2(0, 0), ImVec2(1, 1), white(alpha_byte(255)));
}

void Menu::shape(float x, float y, float w, float h, float radius, uint32_t fill, uint32_t border) {
  const float s = scale;
  const uint32_t pw = whole_pixels(w * s), ph = whole_pixels(h * s);
  auto tex = textures->round_rect_texture(*renderer, pw, ph, radius * s, fill, border);
  if (!tex) return;
  ImVec2 p(round_half_away(x * s), round_half_away(y * s));
  draw_list->AddImage(*tex, p, ImVec2(p.x + static_cast<float>(pw), p.y + static_cast<float>(ph)), ImVec2(0, 0),
                      ImVec2(1, 1), white(alpha_byte(255)));
}

void Menu::rect(float x0, float y0, float x1, float y1, uint32_t rgb, uint8_t a, float radius, ImDrawFlags flags) {
  const float s = scale;
  draw_list->AddRectFilled(ImVec2(x0 * s, y0 * s), ImVec2(x1 * s, y1 * s), rgba(rgb, a), radius * s, flags);
}

void Menu::draw_glyph(uint32_t code_point, float size, uint32_t colour, float x, float y) {
  // Callers pass constants only; anything else is a programming error.
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
    fatal("draw_glyph: not a Unicode scalar value");
  char utf8[4];
  label(FONT_ICONS, std::string_view(utf8, encode_utf8(code_point, utf8)), size, colour, 1, x, y);
}

void Menu::draw_image(std::string_view name, float x, float y, float w, float h, float radius, uint32_t tint) {
  const float s = scale;
  const uint32_t pw = whole_pixels(w * s), ph = whole_pixels(h * s);
  auto tex = textures->texture(*renderer, name, pw, ph, false);
  if (!tex) return;
  ImVec2 p(round_half_away(x * s), round_half_away(y * s));
  const ImU32 col = rgba(tint, alpha_byte(tint >> 24));
  draw_list->AddImageRounded(*tex, p, ImVec2(p.x + static_cast<float>(pw), p.y + static_cast<float>(ph)),
                             ImVec2(0, 0), ImVec2(1, 1), col, radius * s, 0);
}

void Menu::draw_image_gray(std::string_view name, float x, float y, float w, float h, float radius) {
  const float saved = alpha;
  alpha *= 0.3f;
  draw_image(NameBuf(name, GRAY_SUFFIX), x, y, w, h, radius, 0xFFFFFFFFu);
  alpha = saved;
}

}  // namespace plinq
