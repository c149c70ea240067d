#pragma once
// Pictures on the processor: decoding downloaded bytes, fitting a picture to a wanted size, grey
// copies, and the threads that scale the map picture for the menu's previews.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"

namespace plinq {

// RGBA8, straight alpha, rows top to bottom, 4 * width bytes each.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Larger pictures are refused before they are decoded.
inline constexpr uint32_t IMAGE_MAX_SIDE = 8192;

// A JPEG of more scans than this is refused: each scan goes over the whole picture again.
inline constexpr int JPEG_MAX_SCANS = 500;

// PNG (libpng) or JPEG (libjpeg), told from the bytes, in any colour type, depth, interlacing,
// progression or colour space; none for any other format, a broken file, one whose header gives
// a side over `max_side` (checked before any pixel is decoded), or when memory runs out.
std::optional<RgbaImage> decode_image(std::string_view bytes, uint32_t max_side = IMAGE_MAX_SIDE);

// The part of the source that crop_resize keeps.
struct CropWindow {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};
CropWindow crop_window(uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th);

// The source cropped to the target's shape (centred across, a little above centre for a
// landscape source) and resampled to exactly tw x th: nearest-neighbour or Catmull-Rom, the
// latter on premultiplied colour so transparent neighbours do not bleed into the edges.
// A zero source or target size gives an empty image of the target size. Memory that cannot be
// had throws std::bad_alloc.
RgbaImage crop_resize(const uint8_t* rgba, uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th, bool nearest);

// Luminance with the Rec. 709 weights; alpha is left alone.
uint8_t grey_value(uint8_t r, uint8_t g, uint8_t b);
void make_grey(std::vector<uint8_t>& rgba);

using ScaledImage = std::pair<uint32_t, RgbaImage>;  // (side, picture)

// Sends one square copy of the picture, size x size, and ends.
void map_image_thread(std::shared_ptr<const RgbaImage> source, uint32_t size, Sender<ScaledImage> out);

}  // namespace plinq
