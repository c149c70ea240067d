// The code dialog's background: level lines of a slowly moving field of sines, traced cell by
// cell over a 6 px grid and faded out inside an ellipse around the dialog's middle.
#include <array>
#include <cmath>

#include "config/clock.h"
#include "menu/menu.h"

namespace plinq {

namespace {

constexpr int COLS = 161, ROWS = 95;  // x 0..960, window y 36..600
constexpr float CELL = 6, GRID_TOP = 36;

// The field's two warps depend on the row alone and on the column alone.
float field_at(float x, float y, float warp_x, float warp_y, float t) {
  const float p = x + warp_x, q = y + warp_y;
  return std::sin(0.0097f * (0.87f * p - 0.5f * q) - 0.08f * t) + std::sin(0.0061f * p + 0.19f * t) +
         std::sin(0.0079f * q - 0.15f * t) + std::sin(0.0053f * (0.64f * p + 0.77f * q) + 0.11f * t);
}

// Where the lines are seen: 0 inside an ellipse around the dialog, rising to 1 outside it.
float edge_fade(ImVec2 p) {
  const float dx = (p.x - 480) / 350, dy = (p.y - 282) / 220;
  const float f = (std::sqrt(dx * dx + dy * dy) - 0.62f) / 0.38f;
  return f < 0 ? 0 : (f > 1 ? 1 : f);
}

}  // namespace

void Menu::code_contours(float e) {
  // Interface thread only; kept between frames so the dialog allocates nothing per frame.
  static std::array<float, COLS * ROWS> field;
  static std::array<float, (COLS - 1) * (ROWS - 1)> cell_lo, cell_hi;
  static std::array<float, COLS> warp_y;
  const float t = static_cast<float>(program_seconds());
  for (int i = 0; i < COLS; ++i) warp_y[i] = 48 * std::sin(0.0041f * CELL * i - 0.09f * t);
  for (int j = 0; j < ROWS; ++j) {
    const float warp_x = 48 * std::sin(0.0047f * CELL * j + 0.11f * t);
    for (int i = 0; i < COLS; ++i) field[j * COLS + i] = field_at(CELL * i, CELL * j, warp_x, warp_y[i], t);
  }
  // A level crosses a cell only between its lowest and highest corner.
  for (int j = 0; j + 1 < ROWS; ++j) {
    for (int i = 0; i + 1 < COLS; ++i) {
      const float a = field[j * COLS + i], b = field[j * COLS + i + 1];
      const float c = field[(j + 1) * COLS + i], d = field[(j + 1) * COLS + i + 1];
      cell_lo[j * (COLS - 1) + i] = std::fmin(std::fmin(a, b), std::fmin(c, d));
      cell_hi[j * (COLS - 1) + i] = std::fmax(std::fmax(a, b), std::fmax(c, d));
    }
  }

  const float s = scale;
  for (int level = -3; level <= 3; ++level) {
    const float L = static_cast<float>(level);
    const uint32_t rgb = level == 0 ? 0xE07F4F : 0x9B928E;
    const float level_alpha = level == 0 ? 128 : std::trunc((0.3f - 0.06f * std::fabs(L)) * 255);
    for (int j = 0; j + 1 < ROWS; ++j) {
      for (int i = 0; i + 1 < COLS; ++i) {
        if (!(cell_lo[j * (COLS - 1) + i] <= L && cell_hi[j * (COLS - 1) + i] > L)) continue;
        const float f00 = field[j * COLS + i], f10 = field[j * COLS + i + 1];
        const float f11 = field[(j + 1) * COLS + i + 1], f01 = field[(j + 1) * COLS + i];
        const float x0 = CELL * i, y0 = CELL * j;
        ImVec2 pts[4];
        int n = 0;
        if ((f00 > L) != (f10 > L)) pts[n++] = {(L - f00) * CELL / (f10 - f00) + x0, y0};
        if ((f10 > L) != (f11 > L)) pts[n++] = {x0 + CELL, (L - f10) * CELL / (f11 - f10) + y0};
        if ((f01 > L) != (f11 > L)) pts[n++] = {(L - f01) * CELL / (f11 - f01) + x0, y0 + CELL};
        if ((f00 > L) != (f01 > L)) pts[n++] = {x0, (L - f00) * CELL / (f01 - f00) + y0};
        for (int k = 0; k + 1 < n; k += 2) {
          const float f = edge_fade(pts[k]);
          if (f <= 0) continue;
          draw_list->AddLine(ImVec2(pts[k].x * s, (pts[k].y + GRID_TOP) * s),
                             ImVec2(pts[k + 1].x * s, (pts[k + 1].y + GRID_TOP) * s),
                             rgba(rgb, static_cast<uint8_t>(std::round(f * e * level_alpha))), s);
        }
      }
    }
  }
}

}  // namespace plinq
