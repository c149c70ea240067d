// Ward icons and their vision circles on the minimap frame, read back from the draw list.
#include <gtest/gtest.h>

#include "support/alloc_counter.h"
#include "support/scene_harness.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

// Wards with their vision on a 260-pixel frame at (10, 20): map scale 1, world (0, 0) at
// (140, 150); both eye images loaded.
struct WardsFixture {
  explicit WardsFixture(float scale = 1) : h(1280, 720, scale) {
    h.settings.root["layers"] = {{"wards", true}, {"wardr", true}};
    h.settings.root["rect"] = {{"x", 10}, {"y", 20}, {"w", 260}, {"h", 260}};
    inject_image(h.store, "eye_obs", 32, 32);
    inject_image(h.store, "eye_sentry", 32, 32);
  }
  std::vector<Shape> draw(const Json& wards) {
    DrawCtx ctx = h.frame();
    Scene::draw(ctx, {{"wards", wards}}, 100, 1);
    alpha_after = ctx.alpha;
    return shapes(*ctx.draw_list);
  }
  SceneHarness h;
  float alpha_after = 0;
};

bool has_colour(const Shape& s, ImU32 colour) {
  return std::find(s.colours.begin(), s.colours.end(), colour) != s.colours.end();
}

constexpr float OBS_R = 260 * 1600 / 18944.0f, SENTRY_R = 260 * 900 / 18944.0f;

