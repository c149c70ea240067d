/*
 * Computes the picture pixel by pixel from distances to a rounded square, a ring and a dot,
 * averaging the samples inside each pixel into a colour and a coverage that becomes its alpha.
 */
#include "platform/x11/app_icon.h"

#include <algorithm>
#include <cmath>

namespace plinq::platform::x11 {
namespace {

struct Rgb {
  float r, g, b;
};

constexpr Rgb TILE{21, 26, 38};
constexpr Rgb RING{79, 127, 224};
constexpr Rgb DOT{255, 255, 255};

// Signed distance to a rounded square centred on the origin (half side h, corner radius r).
float rounded_square(float x, float y, float h, float r) {
  // Measured from the centre of the corner's circle. With h 0.94 and r 0.3 it lies at 0.64, so
  // (0.94, 0) gives qx 0.3, qy -0.64 and 0.3 + 0 - 0.3 = 0: on the edge. Inside is negative.
  float qx = std::abs(x) - (h - r), qy = std::abs(y) - (h - r);
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

}  // namespace

std::vector<uint8_t> app_icon_rgba(int size) {
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4, 0);
  constexpr int SUB = 4;  // 4 x 4 samples per pixel for smooth edges
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      float a = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < SUB; ++sy) {
        for (int sx = 0; sx < SUB; ++sx) {
          // Coordinates in -1..1 over the picture.
          float x = ((px + (sx + 0.5f) / SUB) / size) * 2 - 1;
          float y = ((py + (sy + 0.5f) / SUB) / size) * 2 - 1;
          if (rounded_square(x, y, 0.94f, 0.3f) > 0) continue;
          float d = std::hypot(x, y);
          Rgb c = TILE;
          // The ring spans distances 0.37 to 0.63 and the dot ends at 0.17, so the tile shows
          // between them.
          if (std::abs(d - 0.5f) < 0.13f) c = RING;
          if (d < 0.17f) c = DOT;
          a += 1;
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      uint8_t* p = &out[(static_cast<size_t>(py) * size + px) * 4];
      // Divided by the samples that hit, not by all 16, because the alpha is straight: 4 hits keep
      // the full colour and get alpha 64. With no hit the pixel stays zero and nothing is divided
      // by zero.
      if (a > 0) {
        p[0] = static_cast<uint8_t>(std::lround(r / a));
        p[1] = static_cast<uint8_t>(std::lround(g / a));
        p[2] = static_cast<uint8_t>(std::lround(b / a));
      }
      p[3] = static_cast<uint8_t>(std::lround(255 * a / (SUB * SUB)));
    }
  }
  return out;
}

}  // namespace plinq::platform::x11
