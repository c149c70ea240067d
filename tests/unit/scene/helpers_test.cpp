/*
 * Exercises the drawing helpers the layers are built from: pictures, icons, text, circles with
 * solid or dashed rings, icon names and panel backgrounds. A test typically makes a SceneHarness,
 * injects pictures into its store, takes a DrawCtx from frame(), draws, and reads the resulting
 * shapes back from the draw list. Positions in that list are physical pixels, while most arguments
 * are unscaled units, so many expected numbers are the arguments times the scale. Normal drawing
 * snaps to whole pixels; exact mode, with both preview and linear set, keeps fractions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/scene_harness.h"
#include "text/text.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

// Callers with round shapes pass a wider tolerance, because Dear ImGui's anti-aliasing puts
// vertices about half a pixel outside the true edge.
void expect_box(const Shape& s, float x0, float y0, float x1, float y1, float tolerance = 0.001f) {
  EXPECT_NEAR(s.min.x, x0, tolerance);
  EXPECT_NEAR(s.min.y, y0, tolerance);
  EXPECT_NEAR(s.max.x, x1, tolerance);
  EXPECT_NEAR(s.max.y, y1, tolerance);
}

TEST(DrawImage, WidthFollowsTheLoadedAspect) {
  SceneHarness h;
  DrawCtx ctx = h.frame();
  // Still loading: the height as width, nothing drawn, the picture asked for.
  EXPECT_EQ(ctx.image("rosh_color", 10, 20, 14), 14);
  EXPECT_TRUE(textured_shapes(*ctx.draw_list).empty());
  // The draw call itself files the request, so a picture that is merely asked for by drawing will
  // load for later frames.
  EXPECT_EQ(h.store.pending(), 1u);

  inject_image(h.store, "item_aegis", 32, 32);
  inject_image(h.store, "glyph", 64, 32);
  EXPECT_EQ(ctx.image("item_aegis", 10, 20, 14), 14);
  // A 64 x 32 picture is twice as wide as high, so height 14 returns 28. The x of 30.4 snaps to
  // 30.
  EXPECT_EQ(ctx.image("glyph", 30.4f, 20, 14), 28);
  auto drawn = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(drawn.size(), 2u);
  // Textures are looked up by name and by the pixel size they are drawn at, so the same picture at
  // another size is another texture.
  EXPECT_EQ(drawn[0].texture, h.texture_of("item_aegis", 14, 14));
  expect_box(drawn[0], 10, 20, 24, 34);
  EXPECT_EQ(drawn[1].texture, h.texture_of("glyph", 28, 14));
  expect_box(drawn[1], 30, 20, 58, 34);
  EXPECT_EQ(drawn[1].uv_min.x, 0);
  EXPECT_EQ(drawn[1].uv_max.y, 1);
  EXPECT_EQ(drawn[1].colour, IM_COL32(255, 255, 255, 255));
}

TEST(DrawImage, ScaledWholePixelsAndExactMode) {
  SceneHarness h(1536, 864, 1.25f);
  inject_image(h.store, "glyph", 64, 32);
  DrawCtx ctx = h.frame();
  ctx.alpha = 0.5f;
  EXPECT_EQ(ctx.image("glyph", 10.3f, 3, 14), 28);  // 35 × 17.5 physical, rounded
  auto drawn = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].texture, h.texture_of("glyph", 35, 18));
  // x is 10.3 * 1.25 = 12.875, rounded to 13, and y is 3.75, rounded to 4. The rounded size of 35
  // x 18 is added to the rounded corner, so the far edges are 48 and 22 and the texture maps pixel
  // for pixel.
  expect_box(drawn[0], 13, 4, 48, 22);
  // Half of 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(alpha_of(drawn[0].colour), 128u);
  EXPECT_TRUE(h.device.linear.empty());

  // Exact mode: fractional place and size, the linear sampler.
  DrawCtx exact = h.frame();
  exact.preview = 1;
  exact.linear = 1;
  exact.image("glyph", 10.3f, 3, 14);
  drawn = textured_shapes(*exact.draw_list);
  ASSERT_EQ(drawn.size(), 1u);
  // The same numbers without rounding: 12.875 + 35 and 3.75 + 17.5.
  expect_box(drawn[0], 12.875f, 3.75f, 47.875f, 21.25f);
  EXPECT_TRUE(h.device.linear.count(drawn[0].texture));
  // A texture cannot be 17.5 pixels high, so exact mode takes its whole size from
  // linear_texture_size and lets the sampler fit it to the fractional box.
  auto [tw, th] = linear_texture_size(35, 17.5f);
  EXPECT_EQ(h.device.at(drawn[0].texture).width, tw);
  EXPECT_EQ(h.device.at(drawn[0].texture).height, th);

  // Preview without the linear flag is not exact: whole pixels.
  DrawCtx preview = h.frame();
  preview.preview = 1;
  preview.image("glyph", 10.3f, 3, 14);
  expect_box(textured_shapes(*preview.draw_list).at(0), 13, 4, 48, 22);
}

TEST(DrawImage, SizesThatCannotBeTexturesDrawNothing) {
  SceneHarness h;
  inject_image(h.store, "glyph", 64, 32);
  DrawCtx ctx = h.frame();
  // At this picture's 2:1 shape a height of 5000 would need a texture 10000 pixels wide, so a
  // finite and positive height can still be too large.
  for (float height : {NAN, INFINITY, 1e6f, 5000.0f}) ctx.image("glyph", 0, 0, height);
  ctx.image("glyph", NAN, 0, 14);
  ctx.icon("glyph", 0, 0, 1e30f, 0);
  ctx.icon("glyph", 0, 0, NAN, 0);
  // Exact mode sizes its textures by another route, so the bad values are tried there as well.
  ctx.linear = ctx.preview = 1;
  ctx.icon("glyph", 0, 0, INFINITY, 0);
  ctx.image("glyph", 0, 0, NAN);
  EXPECT_TRUE(textured_shapes(*ctx.draw_list).empty());
  // Bad sizes have to be stopped before a texture is requested from the device, not merely survive
  // its refusal.
  EXPECT_EQ(h.device.refused, 0);
}

TEST(DrawIcon, SquareRoundedAndAtLeastOnePixel) {
  SceneHarness h;
  inject_image(h.store, "mm_axe", 32, 32);
  DrawCtx ctx = h.frame();
  // A size of 0.2 would round to nothing; it is raised to one pixel, and the corner snaps to (5,
  // 7).
  ctx.icon("mm_axe", 5.4f, 6.6f, 0.2f, 0);
  ctx.icon("mm_axe", 10, 10, 20, 0);
  // The last argument is the corner radius; half the size makes the icon a circle.
  ctx.icon("mm_axe", 40, 10, 20, 10);
  auto drawn = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].texture, h.texture_of("mm_axe", 1, 1));
  expect_box(drawn[0], 5, 7, 6, 8);
  expect_box(drawn[1], 10, 10, 30, 30);
  EXPECT_EQ(drawn[1].vertices, 4u);
  // Rounding is done in the geometry, so the round and the square icon share one texture.
  EXPECT_EQ(drawn[2].texture, drawn[1].texture);
  expect_box(drawn[2], 40, 10, 60, 30, 0.6f);  // anti-aliased fringe
  EXPECT_GT(drawn[2].vertices, 16u);           // a round outline, not a quad
}

TEST(DrawIcon, MissingFailedAndUnsafeNamesDrawNothing) {
  SceneHarness h;
  // A failed picture must not be asked for again on drawing, which the pending count at the end
  // also covers.
  inject_failed(h.store, "mm_axe");
  DrawCtx ctx = h.frame();
  ctx.icon("mm_axe", 0, 0, 20, 0);
  ctx.icon("mm_../../x", 0, 0, 20, 0);
  ctx.icon("spell_a b", 0, 0, 20, 0);
  ctx.image("portrait_x/y", 0, 0, 20);
  EXPECT_TRUE(textured_shapes(*ctx.draw_list).empty());
  EXPECT_EQ(h.store.pending(), 0u);  // names of the wrong form never become requests
}

TEST(DrawText, PlacedByAnchorAndBaseline) {
  SceneHarness h(1280, 720, 1.5f);
  DrawCtx ctx = h.frame();
  // The x is in unscaled units, 100.3 * 1.5 = 150.45 snapped to 150, but the y is a baseline
  // already in physical pixels and is not scaled. The font size of 12 becomes 18.
  ctx.text(FONT_SEMIBOLD, "Рошан 5:00", 12, 0xEDEDED, true, 217, 1, 100.3f, 200);
  // Asking the store with the same arguments, at the physical size, gives the very texture that
  // was drawn, and with it the anchor and baseline needed to work out the box.
  TextTexture tt = h.store.text_texture(h.device, FONT_SEMIBOLD, "Рошан 5:00", 18, 0xEDEDED, true, 217, 1, 1.5f);
  ASSERT_NE(tt.tex.GetTexID(), 0u);
  auto drawn = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].texture, tt.tex.GetTexID());
  float left = 150 - tt.anchor_x, top = 200 - tt.baseline_y;
  expect_box(drawn[0], left, top, left + tt.width, top + tt.height);

  // Exact mode renders at the next whole size and shrinks it, with the linear sampler.
  DrawCtx exact = h.frame();
  exact.preview = exact.linear = 1;
  exact.text(FONT_SEMIBOLD, "Рошан 5:00", 12.3f, 0xEDEDED, true, 217, 1, 100.3f, 200.5f);
  TextTexture big = h.store.text_texture(h.device, FONT_SEMIBOLD, "Рошан 5:00", 19, 0xEDEDED, true, 217, 1, 1.5f);
  drawn = textured_shapes(*exact.draw_list);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].texture, big.tex.GetTexID());
  EXPECT_TRUE(h.device.linear.count(big.tex.GetTexID()));
  // The wanted size is 12.3 * 1.5 = 18.45, rendered at 19, so everything measured on the texture
  // shrinks by about 0.971, its anchor and baseline included.
  const float k = 12.3f * 1.5f / 19;
  left = 100.3f * 1.5f - big.anchor_x * k;
  top = 200.5f - big.baseline_y * k;
  expect_box(drawn[0], left, top, left + big.width * k, top + big.height * k);

  // Nothing for an empty text or a size no texture can hold.
  DrawCtx none = h.frame();
  none.text(FONT_SEMIBOLD, "", 12, 0xFFFFFF, false, 0, 0, 10, 10);
  none.text(FONT_SEMIBOLD, "x", NAN, 0xFFFFFF, false, 0, 0, 10, 10);
  none.text(FONT_SEMIBOLD, "x", 1e9f, 0xFFFFFF, false, 0, 0, 10, 10);
  EXPECT_TRUE(textured_shapes(*none.draw_list).empty());
}

TEST(DrawText, CentringAndHangingBaselines) {
  SceneHarness h(1280, 720, 1.5f);
  DrawCtx ctx = h.frame();
  FontMetrics m = font_metrics(FONT_MONO, 15);
  // The result is in physical pixels, ready to be passed to text() as its y: 20.3 * 1.5 = 30.45
  // snaps to 30, and the metrics are those of size 10 * 1.5 = 15.
  EXPECT_EQ(ctx.baseline_centred(FONT_MONO, 10, 20.3f), 30 + std::round((m.ascent - m.descent) / 2));
  EXPECT_EQ(ctx.baseline_below(FONT_MONO, 10, 20.3f), 30 + m.ascent);
  ctx.preview = 1;  // the first term is not rounded in preview drawing
  // Only the place keeps its fraction here; the half difference of ascent and descent is still
  // rounded.
  EXPECT_FLOAT_EQ(ctx.baseline_centred(FONT_MONO, 10, 20.3f), 20.3f * 1.5f + std::round((m.ascent - m.descent) / 2));
  EXPECT_FLOAT_EQ(ctx.baseline_below(FONT_MONO, 10, 20.3f), 20.3f * 1.5f + m.ascent);
}

TEST(AreaCircle, DashedRingArcs) {
  SceneHarness h;
  DrawCtx ctx = h.frame();
  ctx.alpha = 0.5f;
  // At radius 10 a dash of 4 spans 0.4 rad and a gap 0.3 rad, so nine periods of 0.7 rad start
  // within a full turn of 6.28. The context's alpha of 0.5 turns the fill's 46 into 23 and the
  // ring's 204 into 102.
  ctx.area_circle(100, 100, 10, IM_COL32(180, 166, 255, 46), IM_COL32(180, 166, 255, 204), ring_dashed(4, 3));
  auto drawn = untextured_shapes(*ctx.draw_list);
  ASSERT_EQ(drawn.size(), 10u);  // the disc and nine dashes
  EXPECT_EQ(alpha_of(drawn[0].colour), 23u);
  expect_box(drawn[0], 90, 90, 110, 110, 0.6f);
  for (size_t i = 1; i < drawn.size(); ++i) {
    // Seven segments: eight points, four vertices each in a thick anti-aliased stroke.
    EXPECT_EQ(drawn[i].vertices, 32u) << i;
    // The outer vertices of an anti-aliased stroke are transparent, so the ring's colour is looked
    // for among all vertices instead of the first.
    EXPECT_NE(std::find(drawn[i].colours.begin(), drawn[i].colours.end(), IM_COL32(180, 166, 255, 102)),
              drawn[i].colours.end());
  }
  // The first dash starts pointing right and runs clockwise on screen (y grows).
  EXPECT_GT(drawn[1].max.x, 110);
  EXPECT_GT(drawn[1].max.y, 100 + 10 * std::sin(0.4f) - 1);
}

TEST(AreaCircle, SolidRingsAndBounds) {
  struct Case {
    const char* name;
    float r;
    RingStyle style;
    size_t shapes;
  };
  // Two shapes are the disc and one unbroken ring. A period that is zero or tiny would otherwise
  // mean endless or countless dashes, and a radius that is not positive and finite draws neither
  // disc nor ring.
  const Case cases[] = {
      {"solid", 10, RING_SOLID, 2},
      {"kind other than 1 is solid", 10, {7, 4, 3}, 2},
      {"dash and gap under 2π/512 of the circle: solid", 1e6f, ring_dashed(4, 3), 2},
      {"zero dash period: solid", 10, ring_dashed(0, 0), 2},
      {"negative gap: solid", 10, ring_dashed(4, -4), 2},
      {"non-finite dash: solid", 10, ring_dashed(INFINITY, 3), 2},
      {"zero radius", 0, ring_dashed(4, 3), 0},
      {"negative radius", -5, RING_SOLID, 0},
      {"NaN radius", NAN, ring_dashed(4, 3), 0},
      {"infinite radius", INFINITY, ring_dashed(4, 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneHarness h;
    DrawCtx ctx = h.frame();
    ctx.area_circle(50, 50, c.r, 0x20FFFFFF, 0xFFFFFFFF, c.style);
    EXPECT_EQ(untextured_shapes(*ctx.draw_list).size(), c.shapes);
  }
  SceneHarness h;
  DrawCtx ctx = h.frame();
  // Just above the limit: one dash per 0.013 rad, about 484 of them.
  ctx.area_circle(50, 50, 100, 0x20FFFFFF, 0xFFFFFFFF, ring_dashed(0.7f, 0.6f));
  // One shape is the disc, the rest are dashes.
  size_t dashes = untextured_shapes(*ctx.draw_list).size() - 1;
  EXPECT_GE(dashes, 480u);
  // The smallest period allowed to stay dashed, 2π/512, is what bounds the number of dashes for
  // one ring.
  EXPECT_LE(dashes, 512u);
  DrawCtx off = h.frame();
  off.area_circle(NAN, 50, 10, 0x20FFFFFF, 0xFFFFFFFF, RING_SOLID);
  EXPECT_TRUE(untextured_shapes(*off.draw_list).empty());
}

TEST(AreaCircle, WhollyOutsideTheAreaDrawsNothing) {
  // The 1920 x 1080 area at scale 1.25: a circle of radius 10 (ring 1.875 px wide at that scale)
  // just beyond each edge is left out; one reaching over an edge is drawn whole.
  struct Case {
    float cx, cy;
    bool drawn;
  };
  // Centres and area are both in unscaled units: 1931 is drawn and 1932 is not, against a width of
  // 1920. The cut therefore falls between 11 and 12 units beyond an edge, more than the radius
  // alone, which leaves room for the ring's width.
  const Case cases[] = {{-12, 500, false}, {-11, 500, true}, {1932, 500, false}, {1931, 500, true},
                        {900, -12, false}, {900, 1092, false}, {900, 1091, true}, {-12, -12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cx << ", " << c.cy);
    SceneHarness h(1920, 1080, 1.25f);
    DrawCtx ctx = h.frame();
    ctx.area_circle(c.cx, c.cy, 10, 0x20FFFFFF, 0xFFFFFFFF, ring_dashed(4, 3));
    EXPECT_EQ(untextured_shapes(*ctx.draw_list).empty(), !c.drawn);
  }
}

TEST(AreaCircle, SolidCircleIsDearImGuisOwn) {
  // The disc and ring come from a table of directions; they must match AddCircleFilled and
  // AddCircle with 64 segments vertex for vertex.
  struct Case {
    float cx, cy, r, scale;
  };
  // Dear ImGui draws no circle with a radius below 0.5, so the 0.3 case expects both buffers to
  // stay empty.
  const Case cases[] = {{100, 100, 10, 1}, {37.3f, 211.9f, 16.47f, 1.25f}, {5, 5, 0.7f, 1}, {5, 5, 0.3f, 1},
                        {640, 360, 900, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    SceneHarness h(1280, 720, c.scale);
    DrawCtx ctx = h.frame();
    ctx.area_circle(c.cx, c.cy, c.r, 0x2EFFA6B4, 0xCCFFA6B4, RING_SOLID);
    // A separate list serves as the reference. It needs the reset first, which creates its initial
    // draw command, and then a clip rectangle and the same texture as the context's list before
    // anything can be added.
    ImDrawList want(ImGui::GetDrawListSharedData());
    want._ResetForNewFrame();
    want.PushClipRectFullScreen();
    want.PushTexture(ctx.draw_list->_CmdHeader.TexRef);
    const ImVec2 centre(c.cx * c.scale, c.cy * c.scale);
    want.AddCircleFilled(centre, c.r * c.scale, 0x2EFFA6B4, 64);
    want.AddCircle(centre, c.r * c.scale, 0xCCFFA6B4, 64, 1.5f * c.scale);
    // Sizes are asserted first because the loops below index the drawn buffers by the reference's
    // length.
    ASSERT_EQ(ctx.draw_list->VtxBuffer.Size, want.VtxBuffer.Size);
    ASSERT_EQ(ctx.draw_list->IdxBuffer.Size, want.IdxBuffer.Size);
    for (int i = 0; i < want.VtxBuffer.Size; ++i) {
      const ImDrawVert &got = ctx.draw_list->VtxBuffer[i], &exp = want.VtxBuffer[i];
      // Positions are compared exactly, without tolerance, so reordering the floating-point steps
      // of the circle code can fail this test.
      ASSERT_TRUE(got.pos.x == exp.pos.x && got.pos.y == exp.pos.y && got.col == exp.col) << i;
    }
    for (int i = 0; i < want.IdxBuffer.Size; ++i) ASSERT_EQ(ctx.draw_list->IdxBuffer[i], want.IdxBuffer[i]) << i;
  }
}

TEST(AreaCircle, DashedRingIsDearImGuisOwnArcs) {
  // The dashes' points come from a kept pattern of directions; they must be PathArcTo's, and the
  // pattern kept from the first ring must serve a second ring of another size and place.
  struct Case {
    float cx, cy, r, scale;
  };
  const Case cases[] = {{100, 100, 10, 1}, {37.3f, 211.9f, 16.47f, 1.25f}, {640, 360, 55, 2}, {80, 80, 10, 1.5f},
                        {5, 5, 0.3f, 1}};
  // One harness serves all the cases, so what was kept from one ring is there for the next. Radius
  // 10 comes back in the fourth case at another scale and place.
  SceneHarness h(1280, 720);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    h.scale = c.scale;
    DrawCtx ctx = h.frame();
    // A fill of 0 is fully transparent and adds no vertices, which leaves only the dashes to
    // compare.
    ctx.area_circle(c.cx, c.cy, c.r, 0, 0xCCFFA6B4, ring_dashed(4, 3));
    ImDrawList want(ImGui::GetDrawListSharedData());
    want._ResetForNewFrame();
    want.PushClipRectFullScreen();
    want.PushTexture(ctx.draw_list->_CmdHeader.TexRef);
    const ImVec2 centre(c.cx * c.scale, c.cy * c.scale);
    // The dash and gap angles use the unscaled radius, so the number of dashes does not change
    // with the display scale.
    const float radius = c.r * c.scale, dash = 4 / c.r, gap = 3 / c.r, two_pi = 2 * 3.14159265358979323846f;
    for (float a = 0; a < two_pi;) {
      // The last dash is cut at the full turn. At radius 55 the fiftieth would run from about 6.24
      // to 6.31 and ends at 6.28; at radius 0.3 a single dash already covers the whole circle.
      const float b = std::min(a + dash, two_pi);
      // Segments are counted at 96 to the full circle, with at least 4 in a dash: at radius 55 a
      // dash would get 2 and is given 4.
      want.PathArcTo(centre, radius, a, b, std::max(static_cast<int>(std::ceil(std::fabs(b - a) / two_pi * 96)), 4));
      want.PathStroke(0xCCFFA6B4, ImDrawFlags_None, 1.5f * c.scale);
      a = b + gap;
    }
    ASSERT_EQ(ctx.draw_list->VtxBuffer.Size, want.VtxBuffer.Size);
    ASSERT_EQ(ctx.draw_list->IdxBuffer.Size, want.IdxBuffer.Size);
    for (int i = 0; i < want.VtxBuffer.Size; ++i) {
      const ImDrawVert &got = ctx.draw_list->VtxBuffer[i], &exp = want.VtxBuffer[i];
      ASSERT_TRUE(got.pos.x == exp.pos.x && got.pos.y == exp.pos.y && got.col == exp.col) << i;
    }
    for (int i = 0; i < want.IdxBuffer.Size; ++i) ASSERT_EQ(ctx.draw_list->IdxBuffer[i], want.IdxBuffer[i]) << i;
  }
}

TEST(HeroIconName, PortraitAbove30PhysicalPixelsWhenLoaded) {
  SceneHarness h;
  DrawCtx ctx = h.frame();
  EXPECT_EQ(hero_icon_name(ctx, "axe", 15.5f).view(), "mm_axe");  // not loaded yet
  inject_image(h.store, "portrait_axe", 64, 64);
  // The argument is a radius: 15 is exactly 30 pixels across and not above the limit, while 15.5
  // makes 31.
  EXPECT_EQ(hero_icon_name(ctx, "axe", 15).view(), "mm_axe");
  EXPECT_EQ(hero_icon_name(ctx, "axe", 15.5f).view(), "portrait_axe");
  ctx.scale = 2;
  // The limit is in physical pixels: 7.6 at scale 2 is 30.4 across.
  EXPECT_EQ(hero_icon_name(ctx, "axe", 7.6f).view(), "portrait_axe");
  ctx.scale = 1;
  ctx.preview = 1;
  // Preview drawing takes a loaded portrait at any size, even this one of 2 pixels.
  EXPECT_EQ(hero_icon_name(ctx, "axe", 1).view(), "portrait_axe");
}

TEST(PanelBackground, ColourAndClampedAlpha) {
  struct Case {
    const char* panel;
    float base;
    uint32_t want;
  };
  // The packed value holds alpha, blue, green and red from the high byte down, so #ff6369 at 224
  // becomes E0 69 63 FF. The base alpha is multiplied by the percentage, 242 * 50 / 100 = 121 or
  // 0x79. A malformed colour gives white, and a missing or non-numeric alpha counts as 100.
  const Case cases[] = {
      {R"({"bg":"#ff6369","alpha":100})", 224, 0xE06963FFu},
      {R"({"bg":"#ff63","alpha":100})", 224, 0xE0FFFFFFu},
      {R"({"bg":7})", 235, 0xEBFFFFFFu},
      {R"({"bg":"#050506","alpha":50})", 242, 0x79060505u},
      {R"({"bg":"#050506","alpha":120})", 242, 0xFF060505u},  // 290 is no byte: 255
      {R"({"bg":"#050506","alpha":-5})", 242, 0x00060505u},
      {R"({"bg":"#050506","alpha":"x"})", 242, 0xF2060505u},
  };
  for (const Case& c : cases) {
    Json root = default_settings();
    root["panel"] = parse_json(c.panel).value();
    EXPECT_EQ(panel_bg_color(SettingsStore::preview(root), c.base), c.want) << c.panel;
  }
}

TEST(PanelRect, ReadsTheLayoutAndTheDrawingArea) {
  SceneHarness h;
  DrawCtx ctx = h.frame();
  const MinimapRect rect = default_minimap_rect(1080);
  PanelRect t = Scene::panel_rect(ctx, "T", rect);
  EXPECT_EQ(t.x, 5);
  EXPECT_EQ(t.y, 785);
  // Changed after the context was made: panel_rect reads the layout at each call, so the same
  // context sees the new place. The x of 5000 is pulled back to 1920 - 74 = 1846.
  h.settings.root["lay"] = {{"E", {{"x", 5000}, {"y", 10}, {"s", 0}}}};
  PanelRect e = Scene::panel_rect(ctx, "E", rect);
  EXPECT_EQ(e.s, 1);
  EXPECT_EQ(e.w, 74);
  EXPECT_EQ(e.x, 1846);
  EXPECT_EQ(e.y, 10);
}

TEST(NameBuf, TooLongNamesNameNothing) {
  NameBuf ok("mm_", "axe");
  EXPECT_EQ(ok.view(), "mm_axe");
  NameBuf huge("portrait_", std::string(200, 'a'));
  // The name is dropped whole rather than cut short, as a shortened one could match some other
  // picture.
  EXPECT_EQ(huge.view(), "");
}

TEST(Harness, ShapesSplitPerDrawCall) {
  ImguiHarness imgui;
  ImDrawList* list = imgui.begin_frame();
  list->AddRectFilled({0, 0}, {10, 10}, IM_COL32(255, 0, 0, 255));
  list->AddRectFilled({20, 0}, {30, 10}, IM_COL32(0, 255, 0, 255));
  list->AddLine({0, 50}, {100, 50}, IM_COL32_WHITE, 2);
  // Dear ImGui merges neighbouring primitives with the same state into one draw command, so the
  // split into shapes cannot rely on commands. The other tests' shape counts depend on this.
  auto s = shapes(*list);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].colour, IM_COL32(0, 255, 0, 255));
  expect_box(s[1], 20, 0, 30, 10);
  EXPECT_GE(s[0].texture, ImguiHarness::ATLAS_ID_BASE);  // Dear ImGui's own atlas was served
  // Taken before the frame ends, to be compared with the total handed to a renderer.
  int vertices = list->VtxBuffer.Size;
  ImDrawData* data = imgui.end_frame();
  EXPECT_EQ(data->TotalVtxCount, vertices);  // what a renderer would get is what the test reads
}

}  // namespace
