// Rasterisation of paths through FreeType: the path is turned into FT_Outline data here;
// FreeType's anti-aliasing rasteriser and FT_Stroker do the coverage.
#include "text/raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fatal.h"
#include "base/lease_pool.h"

namespace plinq {

// ---- FreeType state --------------------------------------------------------------------------

namespace {

// FT_Library is not safe to share between threads: each call borrows one of its own.
struct FtState {
  FT_Library lib = nullptr;
  FT_Stroker stroker = nullptr;
  FtState() {
    if (FT_Init_FreeType(&lib) != 0) fatal("FT_Init_FreeType");
    if (FT_Stroker_New(lib, &stroker) != 0) fatal("FT_Stroker_New");
  }
  ~FtState() {
    FT_Stroker_Done(stroker);
    FT_Done_FreeType(lib);
  }
};

// Never destroyed: detached threads may still rasterise while the process ends.
LeasePool<FtState>& ft_pool() {
  static LeasePool<FtState>* const POOL = new LeasePool<FtState>;
  return *POOL;
}

void check_ft(FT_Error err, const char* call) {
  if (err == FT_Err_Out_Of_Memory) fatal(std::string(call) + ": out of memory");
}

constexpr size_t MAX_POINTS = FT_OUTLINE_POINTS_MAX;
constexpr size_t MAX_CONTOURS = FT_OUTLINE_CONTOURS_MAX;
// FT_Span holds x in a short.
constexpr uint32_t MAX_SPAN_X = 32767;

FT_Vector to_ft(Path::Point p) {
  // 26.6 fixed point; the clamp keeps FreeType's internal arithmetic far from overflow.
  static constexpr float LIMIT = 262144.0f;
  auto fixed = [](float v) {
    const float f = std::clamp(v, -LIMIT, LIMIT) * 64.0f;
    return static_cast<FT_Pos>(f < 0 ? f - 0.5f : f + 0.5f);  // halves away from zero
  };
  return {fixed(p.x), fixed(p.y)};
}

// A run of verbs from one Move to the end of its subpath.
struct Subpath {
  size_t verb_first = 0, verb_end = 0;  // segments (Line, Quad, Cubic) only
  size_t point_first = 0;               // the Move's point
  bool closed = false;
};

struct Parsed {
  std::vector<Subpath> subs;
  std::vector<size_t> group_ends;  // index into subs where each group ends
};

Parsed parse(const Path& path) {
  Parsed out;
  const auto& verbs = path.verbs();
  size_t pt = 0;
  bool in_sub = false;
  auto finish = [&] {
    if (in_sub && out.subs.back().verb_end == out.subs.back().verb_first) out.subs.pop_back();
    in_sub = false;
  };
  for (size_t i = 0; i < verbs.size(); ++i) {
    switch (verbs[i]) {
      case Path::Verb::Move:
        finish();
        out.subs.push_back({i + 1, i + 1, pt, false});
        in_sub = true;
        pt += 1;
        break;
      case Path::Verb::Line: pt += 1; out.subs.back().verb_end = i + 1; break;
      case Path::Verb::Quad: pt += 2; out.subs.back().verb_end = i + 1; break;
      case Path::Verb::Cubic: pt += 3; out.subs.back().verb_end = i + 1; break;
      case Path::Verb::Close:
        if (in_sub) out.subs.back().closed = true;
        finish();
        break;
      case Path::Verb::Split:
        finish();
        out.group_ends.push_back(out.subs.size());
        break;
    }
  }
  finish();
  out.group_ends.push_back(out.subs.size());
  return out;
}

// Calls f(verb, points) for each segment of the subpath.
template <class F>
void each_segment(const Path& path, const Subpath& sub, F&& f) {
  const auto& verbs = path.verbs();
  const Path::Point* p = path.points().data() + sub.point_first + 1;
  for (size_t i = sub.verb_first; i < sub.verb_end; ++i) {
    f(verbs[i], p);
    p += verbs[i] == Path::Verb::Cubic ? 3 : verbs[i] == Path::Verb::Quad ? 2 : 1;
  }
}

// Contours as FreeType wants them, in one buffer for a whole path.
struct Contours {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<int> ends;  // last point of each contour; FT_Outline wants shorts, made per piece
  void clear() {
    points.clear();
    tags.clear();
    ends.clear();
  }
};

void collect_spans(int y, int count, const FT_Span* spans, void* user) {
  auto* out = static_cast<std::vector<CoverageSpan>*>(user);
  for (int i = 0; i < count; ++i)
    out->push_back({y, spans[i].x, spans[i].len, static_cast<uint8_t>(spans[i].coverage)});
}

// Rasterises contour groups (one glyph each, or a path's pieces between split marks) one at a
// time and collects their coverage spans. One group at a time is also the fast way: FreeType's
// cell pool holds one band, and a band that overflows is halved and the whole outline walked
// again, so a whole line at once costs several times its glyphs apart. Within a group the
// non-zero rule is exact; how groups combine is up to whoever lays the spans into a mask
// (add_spans). A group beyond FreeType's 16-bit point or contour counts, or too dense for its
// pool even one row high, is drawn in halves down to single contours; a single contour beyond
// the counts is left out.
class GroupRaster {
 public:
  GroupRaster(std::vector<CoverageSpan>& out, uint32_t width, uint32_t height)
      : out_(out), width_(std::min(width, MAX_SPAN_X)), height_(std::min(height, MAX_SPAN_X)) {}

