/*
 * Checks the coverage masks made from vector paths, one byte per pixel from 0 to 255. A path is
 * built from moves, lines and curves, then filled, stroked directly, or stroked once as a
 * StrokedShape and placed later by draw_strokes. Shapes are chosen so that the coverage of the
 * probed pixels follows from geometry, with tolerances where an edge crosses a pixel. Large paths
 * are tried with and without allow_split marks, since both must come out complete.
 */
#include "text/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace plinq;

namespace {

// A coverage mask with its size, stored row by row from the top. at() does no bounds check, so x
// must be below w and y below h.
struct Mask {
  std::vector<uint8_t> px;
  uint32_t w, h;
  int at(uint32_t x, uint32_t y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Mask fill(const Path& p, uint32_t w, uint32_t h) { return {fill_path(p, w, h), w, h}; }
Mask stroke(const Path& p, uint32_t w, uint32_t h, float width, float limit) {
  return {stroke_path(p, w, h, width, limit), w, h};
}

// Adds a closed rectangle. Clockwise is as seen on screen with y pointing down; the direction sets
// the sign of its winding number.
void rect(Path& p, float x0, float y0, float x1, float y1, bool clockwise = true) {
  p.move_to(x0, y0);
  if (clockwise) {
    p.line_to(x1, y0), p.line_to(x1, y1), p.line_to(x0, y1);
  } else {
    p.line_to(x0, y1), p.line_to(x1, y1), p.line_to(x1, y0);
  }
  p.close();
}

}  // namespace

TEST(FillPath, CoversWholePixelsInsideAndHalvesOnHalfEdges) {
  Path p;
  // The bottom edge at 3.5 cuts row 3 in half, giving about 0.5 * 255 = 128 there.
  rect(p, 2, 1, 6, 3.5f);
  const Mask m = fill(p, 8, 5);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
      const bool half = x >= 2 && x < 6 && y == 3;
      if (inside) EXPECT_EQ(m.at(x, y), 255) << x << "," << y;
      else if (half) EXPECT_NEAR(m.at(x, y), 128, 1) << x << "," << y;
      else EXPECT_EQ(m.at(x, y), 0) << x << "," << y;
    }
}

TEST(FillPath, YPointsDownFromTheTopLeft) {
  Path p;
  p.move_to(0, 0), p.line_to(4, 0), p.line_to(0, 4);  // left open: filling closes it
  const Mask m = fill(p, 4, 4);
  EXPECT_EQ(m.at(0, 0), 255);
  // The diagonal is x + y = 4 and this pixel's far corner (3, 1) just touches it, so it is covered
  // in full.
  EXPECT_GT(m.at(2, 0), 200);
  EXPECT_EQ(m.at(3, 3), 0);
  EXPECT_NEAR(m.at(0, 3), 128, 1);  // the diagonal halves it
}

TEST(FillPath, NonZeroRule) {
  struct Case {
    const char* name;
    bool inner_clockwise;
    int centre;
  };
  for (const Case& c : {Case{"same direction overlaps stay filled", true, 255},
                        Case{"opposite direction cuts a hole", false, 0}}) {
    Path p;
    rect(p, 0, 0, 10, 10);
    // Winding numbers add up in the centre: 1 + 1 = 2 is filled, 1 - 1 = 0 is a hole.
    rect(p, 3, 3, 7, 7, c.inner_clockwise);
    const Mask m = fill(p, 10, 10);
    EXPECT_EQ(m.at(5, 5), c.centre) << c.name;
    EXPECT_EQ(m.at(1, 1), 255) << c.name;
  }
}

TEST(FillPath, CurvesStayInsideTheirHull) {
  Path p;
  // At its middle the quadratic has y = (10 + 2 * -10 + 10) / 4 = 0, and the cubic y = (20 + 3 *
  // 12 + 3 * 12 + 20) / 8 = 14.
  p.move_to(0, 10), p.quad_to(10, -10, 20, 10), p.close();
  p.move_to(0, 20), p.curve_to(0, 12, 20, 12, 20, 20), p.close();
  const Mask m = fill(p, 20, 20);
  EXPECT_EQ(m.at(10, 2), 255) << "the quadratic's apex is at y = 0";
  EXPECT_GT(m.at(10, 0), 200);
  EXPECT_EQ(m.at(1, 1), 0) << "above the curve";
  EXPECT_EQ(m.at(10, 18), 255);
  EXPECT_EQ(m.at(10, 12), 0) << "the cubic reaches only y = 14";
}

TEST(FillPath, NothingForEmptyOrNonFinitePaths) {
  EXPECT_TRUE(fill_path(Path{}, 0, 5).empty());
  Path p;
  rect(p, 0, 0, 4, 4);
  // One bad point voids the whole path, including the sound rectangle before it. The mask still
  // has its full 4 * 4 bytes, all zero.
  p.line_to(NAN, 1);
  const std::vector<uint8_t> m = fill_path(p, 4, 4);
  EXPECT_EQ(m, std::vector<uint8_t>(16, 0));
  EXPECT_EQ(stroke_path(p, 4, 4, 1, 4), std::vector<uint8_t>(16, 0));
}

// FreeType outlines count points in 16 bits: a path with more is rasterised in pieces.
TEST(FillPath, PathsBeyondOneOutlinesLimitsAreDrawnWhole) {
  for (bool splits : {true, false}) {
    Path p;
    const uint32_t w = 160, h = 100;  // 16,000 squares, 80,000 points
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        // Neighbouring squares meet exactly on pixel borders, so each pixel belongs to one square
        // and must reach 255 wherever the path is divided.
        rect(p, static_cast<float>(x), static_cast<float>(y), x + 1.0f, y + 1.0f);
        if (splits) p.allow_split();
      }
    const Mask m = fill(p, w, h);
    size_t full = 0;
    for (uint8_t v : m.px) full += v == 255;
    EXPECT_EQ(full, size_t{w} * h) << (splits ? "split marks" : "one group");
  }
}

