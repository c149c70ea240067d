// Wisdom-rune spots on the minimap frame, read back from the draw list.
#include <gtest/gtest.h>

#include "support/alloc_counter.h"
#include "support/scene_harness.h"
#include "text/text.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

constexpr ImU32 AMBER = 0xFF24B2FF, BLUE = 0xFFFFA952;
constexpr std::string_view CHECK = "\xEF\x80\x8C";

// The rune layer alone on a 260-pixel frame at (10, 20): map scale 1, world (0, 0) at (140, 150).
struct WisFixture {
  explicit WisFixture(float scale = 1) : h(1280, 720, scale) {
    h.settings.root["layers"] = {{"wis", true}};
    h.settings.root["rect"] = {{"x", 10}, {"y", 20}, {"w", 260}, {"h", 260}};
    for (const char* name : {"rn_8", "mm_axe", "mm_lina", "mm_pudge"}) inject_image(h.store, name, 32, 32);
  }
  // The spots with the user on team 2 facing axe (3) beside lina (2).
  std::vector<Shape> draw(const Json& spots, const char* extra = R"({"me":2})", uint8_t preview = 0,
                          uint8_t linear = 0) {
    Json snap = parse(extra);
    if (!snap.contains("h")) snap["h"] = parse(R"([{"n":"npc_dota_hero_axe","tm":3},{"n":"npc_dota_hero_lina","tm":2}])");
    snap["wis"] = spots;
    DrawCtx ctx = h.frame();
    ctx.preview = preview;
    ctx.linear = linear;
    Scene::draw(ctx, snap, 100, 1);
    return shapes(*ctx.draw_list);
  }
  SceneHarness h;
};

TEST(WisLayer, CaptureDiscIconAndRing) {
  struct Case {
    const char* cap;
    const char* snap;
    const char* icon;
    ImU32 ring;
  };
  const Case cases[] = {
      {"?", R"({"me":2})", "rn_8", AMBER},
      {"npc_dota_hero_axe", R"({"me":2})", "mm_axe", AMBER},
      {"npc_dota_hero_lina", R"({"me":2})", "mm_lina", BLUE},
      {"npc_dota_hero_pudge", R"({"me":2})", "mm_pudge", BLUE},  // not in the match at all
      {"axe", R"({"me":2})", "mm_axe", BLUE},                    // no prefix: not an enemy's "n"
      {"npc_dota_hero_axe", R"({"me":3})", "mm_axe", BLUE},
      {"npc_dota_hero_lina", R"({"me":3})", "mm_lina", AMBER},
      {"npc_dota_hero_lina", R"({"me":3.7})", "mm_lina", AMBER},  // read toward zero
      {"npc_dota_hero_axe", R"({"me":5})", "mm_axe", AMBER},
      {"npc_dota_hero_axe", R"({})", "mm_axe", AMBER},
      {"npc_dota_hero_axe", R"({"h":7})", "mm_axe", BLUE},  // no heroes: nobody is an enemy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cap << " " << c.snap);
    WisFixture w;
    auto drawn = w.draw({{{"cap", c.cap}, {"s", "no"}}}, c.snap);
    ASSERT_EQ(drawn.size(), 3u);
    const Shape& disc = drawn[0];
    EXPECT_EQ(disc.colour, 0xCC000000u);
    EXPECT_EQ(disc.vertices, 128u);  // 64 segments
    EXPECT_NEAR((disc.max.x - disc.min.x) / 2, 10.5f, 0.02f);  // radius 8.5 + 1.5, with its fringe
    EXPECT_NEAR((disc.min.x + disc.max.x) / 2, 140, 0.01f);
    // The round icon: half-side 8.5 rounded to 9, around the spot.
    const Shape& icon = drawn[1];
    EXPECT_EQ(icon.texture, w.h.texture_of(c.icon, 18, 18));
    EXPECT_NEAR(icon.min.x, 131, 0.51f);
    EXPECT_NEAR(icon.max.y, 159, 0.51f);
    EXPECT_GT(icon.vertices, 16u);
    const Shape& ring = drawn[2];
    EXPECT_NE(std::find(ring.colours.begin(), ring.colours.end(), c.ring), ring.colours.end());
    EXPECT_EQ(ring.vertices, 128u);  // 64 points of a closed 2-pixel stroke
    EXPECT_NEAR((ring.max.x - ring.min.x) / 2, 11.5f, 0.1f);
  }
}

TEST(WisLayer, WhichSpotsAreDrawn) {
  struct Case {
    const char* spot;
    size_t shapes;  // 3: a capture, 1: the check glyph
  };
  const Case cases[] = {
      {R"({"s":"yes"})", 1},
      {R"({"cap":"","s":"yes"})", 1},
      {R"({"cap":7,"s":"yes"})", 1},  // not text: no capture
      {R"({"s":"no"})", 0},
      {R"({"s":"Yes"})", 0},
      {R"({})", 0},
      {R"({"cap":"?","s":"yes"})", 3},  // a capture whatever "s" holds
      {R"({"cap":"?"})", 3},
      {R"("yes")", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spot);
    WisFixture w;
    EXPECT_EQ(w.draw(Json::array({parse(c.spot)})).size(), c.shapes);
  }
  WisFixture w;
  EXPECT_TRUE(w.draw(parse(R"({"s":"yes"})")).empty());  // "wis" not an array
}