  void add(const Contours& group) {
    if (!group.ends.empty()) render_contours(group, 0, group.ends.size());
  }

 private:
  void render_contours(const Contours& g, size_t a, size_t b) {
    const FT_Error err = try_render(g, a, b);
    if (err != FT_Err_Raster_Overflow || b - a < 2) return check_ft(err, "FT_Outline_Render");
    const size_t mid = a + (b - a) / 2;
    render_contours(g, a, mid);
    render_contours(g, mid, b);
  }

  // Renders contours [a, b) of the group as one outline and keeps its spans; any error but an
  // overflow means FreeType refused the piece, which then draws nothing.
  FT_Error try_render(const Contours& g, size_t a, size_t b) {
    const size_t pt_begin = a == 0 ? 0 : static_cast<size_t>(g.ends[a - 1]) + 1;
    const size_t pt_end = static_cast<size_t>(g.ends[b - 1]) + 1;
    if (pt_end - pt_begin > MAX_POINTS || b - a > MAX_CONTOURS) return FT_Err_Raster_Overflow;
    ends16_.clear();
    for (size_t c = a; c < b; ++c)
      ends16_.push_back(static_cast<short>(g.ends[c] - static_cast<int>(pt_begin)));
    FT_Outline outline{};
    outline.n_points = static_cast<short>(pt_end - pt_begin);
    outline.n_contours = static_cast<short>(b - a);
    outline.points = const_cast<FT_Vector*>(g.points.data() + pt_begin);
    outline.tags = const_cast<char*>(g.tags.data() + pt_begin);
    outline.contours = ends16_.data();
    outline.flags = FT_OUTLINE_NONE;
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = collect_spans;
    params.user = &spans_;
    params.clip_box = {0, 0, static_cast<FT_Pos>(width_), static_cast<FT_Pos>(height_)};
    // Kept only once the whole piece has rendered: a failed attempt may have swept some rows.
    spans_.clear();
    const FT_Error err = FT_Outline_Render(ft_pool().take()->lib, &outline, &params);
    if (err == 0) out_.insert(out_.end(), spans_.begin(), spans_.end());
    return err;
  }

