#pragma once
// The two steps of render_text that hold its rules (inside the text module).
#include <cstddef>
#include <cstdint>

#include "text/text.h"

namespace plinq {

struct TextGeometry {
  uint32_t width, height;
  float pad, anchor_x, pen_x, baseline_y;
};

// Bitmap size, anchor and pen start for a line of the given layout width; both sides are cut
// at max_width (at least 2).
TextGeometry text_geometry(float layout_width, FontMetrics metrics, uint8_t align, float scale,
                           uint32_t max_width);

// RGBA8 (straight alpha) from the fill and outline coverage of n pixels; outline is nullptr
// without the outline flag.
void compose_pixels(const uint8_t* fill, const uint8_t* outline, size_t n, uint32_t colour,
                    uint8_t outline_alpha, float fill_gamma, float outline_exponent,
                    uint8_t* rgba);

}  // namespace plinq
