/*
 * Fits RGBA pictures to a wanted size and makes grey copies on the processor. crop_resize asks
 * crop_window which part to keep, copies that part with its colour multiplied by alpha, resamples
 * it, then divides the alpha out again. Both resamplers write into an image that crop_resize has
 * already sized. map_image_thread runs the same path for one square copy and sends the result.
 */
#include "gfx/image.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "base/num.h"

namespace plinq {

namespace {

// Clamping comes first because converting an out-of-range float to a byte is undefined. The cast
// cuts the fraction, so 127.9 gives 127.
uint8_t channel_byte(float v) { return static_cast<uint8_t>(clampf(v, 0.0f, 255.0f)); }

void resize_nearest(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, RgbaImage& out) {
  // Each target pixel takes the source pixel under its centre.
  for (uint32_t y = 0; y < out.height; ++y) {
    // Shrinking 4 rows to 2 picks rows 1 and 3: 1 * 4 / 4 and 3 * 4 / 4. The 64-bit product cannot
    // overflow, and sh must be at least 1 or sh - 1 would wrap.
    uint64_t sy = std::min<uint64_t>((2ull * y + 1) * sh / (2ull * out.height), sh - 1);
    const uint8_t* row = src.data() + sy * sw * 4;
    uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.width * 4;
    for (uint32_t x = 0; x < out.width; ++x) {
      uint64_t sx = std::min<uint64_t>((2ull * x + 1) * sw / (2ull * out.width), sw - 1);
      std::copy_n(row + sx * 4, 4, dst + static_cast<size_t>(x) * 4);
    }
  }
}

// Strides of 0 mean tightly packed rows, which both buffers have. The 4 and 3 are the channel
// count and the alpha channel's index.
void resize_catmull_rom(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, RgbaImage& out) {
  // The colour is premultiplied already, so the resampler must not weight by alpha again.
  int ok = stbir_resize_uint8_generic(src.data(), static_cast<int>(sw), static_cast<int>(sh), 0, out.pixels.data(),
                                      static_cast<int>(out.width), static_cast<int>(out.height), 0, 4, 3,
                                      STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                                      STBIR_COLORSPACE_LINEAR, nullptr);
  // Its arguments are valid, so a failure is its working memory that could not be had.
  if (!ok) throw std::bad_alloc();
}

}  // namespace

CropWindow crop_window(uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th) {
  CropWindow w{0, 0, sw, sh};
  if (sw == 0 || sh == 0 || tw == 0 || th == 0) return w;
  float rs = static_cast<float>(sw) / static_cast<float>(sh);
  float rt = static_cast<float>(tw) / static_cast<float>(th);
  // Shapes within 0.02 of each other are not cropped, only stretched slightly: 101x100 into a
  // square keeps the whole source. Otherwise one side is cut: 400x200 into a square keeps 200x200
  // at x = 100.
  if (std::fabs(rs - rt) > 0.02f) {
    if (rs > rt) {
      w.width = saturate<uint32_t>(round_half_away(rt * static_cast<float>(sh)));
    } else {
      w.height = saturate<uint32_t>(round_half_away(static_cast<float>(sw) / rt));
    }
  }
  // An extreme target shape could round the crop to nothing; keep at least one pixel.
  w.width = std::clamp<uint32_t>(w.width, 1, sw);
  w.height = std::clamp<uint32_t>(w.height, 1, sh);
  w.x = (sw - w.width) / 2;
  float y0 = static_cast<float>(sh - w.height) * 0.5f;
  // A 300x200 source for a 300x100 target keeps 100 rows; the centred top of 50 becomes 30, which
  // spares more of the upper part.
  if (sw > sh) y0 *= 0.6f;
  w.y = static_cast<uint32_t>(y0);
  return w;
}

RgbaImage crop_resize(const uint8_t* rgba, uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th, bool nearest) {
  RgbaImage out{tw, th, std::vector<uint8_t>(static_cast<size_t>(tw) * th * 4, 0)};
  if (sw == 0 || sh == 0 || tw == 0 || th == 0) return out;
  CropWindow c = crop_window(sw, sh, tw, th);

  std::vector<uint8_t> window(static_cast<size_t>(c.width) * c.height * 4);
  for (uint32_t y = 0; y < c.height; ++y) {
    const uint8_t* src = rgba + ((static_cast<size_t>(c.y) + y) * sw + c.x) * 4;
    uint8_t* dst = window.data() + static_cast<size_t>(y) * c.width * 4;
    for (uint32_t x = 0; x < c.width; ++x, src += 4, dst += 4) {
      float a = static_cast<float>(src[3]) / 255.0f;
      for (int k = 0; k < 3; ++k) dst[k] = channel_byte(static_cast<float>(src[k]) * a);
      dst[3] = src[3];
    }
  }

  if (nearest) {
    resize_nearest(window, c.width, c.height, out);
  } else {
    resize_catmull_rom(window, c.width, c.height, out);
  }

  // Returns to straight alpha. Pixels with alpha 0 are skipped to avoid dividing by zero.
  // Catmull-Rom can overshoot and leave colour above alpha, so channel_byte caps it: 120 at alpha
  // 100 would be 306 and becomes 255.
  for (size_t i = 0; i < out.pixels.size(); i += 4) {
    uint8_t* p = out.pixels.data() + i;
    if (p[3] == 0) continue;
    float a = static_cast<float>(p[3]) / 255.0f;
    for (int k = 0; k < 3; ++k) p[k] = channel_byte(static_cast<float>(p[k]) / a);
  }
  return out;
}

uint8_t grey_value(uint8_t r, uint8_t g, uint8_t b) {
  // The weights add up to 1, so white stays at the top of the range, while pure red gives 54.2,
  // stored as 54.
  float v = 0.2126f * static_cast<float>(r) + 0.7152f * static_cast<float>(g) + 0.0722f * static_cast<float>(b);
  return channel_byte(v);
}

void make_grey(std::vector<uint8_t>& rgba) {
  // Adding 3 to the index, not subtracting it from the size, keeps an empty vector from wrapping
  // and leaves an incomplete last pixel alone.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    uint8_t v = grey_value(rgba[i], rgba[i + 1], rgba[i + 2]);
    rgba[i] = rgba[i + 1] = rgba[i + 2] = v;
  }
}

// The shared pointer keeps the source alive while it is scaled. An exception leaving a thread's
// function would end the program, so running out of memory stops here.
void map_image_thread(std::shared_ptr<const RgbaImage> source, uint32_t size, Sender<ScaledImage> out) {
  try {
    RgbaImage img = crop_resize(source->pixels.data(), source->width, source->height, size, size, false);
    out.send({size, std::move(img)});
  } catch (...) {
    // Nothing to answer with; the menu stops waiting for this size after its time limit.
  }
}

}  // namespace plinq
