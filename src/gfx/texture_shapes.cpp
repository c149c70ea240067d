/*
 * Draws the interface's simple shapes into RGBA pixels on the processor and keeps the textures
 * made from them. Each texture method builds a ShapeKey from the exact parameters and answers from
 * shape_textures_ when it can. Otherwise it checks the size against the device, runs the matching
 * pixel function and files the result through file_shape. The pixel functions hold no state, so
 * the same arguments give the same bytes.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/num.h"
#include "gfx/shapes.h"
#include "gfx/texture_store.h"
#include "text/raster.h"

namespace plinq {

namespace {

// trunc(clamp(v, 0, 255)); NaN gives 0.
uint8_t clamped_byte(float v) { return v > 0.0f ? static_cast<uint8_t>(std::fmin(v, 255.0f)) : 0; }

// round(clamp(v, 0, 255)), halves away from zero; NaN gives 0.
uint8_t rounded_byte(float v) { return clamped_byte(round_half_away(v)); }

// Fills key words a shape has no use for. As the bits of a radius it is a NaN, so no numeric
// radius gives a round rectangle the key of a strip or a square.
constexpr uint32_t NO_WORD = 0xFFFFFFFF;

}  // namespace

// h6 is the hue in sixths of the circle. One channel is full, one zero, and x ramps between them:
// 1.5 gives x = 0.5 in sector 1, so {0.5, 1, 0}. The modulo brings 6 back to red.
std::array<float, 3> hue_rgb(float h6) {
  float x = 1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f);
  switch (saturate<int64_t>(std::floor(h6)) % 6) {
    case 0: return {1, x, 0};
    case 1: return {x, 1, 0};
    case 2: return {0, 1, x};
    case 3: return {0, x, 1};
    case 4: return {x, 0, 1};
    default: return {1, 0, x};
  }
}

// Part of the square's cache key: 0.5 gives 360. Hues that share a code share the texture drawn
// for the first of them.
uint32_t hue_code(float hue) { return saturate<uint32_t>(720.0f * hue); }

std::vector<uint8_t> hue_strip_pixels(uint32_t width, uint32_t rows) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * rows * 4);
  for (uint32_t i = 0; i < rows; ++i) {
    // Divided by rows, not rows - 1, so the last row stops short of repeating red. Of 4 rows, row
    // 1 has h6 = 1.5 and bytes 127, 255, 0.
    auto c = hue_rgb(static_cast<float>(i) / static_cast<float>(rows) * 6.0f);
    uint8_t* row = px.data() + static_cast<size_t>(i) * width * 4;
    for (uint32_t j = 0; j < width; ++j) {
      for (int k = 0; k < 3; ++k) row[j * 4 + k] = clamped_byte(c[k] * 255.0f);
      row[j * 4 + 3] = 255;
    }
  }
  return px;
}

std::vector<uint8_t> sv_square_pixels(float hue, uint32_t width, uint32_t height) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  auto c = hue_rgb(hue * 6.0f);
  // A one-pixel side has no range to spread over: full value, no saturation.
  float rows = height > 1 ? static_cast<float>(height - 1) : 1.0f;
  float cols = width > 1 ? static_cast<float>(width - 1) : 1.0f;
  for (uint32_t i = 0; i < height; ++i) {
    float v = height > 1 ? 1.0f - static_cast<float>(i) / rows : 1.0f;
    uint8_t* row = px.data() + static_cast<size_t>(i) * width * 4;
    for (uint32_t j = 0; j < width; ++j) {
      float s = width > 1 ? static_cast<float>(j) / cols : 0.0f;
      // Saturation blends from white at the left to the pure hue at the right, then v darkens
      // towards the bottom. A zero channel at s = 0.5, v = 1 gives 127.5, stored as 128.
      for (int k = 0; k < 3; ++k) row[j * 4 + k] = rounded_byte(((c[k] - 1.0f) * s + 1.0f) * v * 255.0f);
      row[j * 4 + 3] = 255;
    }
  }
  return px;
}

std::vector<uint8_t> round_rect_pixels(uint32_t width, uint32_t height, float radius, uint32_t fill, uint32_t border) {
  float w = static_cast<float>(width), h = static_cast<float>(height);
  float r = radius > 0.0f ? radius : 0.0f;  // NaN too
  Path outer;
  // Radii are capped at half of each side, so opposite corners never overlap.
  outer.add_round_rect(0, 0, w, h, std::min(r, w / 2), std::min(r, h / 2));
  // The border runs along the rectangle inset by half a pixel, so its one-pixel stroke covers
  // the outermost band of the fill.
  float r2 = radius > 0.5f ? radius - 0.5f : 0.0f;
  Path inner;
  inner.add_round_rect(0.5f, 0.5f, w - 1, h - 1, std::min(r2, (w - 1) / 2), std::min(r2, (h - 1) / 2));
  std::vector<uint8_t> cf = fill_path(outer, width, height);
  std::vector<uint8_t> cb = stroke_path(inner, width, height, 1.0f, 4.0f);

  auto channel = [](uint32_t c, int i) { return static_cast<float>((c >> (8 * i)) & 255); };
  float fa = channel(fill, 3) / 255.0f, ba = channel(border, 3) / 255.0f;
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4, 0);
  // Both coverage maps hold one byte per pixel in the same order, so one index serves them and px.
  for (size_t i = 0; i < cf.size(); ++i) {
    float f = static_cast<float>(cf[i]) / 255.0f * fa;
    float b = static_cast<float>(cb[i]) / 255.0f * ba;
    float a = f * (1.0f - b) + b;  // the border laid over the fill
    // A pixel nothing covers keeps its zeros, and the division by a below never meets zero.
    if (!(a > 0.0f)) continue;
    uint8_t* p = &px[i * 4];
    // Dividing by a turns the weighted sum back into straight alpha. With f = b = 0.5, a is 0.75;
    // fill 200 and border 100 give (50 + 50) / 0.75, stored as 133.
    for (int k = 0; k < 3; ++k) p[k] = clamped_byte((channel(fill, k) * f * (1.0f - b) + channel(border, k) * b) / a);
    p[3] = rounded_byte(a * 255.0f);
  }
  return px;
}

const OwnedTexture* TextureStore::cached_shape(const ShapeKey& key) const {
  auto it = shape_textures_.find(key);
  return it == shape_textures_.end() ? nullptr : &it->second;
}

std::optional<ImTextureRef> TextureStore::file_shape(TextureDevice& device, const ShapeKey& key, uint32_t width,
                                                     uint32_t height, const std::vector<uint8_t>& rgba) {
  OwnedTexture tex(device, device.create_texture(width, height, rgba.data()));
  // Taken before the move below, which hands the texture to the cache.
  auto ref = texture_ref(tex);
  shape_textures_.insert_or_assign(key, std::move(tex));
  return ref;
}

std::optional<ImTextureRef> TextureStore::round_rect_texture(TextureDevice& device, uint32_t width, uint32_t height,
                                                             float radius, uint32_t fill, uint32_t border) {
  // The radius is keyed by its bits, so the match is exact and even a NaN finds its own entry.
  ShapeKey key{width, height, std::bit_cast<uint32_t>(radius), fill, border};
  if (const OwnedTexture* t = cached_shape(key)) return texture_ref(*t);
  // Tested before any pixel is drawn, so a size the device cannot hold costs no raster work.
  if (!texture_fits(device, width, height)) return std::nullopt;
  return file_shape(device, key, width, height, round_rect_pixels(width, height, radius, fill, border));
}

std::optional<ImTextureRef> TextureStore::hue_strip_texture(TextureDevice& device, uint32_t width, uint32_t rows) {
  // The last word, 2 here and 1 for the square, keeps the two apart even if a hue code equals
  // NO_WORD.
  ShapeKey key{width, rows, NO_WORD, NO_WORD, 2};
  if (const OwnedTexture* t = cached_shape(key)) return texture_ref(*t);
  if (!texture_fits(device, width, rows)) return std::nullopt;
  return file_shape(device, key, width, rows, hue_strip_pixels(width, rows));
}

std::optional<ImTextureRef> TextureStore::sv_square_texture(TextureDevice& device, float hue, uint32_t width,
                                                            uint32_t height) {
  ShapeKey key{width, height, NO_WORD, hue_code(hue), 1};
  if (const OwnedTexture* t = cached_shape(key)) return texture_ref(*t);
  if (!texture_fits(device, width, height)) return std::nullopt;
  return file_shape(device, key, width, height, sv_square_pixels(hue, width, height));
}

}  // namespace plinq
