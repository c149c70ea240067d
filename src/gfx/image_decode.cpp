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
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

namespace plinq {
namespace {

// How large a buffer the decoder may grow to while it decodes the picture at hand (this thread's).
thread_local size_t GROWTH_CAP = 0;

void* capped_realloc(void* p, size_t size) { return size > GROWTH_CAP ? nullptr : std::realloc(p, size); }

}  // namespace
}  // namespace plinq

// Zeroed allocations: the decoder reads parts of its state that a broken file never sets, and
// what it decodes then must not depend on whatever the heap held before. Growing a buffer (the
// PNG's compressed data, what it inflates to) is held to GROWTH_CAP: the decoder trusts a chunk's
// stated length and inflates as far as the data goes, so a small file could otherwise take
// gigabytes. It takes a failed growth as a broken file.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) plinq::capped_realloc(p, size)
#define STBI_FREE(p) std::free(p)
#include <stb_image.h>

#include "gfx/image.h"

namespace plinq {

static_assert(STBI_MAX_DIMENSIONS == IMAGE_MAX_SIDE);

namespace {

// What stb_image's JPEG decoder trusts, checked first, looking for markers where it looks:
// between segments (past junk and fill bytes) and where a scan's coded data ends.
// - A Huffman table's 16 code counts add up to at most 256; it fills its arrays from them and
//   writes past them when they do not.
// - A scan names only tables some segment defined; it reads an undefined one from memory nobody
//   wrote and indexes its arrays with what it finds there.
// - In a sequential frame each component is in one scan only; it decodes the whole picture again
//   for every scan, so a few hundred bytes of repeated scans kept it busy for seconds.
bool jpeg_sound(std::string_view bytes) {
  auto at = [&](size_t i) -> unsigned { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
  unsigned defined[2] = {0, 0};  // a bit per table id, for the DC and the AC tables
  bool progressive = false, framed = false;
  std::array<bool, 256> scanned{};  // by component id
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
        defined[kind >> 4] |= 1u << (kind & 15);
        t += 17 + codes;
      }
    } else if (marker >= 0xC0 && marker <= 0xC2 && !framed) {
      framed = true;
      progressive = marker == 0xC2;
    } else if (marker == 0xDA) {
      // Which tables the scan decodes with: both in a sequential frame; in a progressive one the
      // DC table for a first DC scan (refining DC reads plain bits) and the AC table otherwise.
      unsigned components = at(i + 2);
      size_t after = i + 3 + 2 * size_t{components};
      bool dc_scan = at(after) == 0, first = at(after + 2) >> 4 == 0;
      for (unsigned c = 0; c < components; ++c) {
        unsigned id = at(i + 3 + 2 * size_t{c}), tables = at(i + 4 + 2 * size_t{c});
        if (!progressive && std::exchange(scanned[id], true)) return false;
        bool dc = !progressive || (dc_scan && first), ac = !progressive || !dc_scan;
        if ((dc && !((defined[0] >> (tables >> 4)) & 1)) || (ac && !((defined[1] >> (tables & 15)) & 1))) return false;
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

// The decoder allocates the buffer for a PNG's compressed data at the first IDAT chunk that holds
// any, and copies an empty one before that into no buffer at all (a null pointer to memcpy, which
// an optimiser may take as a promise). Empty chunks hold nothing: a copy of the file without the
// leading ones decodes the same. Nothing when the file has none.
std::optional<std::string> without_leading_empty_idat(std::string_view bytes) {
  constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
  if (!bytes.starts_with(SIGNATURE)) return std::nullopt;
  std::string kept;
  size_t copied = 0;
  for (size_t i = SIGNATURE.size(); bytes.size() - i >= 8;) {  // a chunk's length and type
    auto at = [&](size_t k) { return size_t{static_cast<unsigned char>(bytes[i + k])}; };
    const size_t length = at(0) << 24 | at(1) << 16 | at(2) << 8 | at(3);
    const std::string_view type = bytes.substr(i + 4, 4);
    if (i == SIGNATURE.size() && type != "IHDR") break;  // refused by the decoder
    if (type == "IEND" || (type == "IDAT" && length > 0)) break;
    if (type == "IDAT") {
      kept.append(bytes.substr(copied, i - copied));
      copied = std::min(i + 12, bytes.size());  // its check sum may be cut off
    }
    if (length + 12 > bytes.size() - i) break;
    i += 12 + length;
  }
  if (copied == 0) return std::nullopt;
  kept.append(bytes.substr(copied));
  return kept;
}

}  // namespace

std::optional<RgbaImage> decode_image(std::string_view bytes, uint32_t max_side) {
  max_side = std::min(max_side, IMAGE_MAX_SIDE);
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  if (static_cast<unsigned char>(bytes[0]) == 0xFF && !jpeg_sound(bytes)) return std::nullopt;
  const std::optional<std::string> png = without_leading_empty_idat(bytes);
  if (png) bytes = *png;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // The header's size first, so an oversized picture is never allocated.
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > static_cast<int>(max_side) || h > static_cast<int>(max_side)) return std::nullopt;
  // No honest file needs more than twice its own size for its compressed data, nor more than
  // twice the largest the picture can inflate to (16-bit RGBA, a filter byte a row, the
  // interlace passes' own rows).
  GROWTH_CAP = 2 * (bytes.size() + (size_t{8} * static_cast<size_t>(w) + 2) * static_cast<size_t>(h)) + 65536;
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  GROWTH_CAP = 0;
  if (px == nullptr) return std::nullopt;
  RgbaImage img{static_cast<uint32_t>(w), static_cast<uint32_t>(h), {}};
  img.pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  return img;
}

}  // namespace plinq
