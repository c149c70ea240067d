// Lotus counts on the minimap frame, read back from the draw list.
#include <gtest/gtest.h>

#include "support/alloc_counter.h"
#include "support/scene_harness.h"
#include "text/text.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

// Blue is in the high byte and red in the low one, the reverse of the order in the setting's text.
constexpr uint32_t LOTUS_RGB = 0xD59AFF;  // the default #ff9ad5

// The lotus layer alone on a frame of width w at (10, 20).
struct LotusFixture {
  // Replaces the whole "layers" object, so no other layer is switched on and the textured shapes
  // are the counts alone.
  explicit LotusFixture(float w = 260, float scale = 1) : h(1280, 720, scale) {
    h.settings.root["layers"] = {{"lotus", true}};
    h.settings.root["rect"] = {{"x", 10}, {"y", 20}, {"w", w}, {"h", w}};
  }
  std::vector<Shape> draw(const Json& pools, uint8_t preview = 0) {
    DrawCtx ctx = h.frame();
    ctx.preview = preview;
    Scene::draw(ctx, {{"lotus", pools}}, 100, 1);
    return textured_shapes(*ctx.draw_list);
  }
  // The bitmap the layer should have asked for, and where it goes when centred on (x, y).
  TextTexture text(std::string_view s, float size, uint32_t rgb = LOTUS_RGB) {
    return h.store.text_texture(h.device, FONT_BOLD, s, size * h.scale, rgb, true, 230, 1, h.scale);
  }
  // Takes the centre in unscaled units. The x is scaled and rounded to a whole pixel before the
  // anchor is subtracted, so the bitmap is not drawn between pixels.
  void expect_text_at(const Shape& drawn, std::string_view s, float size, float x, float y) {
    TextTexture tt = text(s, size);
    // Without this, two missing textures would both have id 0 and compare equal.
    ASSERT_NE(tt.tex.GetTexID(), 0u);
    EXPECT_EQ(drawn.texture, tt.tex.GetTexID()) << s;
    DrawCtx ctx = h.frame();
    const float left = std::round(x * h.scale) - tt.anchor_x;
    const float top = ctx.baseline_centred(FONT_BOLD, size, y) - tt.baseline_y;
    EXPECT_FLOAT_EQ(drawn.min.x, left);
    EXPECT_FLOAT_EQ(drawn.min.y, top);
    EXPECT_FLOAT_EQ(drawn.max.x, left + tt.width);
  }
  SceneHarness h;
};

