#pragma once
// 2D paths filled or stroked into 8-bit anti-aliased coverage masks (FreeType's rasteriser and
// stroker do the coverage). Coordinates are pixels, y down, origin at the mask's top-left.
// Safe to use from several threads at once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plinq {

// Coverage as the rasteriser gives it, a run of pixels of one row at a time. The masks below are
// their spans laid into a zeroed mask: a fill's spans add up (saturating: the glyphs of a line at
// most touch, so a pixel shared by two edges gets both areas, as one outline would give it), a
// stroke's take the maximum (the strokes of neighbouring glyphs overlap, and adding would darken
// their soft edges). Both are independent of order, so spans kept from one call can be laid
// with others later and give the same mask.
struct CoverageSpan {
  int32_t y, x;
  uint32_t len;
  uint8_t coverage;
};
void add_spans(std::span<const CoverageSpan> spans, uint8_t* mask, uint32_t width, bool use_max);

class Path {
 public:
  enum class Verb : uint8_t { Move, Line, Quad, Cubic, Close, Split };
  struct Point {
    float x, y;
  };

  void move_to(float x, float y);
  // Without a current point, line_to, quad_to and curve_to start a subpath at (0, 0).
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  // Closes the current subpath; the next segment starts a new one at its start point.
  void close();
  // A closed rectangle with quarter-ellipse corners, clockwise on screen; rx and ry are the
  // radii across and down, each clamped to 0..half the side. Nothing for a non-positive size.
  void add_round_rect(float x, float y, float w, float h, float rx, float ry);
  // Marks a boundary between shapes that do not overlap (the glyphs of a line). FreeType counts
  // points in 16 bits, so a very large path is rasterised in pieces cut at these marks.
  void allow_split();

  bool empty() const { return verbs_.empty(); }
  // A non-finite coordinate anywhere makes the whole path draw nothing.
  bool finite() const { return finite_; }
  const std::vector<Verb>& verbs() const { return verbs_; }
  const std::vector<Point>& points() const { return points_; }

 private:
  void ensure_subpath();
  void push(float x, float y);

  std::vector<Verb> verbs_;
  std::vector<Point> points_;
  Point start_{0, 0};
  bool open_ = false;  // a subpath has been started and not closed
  bool finite_ = true;
};

// A path stroked once into its outline, to be drawn at many places: the glyphs of texts repeat,
// and FreeType's stroker costs far more than rasterising what it gives.
struct PlacedShape;

class StrokedShape {
 public:
  StrokedShape() = default;
  // Miter joins (bevelled beyond miter_limit, the ratio of the miter's length to the stroke
  // width) and butt caps; unclosed subpaths get caps. Empty for a non-finite path or width.
  StrokedShape(const Path& path, float stroke_width, float miter_limit);
  bool empty() const { return ends_.empty(); }

 private:
  friend void stroke_spans(const StrokedShape& shape, float x, float y, uint32_t width, uint32_t height,
                           std::vector<CoverageSpan>& out);
  std::vector<int32_t> xy_;     // 26.6 fixed-point x, y pairs
  std::vector<char> tags_;      // FreeType point tags
  std::vector<int> ends_;       // last point of each contour
  std::vector<size_t> groups_;  // contour count at the end of each group (split mark)
};

struct PlacedShape {
  const StrokedShape* shape;
  float x, y;  // where the shape's origin lands
};

// The spans of the path filled with the non-zero rule (none for an empty or non-finite path),
// and of a stroked shape with its origin at (x, y), appended to out.
void fill_spans(const Path& path, uint32_t width, uint32_t height, std::vector<CoverageSpan>& out);
void stroke_spans(const StrokedShape& shape, float x, float y, uint32_t width, uint32_t height,
                  std::vector<CoverageSpan>& out);

// Coverage of the shapes at their places, overlaps combined as one stroke's are.
std::vector<uint8_t> draw_strokes(const std::vector<PlacedShape>& shapes, uint32_t width,
                                  uint32_t height);

// width * height coverage bytes of the path filled with the non-zero rule.
std::vector<uint8_t> fill_path(const Path& path, uint32_t width, uint32_t height);

// Coverage of the path stroked with miter joins (bevelled beyond miter_limit, the ratio of the
// miter's length to the stroke width) and butt caps; unclosed subpaths get caps.
std::vector<uint8_t> stroke_path(const Path& path, uint32_t width, uint32_t height,
                                 float stroke_width, float miter_limit);

}  // namespace plinq
