/*
 * Draws the fog layer into an ImGui draw list and reads the shapes back to check the marks for
 * enemies out of sight. Snapshots are small JSON objects. The fixture pairs them with settings and
 * a clock of 1000, calls Scene::draw_fog alone, and the tests split the result into untextured
 * shapes (disc first, ring after it) and textured ones (picture, then age text). The scene lives
 * as long as its harness, so a mark's remembered position carries from one draw to the next within
 * a test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/scene_harness.h"
#include "text/text.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

// The world x shown on pixel column px of a 260-pixel frame at the origin.
double world_x(double px) { return px / 260 * 18944 - 9472; }

// Packed as alpha, blue, green, red from the high byte down, so masking with 0x00FFFFFF leaves the
// colour and frees the top byte for another alpha.
constexpr uint32_t RING = 0xFF6963FF;  // "#ff6369"

// Looks through the whole colour list of the shape, because an anti-aliased stroke also has
// transparent fringe vertices and its first colour need not be the solid one.
bool has_colour(const Shape& s, ImU32 c) { return std::find(s.colours.begin(), s.colours.end(), c) != s.colours.end(); }

// With the 260-pixel frame at the origin and scale 1, frame pixels equal screen pixels. GoogleTest
// builds a new fixture for each test, so settings and remembered positions do not leak between
// tests, though they do between draws of one test.
struct FogTest : ::testing::Test {
  SceneHarness h{1920, 1080, 1};
  std::optional<DrawCtx> ctx;

  FogTest() { h.settings.root["rect"] = {{"x", 0}, {"y", 0}, {"w", 260}, {"h", 260}}; }

  // One frame of the fog layer alone, at full layer alpha.
  ImDrawList& draw(const Json& snap, double now, float size = 1) {
    // Replaces the previous context, so finish reading one returned list before calling draw
    // again. It stays a member so that a test can also inspect its alpha afterwards.
    ctx.emplace(h.frame());
    LayerFrame f = scene_frame(h.settings, h.height, now);
    f.size = size;
    Scene::draw_fog(*ctx, snap, f);
    return *ctx->draw_list;
  }

  // An enemy axe at pixel (px, 130), seen `age` seconds before 1000.
  static Json axe(double age, double px = 130) {
    // The sighting time is stored as an absolute value, 1000 - age, so the age holds only when the
    // frame is drawn with now = 1000. World y 0 is the middle row, pixel 130.
    return {{"h", {{{"n", "npc_dota_hero_axe"}, {"tm", 3}, {"a", 1}, {"v", 0}, {"x", world_x(px)}, {"y", 0},
                    {"s", 1000 - age}}}}};
  }

  // Requests the text with the arguments the layer is expected to use and compares texture ids, so
  // a difference in font, size or colour shows up as another texture.
  ImTextureID text_id(std::string_view text, float size) {
    return h.store.text_texture(h.device, FONT_SEMIBOLD, text, size * h.scale, 0xFFFFFF, true, 217, 1, h.scale)
        .tex.GetTexID();
  }
};

TEST_F(FogTest, UnseenEnemyWithPortraitDashedRingAndAge) {
  inject_image(h.store, "portrait_axe", 64, 64);
  ImDrawList& list = draw(axe(30), 1000);
  auto plain = untextured_shapes(list);
  ASSERT_EQ(plain.size(), 14u);  // the disc and thirteen dashes
  EXPECT_EQ(plain[0].colour, 0xCC000000u);
  EXPECT_NEAR(plain[0].min.x, 119.5f, 0.01f);  // radius 10 and the anti-aliased fringe
  EXPECT_NEAR(plain[0].max.y, 140.5f, 0.01f);
  // Starts inverted so that the first dash replaces both corners. The union of the dashes' bounds
  // then shows that they lie on one circle of the right radius.
  ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
  for (size_t i = 1; i < plain.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(has_colour(plain[i], RING));
    // Five segments have six points, and a thick anti-aliased line takes four vertices a point: 6
    // × 4 = 24.
    EXPECT_EQ(plain[i].vertices, 24u);  // five segments of 0.3 rad or less, each stroked thick
    lo = {std::min(lo.x, plain[i].min.x), std::min(lo.y, plain[i].min.y)};
    hi = {std::max(hi.x, plain[i].max.x), std::max(hi.y, plain[i].max.y)};
  }
  // Radius 10, half of the 1.5-pixel stroke and the fringe on each side.
  EXPECT_NEAR(lo.x, 130 - 11.25f, 0.05f);
  // 10 + 0.75 + 0.5 = 11.25.
  EXPECT_NEAR(hi.x, 130 + 11.25f, 0.05f);
  EXPECT_NEAR(lo.y, 130 - 11.25f, 0.05f);

  auto images = textured_shapes(list);
  ASSERT_EQ(images.size(), 2u);
  // The picture radius 8.5 rounds to 9, which gives an 18-pixel texture running from 130 - 9 = 121
  // to 139.
  EXPECT_EQ(images[0].texture, h.texture_of("portrait_axe", 18, 18));
  EXPECT_NEAR(images[0].min.x, 121, 0.6f);
  EXPECT_NEAR(images[0].max.y, 139, 0.6f);
  EXPECT_GT(images[0].vertices, 4u);  // round
  EXPECT_EQ(images[1].texture, text_id("0:30", 9));
  TextTexture tt = h.store.text_texture(h.device, FONT_SEMIBOLD, "0:30", 9, 0xFFFFFF, true, 217, 1, 1);
  // 130 + 8.5 + 2 = 140.5, which lands on pixel row 141.
  const float baseline = 141 + font_metrics(FONT_SEMIBOLD, 9).ascent;  // top 2 below the radius 8.5
  EXPECT_FLOAT_EQ(images[1].min.y, baseline - tt.baseline_y);
  EXPECT_FLOAT_EQ(images[1].min.x, 130 - tt.anchor_x);
  EXPECT_EQ(images[1].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(ctx->alpha, 1);
}

// Both bounds are exclusive: with the default limit of 90 s, age 45 is still full and age 90 is
// still drawn. A missing sighting time counts as no age, so the mark stays even with a limit of 0.
TEST_F(FogTest, AgeDimsAfterHalfTheLimitAndEndsAtIt) {
  struct Case {
    const char* name;
    double age;
    const char* fog;  // style.fog
    size_t shapes;
    uint32_t ring_alpha;
  };
  const Case cases[] = {
      {"half the limit: full", 45, nullptr, 15, 255},  // disc, thirteen dashes, age text
      {"past half: dimmed", 45.1, nullptr, 15, 0x99},
      {"past half without fade", 45.1, R"({"fade":false})", 15, 255},
      {"at the limit", 90, nullptr, 15, 0x99},
      {"past the limit", 90.01, nullptr, 0, 0},
      {"limit 0, no sighting time", 0, R"({"max":0})", 14, 255},  // no age text under one second
      {"negative age", -5, nullptr, 14, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the defaults each time, otherwise one case's fog keys would remain for the next.
    // The frame rectangle has to be carried over because the defaults replace the whole root.
    Json root = default_settings();
    root["rect"] = h.settings.root["rect"];
    if (c.fog) root["style"]["fog"].update(parse(c.fog));
    h.settings.root = root;
    Json snap = axe(c.age);
    if (c.age == 0) snap["h"][0].erase("s");
    ImDrawList& list = draw(snap, 1000);
    auto all = shapes(list);
    ASSERT_EQ(all.size(), c.shapes);
    if (c.shapes == 0) continue;
    auto plain = untextured_shapes(list);
    // Dimming multiplies by 0.6: the disc goes from 204 to 122.4, stored as 122, and the ring from
    // 255 to 153 (0x99).
    EXPECT_EQ(alpha_of(plain[0].colour), c.ring_alpha == 255 ? 204u : 122u);
    EXPECT_TRUE(has_colour(plain.back(), (RING & 0x00FFFFFFu) | (c.ring_alpha << 24)));
  }
}

// A mark needs a numeric non-zero "a", a team other than "me" (2 when absent) and no non-zero
// number in "v". A boolean does not count as a number, so "v":true leaves the unit unseen and
// "a":true does not make it alive. Entries that are not objects are skipped, and a list that is
// not an array is ignored.
TEST_F(FogTest, WhichUnitsAreMarked) {
  struct Case {
    const char* snap;
    size_t marks;
  };
  const Case cases[] = {
      {R"({"h":[{"n":"a","tm":3,"a":1,"v":1}]})", 0},
      {R"({"h":[{"n":"a","tm":3,"a":1}]})", 1},
      {R"({"h":[{"n":"a","tm":3,"a":1,"v":true}]})", 1},
      {R"({"h":[{"n":"a","tm":3,"a":1,"v":0.5}]})", 0},
      {R"({"h":[{"n":"a","tm":3}]})", 0},
      {R"({"h":[{"n":"a","tm":3,"a":0}]})", 0},
      {R"({"h":[{"n":"a","tm":3,"a":true}]})", 0},
      {R"({"h":[{"n":"a","tm":2,"a":1}]})", 0},
      {R"({"me":3,"h":[{"n":"a","tm":2.7,"a":1}]})", 1},
      {R"({"h":[7,"x",{"n":"a","tm":3,"a":1}],"cl":[{"tm":3,"a":1},{"tm":3,"a":1,"v":2}]})", 2},
      {R"({"h":{"n":"a","tm":3,"a":1}})", 0},
      {R"([{"n":"a","tm":3,"a":1}])", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snap);
    ImDrawList& list = draw(parse(c.snap), 1000);
    size_t discs = 0;
    // One disc per mark, whatever the number of dashes. The exact colour matches undimmed marks,
    // which these are, having no sighting time.
    for (const Shape& s : untextured_shapes(list)) discs += s.colour == 0xCC000000u;
    EXPECT_EQ(discs, c.marks);
  }
}

// The snapshot holds three unseen enemies. The hero named in "charge" loses its fog mark only if
// the charge layer would draw it, so a disabled or muted layer must bring the mark back, or the
// unit would vanish from the map.
TEST_F(FogTest, ChargerIsLeftToTheChargeLayerWhileItIsOn) {
  Json snap = parse(R"({"gs":7,
    "h":[{"n":"npc_dota_hero_spirit_breaker","tm":3,"a":1,"x":0,"y":0},{"n":"npc_dota_hero_axe","tm":3,"a":1}],
    "cl":[{"n":"npc_dota_hero_spirit_breaker","tm":3,"a":1,"x":3000}],
    "charge":{"n":"npc_dota_hero_spirit_breaker","tg":"npc_dota_hero_lina"}})");
  struct Case {
    const char* name;
    const char* settings;
    size_t marks;
  };
  const Case cases[] = {
      {"charge layer on", R"({"layers":{"charge":true}})", 2},  // the unit in "cl" keeps its mark
      {"charge layer off", R"({"layers":{"charge":false}})", 3},
      {"switch not the value true", R"({"layers":{"charge":1}})", 3},
      {"charge muted", R"({"layers":{"charge":true},"chargeOff":{"gs":7,"ids":{"lina":true}}})", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json root = default_settings();
    // The second argument merges nested objects; without it the case's "layers" would replace the
    // default switches altogether.
    root.update(parse(c.settings), true);
    root["rect"] = h.settings.root["rect"];
    h.settings.root = root;
    size_t discs = 0;
    for (const Shape& s : untextured_shapes(draw(snap, 1000))) discs += s.colour == 0xCC000000u;
    EXPECT_EQ(discs, c.marks);
  }
}

// The steps depend on their order, since each is compared with the centre kept by the one before:
// 131 stays at 130 early on, but at 132 once the mark has moved there.
TEST_F(FogTest, MarksHoldStillAgainstOnePixelOfJitter) {
  struct Step {
    double px;
    float centre;
  };
  // Whole pixels: 1 away keeps the old centre, 2 away moves it.
  for (Step s : {Step{130, 130}, Step{131, 130}, Step{129, 130}, Step{132, 132}, Step{131, 132}}) {
    SCOPED_TRACE(s.px);
    const Shape disc = untextured_shapes(draw(axe(0, s.px), 1000)).at(0);
    EXPECT_NEAR((disc.min.x + disc.max.x) / 2, s.centre, 0.01f);
  }
  // What is remembered is the centre drawn, 132, not the latest position, 131. Otherwise slow
  // drift would never add up to a move.
  EXPECT_FLOAT_EQ(h.scene.fog_positions.at("npc_dota_hero_axe").x, 132);

  // Unrounded in preview: the limit is 1.5 pixels.
  SceneHarness p;
  // A separate harness, so the preview starts without the position remembered above.
  p.settings.root["rect"] = h.settings.root["rect"];
  for (Step s : {Step{130, 130}, Step{131.4, 130}, Step{131.6, 131.6}}) {
    SCOPED_TRACE(s.px);
    DrawCtx pc = p.frame();
    pc.preview = 1;
    LayerFrame f = scene_frame(p.settings, p.height, 1000);
    Scene::draw_fog(pc, axe(0, s.px), f);
    const Shape disc = untextured_shapes(*pc.draw_list).at(0);
    EXPECT_NEAR((disc.min.x + disc.max.x) / 2, s.centre, 0.01f);
  }
}

TEST_F(FogTest, PictureAndRingStyles) {
  inject_image(h.store, "mm_axe", 32, 32);
  enum Icon { NONE, SQUARE, ROUND };
  struct Case {
    const char* fog;
    bool disc;
    Icon icon;
    size_t rings;
    uint32_t ring;
  };
  // Only the minimap icon is loaded, so the default portrait style falls back to it, cut round. An
  // unknown ring value gives a solid ring, and the three-digit colour is not read and turns white.
  const Case cases[] = {
      {R"({"style":"mm"})", false, SQUARE, 13, RING},
      {R"({"style":"plain"})", true, NONE, 13, RING},
      {R"({"ring":"solid"})", true, ROUND, 1, RING},  // the portrait is not loaded: the minimap icon
      {R"({"ring":7})", true, ROUND, 1, RING},
      {R"({"ring":"none"})", true, ROUND, 0, RING},
      {R"({"color":"#f63"})", true, ROUND, 13, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fog);
    Json root = default_settings();
    root["rect"] = h.settings.root["rect"];
    root["style"]["fog"].update(parse(c.fog));
    h.settings.root = root;
    ImDrawList& list = draw(axe(0), 1000);
    auto plain = untextured_shapes(list);
    const bool disc = !plain.empty() && plain[0].colour == 0xCC000000u;
    EXPECT_EQ(disc, c.disc);
    // The flag counts as 0 or 1 here, leaving just the ring's shapes.
    ASSERT_EQ(plain.size() - disc, c.rings);
    if (c.rings > 0) {
      EXPECT_TRUE(has_colour(plain.back(), c.ring));
    }
    auto images = textured_shapes(list);
    ASSERT_EQ(images.size(), c.icon == NONE ? 0u : 1u);
    if (c.icon == SQUARE) {
      // Side 2R = 17 from 121.5, square corners.
      EXPECT_EQ(images[0].texture, h.texture_of("mm_axe", 17, 17));
      EXPECT_EQ(images[0].vertices, 4u);
      EXPECT_FLOAT_EQ(images[0].min.x, 122);
    } else if (c.icon == ROUND) {
      EXPECT_EQ(images[0].texture, h.texture_of("mm_axe", 18, 18));
      EXPECT_GT(images[0].vertices, 4u);
    }
  }
}

// Seconds are cut, not rounded (65.9 gives 1:05), and minutes run on past an hour. No picture is
// loaded, so a textured shape can only be the text.
TEST_F(FogTest, AgeTextAndItsSwitch) {
  struct Case {
    double age;
    const char* text;
    const char* fog;
    uint32_t alpha;
  };
  const Case cases[] = {
      {0.5, nullptr, nullptr, 0},
      {1.0, "0:01", nullptr, 255},
      {65.9, "1:05", R"({"max":4000})", 255},
      {3600, "60:00", R"({"max":4000})", 153},  // past half the limit: dimmed
      {30, nullptr, R"({"timer":false})", 0},
      {30, "0:30", R"({"timer":true})", 128},  // the preview's eased switch below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    Json root = default_settings();
    root["rect"] = h.settings.root["rect"];
    if (c.fog) root["style"]["fog"].update(parse(c.fog));
    // The value under "~k" stands in for the switch while it eases: 0.5 × 255 = 127.5, giving
    // alpha 128.
    if (c.alpha == 128) root["~k"] = {{"style.fog.timer", 0.5}};
    h.settings.root = root;
    auto images = textured_shapes(draw(axe(c.age), 1000));
    if (c.text == nullptr) {
      EXPECT_TRUE(images.empty());
      continue;
    }
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].texture, text_id(c.text, 9));
    EXPECT_EQ(alpha_of(images[0].colour), c.alpha);
  }
}

TEST_F(FogTest, SizesAtScaleAndImpossibleValues) {
  // Frame 520 wide at 1.25: R = 17, mark at physical (325, 325), ring radius 23.125.
  SceneHarness big(1920, 1080, 1.25f);
  big.settings.root["rect"] = {{"x", 0}, {"y", 0}, {"w", 520}, {"h", 520}};
  inject_image(big.store, "portrait_axe", 64, 64);
  DrawCtx bc = big.frame();
  Scene::draw_fog(bc, axe(30), scene_frame(big.settings, big.height, 1000));
  auto plain = untextured_shapes(*bc.draw_list);
  ASSERT_FALSE(plain.empty());
  // The ring lies 1.5 outside the picture radius: (17 + 1.5) × 1.25 = 23.125, plus half a pixel of
  // fringe.
  EXPECT_NEAR(plain[0].max.x, 325 + 23.125f + 0.5f, 0.01f);
  auto images = textured_shapes(*bc.draw_list);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].texture, big.texture_of("portrait_axe", 42, 42));  // 17 × 1.25 = 21.25 → 21
  EXPECT_EQ(images[1].texture,
            big.store.text_texture(big.device, FONT_SEMIBOLD, "0:30", 17 * 1.25f, 0xFFFFFF, true, 217, 1, 1.25f)
                .tex.GetTexID());

  // A position beyond any float draws nothing and is not remembered; a negative size leaves
  // no disc and no ring.
  Json far = axe(30);
  far["h"][0]["x"] = 1e300;
  EXPECT_TRUE(shapes(draw(far, 1000)).empty());
  // Must come before the next draw, which stores a valid position under the same name.
  EXPECT_FALSE(h.scene.fog_positions.count("npc_dota_hero_axe"));
  EXPECT_TRUE(untextured_shapes(draw(axe(30), 1000, -1)).empty());

  // Dashes too short to matter on a huge ring: the ring is drawn solid, not as thousands of arcs.
  auto huge = untextured_shapes(draw(axe(30), 1000, 100));
  // The disc and one closed ring.
  ASSERT_EQ(huge.size(), 2u);
  EXPECT_TRUE(has_colour(huge[1], RING));
}

}  // namespace
