// Smoke and scan circles on the minimap frame, read back from the draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/alloc_counter.h"
#include "support/scene_harness.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

// Only the given layers on, on a 260-pixel frame at (10, 20): map scale 1, world (0, 0) at
// (140, 150).
void only_layers(SceneHarness& h, const Json& layers) {
  h.settings.root["layers"] = layers;
  h.settings.root["rect"] = {{"x", 10}, {"y", 20}, {"w", 260}, {"h", 260}};
}

std::vector<Shape> draw(SceneHarness& h, const Json& snap, double now) {
  DrawCtx ctx = h.frame();
  Scene::draw(ctx, snap, now, 1);
  return shapes(*ctx.draw_list);
}

bool has_colour(const Shape& s, ImU32 colour) {
  return std::find(s.colours.begin(), s.colours.end(), colour) != s.colours.end();
}

// A filled disc's centre and radius (its anti-aliased fringe reaches half a pixel further).
void expect_disc(const Shape& s, float cx, float cy, float r) {
  EXPECT_NEAR((s.min.x + s.max.x) / 2, cx, 0.01f);
  EXPECT_NEAR((s.min.y + s.max.y) / 2, cy, 0.01f);
  EXPECT_NEAR((s.max.x - s.min.x) / 2, r + 0.5f, 0.02f);
  EXPECT_EQ(s.vertices, 128u);  // 64 segments, inner and fringe rings
}

constexpr float SMOKE_R = 260 * 1200 / 18944.0f, SCAN_R = 260 * 900 / 18944.0f;

TEST(SmokeLayer, DashedCircleAndRoundIcon) {
  SceneHarness h;
  only_layers(h, {{"smoke", true}});
  inject_image(h.store, "item_smoke_of_deceit", 32, 32);
  auto drawn = draw(h, parse(R"({"smoke":[{"st":99,"x":0,"y":0,"id":"npc_dota_hero_pudge"}]})"), 100);
  // Disc, fifteen dashes of 4 px with 3 px gaps, then the icon.
  ASSERT_EQ(drawn.size(), 17u);
  expect_disc(drawn[0], 140, 150, SMOKE_R);
  EXPECT_EQ(drawn[0].colour, 0x2EFFA6B4u);  // #b4a6ff at alpha 46
  for (size_t i = 1; i <= 15; ++i) {
    EXPECT_TRUE(has_colour(drawn[i], 0xCCFFA6B4u)) << i;
    EXPECT_EQ(drawn[i].vertices, 20u) << i;  // four segments each
  }
  const Shape& icon = drawn[16];
  EXPECT_EQ(icon.texture, h.texture_of("item_smoke_of_deceit", 10, 10));
  EXPECT_NEAR(icon.min.x, 135, 0.51f);
  EXPECT_NEAR(icon.max.y, 155, 0.51f);
  EXPECT_GT(icon.vertices, 16u);  // round, not a square quad
}

TEST(SmokeLayer, TimeWindowAndBrokenSmokes) {
  struct Case {
    const char* smoke;
    double now;
    bool drawn;
  };
  const Case cases[] = {
      {R"({"st":85})", 100, true},  // exactly 15 s old
      {R"({"st":84.99})", 100, false},
      {R"({"st":130})", 100, true},  // started ahead of our clock
      {R"({})", 15, true},           // no "st": started at 0
      {R"({})", 15.5, false},
      {R"({"st":"99"})", 100, false},
      {R"({"st":99,"broken":true})", 100, false},
      {R"({"st":99,"broken":2})", 100, false},
      {R"({"st":99,"broken":-0.5})", 100, false},
      {R"({"st":99,"broken":false})", 100, true},
      {R"({"st":99,"broken":0})", 100, true},
      {R"({"st":99,"broken":"yes"})", 100, true},
      {R"(7)", 0, true},  // not an object: no keys, at world (0, 0) from time 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.smoke);
    SceneHarness h;
    only_layers(h, {{"smoke", true}});
    Json snap = {{"smoke", Json::array({parse(c.smoke)})}};
    EXPECT_EQ(draw(h, snap, c.now).empty(), !c.drawn);
  }
  SceneHarness h;
  only_layers(h, {{"smoke", true}});
  EXPECT_TRUE(draw(h, parse(R"({"smoke":{"st":99}})"), 100).empty());  // not an array
}

TEST(SmokeLayer, SizeScalesOnlyTheIcon) {
  SceneHarness h(1280, 720, 1.25f);
  only_layers(h, {{"smoke", true}});
  h.settings.root["style"]["smoke"]["size"] = 200;
  inject_image(h.store, "item_smoke_of_deceit", 32, 32);
  Json snap = parse(R"({"smoke":[{"st":99,"x":100,"y":-200}]})");
  auto drawn = draw(h, snap, 100);
  ASSERT_EQ(drawn.size(), 17u);
  const ImVec2 p = world_to_minimap({10, 20, 260, 260}, 100, -200);
  expect_disc(drawn[0], p.x * 1.25f, p.y * 1.25f, SMOKE_R * 1.25f);
  // Half-size 5 × 2 × 1.25 = 12.5 physical, rounded to 13 around the rounded centre.
  EXPECT_EQ(drawn[16].texture, h.texture_of("item_smoke_of_deceit", 26, 26));
  EXPECT_NEAR(drawn[16].min.x, std::round(p.x * 1.25f) - 13, 0.51f);

  // Preview drawing keeps the fractional centre and size.
  DrawCtx ctx = h.frame();
  ctx.preview = ctx.linear = 1;
  Scene::draw(ctx, snap, 100, 1);
  auto exact = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_NEAR(exact[0].min.x, p.x * 1.25f - 12.5f, 0.51f);
  EXPECT_NEAR(exact[0].max.x - exact[0].min.x, 25 + 1, 0.02f);
}

