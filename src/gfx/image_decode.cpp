// The decoder is stb_image built here for PNG and JPEG only (the system's libstb carries every
// format), with its functions kept private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

#include <algorithm>
#include <climits>

#include "gfx/image.h"

namespace plinq {

static_assert(STBI_MAX_DIMENSIONS == IMAGE_MAX_SIDE);

std::optional<RgbaImage> decode_image(std::string_view bytes, uint32_t max_side) {
  max_side = std::min(max_side, IMAGE_MAX_SIDE);
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // The header's size first, so an oversized picture is never allocated.
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > static_cast<int>(max_side) || h > static_cast<int>(max_side)) return std::nullopt;
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (px == nullptr) return std::nullopt;
  RgbaImage img{static_cast<uint32_t>(w), static_cast<uint32_t>(h), {}};
  img.pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  return img;
}

}  // namespace plinq