TEST(WisLayer, CheckGlyphBesideTheSpot) {
  struct Case {
    float size_setting;
    float glyph, offset;
  };
  const Case cases[] = {
      {100, 12, 7},
      {50, 11, 4},     // 6 is below the 11-pixel floor; the offset 3.5 rounds away from zero
      {200, 24, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_setting);
    WisFixture w;
    w.h.settings.root["style"]["wis"]["size"] = c.size_setting;
    auto drawn = w.draw(parse(R"([{"s":"yes","x":0,"y":0}])"));
    ASSERT_EQ(drawn.size(), 1u);
    TextTexture tt = w.h.store.text_texture(w.h.device, FONT_ICONS, CHECK, c.glyph, 0x8CD63D, true, 204, 1, 1);
    ASSERT_NE(tt.tex.GetTexID(), 0u);
    EXPECT_EQ(drawn[0].texture, tt.tex.GetTexID());
    DrawCtx ctx = w.h.frame();
    EXPECT_FLOAT_EQ(drawn[0].min.x, 140 + c.offset - tt.anchor_x);
    EXPECT_FLOAT_EQ(drawn[0].min.y, ctx.baseline_centred(FONT_ICONS, c.glyph, 150 - c.offset) - tt.baseline_y);
  }
}

TEST(WisLayer, LayerAlphaAndMissingIcons) {
  WisFixture w;
  w.h.settings.root["style"]["wis"]["alpha"] = 50;
  auto drawn = w.draw(parse(R"([{"cap":"npc_dota_hero_zuus"},{"cap":"?","x":2000}])"));
  ASSERT_EQ(drawn.size(), 5u);  // no "mm_zuus" loaded: disc and ring only
  EXPECT_EQ(drawn[0].colour, 0x66000000u);
  EXPECT_NE(std::find(drawn[1].colours.begin(), drawn[1].colours.end(), 0x80FFA952u), drawn[1].colours.end());
  EXPECT_EQ(alpha_of(drawn[3].colour), 128u);  // the icon's tint
}

TEST(WisLayer, WholePixelsOutsidePreview) {
  // World x 100 lands at 141.37 logical; at UI scale 1.5 that is 212.06 physical.
  WisFixture w(1.5f);
  inject_image(w.h.store, "portrait_axe", 64, 64);
  auto drawn = w.draw(parse(R"([{"cap":"npc_dota_hero_axe","x":100}])"));
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_NEAR((drawn[0].min.x + drawn[0].max.x) / 2, 212, 0.01f);
  // 2 × 8.5 × 1.5 = 25.5 physical pixels is under 30: the minimap icon, half-side 12.75 → 13.
  EXPECT_EQ(drawn[1].texture, w.h.texture_of("mm_axe", 26, 26));
  EXPECT_NEAR(drawn[1].min.x, 199, 0.51f);

  // Preview: the fractional place, and the portrait once it is loaded.
  drawn = w.draw(parse(R"([{"cap":"npc_dota_hero_axe","x":100}])"), R"({"me":2})", 1, 1);
  ASSERT_EQ(drawn.size(), 3u);
  const float px = world_to_minimap({10, 20, 260, 260}, 100, 0).x * 1.5f;
  EXPECT_NEAR((drawn[0].min.x + drawn[0].max.x) / 2, px, 0.01f);
  EXPECT_NEAR(drawn[1].min.x, px - 12.75f, 0.51f);
  auto portrait = w.h.store.texture_linear(w.h.device, "portrait_axe", 25.5f, 25.5f);
  ASSERT_TRUE(portrait);
  EXPECT_EQ(drawn[1].texture, portrait->GetTexID());
}

TEST(WisLayer, UndrawablePlacesAndSizes) {
  WisFixture w;
  EXPECT_TRUE(w.draw(parse(R"([{"cap":"?","x":1e300},{"s":"yes","y":-1e39}])")).empty());
  w.h.settings.root["style"]["wis"]["size"] = 1e39;  // infinite once a float
  EXPECT_TRUE(w.draw(parse(R"([{"cap":"?"},{"s":"yes"}])")).empty());
  w.h.settings.root["style"]["wis"]["size"] = -100;  // a negative radius: no disc or ring
  for (const Shape& s : w.draw(parse(R"([{"cap":"?"}])"))) EXPECT_LT(s.texture, ImguiHarness::ATLAS_ID_BASE);
}

TEST(WisLayer, SteadyFramesAllocateNothing) {
  if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are counted only in the sanitizer build";
  WisFixture w;
  const Json spots = parse(R"([{"cap":"npc_dota_hero_axe","x":-3000},{"cap":"?"},{"s":"yes","x":3000}])");
  w.draw(spots);
  Json snap = parse(R"({"me":2,"h":[{"n":"npc_dota_hero_axe","tm":3}]})");
  snap["wis"] = spots;
  DrawCtx ctx = w.h.frame();
  EXPECT_EQ(AllocationCounter::count([&] { Scene::draw(ctx, snap, 100, 1); }), 0);
  EXPECT_EQ(shapes(*ctx.draw_list).size(), 3 + 3 + 1u);
}

}  // namespace