  std::vector<CoverageSpan>& out_;
  uint32_t width_, height_;
  std::vector<short> ends16_;
  std::vector<CoverageSpan> spans_;
};

void add_fill_contour(const Path& path, const Subpath& sub, Contours& out) {
  const Path::Point* pts = path.points().data();
  out.points.push_back(to_ft(pts[sub.point_first]));
  out.tags.push_back(FT_CURVE_TAG_ON);
  each_segment(path, sub, [&](Path::Verb v, const Path::Point* p) {
    const int n = v == Path::Verb::Cubic ? 3 : v == Path::Verb::Quad ? 2 : 1;
    const char off = v == Path::Verb::Cubic ? FT_CURVE_TAG_CUBIC : FT_CURVE_TAG_CONIC;
    for (int k = 0; k < n; ++k) {
      out.points.push_back(to_ft(p[k]));
      out.tags.push_back(k == n - 1 ? FT_CURVE_TAG_ON : off);
    }
  });
  out.ends.push_back(static_cast<int>(out.points.size() - 1));
}

bool degenerate(const Path& path, const Subpath& sub) {
  const Path::Point s = path.points()[sub.point_first];
  bool flat = true;
  each_segment(path, sub, [&](Path::Verb v, const Path::Point* p) {
    const int n = v == Path::Verb::Cubic ? 3 : v == Path::Verb::Quad ? 2 : 1;
    for (int k = 0; k < n; ++k)
      if (to_ft(p[k]).x != to_ft(s).x || to_ft(p[k]).y != to_ft(s).y) flat = false;
  });
  return flat;
}

void feed_stroker(FT_Stroker st, const Path& path, const Subpath& sub) {
  FT_Vector start = to_ft(path.points()[sub.point_first]);
  check_ft(FT_Stroker_BeginSubPath(st, &start, !sub.closed), "FT_Stroker_BeginSubPath");
  each_segment(path, sub, [&](Path::Verb v, const Path::Point* p) {
    FT_Vector a = to_ft(p[0]);
    if (v == Path::Verb::Line) {
      check_ft(FT_Stroker_LineTo(st, &a), "FT_Stroker_LineTo");
    } else if (v == Path::Verb::Quad) {
      FT_Vector b = to_ft(p[1]);
      check_ft(FT_Stroker_ConicTo(st, &a, &b), "FT_Stroker_ConicTo");
    } else {
      FT_Vector b = to_ft(p[1]), c = to_ft(p[2]);
      check_ft(FT_Stroker_CubicTo(st, &a, &b, &c), "FT_Stroker_CubicTo");
    }
  });
  check_ft(FT_Stroker_EndSubPath(st), "FT_Stroker_EndSubPath");
}

// Exports what the stroker holds into out; false when it exceeds one outline's limits.
bool export_stroke(FT_Stroker st, Contours& out) {
  FT_UInt n_points = 0, n_contours = 0;
  check_ft(FT_Stroker_GetCounts(st, &n_points, &n_contours), "FT_Stroker_GetCounts");
  if (n_points > MAX_POINTS || n_contours > MAX_CONTOURS) return false;
  out.points.resize(n_points);
  out.tags.resize(n_points);
  std::vector<short> ends(n_contours);
  FT_Outline outline{};
  outline.points = out.points.data();
  outline.tags = out.tags.data();
  outline.contours = ends.data();
  FT_Stroker_Export(st, &outline);
  out.points.resize(static_cast<size_t>(outline.n_points));
  out.tags.resize(static_cast<size_t>(outline.n_points));
  out.ends.assign(ends.begin(), ends.begin() + outline.n_contours);
  return true;
}

bool drawable(const Path& path, uint32_t width, uint32_t height) {
  return width > 0 && height > 0 && path.finite() && !path.empty();
}

}  // namespace

// ---- fill and stroke -------------------------------------------------------------------------

void add_spans(std::span<const CoverageSpan> spans, uint8_t* mask, uint32_t width, bool use_max) {
  for (const CoverageSpan& s : spans) {
    uint8_t* p = mask + static_cast<size_t>(s.y) * width + static_cast<size_t>(s.x);
    if (use_max) {
      for (uint32_t n = 0; n < s.len; ++n, ++p) *p = std::max(*p, s.coverage);
    } else {
      for (uint32_t n = 0; n < s.len; ++n, ++p) *p = static_cast<uint8_t>(std::min(*p + s.coverage, 255));
    }
  }
}

void fill_spans(const Path& path, uint32_t width, uint32_t height, std::vector<CoverageSpan>& out) {
  if (!drawable(path, width, height)) return;
  const Parsed parsed = parse(path);
  GroupRaster raster(out, width, height);
  Contours group;
  size_t first = 0;
  for (size_t end : parsed.group_ends) {
    group.clear();
    for (size_t s = first; s < end; ++s) add_fill_contour(path, parsed.subs[s], group);
    raster.add(group);
    first = end;
  }
}

std::vector<uint8_t> fill_path(const Path& path, uint32_t width, uint32_t height) {
  std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
  std::vector<CoverageSpan> spans;
  fill_spans(path, width, height, spans);
  add_spans(spans, mask.data(), width, false);
  return mask;
}

StrokedShape::StrokedShape(const Path& path, float stroke_width, float miter_limit) {
  if (!path.finite() || path.empty() || !(stroke_width > 0) || !std::isfinite(stroke_width))
    return;
  const auto ft = ft_pool().take();
  FT_Stroker st = ft->stroker;
  const auto radius = static_cast<FT_Fixed>(std::lround(std::min(stroke_width, 4096.0f) * 32.0f));
  const float limit = std::isfinite(miter_limit) ? std::clamp(miter_limit, 1.0f, 1000.0f) : 1.0f;
  // MITER_FIXED is the usual miter: a bevel beyond the limit (MITER_VARIABLE would clip a long
  // miter instead, leaving spikes at near U-turns).
  FT_Stroker_Set(st, radius, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_MITER_FIXED,
                 static_cast<FT_Fixed>(std::lround(limit * 65536.0f)));
  const Parsed parsed = parse(path);
  Contours group;
  auto keep = [&] {
    const int base = static_cast<int>(tags_.size());
    for (const FT_Vector& v : group.points) {
      xy_.push_back(static_cast<int32_t>(v.x));
      xy_.push_back(static_cast<int32_t>(v.y));
    }
    tags_.insert(tags_.end(), group.tags.begin(), group.tags.end());
    for (int e : group.ends) ends_.push_back(base + e);
    groups_.push_back(ends_.size());
  };
  size_t first = 0;
  for (size_t end : parsed.group_ends) {
    FT_Stroker_Rewind(st);
    for (size_t s = first; s < end; ++s)
      if (!degenerate(path, parsed.subs[s])) feed_stroker(st, path, parsed.subs[s]);
    if (export_stroke(st, group)) {
      keep();
    } else {
      // Too many points for one outline: the group's subpaths one by one.
      for (size_t s = first; s < end; ++s) {
        if (degenerate(path, parsed.subs[s])) continue;
        FT_Stroker_Rewind(st);
        feed_stroker(st, path, parsed.subs[s]);
        if (export_stroke(st, group)) keep();
      }
    }
    first = end;
  }
}

void stroke_spans(const StrokedShape& shape, float x, float y, uint32_t width, uint32_t height,
                  std::vector<CoverageSpan>& out) {
  if (width == 0 || height == 0 || !std::isfinite(x) || !std::isfinite(y)) return;
  GroupRaster raster(out, width, height);
  Contours group;
  const FT_Vector at = to_ft({x, y});
  for (size_t g = 0; g < shape.groups_.size(); ++g) {
    const size_t c0 = g == 0 ? 0 : shape.groups_[g - 1], c1 = shape.groups_[g];
    if (c0 == c1) continue;
    const size_t p0 = c0 == 0 ? 0 : static_cast<size_t>(shape.ends_[c0 - 1]) + 1;
    const size_t p1 = static_cast<size_t>(shape.ends_[c1 - 1]) + 1;
    group.clear();
    for (size_t p = p0; p < p1; ++p) group.points.push_back({shape.xy_[2 * p] + at.x, shape.xy_[2 * p + 1] + at.y});
    group.tags.assign(shape.tags_.begin() + static_cast<ptrdiff_t>(p0),
                      shape.tags_.begin() + static_cast<ptrdiff_t>(p1));
    for (size_t c = c0; c < c1; ++c) group.ends.push_back(shape.ends_[c] - static_cast<int>(p0));
    raster.add(group);
  }
}

std::vector<uint8_t> draw_strokes(const std::vector<PlacedShape>& shapes, uint32_t width,
                                  uint32_t height) {
  std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
  std::vector<CoverageSpan> spans;
  for (const PlacedShape& placed : shapes) stroke_spans(*placed.shape, placed.x, placed.y, width, height, spans);
  add_spans(spans, mask.data(), width, true);
  return mask;
}

std::vector<uint8_t> stroke_path(const Path& path, uint32_t width, uint32_t height,
                                 float stroke_width, float miter_limit) {
  const StrokedShape shape(path, stroke_width, miter_limit);
  return draw_strokes({{&shape, 0, 0}}, width, height);
}

}  // namespace plinq
