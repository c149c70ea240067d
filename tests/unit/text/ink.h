#pragma once
// Reading rendered text bitmaps back in tests.
#include <algorithm>

#include "text/text.h"

namespace plinq {

inline int alpha_at(const TextBitmap& b, uint32_t x, uint32_t y) {
  return b.pixels[(static_cast<size_t>(y) * b.width + x) * 4 + 3];
}

// The box of pixels with alpha of at least 32; x1 and y1 are one past the last.
struct Ink {
  bool any = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline Ink ink_box(const TextBitmap& b) {
  Ink ink{false, static_cast<int>(b.width), static_cast<int>(b.height), 0, 0};
  for (uint32_t y = 0; y < b.height; ++y)
    for (uint32_t x = 0; x < b.width; ++x)
      if (alpha_at(b, x, y) >= 32) {
        ink.any = true;
        ink.x0 = std::min(ink.x0, static_cast<int>(x));
        ink.y0 = std::min(ink.y0, static_cast<int>(y));
        ink.x1 = std::max(ink.x1, static_cast<int>(x) + 1);
        ink.y1 = std::max(ink.y1, static_cast<int>(y) + 1);
      }
  return ink;
}

}  // namespace plinq
