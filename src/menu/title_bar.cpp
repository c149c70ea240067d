// The menu's own title bar: the product word and version, the update pill with its spinner and
// progress line, and the pin, minimise and close controls.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "text/text.h"
#include "update/version.h"

namespace plinq {

namespace {

constexpr uint32_t GLYPH_ARROW = 0xF063, GLYPH_PIN = 0xF08D, GLYPH_MINIMIZE = 0xF068, GLYPH_CLOSE = 0xF00D;

// The pill's box, logical pixels.
constexpr float PILL_X = 704, PILL_Y = 5, PILL_W = 148, PILL_H = 26;

// The progress line's spring: stiffness, damping, and the longest substep.
constexpr float SPRING_K = 49, SPRING_DAMPING = 14, SPRING_STEP = 0.004f;

uint8_t trunc_byte(float v) { return static_cast<uint8_t>(clampf(v, 0, 255)); }

}  // namespace

void Menu::update_bar(std::string_view version, float dt) {
  const UpdateStatus status = updater->status();
  const bool busy = status.kind == INSTALL_DOWNLOADING || status.kind == INSTALL_STARTED;
  const float b = anim("upd:busy", busy ? 1.0f : 0.0f, dt);
  const bool hovered = !input_blocked && PILL_X <= mouse_x && mouse_x < PILL_X + PILL_W && PILL_Y <= mouse_y &&
                       mouse_y < PILL_Y + PILL_H && !busy;
  const float h = anim("upd:hover", hovered ? 1.0f : 0.0f, dt);
  const float a = alpha;

  // The offer, fading out while busy.
  alpha = (1 - b) * a;
  const uint32_t fill =
      0xFF000000u | trunc_byte(30 + 6 * h) | (trunc_byte(32 + 6 * h) << 8) | (trunc_byte(36 + 7 * h) << 16);
  shape(PILL_X, PILL_Y, PILL_W, PILL_H, 6, fill, 0x14FFFFFFu);
  draw_glyph(GLYPH_ARROW, 11, 0xE07F4F, 719, 18);
  if (status.kind == INSTALL_FAILED) {
    label(FONT_TEXT, "Ещё раз", 12, 0xEDEAE9, 0, 731, 18);
  } else {
    NameBuf offer("Обновить до ", version);
    label(FONT_TEXT, offer, 12, 0xEDEAE9, 0, 731, 18);
  }
  alpha = a;

  // Busy text and spinner, fading in.
  if (b > 0) {
    alpha = b * a;
    label(FONT_TEXT, status.kind == INSTALL_STARTED ? "Установка" : "Загрузка", 12, 0x9B928E, 2, 826, 18);
    const float s = scale;
    const float start = 2 * std::numbers::pi_v<float> * 1.1f * seconds_between(created_at, now());
    draw_list->PathArcTo(ImVec2(839 * s, 18 * s), 5 * s, start, start + 4.2f, 24);
    draw_list->PathStroke(rgba(0xE07F4F, alpha_byte(255)), 0, 1.6f * s);
    alpha = a;
  }

  // The progress line springs toward the download's progress, in fixed substeps so that it moves
  // alike at every frame rate.
  float& x = anims.at("bar:x", 0);
  float& v = anims.at("bar:v", 0);
  const float target = status.kind == INSTALL_STARTED ? 1.0f : (status.kind == INSTALL_DOWNLOADING ? status.value : x);
  const int n = std::max(1, static_cast<int>(std::ceil(dt / SPRING_STEP)));
  const float step = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    v += step * (SPRING_K * (target - x) - SPRING_DAMPING * v);
    x += step * v;
  }
  float& show = anims.at("bar:show", 0);
  show = clampf(show + dt / (busy ? 0.15f : -0.3f), 0, 1);
  if (show > 0) {
    alpha = show * a;
    rect(0, 34, MENU_WIDTH * clampf(x, 0, 1), 36, 0xE07F4F, alpha_byte(255));
    alpha = a;
  }
  // The next download starts at the left, not where a failed one stopped.
  if (!busy && show <= 0) x = v = 0;

  if (hovered && clicked) updater->install();
}

void Menu::title_bar(float dt) {
  const float s = scale;
  label(FONT_TEXT_SEMIBOLD, MENU_TITLE, 13, 0xEDEAE9, 0, 14, 18);
  label(FONT_TEXT, APP_VERSION, 12, 0x9B928E, 0, 26 + text_width(FONT_TEXT_SEMIBOLD, MENU_TITLE, 13), 18);
  const float line = round_half_away(35 * s);
  draw_list->AddRectFilled(ImVec2(0, line), ImVec2(round_half_away(MENU_WIDTH * s), line + 1),
                           rgba(0xFFFFFF, alpha_byte(15)));

  if (auto version = updater->available_version()) update_bar(*version, dt);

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
