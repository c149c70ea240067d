// The menu's own title bar: the product word and version, and the pin, minimise and close
// controls.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "text/text.h"
#include "update/version.h"

namespace plinq {

namespace {

constexpr uint32_t GLYPH_PIN = 0xF08D, GLYPH_MINIMIZE = 0xF068, GLYPH_CLOSE = 0xF00D;

uint8_t trunc_byte(float v) { return static_cast<uint8_t>(clampf(v, 0, 255)); }

}  // namespace

void Menu::title_bar(float dt) {
  const float s = scale;
  label(FONT_TEXT_SEMIBOLD, MENU_TITLE, 13, 0xEDEAE9, 0, 14, 18);
  label(FONT_TEXT, APP_VERSION, 12, 0x9B928E, 0, 26 + text_width(FONT_TEXT_SEMIBOLD, MENU_TITLE, 13), 18);
  const float line = round_half_away(35 * s);
  draw_list->AddRectFilled(ImVec2(0, line), ImVec2(round_half_away(MENU_WIDTH * s), line + 1),
                           rgba(0xFFFFFF, alpha_byte(15)));

  const float p = anim("title:pin", pinned ? 1.0f : 0.0f, dt);
  if (p > 0) rect(860, 4, 892, 32, 0x2D2826, alpha_byte(trunc_byte(255 * p)), 6);

  constexpr uint32_t GLYPHS[3] = {GLYPH_PIN, GLYPH_MINIMIZE, GLYPH_CLOSE};
  constexpr std::string_view IDS[3] = {"title:0", "title:1", "title:2"};
  for (int i = 0; i < 3; ++i) {
    const float x = 860 + 32 * static_cast<float>(i);
    const bool hovered = hover_bg(IDS[i], x, 4, 32, 28, 6, dt);
    uint32_t colour = 0x9B928E;
    if (i == 0) {
      // Grey to blue as the pin lights.
      auto channel = [p](float grey, float blue) { return static_cast<uint32_t>(clampf(std::round(grey + (blue - grey) * p), 0, 255)); };
      colour = channel(142, 79) | (channel(146, 127) << 8) | (channel(155, 224) << 16);
    }
    draw_glyph(GLYPHS[i], 13, colour, x + 16, 18);
    if (!(clicked && hovered)) continue;
    if (i == 0) pin_request = true;
    if (i == 1 && visible) show_request = SHOW_MINIMIZE;
    if (i == 2) close_request = true;
  }
}

}  // namespace plinq