TEST(WardsLayer, KindRadiusColoursAndRing) {
  struct Case {
    const char* ward;
    const char* icon;
    float radius;
    ImU32 fill, ring;
    size_t ring_pieces;  // 1 = solid, else dashes
    ImU32 icon_alpha;
  };
  const Case cases[] = {
      {R"({"k":"obs"})", "eye_obs", OBS_R, 0x1424B2FF, 0x9924B2FF, 1, 255},
      {R"({"k":"sen"})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 1, 255},
      {R"({"k":"OBS"})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 1, 255},
      {R"({})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 1, 255},
      {R"({"k":"sen","r":1200})", "eye_sentry", 260 * 1200 / 18944.0f, 0x12FFA952, 0xAAFFA952, 1, 255},
      {R"({"k":"obs","r":0})", "eye_obs", OBS_R, 0x1424B2FF, 0x9924B2FF, 1, 255},
      {R"({"k":"obs","r":"900"})", "eye_obs", OBS_R, 0x1424B2FF, 0x9924B2FF, 1, 255},
      // Flagged: dashes of 4 px with 3 px gaps, the icon at 0.75.
      {R"({"k":"obs","gs":true})", "eye_obs", OBS_R, 0x1424B2FF, 0x9924B2FF, 20, 191},
      {R"({"gs":1})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 12, 191},
      {R"({"gs":-3})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 12, 191},
      {R"({"gs":false})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 1, 255},
      {R"({"gs":0})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 1, 255},
      {R"({"al":0})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 1, 255},
      {R"({"al":true})", "eye_sentry", SENTRY_R, 0x12FFA952, 0xAAFFA952, 1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ward);
    WardsFixture w;
    auto drawn = w.draw(Json::array({parse(c.ward)}));
    ASSERT_EQ(drawn.size(), 1 + c.ring_pieces + 1);
    const Shape& disc = drawn[0];
    EXPECT_NEAR((disc.min.x + disc.max.x) / 2, 140, 0.01f);
    EXPECT_NEAR((disc.min.y + disc.max.y) / 2, 150, 0.01f);
    EXPECT_NEAR((disc.max.x - disc.min.x) / 2, c.radius + 0.5f, 0.02f);  // with its fringe
    EXPECT_EQ(disc.vertices, 128u);
    EXPECT_EQ(disc.colour, c.fill);
    for (size_t i = 1; i <= c.ring_pieces; ++i) EXPECT_TRUE(has_colour(drawn[i], c.ring)) << i;
    if (c.ring_pieces == 1) {
      EXPECT_EQ(drawn[1].vertices, 256u);  // 64 segments
    }
    const Shape& icon = drawn.back();
    EXPECT_EQ(icon.texture, w.h.texture_of(c.icon, 9, 9));
    // 9 × 9 centred on (140, 150), corners on whole pixels.
    EXPECT_EQ(icon.min.x, 136);
    EXPECT_EQ(icon.min.y, 146);
    EXPECT_EQ(icon.max.x, 145);
    EXPECT_EQ(icon.vertices, 4u);  // square corners
    EXPECT_EQ(alpha_of(icon.colour), c.icon_alpha);
  }
}

TEST(WardsLayer, AlliedAndUndrawableWards) {
  struct Case {
    const char* ward;
    size_t shapes;
  };
  const Case cases[] = {
      {R"({"al":1})", 0},
      {R"({"al":1.0,"k":"obs"})", 0},
      {R"({"r":-5})", 1},      // no vision circle, the icon still
      {R"({"r":1e300})", 1},   // infinite on the map
      {R"({"x":1e300})", 0},   // nowhere on the map
      {R"({"y":-1e39})", 0},
      {R"({"r":1e7,"gs":1})", 3},  // too wide to dash: a solid ring
      {R"("obs")", 3},             // not an object: a sentry at (0, 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ward);
    WardsFixture w;
    EXPECT_EQ(w.draw(Json::array({parse(c.ward)})).size(), c.shapes);
  }
  WardsFixture w;
  EXPECT_TRUE(w.draw(parse(R"({"k":"obs"})")).empty());  // "wards" not an array
}

TEST(WardsLayer, VisionSwitchFadesOnlyTheCircles) {
  WardsFixture w;
  w.h.settings.root["style"]["wards"]["alpha"] = 50;
  const Json wards = parse(R"([{"k":"obs","x":1000},{"k":"sen","gs":true,"y":1000}])");

  w.h.settings.root["layers"]["wardr"] = false;
  auto drawn = w.draw(wards);
  ASSERT_EQ(drawn.size(), 2u);  // the icons alone
  EXPECT_EQ(alpha_of(drawn[0].colour), 128u);
  EXPECT_EQ(alpha_of(drawn[1].colour), 96u);  // flagged: 0.75 of 0.5
  EXPECT_FLOAT_EQ(w.alpha_after, 0.5f);       // the layer alpha is restored

  // A preview's eased switch halves the circles, not the icons.
  w.h.settings.root["layers"]["wardr"] = true;
  w.h.settings.root["~k"] = {{"layers.wardr", 0.5}};
  drawn = w.draw(wards);
  ASSERT_EQ(drawn.size(), 3 + 14u);  // disc, ring, icon; disc, twelve dashes, icon
  EXPECT_EQ(alpha_of(drawn[0].colour), 5u);  // 20 × 0.25
  EXPECT_EQ(alpha_of(drawn[2].colour), 128u);
  EXPECT_EQ(alpha_of(drawn[3].colour), 5u);  // 18 × 0.25
  EXPECT_EQ(alpha_of(drawn.back().colour), 96u);
  EXPECT_FLOAT_EQ(w.alpha_after, 0.5f);
}

TEST(WardsLayer, IconSizeFollowsMapScaleAndSize) {
  WardsFixture w;
  w.h.settings.root["rect"]["w"] = 338;  // map scale 1.3
  const Json wards = parse(R"([{"k":"obs"}])");
  auto drawn = w.draw(wards);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[2].texture, w.h.texture_of("eye_obs", 12, 12));  // 11.7 rounded

  // Preview drawing keeps 11.7.
  DrawCtx ctx = w.h.frame();
  ctx.preview = ctx.linear = 1;
  Scene::draw(ctx, {{"wards", wards}}, 100, 1);
  auto icons = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_NEAR(icons[0].size().x, 11.7f, 1e-4f);
  EXPECT_NEAR(icons[0].min.x, 10 + 169 - 5.85f, 1e-4f);

  // Size 200 at UI scale 1.5: side 18 logical, 27 physical.
  WardsFixture big(1.5f);
  big.h.settings.root["style"]["wards"]["size"] = 200;
  drawn = big.draw(wards);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[2].texture, big.h.texture_of("eye_obs", 27, 27));
  EXPECT_EQ(drawn[2].min.x, 197);  // (140 − 9) × 1.5 = 196.5, away from zero
}

TEST(WardsLayer, LaterWardsDrawOverEarlierOnes) {
  WardsFixture w;
  auto drawn = w.draw(parse(R"([{"k":"obs","x":-500},{"k":"sen","x":500}])"));
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[2].texture, w.h.texture_of("eye_obs", 9, 9));
  EXPECT_EQ(drawn[3].colour, 0x12FFA952u);  // the second circle after the first icon
  EXPECT_EQ(drawn[5].texture, w.h.texture_of("eye_sentry", 9, 9));
}

TEST(WardsLayer, SteadyFramesAllocateNothing) {
  if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are counted only in the sanitizer build";
  WardsFixture w;
  Json snap = {{"wards", parse(R"([{"k":"obs","x":-500},{"k":"sen","gs":1,"x":500},{"r":1200}])")}};
  w.draw(snap["wards"]);
  DrawCtx ctx = w.h.frame();
  EXPECT_EQ(AllocationCounter::count([&] { Scene::draw(ctx, snap, 100, 1); }), 0);
  EXPECT_EQ(textured_shapes(*ctx.draw_list).size(), 3u);
}

}  // namespace
