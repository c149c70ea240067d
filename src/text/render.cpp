// render_text: the glyphs' fill and outline coverage (from their HarfBuzz outlines, filled and
// stroked by the rasteriser) laid into the line's masks, then the fill laid over a black outline.
#include <cmath>
#include <memory>

#include "base/num.h"
#include "text/bitmap.h"
#include "text/layout.h"
#include "text/glyph_masks.h"
#include "text/raster.h"

namespace plinq {

TextGeometry text_geometry(float layout_width, FontMetrics metrics, uint8_t align, float scale,
                           uint32_t max_width) {
  TextGeometry g{};
  g.pad = std::ceil(4.0f * scale);
  if (!std::isfinite(g.pad)) g.pad = 0;
  const uint64_t limit = max_width < 2 ? 2 : max_width;
  const auto side = [limit](float inner) {
    const uint64_t n = saturate<uint32_t>(std::ceil(inner)) + uint64_t{2};
    return static_cast<uint32_t>(n < limit ? n : limit);
  };
  g.width = side(layout_width + 2 * g.pad);
  g.height = side(metrics.ascent + metrics.descent + 2 * g.pad);
  const auto w = static_cast<float>(g.width);
  if (align == 0) {
    g.anchor_x = g.pad;
    g.pen_x = g.pad;
  } else if (align == 1) {
    g.anchor_x = std::floor(w * 0.5f);
    g.pen_x = g.anchor_x - layout_width * 0.5f;
  } else {
    g.anchor_x = w - g.pad - 2;
    g.pen_x = g.anchor_x - layout_width;
  }
  g.baseline_y = metrics.ascent + g.pad;
  return g;
}

namespace {

// v^exponent for the 256 coverage values; the exponents in use are tabulated once.
struct PowTable {
  float exponent = 0;
  float of[256];
  PowTable() = default;
  explicit PowTable(float e) : exponent(e) {
    for (int c = 0; c < 256; ++c) of[c] = std::pow(static_cast<float>(c) / 255.0f, e);
  }
};

const float* pow_table(float exponent, PowTable& scratch) {
  static const PowTable KNOWN[] = {PowTable(FILL_GAMMA[0]), PowTable(FILL_GAMMA[1]),
                                   PowTable(0.8f), PowTable(1.0f)};
  for (const PowTable& t : KNOWN)
    if (t.exponent == exponent) return t.of;
  scratch = PowTable(exponent);
  return scratch.of;
}

// trunc and round (halves away from zero) for values already clamped to 0..255.
uint8_t trunc_byte(float v) { return static_cast<uint8_t>(static_cast<int>(v)); }
uint8_t round_byte(float v) {
  const int i = static_cast<int>(v);
  return static_cast<uint8_t>(v - static_cast<float>(i) >= 0.5f ? i + 1 : i);
}

}  // namespace

void compose_pixels(const uint8_t* fill, const uint8_t* outline, size_t n, uint32_t colour,
                    uint8_t outline_alpha, float fill_gamma, float outline_exponent,
                    uint8_t* rgba) {
  PowTable scratch_a, scratch_o;
  const float* a_of = pow_table(fill_gamma, scratch_a);
  const float* e_of = pow_table(outline_exponent, scratch_o);
  const float oa = static_cast<float>(outline_alpha) / 255.0f;
  const float rgb[3] = {static_cast<float>(colour & 0xFF), static_cast<float>(colour >> 8 & 0xFF),
                        static_cast<float>(colour >> 16 & 0xFF)};
  for (size_t i = 0; i < n; ++i, rgba += 4) {
    const float a = a_of[fill[i]];
    const float o = outline != nullptr ? oa * e_of[outline[i]] : 0.0f;
    if (a == 0 && o == 0) {
      rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
      continue;
    }
    const float A = (1 - a) * o + a;  // the fill laid over the black outline
    const float k = a / A;
    for (int ch = 0; ch < 3; ++ch) rgba[ch] = trunc_byte(clampf(rgb[ch] * k, 0, 255));
    rgba[3] = round_byte(clampf(A * 255, 0, 255));
  }
}

void render_text(TextBitmap& out, uint8_t font, std::string_view text, float size, uint32_t colour,
                 bool outline, uint8_t outline_alpha, uint8_t align, float scale, uint32_t max_width) {
  const FontSet& set = font_set(font);
  // A non-finite size or scale draws nothing rather than a bitmap of the maximum size.
  if (!std::isfinite(size)) size = 0, text = {};
  if (!std::isfinite(scale)) scale = 0;
  // Scratch of the thread, so a text made of glyphs drawn before allocates nothing.
  thread_local TextLayout layout;
  thread_local std::vector<std::shared_ptr<const GlyphFill>> fills;
  thread_local std::vector<std::shared_ptr<const GlyphSpans>> strokes;
  thread_local std::vector<uint8_t> fill, stroke;
  layout_text(layout, font, text, size);
  const TextGeometry g = text_geometry(layout.width, font_metrics(font, size), align, scale,
                                       max_width);
  const bool stroked = outline && outline_alpha > 0;  // alpha 0 adds nothing
  const float stroke_width = set.outline_width * scale;

  out.width = g.width;
  out.height = g.height;
  out.anchor_x = g.anchor_x;
  out.baseline_y = g.baseline_y;
  const size_t n = static_cast<size_t>(g.width) * g.height;
  out.pixels.assign(n * 4, 0);

  // Each glyph's coverage at its place, laid together below: the masks of the whole line.
  fills.clear();
  strokes.clear();
  bool any_outline = false, finite = true;
  // Glyphs wholly outside a cut bitmap are left out.
  const float margin = (stroked ? stroke_width : 0.0f) + 2.0f;
  for (const PlacedGlyph& pg : layout.glyphs) {
    const float origin = g.pen_x + pg.pen_x;
    hb_glyph_extents_t ext;
    if (hb_font_get_glyph_extents(pg.face->font, pg.glyph, &ext)) {
      const float left = origin + static_cast<float>(ext.x_bearing) * pg.unit_scale;
      const float right = left + static_cast<float>(ext.width) * pg.unit_scale;
      if (std::fmax(left, right) < -margin ||
          std::fmin(left, right) > static_cast<float>(g.width) + margin)
        continue;
    }
    fills.push_back(glyph_fill(pg, origin, g.baseline_y, g.width, g.height));
    any_outline = any_outline || fills.back()->has_outline;
    finite = finite && fills.back()->finite;
    if (stroked) strokes.push_back(glyph_stroke_spans(pg, stroke_width, origin, g.baseline_y, g.width, g.height));
  }
  if (any_outline) {
    // One point that is not finite leaves the whole fill out, as it would a whole line's path.
    fill.assign(n, 0);
    if (finite)
      for (const auto& f : fills) add_spans(f->spans, fill.data(), g.width, false);
    if (stroked) {
      stroke.assign(n, 0);
      for (const auto& st : strokes) add_spans(*st, stroke.data(), g.width, true);
    }
    compose_pixels(fill.data(), stroked ? stroke.data() : nullptr, n, colour, outline_alpha,
                   fill_gamma(font), set.outline_exponent, out.pixels.data());
  }
  fills.clear();
  strokes.clear();
}

TextBitmap render_text(uint8_t font, std::string_view text, float size, uint32_t colour,
                       bool outline, uint8_t outline_alpha, uint8_t align, float scale,
                       uint32_t max_width) {
  TextBitmap out;
  render_text(out, font, text, size, colour, outline, outline_alpha, align, scale, max_width);
  return out;
}

}  // namespace plinq