TEST(SmokeLayer, UnreadableColourAndLayerAlpha) {
  SceneHarness h;
  only_layers(h, {{"smoke", true}});
  h.settings.root["style"]["smoke"] = {{"color", 7}, {"alpha", 50}};
  auto drawn = draw(h, parse(R"({"smoke":[{"st":99}]})"), 100);
  ASSERT_EQ(drawn.size(), 16u);  // no icon while its image is not loaded
  EXPECT_EQ(drawn[0].colour, 0x17FFFFFFu);  // white, 46 × 0.5
  EXPECT_TRUE(has_colour(drawn[1], 0x66FFFFFFu));
}

TEST(SmokeLayer, PositionsAndRadiiThatCannotBeDrawn) {
  SceneHarness h;
  only_layers(h, {{"smoke", true}});
  inject_image(h.store, "item_smoke_of_deceit", 32, 32);
  // Beyond a float: infinite after conversion, so neither circle nor icon.
  EXPECT_TRUE(draw(h, parse(R"({"smoke":[{"st":99,"x":1e300},{"st":99,"y":-1e39}]})"), 100).empty());
  // A frame of width 0: no circle (a zero radius), the icon shrinks to its one-pixel minimum.
  h.settings.root["rect"] = {{"x", 10}, {"y", 20}, {"w", 0}, {"h", 260}};
  auto drawn = draw(h, parse(R"({"smoke":[{"st":99}]})"), 100);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].texture, h.texture_of("item_smoke_of_deceit", 1, 1));
}

TEST(ScanLayer, PulseFollowsTheProgramClock) {
  struct Case {
    double program_time;
    ImU32 fill_alpha;
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {{0, 31}, {pi / 4, 31}, {pi / 8, 51}, {3 * pi / 8, 10}, {1000 * pi / 2 + pi / 8, 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program_time);
    SceneHarness h;
    only_layers(h, {{"scan", true}});
    h.clock.now = c.program_time;
    // Far apart on the service clock, in step on the program clock.
    for (double now : {100.0, 5.0}) {
      auto drawn = draw(h, {{"scans", {{{"t", now - 1}, {"x", 0}, {"y", 0}}}}}, now);
      ASSERT_EQ(drawn.size(), 2u);
      EXPECT_EQ(alpha_of(drawn[0].colour), c.fill_alpha);
    }
  }
}

TEST(ScanLayer, FillAndSolidRing) {
  SceneHarness h(1280, 720, 2);
  only_layers(h, {{"scan", true}});
  h.settings.root["style"]["scan"]["alpha"] = 50;
  auto drawn = draw(h, parse(R"({"scans":[{"t":99,"x":-9472,"y":9472}]})"), 100);
  ASSERT_EQ(drawn.size(), 2u);
  expect_disc(drawn[0], 20, 40, SCAN_R * 2);  // the frame's top-left corner
  EXPECT_EQ(drawn[0].colour, 0x106963FFu);   // #ff6369 at 31 × 0.5
  EXPECT_TRUE(has_colour(drawn[1], 0x806963FFu));
  EXPECT_EQ(drawn[1].vertices, 128u);  // 64 points of a closed 3-pixel stroke, two vertices each
}

TEST(ScanLayer, WhichScansAreDrawn) {
  struct Case {
    const char* scan;
    bool drawn;
  };
  const Case cases[] = {
      {R"({"t":90,"x":0})", true},  // exactly 10 s old, no "y"
      {R"({"t":89.99,"x":0})", false},
      {R"({"t":99})", false},  // no known place
      {R"({"t":99,"x":"0"})", false},
      {R"({"t":99,"x":0,"al":1})", false},
      {R"({"t":99,"x":0,"al":1.0})", false},
      {R"({"t":99,"x":0,"al":0})", true},
      {R"({"t":99,"x":0,"al":true})", true},
      {R"({"t":99,"x":0,"al":2})", true},
      {R"({"x":0})", false},  // no "t": at time 0
      {R"([1])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scan);
    SceneHarness h;
    only_layers(h, {{"scan", true}});
    EXPECT_EQ(draw(h, {{"scans", Json::array({parse(c.scan)})}}, 100).size(), c.drawn ? 2u : 0u);
  }
}

TEST(ScanLayer, UnreadableColoursAreWhite) {
  for (const char* colour : {"#zzzzzz", "#ff63", ""}) {
    SCOPED_TRACE(colour);
    SceneHarness h;
    only_layers(h, {{"scan", true}});
    h.settings.root["style"]["scan"]["color"] = colour;
    auto drawn = draw(h, parse(R"({"scans":[{"t":99,"x":0}]})"), 100);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].colour, 0x1FFFFFFFu);
    EXPECT_TRUE(has_colour(drawn[1], 0xFFFFFFFFu));
  }
}

TEST(SmokeAndScanLayers, SteadyFramesAllocateNothing) {
  if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are counted only in the sanitizer build";
  SceneHarness h;
  only_layers(h, {{"smoke", true}, {"scan", true}});
  inject_image(h.store, "item_smoke_of_deceit", 32, 32);
  Json snap = parse(R"({"smoke":[{"st":99,"x":0},{"st":98,"x":500,"y":500}],
                        "scans":[{"t":99,"x":0},{"t":98,"x":-500}]})");
  draw(h, snap, 100);
  DrawCtx ctx = h.frame();
  ASSERT_GT(AllocationCounter::count([] { delete new int(1); }), 0);  // the counter itself works
  EXPECT_EQ(AllocationCounter::count([&] { Scene::draw(ctx, snap, 100.5, 1); }), 0);
  EXPECT_EQ(shapes(*ctx.draw_list).size(), 2 * 17u + 2 * 2u);
}

}  // namespace
