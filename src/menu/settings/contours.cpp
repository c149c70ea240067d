// The code dialog's background: level lines of a slowly moving field of sines, traced cell by
// cell over a 6 px grid and faded out inside an ellipse around the dialog's middle.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "config/clock.h"
#include "menu/menu.h"

namespace plinq {

namespace {

constexpr int COLS = 161, ROWS = 95;  // x 0..960, window y 36..600
constexpr float CELL = 6, GRID_TOP = 36;
constexpr int LEVELS = 7;  // -3 to 3

// The field is a sum of four waves sin(column part + row part): with the warp of x depending on
// the row alone and that of y on the column alone, each wave splits into a column's and a row's
// angle, and sin(a + b) = sin a cos b + cos a sin b costs no sine per point.
constexpr int WAVES = 4;
struct Angles {
  float sin[WAVES], cos[WAVES];
};
void set_angles(Angles& out, float a0, float a1, float a2, float a3) {
  const float a[WAVES] = {a0, a1, a2, a3};
  for (int k = 0; k < WAVES; ++k) out.sin[k] = std::sin(a[k]), out.cos[k] = std::cos(a[k]);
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
  // The cells each level crosses, in grid order; their room is kept from frame to frame.
  static std::array<std::vector<int>, LEVELS> crossed;
  static Angles columns[COLS];
  const float t = static_cast<float>(program_seconds());
  for (int i = 0; i < COLS; ++i) {
    // Column i: x, and y's warp, which q = y + warp adds.
    const float x = CELL * i, wy = 48 * std::sin(0.0041f * x - 0.09f * t);
    set_angles(columns[i], 0.0097f * (0.87f * x - 0.5f * wy), 0.0061f * x, 0.0079f * wy,
               0.0053f * (0.64f * x + 0.77f * wy));
  }
  float* out = field.data();
  for (int j = 0; j < ROWS; ++j) {
    // Row j: y, and x's warp, which p = x + warp adds.
    const float y = CELL * j, wx = 48 * std::sin(0.0047f * y + 0.11f * t);
    Angles r;
    set_angles(r, 0.0097f * (0.87f * wx - 0.5f * y) - 0.08f * t, 0.0061f * wx + 0.19f * t, 0.0079f * y - 0.15f * t,
               0.0053f * (0.64f * wx + 0.77f * y) + 0.11f * t);
    for (const Angles& c : columns)
      *out++ = c.sin[0] * r.cos[0] + c.cos[0] * r.sin[0] + c.sin[1] * r.cos[1] + c.cos[1] * r.sin[1] +
               c.sin[2] * r.cos[2] + c.cos[2] * r.sin[2] + c.sin[3] * r.cos[3] + c.cos[3] * r.sin[3];
  }
  // A level crosses a cell only between its lowest and highest corner.
  for (std::vector<int>& cells : crossed) cells.clear();
  for (int j = 0; j + 1 < ROWS; ++j) {
    for (int i = 0; i + 1 < COLS; ++i) {
      const float a = field[j * COLS + i], b = field[j * COLS + i + 1];
      const float c = field[(j + 1) * COLS + i], d = field[(j + 1) * COLS + i + 1];
      const float lo = std::fmin(std::fmin(a, b), std::fmin(c, d)), hi = std::fmax(std::fmax(a, b), std::fmax(c, d));
      for (int level = std::max(-3, static_cast<int>(std::ceil(lo))); level <= 3 && level < hi; ++level)
        crossed[level + 3].push_back(j * COLS + i);
    }
  }

  const float s = scale;
  // A thousand faint one-pixel segments look the same without their soft fringe, which would
  // triple what the renderer draws each frame.
  const ImDrawListFlags saved_flags = draw_list->Flags;
  draw_list->Flags &= ~ImDrawListFlags_AntiAliasedLines;
  for (int level = -3; level <= 3; ++level) {
    const float L = static_cast<float>(level);
    const uint32_t rgb = level == 0 ? 0xE07F4F : 0x9B928E;
    const float level_alpha = level == 0 ? 128 : std::trunc((0.3f - 0.06f * std::fabs(L)) * 255);
    for (int cell : crossed[level + 3]) {
      const int i = cell % COLS, j = cell / COLS;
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
  draw_list->Flags = saved_flags;
}

}  // namespace plinq
