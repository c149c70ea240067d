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

#include <climits>

#include "gfx/image.h"

namespace plinq {

static_assert(STBI_MAX_DIMENSIONS == IMAGE_MAX_SIDE);

namespace {

// The JPEG decoder fills its Huffman tables from a table's code counts without checking that
// they add up to at most 256, and writes past the tables when they do not. So every table it
// could read is checked first, looking for markers where it looks: between segments (past junk
// and fill bytes) and where a scan's coded data ends.
bool jpeg_tables_sound(std::string_view bytes) {
  auto at = [&](size_t i) -> unsigned { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && at(i) != 0xFF) ++i;
    while (i < bytes.size() && at(i) == 0xFF) ++i;
    if (i >= bytes.size()) break;
    unsigned marker = at(i++);
    if (marker == 0xD9) break;                                                  // end of image
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    size_t end = i + (at(i) << 8 | at(i + 1));
    if (marker == 0xC4) {
      for (size_t t = i + 2; t < end;) {
        unsigned kind = at(t);
        if (kind >> 4 > 1 || (kind & 15) > 3) break;  // refused by the decoder
        size_t codes = 0;
        for (size_t k = 1; k <= 16; ++k) codes += at(t + k);
        if (codes > 256) return false;
        t += 17 + codes;
      }
    }
    i = end;
    if (marker == 0xDA) {  // coded data: a 0xFF stands for itself when a zero follows
      while (i < bytes.size()) {
        if (at(i) != 0xFF) {
          ++i;
          continue;
        }
        size_t next = i + 1;
        while (next < bytes.size() && at(next) == 0xFF) ++next;
        if (at(next) != 0x00 || next >= bytes.size()) break;
        i = next + 1;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<RgbaImage> decode_image(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  if (static_cast<unsigned char>(bytes[0]) == 0xFF && !jpeg_tables_sound(bytes)) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // The header's size first, so an oversized picture is never allocated.
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > static_cast<int>(IMAGE_MAX_SIDE) || h > static_cast<int>(IMAGE_MAX_SIDE))
    return std::nullopt;
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (px == nullptr) return std::nullopt;
  RgbaImage img{static_cast<uint32_t>(w), static_cast<uint32_t>(h), {}};
  img.pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  return img;
}

}  // namespace plinq