// FreeType's cell pool overflows on a long dense line, even one pixel row high.
TEST(FillPath, LongDenseRowsAreDrawnWhole) {
  for (bool splits : {true, false}) {
    Path p;
    const uint32_t w = 8000;
    // Filled columns alternate with empty ones, which puts 8,000 vertical edges in each row. A
    // lost piece shows as blank even columns, a smeared one as ink in odd columns.
    for (uint32_t x = 0; x < w; x += 2) {
      rect(p, static_cast<float>(x), 0, x + 1.0f, 3);
      if (splits) p.allow_split();
    }
    const Mask m = fill(p, w, 3);
    size_t right = 0;
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < w; ++x) right += m.at(x, y) == (x % 2 == 0 ? 255 : 0);
    EXPECT_EQ(right, size_t{w} * 3) << (splits ? "split marks" : "one group");
  }
}

TEST(StrokePath, OnePixelBorderOnHalfPixelRectangleWithMiterCorners) {
  Path p;
  // The edges run through pixel centres, so a 1 px stroke covers exactly the outermost pixels. The
  // corner pixels are full only if the joins are mitred.
  p.add_round_rect(0.5f, 0.5f, 9, 7, 0, 0);
  const Mask m = stroke(p, 10, 8, 1, 4);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 10; ++x) {
      const bool band = x == 0 || x == 9 || y == 0 || y == 7;
      EXPECT_EQ(m.at(x, y), band ? 255 : 0) << x << "," << y;
    }
}

TEST(StrokePath, MiterLimitBevelsSharpCorners) {
  // A spike with a tip of about 9.5 degrees: its miter ratio is about 12.
  auto spike = [] {
    Path p;
    // The half angle at the tip is atan(3 / 36), about 4.76 degrees, and 1 / sin of it is about
    // 12. Half the width of 2 times 12 puts the miter's point near x = 52. A limit of 20 allows
    // that, a limit of 4 does not.
    p.move_to(4, 10.5f), p.line_to(40, 13.5f), p.line_to(4, 16.5f);
    return p;
  };
  const Mask mitred = stroke(spike(), 60, 26, 2, 20);
  const Mask bevelled = stroke(spike(), 60, 26, 2, 4);
  EXPECT_GT(mitred.at(44, 13), 200) << "the miter runs 12 px past the tip";
  EXPECT_EQ(bevelled.at(42, 13), 0) << "bevelled at the tip, not a clipped miter";
  EXPECT_GT(bevelled.at(38, 13), 200);
}