// The zero test comes before the cut: 0.4 and -0.4 are drawn as "0", while an exact 0 draws
// nothing. Numbers too large for a 64-bit integer stop at its limits instead of overflowing.
TEST(LotusLayer, CountIsTheIntegerPart) {
  struct Case {
    const char* n;
    const char* shown;  // nullptr: no text
  };
  const Case cases[] = {
      {"3", "3"},       {"2.7", "2"},   {"0.4", "0"}, {"-0.4", "0"},
      {"-2", "-2"},     {"-2.9", "-2"}, {"1e300", "9223372036854775807"},
      {"-1e300", "-9223372036854775808"},
      {"0", nullptr},   {"0.0", nullptr}, {"\"3\"", nullptr}, {"null", nullptr}, {"true", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    LotusFixture l;
    auto drawn = l.draw(Json::array({parse(std::string(R"({"x":0,"y":0,"n":)") + c.n + "}")}));
    if (c.shown == nullptr) {
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    ASSERT_EQ(drawn.size(), 1u);
    // The world origin falls on the frame's centre, 10 + 130 = 140 and 20 + 130 = 150.
    l.expect_text_at(drawn[0], c.shown, 13, 140, 150);
  }
  LotusFixture l;
  EXPECT_TRUE(l.draw(Json::array({7, parse(R"({"x":0})")})).empty());  // no "n" anywhere
  EXPECT_TRUE(l.draw(parse(R"({"n":3})")).empty());                    // not an array
}

// The factor q is width / 260 × scale / 100, rounded to eighths and then kept within 0.85 to 1.6.
// The text size is 13 × q × size / 100, rounded when live. For width 300, 1.154 becomes 1.125 and
// 14.625 becomes 15.
TEST(LotusLayer, TextSizeFromTheMapScaleInEighths) {
  struct Case {
    float rect_w;
    float scale_setting;
    float lotus_size;
    uint8_t preview;
    float text_size;
  };
  const Case cases[] = {
      {300, 100, 100, 0, 15},       // q = 1.125: 14.625
      {300, 100, 100, 1, 14.625f},  // not rounded in preview
      {150, 100, 100, 0, 11},       // q = 0.625, kept at 0.85: 11.05
      {260, 200, 100, 0, 21},       // q = 2, kept at 1.6: 20.8
      {260, 100, 50, 0, 7},         // 6.5, away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect_w << " " << c.scale_setting << " " << c.lotus_size << " "
                                    << int(c.preview));
    LotusFixture l(c.rect_w);
    l.h.settings.root["scale"] = c.scale_setting;
    l.h.settings.root["style"]["lotus"]["size"] = c.lotus_size;
    auto drawn = l.draw(parse(R"([{"n":3,"x":1000,"y":-2000}])"), c.preview);
    ASSERT_EQ(drawn.size(), 1u);
    // Compares the texture alone, as the size decides which bitmap is requested; the position does
    // not matter here.
    EXPECT_EQ(drawn[0].texture, l.text("3", c.text_size).tex.GetTexID());
  }
}

// The two pools sit in opposite corners of the world. The left edge, 10, becomes 15 at scale 1.5,
// and an opacity of 40 percent gives 0.4 × 255 = 102.
TEST(LotusLayer, PlaceColourAndScale) {
  LotusFixture l(260, 1.5f);
  l.h.settings.root["style"]["lotus"]["color"] = "#102030";
  l.h.settings.root["style"]["lotus"]["alpha"] = 40;
  auto drawn = l.draw(parse(R"([{"n":1,"x":-9472,"y":9472},{"n":2,"x":9472,"y":-9472}])"));
  ASSERT_EQ(drawn.size(), 2u);
  TextTexture one = l.text("1", 13, 0x302010);
  EXPECT_EQ(drawn[0].texture, one.tex.GetTexID());
  EXPECT_EQ(drawn[1].texture, l.text("2", 13, 0x302010).tex.GetTexID());
  EXPECT_FLOAT_EQ(drawn[0].min.x, 15 - one.anchor_x);  // centred on the frame's left edge
  EXPECT_EQ(alpha_of(drawn[0].colour), 102u);

  l.h.settings.root["style"]["lotus"]["color"] = "#12345";  // unreadable: white
  drawn = l.draw(parse(R"([{"n":1}])"));
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].texture, l.text("1", 13, 0xFFFFFF).tex.GetTexID());
}

// 1e39 fits a double but not a float, whose largest value is about 3.4e38, so both places and
// sizes must be checked after narrowing.
TEST(LotusLayer, UndrawablePlacesAndSizes) {
  LotusFixture l;
  EXPECT_TRUE(l.draw(parse(R"([{"n":3,"x":1e300},{"n":3,"y":1e39}])")).empty());
  l.h.settings.root["style"]["lotus"]["size"] = 1e39;  // infinite once a float
  EXPECT_TRUE(l.draw(parse(R"([{"n":3}])")).empty());
  l.h.settings.root["style"]["lotus"]["size"] = -100;
  EXPECT_TRUE(l.draw(parse(R"([{"n":3}])")).empty());
}

TEST(LotusLayer, SteadyFramesAllocateNothing) {
  if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are counted only in the sanitizer build";
  LotusFixture l;
  Json snap = {{"lotus", parse(R"([{"n":3,"x":-3000},{"n":12,"x":3000},{"n":-1e300}])")}};
  // The first draw creates the three text bitmaps, so the counted one finds them ready.
  l.draw(snap["lotus"]);
  // Made before counting starts, so that preparing a frame is not charged to the layer.
  DrawCtx ctx = l.h.frame();
  EXPECT_EQ(AllocationCounter::count([&] { Scene::draw(ctx, snap, 100, 1); }), 0);
  // Shows that the counted frame really drew its texts; an empty frame would also allocate
  // nothing.
  EXPECT_EQ(textured_shapes(*ctx.draw_list).size(), 3u);
}

}  // namespace
