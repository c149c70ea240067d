#pragma once
// The pictures computed on the processor for the shape textures: rounded rectangles with a
// one-pixel border, and the colour picker's hue strip and saturation/value square. Each gives
// RGBA8 pixels, straight alpha, rows top to bottom.
#include <array>
#include <cstdint>
#include <vector>

namespace plinq {

// width x height: the rounded rectangle filled with `fill` and a one-pixel border in `border`
// laid over it (colours 0xAABBGGRR). Each corner is a quarter ellipse of the radius, clamped to
// half of each side.
std::vector<uint8_t> round_rect_pixels(uint32_t width, uint32_t height, float radius, uint32_t fill, uint32_t border);

// The fully saturated, full-value colour of h6 = hue x 6 (one turn is 0..6), channels 0..1.
std::array<float, 3> hue_rgb(float h6);

// Hues one step of 1/720 of a turn apart share a square.
uint32_t hue_code(float hue);

// rows x width: row i is the hue i / rows, red at the top.
std::vector<uint8_t> hue_strip_pixels(uint32_t width, uint32_t rows);

// Saturation rising to the right, value falling downwards: white top-left, the hue top-right,
// black along the bottom.
std::vector<uint8_t> sv_square_pixels(float hue, uint32_t width, uint32_t height);

}  // namespace plinq
