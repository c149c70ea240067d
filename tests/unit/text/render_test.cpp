/*
 * Checks the way from a text to its RGBA bitmap: text_geometry sizes the bitmap and places the
 * pen, compose_pixels turns fill and outline coverage into colour, and render_text joins these
 * with layout and rasterising. The first two are checked against worked numbers. Rendered bitmaps
 * are judged by their ink box and probed pixels, and finally against whole_line, which draws the
 * same text without keeping glyphs. The size passed to render_text is already in output pixels;
 * scale affects the padding and the outline width.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "text/bitmap.h"
#include "text/glyph_masks.h"
#include "text/layout.h"
#include "text/raster.h"
#include "unit/text/ink.h"

using namespace plinq;

TEST(TextGeometry, PadSizeAnchorAndPenByAlignmentAndScale) {
  struct Case {
    float scale;
    uint8_t align;
    uint32_t w, h;
    float anchor, pen, baseline;
  };
  // A line of layout width 37.4 with ascent 13 and descent 3 (font 4 at size 13).
  const Case cases[] = {
      {1, 0, 48, 26, 4, 4, 17},        {1, 1, 48, 26, 24, 5.3f, 17},
      {1, 2, 48, 26, 42, 4.6f, 17},    {1, 7, 48, 26, 42, 4.6f, 17},
      {0.8f, 0, 48, 26, 4, 4, 17},     {0.8f, 1, 48, 26, 24, 5.3f, 17},  // pad ceil(3.2) = 4
      {0.8f, 2, 48, 26, 42, 4.6f, 17}, {1.25f, 0, 50, 28, 5, 5, 18},     // pad 5
      {1.25f, 1, 50, 28, 25, 6.3f, 18}, {1.25f, 2, 50, 28, 43, 5.6f, 18},
      {1.25f, 7, 50, 28, 43, 5.6f, 18},
  };
  // Width is ceil(layout width + 2 * pad) + 2 with pad = ceil(4 * scale): at scale 1, ceil(37.4 +
  // 8) + 2 = 48. The anchor is the pad for left, half the width for centre, and width - pad - 2
  // for right. The pen steps back from it by none, half or all of the layout width: 24 - 18.7 =
  // 5.3. The baseline is pad + ascent. Align 7 shows that values above 2 act as right.
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + " align " + std::to_string(c.align));
    const TextGeometry g = text_geometry(37.4f, {13, 3}, c.align, c.scale, TEXT_BITMAP_MAX_WIDTH);
    EXPECT_EQ(g.width, c.w);
    EXPECT_EQ(g.height, c.h);
    EXPECT_FLOAT_EQ(g.anchor_x, c.anchor);
    EXPECT_FLOAT_EQ(g.pen_x, c.pen);
    EXPECT_FLOAT_EQ(g.baseline_y, c.baseline);
  }
}

// A 1000-character report text at 150 % is about 19,000 px wide: wider than any texture.
TEST(TextGeometry, CutAtTheMaximumWidthAroundTheAnchor) {
  // The pad is ceil(4 * 1.5) = 6. Cutting shrinks the bitmap but not the line, so for centre and
  // right the pen goes negative and the text starts outside the bitmap.
  const FontMetrics m{13, 3};
  const TextGeometry left = text_geometry(19000, m, 0, 1.5f, 8192);
  EXPECT_EQ(left.width, 8192u);
  EXPECT_FLOAT_EQ(left.pen_x, 6);
  const TextGeometry centre = text_geometry(19000, m, 1, 1.5f, 8192);
  EXPECT_FLOAT_EQ(centre.anchor_x, 4096);
  EXPECT_FLOAT_EQ(centre.pen_x, 4096 - 9500);
  const TextGeometry right = text_geometry(19000, m, 2, 1.5f, 8192);
  EXPECT_FLOAT_EQ(right.anchor_x, 8192 - 6 - 2);
  EXPECT_FLOAT_EQ(right.pen_x, 8184 - 19000);

  EXPECT_EQ(text_geometry(19000, m, 0, 1, 100).width, 100u);
  EXPECT_EQ(text_geometry(10, {5000, 3000}, 0, 1, 100).height, 100u) << "the height too";
  // Two pixels are the least size either way, even when the maximum is 0.
  const TextGeometry tiny = text_geometry(50, m, 0, 1, 0);
  EXPECT_EQ(tiny.width, 2u);
  EXPECT_EQ(tiny.height, 2u);
  const uint32_t max = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(text_geometry(1e30f, m, 0, 1, max).width, max) << "saturates, never wraps";
  // NaN must be caught before it becomes an integer, as C++ leaves that conversion undefined.
  EXPECT_EQ(text_geometry(NAN, m, 0, NAN, 8192).width, 2u);
}

TEST(ComposePixels, FillOverBlackOutline) {
  struct Case {
    const char* name;
    uint8_t fill, outline;
    bool outline_on;
    uint8_t outline_alpha;
    float gamma, exponent;
    uint32_t colour;
    uint8_t r, g, b, a;
  };
  // Red is the low byte of the colour, and the output is not multiplied by alpha: half coverage
  // keeps 0xFF and lowers only the alpha. Coverage is bent by a power first, (128 / 255)^0.45 *
  // 255 = 187. The soft edge has fill 0.537 over black at 204 / 255 = 0.8, so alpha is 0.537 + 0.8
  // * 0.463 = 0.907, about 231, and red is 0.537 / 0.907 of 255, about 150.
  const Case cases[] = {
      {"full fill", 255, 0, false, 0, 0.45f, 1, 0x00C08040, 0x40, 0x80, 0xC0, 255},
      {"full fill ignores the high byte", 255, 255, true, 217, 0.45f, 1, 0xFFC08040, 0x40, 0x80,
       0xC0, 255},
      {"outline only", 0, 255, true, 204, 0.45f, 1, 0xFFFFFF, 0, 0, 0, 204},
      {"outline flag off", 0, 255, false, 204, 0.45f, 1, 0xFFFFFF, 0, 0, 0, 0},
      {"outline alpha 0", 128, 255, true, 0, 0.45f, 1, 0x2040FF, 0xFF, 0x40, 0x20, 187},
      {"half coverage, gamma 0.45", 128, 0, false, 0, 0.45f, 1, 0x2040FF, 0xFF, 0x40, 0x20, 187},
      {"half coverage, gamma 0.5", 128, 0, false, 0, 0.5f, 1, 0x2040FF, 0xFF, 0x40, 0x20, 181},
      {"half outline, exponent 0.8", 0, 128, true, 255, 0.45f, 0.8f, 0xFFFFFF, 0, 0, 0, 147},
      {"half fill on full outline darkens", 128, 255, true, 255, 0.45f, 1, 0xFFFFFF, 187, 187,
       187, 255},
      {"soft edge on the outline", 64, 255, true, 204, 0.45f, 1, 0x0080FF, 150, 75, 0, 231},
      {"nothing", 0, 0, true, 255, 0.45f, 1, 0xFFFFFF, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t px[4];
    // A null outline pointer means no outline, which must equal an outline with alpha 0.
    compose_pixels(&c.fill, c.outline_on ? &c.outline : nullptr, 1, c.colour, c.outline_alpha,
                   c.gamma, c.exponent, px);
    EXPECT_EQ(px[0], c.r) << c.name;
    EXPECT_EQ(px[1], c.g) << c.name;
    EXPECT_EQ(px[2], c.b) << c.name;
    EXPECT_EQ(px[3], c.a) << c.name;
  }
}

TEST(RenderText, EmptyTextGivesATransparentPaddedBitmap) {
  const TextBitmap b = render_text(FONT_TEXT, "", 13, 0xFFFFFF, true, 217, 0, 1);
  EXPECT_EQ(b.width, 10u);   // ceil(2 * 4) + 2
  EXPECT_EQ(b.height, 26u);  // ceil(13 + 3 + 8) + 2
  EXPECT_EQ(b.pixels, std::vector<uint8_t>(10 * 26 * 4, 0));
}

TEST(RenderText, MatchesTheGeometryOfItsLayout) {
  const float w = text_width(FONT_TEXT, "Рошан 1:30", 13);
  for (uint8_t align : {0, 1, 2}) {
    const TextBitmap b = render_text(FONT_TEXT, "Рошан 1:30", 13, 0xFFFFFF, false, 0, align, 1);
    // The geometry is worked out again from the public width and metrics, so render_text has to
    // use the same ones.
    const TextGeometry g = text_geometry(w, font_metrics(FONT_TEXT, 13), align, 1, 8192);
    EXPECT_EQ(b.width, g.width);
    EXPECT_EQ(b.height, g.height);
    EXPECT_EQ(b.anchor_x, g.anchor_x);
    EXPECT_EQ(b.baseline_y, g.baseline_y);
    EXPECT_EQ(b.pixels.size(), size_t{b.width} * b.height * 4);
    // The ink sits around the anchor as aligned.
    const Ink ink = ink_box(b);
    // Without ink the box keeps its starting values, x0 at the bitmap's width and x1 at 0, and the
    // positions below would mean nothing.
    ASSERT_TRUE(ink.any);
    // Indexed by align: the left edge, the middle and the right edge of the ink. The tolerance of
    // 2 px leaves room for the blank margin that glyphs have beside their ink.
    const double at[] = {static_cast<double>(ink.x0), (ink.x0 + ink.x1) / 2.0,
                         static_cast<double>(ink.x1)};
    EXPECT_NEAR(at[align], b.anchor_x, 2) << "align " << int{align};
  }
}

TEST(RenderText, TIsUprightOnItsBaseline) {
  const TextBitmap b = render_text(FONT_BOLD, "T", 40, 0xFFFFFF, false, 0, 0, 1);
  const Ink ink = ink_box(b);
  ASSERT_TRUE(ink.any);
  EXPECT_NEAR(ink.y1, b.baseline_y, 1) << "the stem stands on the baseline";
  // Counts the pixels of a row that are more than half opaque, which leaves out faint edges.
  auto row_ink = [&](int y) {
    int n = 0;
    for (uint32_t x = 0; x < b.width; ++x) n += alpha_at(b, x, static_cast<uint32_t>(y)) > 128;
    return n;
  };
  // Both rows lie two rows inside the ink, since y1 is one past the last. A glyph drawn upside
  // down would swap the wide and the narrow count.
  const int top = row_ink(ink.y0 + 2), bottom = row_ink(ink.y1 - 3);
  EXPECT_GT(top, 2 * bottom) << "the bar is in the top rows";
}

TEST(RenderText, SolidGlyphKeepsTheExactColourAndOutlineIsBlack) {
  const uint32_t colour = 0x3DD68C;
  for (bool outline : {false, true}) {
    // A large glyph at scale 4 makes both the stem and the stroke around it wide enough to hold
    // fully covered pixels, where the exact values must appear.
    const TextBitmap b = render_text(FONT_BOLD, "I", 64, colour, outline, 204, 1, 4);
    bool solid = false, black = false;
    for (size_t i = 0; i < b.pixels.size(); i += 4) {
      const uint8_t* p = &b.pixels[i];
      if (p[3] == 255 && p[0] == 0x8C && p[1] == 0xD6 && p[2] == 0x3D) solid = true;
      // Full outline coverage with no fill gives black at exactly the outline alpha that was
      // passed in.
      if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 204) black = true;
      if (!outline && p[3] != 0) {
        ASSERT_EQ(p[0], 0x8C);  // without outline every visible pixel has the text colour
        ASSERT_EQ(p[1], 0xD6);
        ASSERT_EQ(p[2], 0x3D);
      }
    }
    EXPECT_TRUE(solid) << outline;
    EXPECT_EQ(black, outline) << "beyond the glyph inside the stroke: (0, 0, 0, 204)";
  }
}

TEST(RenderText, OutlineWidensTheInkBySetWidthTimesScale) {
  // Outline alpha 255 keeps the stroke's edge well above the ink box's threshold of 32.
  const TextBitmap plain = render_text(FONT_MEDIUM, "l", 30, 0xFFFFFF, false, 255, 0, 2);
  const TextBitmap outlined = render_text(FONT_MEDIUM, "l", 30, 0xFFFFFF, true, 255, 0, 2);
  const Ink a = ink_box(plain), b = ink_box(outlined);
  // Stroke 3 px at scale 1, so 6 px here, half of it outside: 3 px on each side.
  EXPECT_NEAR((b.x1 - b.x0) - (a.x1 - a.x0), 6, 1.5);
}

// FreeType counts outline points in 16 bits; a long line has more and is drawn in pieces.
TEST(RenderText, LongLinesAreDrawnToTheirEnd) {
  // One repeated glyph with many curves gives a great number of points while the small size keeps
  // the line within the maximum width.
  const std::string text(2500, '@');
  const TextBitmap b = render_text(FONT_MONO, text, 5, 0xFFFFFF, true, 255, 0, 1);
  const float w = text_width(FONT_MONO, text, 5);
  ASSERT_LT(w, static_cast<float>(b.width)) << "fits the bitmap";
  // Walks the line in windows of 50 px and wants strong ink in each, so a piece lost anywhere
  // along the line is noticed, not only one at the end.
  for (uint32_t x0 = 8; x0 + 50 < static_cast<uint32_t>(w); x0 += 50) {
    bool ink = false;
    for (uint32_t x = x0; x < x0 + 50 && !ink; ++x)
      for (uint32_t y = 0; y < b.height && !ink; ++y) ink = alpha_at(b, x, y) > 128;
    ASSERT_TRUE(ink) << "no ink near x = " << x0;
  }
}

TEST(RenderText, OverWideTextIsCutKeepingItsAnchorEnd) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  // Left aligned text keeps its start and loses its end; the right aligned one below does the
  // opposite, with a maximum of 600 passed in.
  const TextBitmap left = render_text(FONT_SEMIBOLD, text, 19.5f, 0xFFFFFF, true, 217, 0, 1.5f);
  EXPECT_EQ(left.width, TEXT_BITMAP_MAX_WIDTH);
  const Ink l = ink_box(left);
  EXPECT_NEAR(l.x0, left.anchor_x, 3);
  EXPECT_GE(l.x1, static_cast<int>(left.width) - 3) << "ink runs to the cut";

  const TextBitmap right = render_text(FONT_SEMIBOLD, text, 13, 0xFFFFFF, false, 0, 2, 1, 600);
  EXPECT_EQ(right.width, 600u);
  const Ink r = ink_box(right);
  EXPECT_NEAR(r.x1, right.anchor_x, 2);
  EXPECT_LE(r.x0, 1) << "the start is cut off";
}

TEST(RenderText, NonFiniteSizeOrScaleGivesASmallBitmap) {
  struct Case {
    float size, scale;
  };
  // Neither NaN, an infinity nor a negative size may reach the allocation as a huge or undefined
  // dimension. The pixel buffer must still match the reported width and height.
  for (const Case& c : {Case{NAN, 1}, Case{INFINITY, 1}, Case{-INFINITY, 1}, Case{13, NAN},
                        Case{13, INFINITY}, Case{-13, 1}}) {
    const TextBitmap b = render_text(FONT_BOLD, "Рошан 1:30", c.size, 0xFFFFFF, true, 217, 1, c.scale);
    EXPECT_LE(b.width, 100u) << c.size << " " << c.scale;
    EXPECT_LE(b.height, 64u) << c.size << " " << c.scale;
    EXPECT_GE(b.width, 2u);
    EXPECT_EQ(b.pixels.size(), size_t{b.width} * b.height * 4);
  }
}

namespace {

// The line drawn the direct way: every glyph's outline in one path, filled, and every glyph's
// stroke placed on the line, then composed.
TextBitmap whole_line(uint8_t font, std::string_view text, float size, bool outline, uint8_t align, float scale) {
  const FontSet& set = font_set(font);
  const TextLayout layout = layout_text(font, text, size);
  // Scale goes into the geometry and the stroke width but not into the layout, whose size is
  // already final.
  const TextGeometry g = text_geometry(layout.width, font_metrics(font, size), align, scale, TEXT_BITMAP_MAX_WIDTH);
  Path path;
  // The placed list points at these shapes. Each is held by its own unique_ptr, so its address
  // stays valid when the vector grows, and all of them live until the strokes are drawn.
  std::vector<std::unique_ptr<StrokedShape>> shapes;
  std::vector<PlacedShape> placed;
  for (const PlacedGlyph& pg : layout.glyphs) {
    const float origin = g.pen_x + pg.pen_x;
    glyph_outline(pg, origin, g.baseline_y, path);
    // Marks the border between glyphs as a place where a long line may be divided.
    path.allow_split();
    // The stroke is made from the glyph at the origin and moved afterwards, while the fill above
    // is built at its final place.
    Path at_origin;
    glyph_outline(pg, 0, 0, at_origin);
    shapes.push_back(std::make_unique<StrokedShape>(at_origin, set.outline_width * scale, 10.0f));
    placed.push_back({shapes.back().get(), origin, g.baseline_y});
  }
  TextBitmap out;
  out.width = g.width;
  out.height = g.height;
  const size_t n = static_cast<size_t>(g.width) * g.height;
  out.pixels.assign(n * 4, 0);
  // A text without outlines stays transparent. Only the size and the pixels are set here, as the
  // callers compare nothing else.
  if (path.empty()) return out;
  const std::vector<uint8_t> fill = fill_path(path, g.width, g.height);
  const std::vector<uint8_t> stroke = draw_strokes(placed, g.width, g.height);
  // The colour 0xEDEDED and the outline alpha 217 are fixed here, so a render_text call compared
  // with this must pass the same two.
  compose_pixels(fill.data(), outline ? stroke.data() : nullptr, n, 0xEDEDED, 217, fill_gamma(font),
                 set.outline_exponent, out.pixels.data());
  return out;
}

}  // namespace

// Texts are laid together from each glyph's coverage at its place, kept from earlier texts: the
// countdowns that change every second then cost no rasterising. The bitmap must be the one the
// whole line gives, whether its glyphs were drawn before or not.
TEST(RenderText, GlyphsLaidFromEarlierTextsGiveTheWholeLinesBitmap) {
  struct Case {
    uint8_t font;
    float size, scale;
  };
  const Case styles[] = {{FONT_SEMIBOLD, 9, 1}, {FONT_MONO, 10, 1}, {FONT_SEMIBOLD, 12.5f, 1.5f},
                         {FONT_BOLD, 13, 1}, {FONT_TEXT, 13, 1.25f}, {FONT_MEDIUM, 18.75f, 1.5f}};
  // Several texts share most of their glyphs, such as "0:35" and "0:36", and others mix faces or
  // are empty, so kept glyphs are met again in different lines and positions.
  const char* texts[] = {"0:35", "0:36", "1:05", "12:00", "2,3", "2,4", "59м", "Рошан ≤1:05", "Глиф 0:09",
                         "Аегис Anti-Mage", "ab→cd", ""};
  // In the second pass every glyph has been drawn before at the same place, so both fresh and kept
  // coverage are compared.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : styles) {
      for (const char* text : texts) {
        for (bool outline : {true, false}) {
          // Alignment moves the pen by fractions of a pixel, so the same glyph is needed at
          // different offsets within a pixel. Coverage kept for one offset must not be used for
          // another.
          for (uint8_t align : {0, 1, 2}) {
            SCOPED_TRACE(std::string(text) + " font " + std::to_string(c.font) + " size " + std::to_string(c.size) +
                         " outline " + std::to_string(outline) + " align " + std::to_string(align));
            const TextBitmap want = whole_line(c.font, text, c.size, outline, align, c.scale);
            const TextBitmap got = render_text(c.font, text, c.size, 0xEDEDED, outline, 217, align, c.scale);
            ASSERT_EQ(got.width, want.width);
            ASSERT_EQ(got.height, want.height);
            // Compared as a plain bool so that a failure does not print the pixel data.
            ASSERT_TRUE(got.pixels == want.pixels);
          }
        }
      }
    }
  }
  // A reused bitmap gives the same as a fresh one.
  TextBitmap reused = render_text(FONT_SEMIBOLD, "Рошан ≤1:05", 12, 0xEDEDED, true, 217, 0, 1);
  // The first text is longer and larger, so pixels left over from it would show if the smaller
  // bitmap were not cleared.
  render_text(reused, FONT_SEMIBOLD, "0:35", 9, 0xEDEDED, true, 217, 1, 1);
  EXPECT_TRUE(reused.pixels == whole_line(FONT_SEMIBOLD, "0:35", 9, true, 1, 1).pixels);
}
