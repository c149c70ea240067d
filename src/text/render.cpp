// render_text: glyph outlines from HarfBuzz into one path, filled and stroked by the rasteriser,
// then the fill laid over a black outline.
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/num.h"
#include "text/bitmap.h"
#include "text/layout.h"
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

namespace {

// Receives a glyph's outline in font units (y up) and adds it to the path in bitmap pixels.
struct OutlineSink {
  Path& path;
  float unit_scale = 0, origin_x = 0, baseline = 0;

  float x(float fx) const { return origin_x + fx * unit_scale; }
  float y(float fy) const { return baseline - fy * unit_scale; }
  void move_to(float px, float py) { path.move_to(x(px), y(py)); }
  void line_to(float px, float py) { path.line_to(x(px), y(py)); }
  void quad_to(float cx, float cy, float px, float py) {
    path.quad_to(x(cx), y(cy), x(px), y(py));
  }
  void curve_to(float c1x, float c1y, float c2x, float c2y, float px, float py) {
    path.curve_to(x(c1x), y(c1y), x(c2x), y(c2y), x(px), y(py));
  }
  void close() { path.close(); }
};

OutlineSink& sink_of(void* data) { return *static_cast<OutlineSink*>(data); }

hb_draw_funcs_t* outline_funcs() {
  static hb_draw_funcs_t* const FUNCS = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
          sink_of(d).move_to(x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
          sink_of(d).line_to(x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y,
              void*) { sink_of(d).quad_to(cx, cy, x, y); }, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) { sink_of(d).curve_to(c1x, c1y, c2x, c2y, x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { sink_of(d).close(); },
        nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return FUNCS;
}

void draw_glyph(const Face& face, hb_codepoint_t glyph, OutlineSink& sink) {
#if HB_VERSION_ATLEAST(7, 0, 0)
  hb_font_draw_glyph(face.font, glyph, outline_funcs(), &sink);
#else
  hb_font_get_glyph_shape(face.font, glyph, outline_funcs(), &sink);
#endif
}

// Stroked glyphs, kept process-wide: the same glyphs at the same size recur in every countdown
// and label, and stroking is most of a text's cost. A glyph at a pen position is its stroke at
// the origin moved there (to 1/64 pixel).
struct StrokeKey {
  const Face* face;
  uint32_t glyph, scale_bits, width_bits;
  bool operator==(const StrokeKey&) const = default;
};

struct StrokeKeyHash {
  size_t operator()(const StrokeKey& k) const {
    size_t h = std::hash<const void*>{}(k.face);
    for (uint32_t v : {k.glyph, k.scale_bits, k.width_bits}) h = h * 0x9E3779B97F4A7C15ull + v;
    return h;
  }
};

struct StrokeCache {
  std::mutex mutex;
  std::unordered_map<StrokeKey, std::shared_ptr<const StrokedShape>, StrokeKeyHash> map;
};

// Bounds the cache; sizes and scales in use are few, so a full cache is simply emptied.
constexpr size_t STROKE_CACHE_MAX = 4096;
constexpr float TEXT_MITER_LIMIT = 10.0f;

std::shared_ptr<const StrokedShape> glyph_stroke(const PlacedGlyph& pg, float width) {
  static StrokeCache* const CACHE = new StrokeCache;  // never destroyed, like the font sets
  const StrokeKey key{pg.face, pg.glyph, std::bit_cast<uint32_t>(pg.unit_scale),
                      std::bit_cast<uint32_t>(width)};
  {
    std::lock_guard lock(CACHE->mutex);
    if (auto it = CACHE->map.find(key); it != CACHE->map.end()) return it->second;
  }
  Path path;
  OutlineSink sink{path};
  sink.unit_scale = pg.unit_scale;
  draw_glyph(*pg.face, pg.glyph, sink);
  auto shape = std::make_shared<const StrokedShape>(path, width, TEXT_MITER_LIMIT);
  std::lock_guard lock(CACHE->mutex);
  if (CACHE->map.size() >= STROKE_CACHE_MAX) CACHE->map.clear();
  CACHE->map.insert_or_assign(key, shape);
  return shape;
}

}  // namespace

TextBitmap render_text(uint8_t font, std::string_view text, float size, uint32_t colour,
                       bool outline, uint8_t outline_alpha, uint8_t align, float scale,
                       uint32_t max_width) {
  const FontSet& set = font_set(font);
  // A non-finite size or scale draws nothing rather than a bitmap of the maximum size.
  if (!std::isfinite(size)) size = 0, text = {};
  if (!std::isfinite(scale)) scale = 0;
  const TextLayout layout = layout_text(font, text, size);
  const TextGeometry g = text_geometry(layout.width, font_metrics(font, size), align, scale,
                                       max_width);
  const bool stroked = outline && outline_alpha > 0;  // alpha 0 adds nothing
  const float stroke_width = set.outline_width * scale;

  Path path;
  OutlineSink sink{path};
  sink.baseline = g.baseline_y;
  std::vector<std::shared_ptr<const StrokedShape>> strokes;
  std::vector<PlacedShape> placed;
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
    sink.unit_scale = pg.unit_scale;
    sink.origin_x = origin;
    draw_glyph(*pg.face, pg.glyph, sink);
    path.allow_split();
    if (stroked) {
      strokes.push_back(glyph_stroke(pg, stroke_width));
      placed.push_back({strokes.back().get(), origin, g.baseline_y});
    }
  }

  TextBitmap out;
  out.width = g.width;
  out.height = g.height;
  out.anchor_x = g.anchor_x;
  out.baseline_y = g.baseline_y;
  const size_t n = static_cast<size_t>(g.width) * g.height;
  out.pixels.assign(n * 4, 0);
  if (path.empty()) return out;
  const std::vector<uint8_t> fill = fill_path(path, g.width, g.height);
  std::vector<uint8_t> stroke;
  if (stroked) stroke = draw_strokes(placed, g.width, g.height);
  compose_pixels(fill.data(), stroked ? stroke.data() : nullptr, n, colour, outline_alpha,
                 fill_gamma(font), set.outline_exponent, out.pixels.data());
  return out;
}

}  // namespace plinq
