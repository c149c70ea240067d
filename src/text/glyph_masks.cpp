#include "text/glyph_masks.h"

#include <bit>
#include <mutex>
#include <unordered_map>

namespace plinq {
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

// What the caches below keep, shared by the threads that draw texts. Sizes and scales in use are
// few, so a full cache is simply emptied.
template <class Key, class Value, size_t MAX>
class SharedCache {
 public:
  std::shared_ptr<const Value> find(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }
  void put(const Key& key, std::shared_ptr<const Value> value) {
    std::lock_guard lock(mutex_);
    if (map_.size() >= MAX) map_.clear();
    map_.insert_or_assign(key, std::move(value));
  }

 private:
  struct Hash {
    size_t operator()(const Key& k) const { return k.hash(); }
  };
  std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<const Value>, Hash> map_;
};

// A glyph at one scale; with a place and a bitmap size for its coverage.
struct GlyphKey {
  const Face* face;
  uint32_t glyph, scale_bits, width_bits;          // width_bits: the stroke's, 0 for a fill
  uint32_t x_bits = 0, y_bits = 0, w = 0, h = 0;   // the place and bitmap, 0 for a stroked shape
  bool operator==(const GlyphKey&) const = default;
  size_t hash() const {
    size_t h = std::hash<const void*>{}(face);
    for (uint32_t v : {glyph, scale_bits, width_bits, x_bits, y_bits, this->w, this->h})
      h = h * 0x9E3779B97F4A7C15ull + v;
    return h;
  }
};

GlyphKey key_of(const PlacedGlyph& pg, float stroke_width) {
  return {pg.face, pg.glyph, std::bit_cast<uint32_t>(pg.unit_scale), std::bit_cast<uint32_t>(stroke_width)};
}

GlyphKey key_of(const PlacedGlyph& pg, float stroke_width, float x, float y, uint32_t w, uint32_t h) {
  GlyphKey k = key_of(pg, stroke_width);
  k.x_bits = std::bit_cast<uint32_t>(x);
  k.y_bits = std::bit_cast<uint32_t>(y);
  k.w = w;
  k.h = h;
  return k;
}

constexpr float TEXT_MITER_LIMIT = 10.0f;

// Never destroyed, like the font sets: detached threads may still draw while the process ends.
// A stroked glyph is stroking's whole cost; a glyph's coverage is a few hundred bytes.
auto& STROKES = *new SharedCache<GlyphKey, StrokedShape, 4096>;
auto& FILL_SPANS = *new SharedCache<GlyphKey, GlyphFill, 2048>;
auto& STROKE_SPANS = *new SharedCache<GlyphKey, GlyphSpans, 2048>;

// The glyph's outline stroked at the origin; drawn anywhere it is this moved there (to 1/64
// pixel).
std::shared_ptr<const StrokedShape> glyph_stroke(const PlacedGlyph& pg, float width) {
  const GlyphKey key = key_of(pg, width);
  if (auto shape = STROKES.find(key)) return shape;
  Path path;
  glyph_outline(pg, 0, 0, path);
  auto shape = std::make_shared<const StrokedShape>(path, width, TEXT_MITER_LIMIT);
  STROKES.put(key, shape);
  return shape;
}

}  // namespace

void glyph_outline(const PlacedGlyph& pg, float origin_x, float baseline, Path& path) {
  OutlineSink sink{path};
  sink.unit_scale = pg.unit_scale;
  sink.origin_x = origin_x;
  sink.baseline = baseline;
  draw_glyph(*pg.face, pg.glyph, sink);
}

std::shared_ptr<const GlyphFill> glyph_fill(const PlacedGlyph& pg, float origin_x, float baseline, uint32_t width,
                                            uint32_t height) {
  const GlyphKey key = key_of(pg, 0, origin_x, baseline, width, height);
  if (auto fill = FILL_SPANS.find(key)) return fill;
  Path path;
  glyph_outline(pg, origin_x, baseline, path);
  path.allow_split();
  auto fill = std::make_shared<GlyphFill>();
  fill->has_outline = !path.empty();
  fill->finite = path.finite();
  fill_spans(path, width, height, fill->spans);
  FILL_SPANS.put(key, fill);
  return fill;
}

std::shared_ptr<const GlyphSpans> glyph_stroke_spans(const PlacedGlyph& pg, float stroke_width, float origin_x,
                                                     float baseline, uint32_t width, uint32_t height) {
  const GlyphKey key = key_of(pg, stroke_width, origin_x, baseline, width, height);
  if (auto spans = STROKE_SPANS.find(key)) return spans;
  auto spans = std::make_shared<GlyphSpans>();
  stroke_spans(*glyph_stroke(pg, stroke_width), origin_x, baseline, width, height, *spans);
  STROKE_SPANS.put(key, spans);
  return spans;
}

}  // namespace plinq
