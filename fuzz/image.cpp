// Downloaded picture bytes through the decoder (libpng, libjpeg) within the largest sides the
// program allows a picture, and the decoded picture (or the bytes read as raw pixels) through
// crop_resize to the sizes the store asks for, both filters, and the grey copy.
#include <algorithm>
#include <array>

#include "fuzz_support.h"
#include "gfx/icon_worker.h"
#include "gfx/image.h"

using namespace plinq;

namespace {

struct Size {
  uint32_t w, h;
};
// An icon, a portrait's box, the map preview's and some odd shapes.
constexpr std::array<Size, 5> SIZES = {{{1, 1}, {32, 32}, {57, 32}, {5, 96}, {130, 130}}};

void fit(const uint8_t* rgba, uint32_t w, uint32_t h) {
  for (Size s : SIZES) {
    for (bool nearest : {true, false}) {
      RgbaImage out = crop_resize(rgba, w, h, s.w, s.h, nearest);
      fuzz::check(out.width == s.w && out.height == s.h, "crop_resize gives another size");
      fuzz::check(out.pixels.size() == size_t{s.w} * s.h * 4, "crop_resize pixels do not match its size");
      make_grey(out.pixels);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::optional<RgbaImage> img = decode_image(fuzz::as_text(data, size), MAP_MAX_SIDE)) {
    fuzz::check(img->width >= 1 && img->height >= 1, "decoded an empty picture");
    fuzz::check(img->width <= MAP_MAX_SIDE && img->height <= MAP_MAX_SIDE, "decoded past the size cap");
    fuzz::check(img->pixels.size() == size_t{img->width} * img->height * 4, "pixels do not match the size");
    fit(img->pixels.data(), img->width, img->height);
  }
  // The same bytes as raw pixels: the first byte picks the width, the rest is rows of RGBA.
  if (size >= 5) {
    uint32_t w = std::max<uint32_t>(1, data[0]);
    uint32_t h = static_cast<uint32_t>((size - 1) / 4 / w);
    if (h > 0) fit(data + 1, w, h);
  }
  return 0;
}