TEST(StrokePath, OpenSubpathsGetButtCaps) {
  Path p;
  p.move_to(2, 5), p.line_to(8, 5);
  const Mask m = stroke(p, 10, 10, 2, 4);
  for (uint32_t x = 0; x < 10; ++x) {
    // The line is 2 px wide around y = 5, so it fills rows 4 and 5. Square caps would also ink
    // columns 1 and 8.
    const int want = x >= 2 && x < 8 ? 255 : 0;
    EXPECT_EQ(m.at(x, 4), want) << x;
    EXPECT_EQ(m.at(x, 5), want) << x;
    EXPECT_EQ(m.at(x, 3), 0) << x;
    EXPECT_EQ(m.at(x, 6), 0) << x;
  }
}

TEST(StrokePath, NothingForNonPositiveWidth) {
  Path p;
  p.move_to(2, 5), p.line_to(8, 5);
  for (float w : {0.0f, -1.0f, NAN, INFINITY})
    EXPECT_EQ(stroke_path(p, 10, 10, w, 4), std::vector<uint8_t>(100, 0));
}

TEST(StrokedShape, PlacedAnywhereMatchesStrokingThePathThere) {
  // Builds a triangle with a rounded rectangle below it and a split mark between, so the stroke
  // has sharp joins, curves and more than one piece.
  auto square = [](float x, float y) {
    Path p;
    p.move_to(x, y), p.line_to(x + 9, y), p.line_to(x + 9, y + 7), p.close();
    p.allow_split();
    p.add_round_rect(x + 2, y + 10, 8, 5, 2, 2);
    return p;
  };
  const StrokedShape shape(square(0, 0), 1.5f, 10);
  // The places cover a fractional offset, one that pushes part of the shape off the left edge, and
  // none at all. The match must be byte for byte.
  for (auto [x, y] : {std::pair{10.25f, 5.5f}, std::pair{-3.0f, 2.0f}, std::pair{0.0f, 0.0f}}) {
    const std::vector<uint8_t> placed = draw_strokes({{&shape, x, y}}, 30, 24);
    EXPECT_EQ(placed, stroke_path(square(x, y), 30, 24, 1.5f, 10)) << x << "," << y;
  }
  EXPECT_TRUE(StrokedShape(square(0, 0), 0, 10).empty());
  EXPECT_EQ(draw_strokes({{&shape, NAN, 0}}, 4, 4), std::vector<uint8_t>(16, 0));
}

TEST(RoundRect, RadiusZeroIsSquareAndLargeRadiiMakeACapsule) {
  Path square;
  square.add_round_rect(0, 0, 20, 10, 0, 0);
  const Mask sq = fill(square, 20, 10);
  EXPECT_EQ(sq.at(0, 0), 255);
  EXPECT_EQ(sq.at(19, 9), 255);

  Path capsule, clamped;
  capsule.add_round_rect(0, 0, 20, 10, 5, 5);
  clamped.add_round_rect(0, 0, 20, 10, 5, 50);  // the radius down clamps to half the height
  const Mask cap = fill(capsule, 20, 10);
  // The pixel's nearest corner (1, 1) lies about 5.7 from the arc's centre (5, 5), outside the
  // radius of 5.
  EXPECT_EQ(cap.at(0, 0), 0);
  EXPECT_GT(cap.at(0, 5), 100) << "the rounded end reaches the left edge at mid-height";
  EXPECT_EQ(cap.at(10, 0), 255);
  EXPECT_EQ(fill(clamped, 20, 10).px, cap.px);
  // A rectangle without width adds nothing to fill.
  EXPECT_TRUE(fill_path([] { Path p; p.add_round_rect(0, 0, 0, 5, 1, 1); return p; }(), 4, 4) ==
              std::vector<uint8_t>(16, 0));
}

TEST(Raster, SameResultFromSeveralThreads) {
  Path p;
  p.add_round_rect(1.3f, 2.2f, 50, 30, 8, 6);
  const std::vector<uint8_t> want = stroke_path(p, 64, 40, 1.5f, 4);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, while the path and the wanted mask are only read. The
  // results are asserted after the joins, on the main thread.
  int same[4] = {};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      bool ok = true;
      for (int k = 0; k < 50; ++k) ok = ok && stroke_path(p, 64, 40, 1.5f, 4) == want;
      same[i] = ok;
    });
  for (auto& t : threads) t.join();
  for (int ok : same) EXPECT_TRUE(ok);
}
