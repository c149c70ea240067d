#include <gtest/gtest.h>

#include <cmath>

#include "support/scene_harness.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

constexpr std::string_view CHARGER = "npc_dota_hero_spirit_breaker";
constexpr uint32_t CHARGE_RED = 0xFF4D4DFF;  // "#ff4d4d"

bool has_colour(const Shape& s, ImU32 c) { return std::find(s.colours.begin(), s.colours.end(), c) != s.colours.end(); }

struct ChargeTest : ::testing::Test {
  SceneHarness h{1920, 1080, 1};
  std::optional<DrawCtx> ctx;

  ChargeTest() { frame_width(260); }

  void frame_width(float w) { h.settings.root["rect"] = {{"x", 0}, {"y", 0}, {"w", w}, {"h", w}}; }

  // A charge along the world x axis from its report at x toward the target at x 1000.
  static Json charge(double x, double pt, double spd = 1000, double st = 50) {
    return {{"n", CHARGER}, {"tg", "npc_dota_hero_lina"}, {"st", st}, {"x", x}, {"y", 0},
            {"pt", pt}, {"spd", spd}, {"tx", 1000}, {"ty", 0}};
  }

  // One frame of the charge layer at service time `now` and program time `program`.
  ImDrawList& draw(const Json& snap, double now, double program, float alpha = 1) {
    h.clock.now = program;
    ctx.emplace(h.frame());
    ctx->alpha = alpha;
    Scene::draw_charge(*ctx, snap, scene_frame(h.settings, h.height, now));
    return *ctx->draw_list;
  }

  double tracked_x() const { return h.scene.charge_track ? h.scene.charge_track->x : NAN; }
};

TEST_F(ChargeTest, MarkOnlyMovesForwardAndNeverPastTheTarget) {
  struct Step {
    const char* what;
    double x, pt;  // the report
    double program;
    double want;
  };
  const Step steps[] = {
      {"first report, 0.2 s old: carried forward", 0, 100, 10, 200},
      {"same report 0.1 s later: the speed alone", 0, 100, 10.1, 300},
      {"new report 200 ahead: taken at once", 500, 100.5, 10.2, 600},
      {"new report behind the mark: ignored", 100, 100.6, 10.3, 700},
      {"new report past the target: stops on it", 1500, 100.7, 10.4, 1000},
      {"on the target: stays", 1500, 100.7, 11, 1000},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    draw({{"charge", charge(s.x, s.pt)}}, 100.2, s.program);
    ASSERT_TRUE(h.scene.charge_track);
    EXPECT_NEAR(tracked_x(), s.want, 1e-6);
    EXPECT_EQ(h.scene.charge_track->y, 0);
    EXPECT_EQ(h.scene.charge_track->position_time, s.pt);
    EXPECT_EQ(h.scene.charge_track->last_step, s.program);
  }
}

TEST_F(ChargeTest, SpeedsThatWouldGoBackwardStandStill) {
  for (double spd : {0.0, -500.0, static_cast<double>(INFINITY), static_cast<double>(NAN), -1e308}) {
    SCOPED_TRACE(spd);
    h.scene.charge_track.reset();
    draw({{"charge", charge(300, 100, spd)}}, 101, 10);
    EXPECT_EQ(tracked_x(), 300);
    draw({{"charge", charge(300, 100, spd)}}, 102, 11);
    EXPECT_EQ(tracked_x(), 300);
  }
  // Nor does a program clock that steps back (a test's or a preview's).
  h.scene.charge_track.reset();
  draw({{"charge", charge(300, 100)}}, 100, 10);
  draw({{"charge", charge(300, 100)}}, 100, 9);
  EXPECT_EQ(tracked_x(), 300);
}

TEST_F(ChargeTest, NewChargeOrVisibleChargerRestartsFromTheReport) {
  draw({{"charge", charge(0, 100)}}, 100.3, 10);
  ASSERT_NEAR(tracked_x(), 300, 1e-9);

  // Another "st": a new track at its own report, even behind the old mark.
  draw({{"charge", charge(100, 100.4, 1000, 51)}}, 100.4, 10.1);
  EXPECT_EQ(tracked_x(), 100);
  EXPECT_EQ(h.scene.charge_track->charge_id, 51);

  // A visible charger is drawn at its carried-forward report every frame.
  const Json seen = {{"charge", charge(50, 100.5, 1000, 51)},
                     {"h", {{{"n", "npc_dota_hero_lina"}, {"v", 1}}, {{"n", CHARGER}, {"v", 1}}}}};
  draw(seen, 100.5, 10.2);
  EXPECT_EQ(tracked_x(), 50);
  draw(seen, 100.6, 10.3);
  EXPECT_NEAR(tracked_x(), 150, 1e-9);

  // Entries with the charger's name but another "v", or other heroes seen, change nothing.
  const Json unseen = {{"charge", charge(50, 100.5, 1000, 51)},
                       {"h", {{{"n", CHARGER}, {"v", 0}}, {{"n", CHARGER}, {"v", true}}, {{"n", "x"}, {"v", 1}}}}};
  draw(unseen, 100.7, 10.4);
  EXPECT_NEAR(tracked_x(), 250, 1e-9);

  // No charge: the track waits as it is; a charge muted for its target is none.
  for (const Json& snap :
       {Json::object(), Json{{"gs", 7}, {"charge", charge(900, 101, 1000, 52)}}, Json{{"charge", 7}}}) {
    h.settings.root["chargeOff"] = {{"gs", 7}, {"ids", {{"lina", true}}}};
    EXPECT_TRUE(shapes(draw(snap, 101, 20)).empty());
    EXPECT_NEAR(tracked_x(), 250, 1e-9);
    EXPECT_EQ(h.scene.charge_track->last_step, 10.4);
  }
}

TEST_F(ChargeTest, WithoutTargetNoLineAndNoDeadReckoning) {
  inject_image(h.store, "mm_spirit_breaker", 16, 16);
  Json c = charge(300, 100);
  c.erase("tx");
  draw({{"charge", c}}, 105, 10);
  EXPECT_EQ(tracked_x(), 300);
  ImDrawList& list = draw({{"charge", c}}, 106, 12);
  EXPECT_EQ(tracked_x(), 300);
  EXPECT_EQ(h.scene.charge_track->last_step, 10);  // not even the step time moves
  EXPECT_TRUE(untextured_shapes(list).empty());
  EXPECT_EQ(textured_shapes(list).size(), 1u);  // the charger

  // Without "x" nothing but the sample target, and the track is not made.
  h.scene.charge_track.reset();
  Json no_x = charge(300, 100);
  no_x.erase("x");
  EXPECT_TRUE(shapes(draw({{"charge", no_x}}, 105, 10)).empty());
  EXPECT_FALSE(h.scene.charge_track);

  // "ty" missing: the target lies at world y 0, so the line stays on the frame's middle row.
  Json no_ty = charge(0, 100, 0);
  no_ty["y"] = -4736;
  no_ty.erase("ty");
  auto plain = untextured_shapes(draw({{"charge", no_ty}}, 100, 10));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_NEAR(plain[0].min.y, 130.5f - 1, 1.01f);  // from (130, 195) up to (143.7, 130)
  EXPECT_NEAR(plain[0].max.y, 195.5f + 1, 1.01f);
}

TEST_F(ChargeTest, TargetLineAndWholeMultipleSprite) {
  // A 400-pixel frame: map scale 400/260, so 2b = 40 and the 16-pixel sprite is drawn at 3 × 16.
  frame_width(400);
  inject_image(h.store, "mm_spirit_breaker", 16, 16);
  inject_image(h.store, "mm_lina", 32, 32);
  Json c = charge(0, 100, 0);
  c["tx"] = 4736;  // pixel (300, 200); the charger at (200, 200)
  c["demo"] = false;
  ImDrawList& list = draw({{"charge", c}}, 100, 10);
  auto all = shapes(list);
  ASSERT_EQ(all.size(), 3u);  // target, line, charger, in that order
  // Target icon radius 8 × 400/260 − 1 = 11.31, snapped to 11; a round minimap icon.
  EXPECT_EQ(all[0].texture, h.texture_of("mm_lina", 22, 22));
  EXPECT_NEAR(all[0].min.x, 289, 0.6f);
  EXPECT_GT(all[0].vertices, 4u);
  EXPECT_GE(all[1].texture, ImguiHarness::ATLAS_ID_BASE);
  EXPECT_TRUE(has_colour(all[1], CHARGE_RED));
  EXPECT_NEAR(all[1].min.x, 200, 1.01f);
  EXPECT_NEAR(all[1].max.x, 301, 1.01f);
  EXPECT_NEAR((all[1].min.y + all[1].max.y) / 2, 200.5f, 0.01f);  // Dear ImGui centres lines on pixels
  EXPECT_EQ(all[2].texture, h.texture_of("mm_spirit_breaker", 48, 48, true));
  EXPECT_FLOAT_EQ(all[2].min.x, 176);
  EXPECT_FLOAT_EQ(all[2].max.y, 224);
  EXPECT_EQ(all[2].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(ctx->alpha, 1);

  // Without "demo" there is no target icon; the line follows "tx" alone.
  c.erase("demo");
  c["tg"] = "";
  all = shapes(draw({{"charge", c}}, 100, 10));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].texture, h.texture_of("mm_spirit_breaker", 48, 48, true));
}

TEST_F(ChargeTest, LineSwitchColourAndLayerAlpha) {
  inject_image(h.store, "mm_spirit_breaker", 16, 16);
  struct Case {
    const char* charge_style;
    float alpha;
    bool eased;
    std::optional<uint32_t> line;
    uint32_t sprite_alpha;
  };
  const Case cases[] = {
      {R"({"line":true})", 1, false, CHARGE_RED, 255},
      {R"({"line":false})", 1, false, std::nullopt, 255},
      {R"({"line":true})", 1, true, with_alpha(CHARGE_RED, 128), 255},  // a preview's half-eased switch
      {R"({"line":true})", 0.5f, false, with_alpha(CHARGE_RED, 128), 128},
      {R"({"line":true,"color":"#ff4d"})", 1, false, 0xFFFFFFFFu, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charge_style);
    Json root = default_settings();
    root["rect"] = h.settings.root["rect"];
    root["style"]["charge"].update(parse(c.charge_style));
    if (c.eased) root["~k"] = {{"style.charge.line", 0.5}};
    h.settings.root = root;
    h.scene.charge_track.reset();
    ImDrawList& list = draw({{"charge", charge(0, 100, 0)}}, 100, 10, c.alpha);
    auto plain = untextured_shapes(list);
    ASSERT_EQ(plain.size(), c.line ? 1u : 0u);
    if (c.line) {
      EXPECT_TRUE(has_colour(plain[0], *c.line));
    }
    auto sprite = textured_shapes(list);
    ASSERT_EQ(sprite.size(), 1u);
    // 2b = 26 over a 16-pixel sprite: twice its width.
    EXPECT_EQ(sprite[0].texture, h.texture_of("mm_spirit_breaker", 32, 32, true));
    EXPECT_EQ(alpha_of(sprite[0].colour), c.sprite_alpha);
    EXPECT_FLOAT_EQ(ctx->alpha, c.alpha);
  }
}

TEST_F(ChargeTest, SpriteAsksForItsPictureAndSkipsWhatCannotBeDrawn) {
  // Not loaded yet: nothing drawn, the picture asked for.
  EXPECT_TRUE(textured_shapes(draw({{"charge", charge(0, 100, 0)}}, 100, 10)).empty());
  EXPECT_EQ(h.store.pending(), 1u);

  // At 1.25: 3 × 16 × 1.25 = 60 physical pixels, placed by whole pixels around (250, 250).
  SceneHarness big(1920, 1080, 1.25f);
  big.settings.root["rect"] = {{"x", 0}, {"y", 0}, {"w", 400}, {"h", 400}};
  inject_image(big.store, "mm_spirit_breaker", 16, 16);
  DrawCtx bc = big.frame();
  Scene::draw_charge(bc, {{"charge", charge(0, 100, 0)}}, scene_frame(big.settings, big.height, 100));
  auto sprite = textured_shapes(*bc.draw_list);
  ASSERT_EQ(sprite.size(), 1u);
  EXPECT_EQ(sprite[0].texture, big.texture_of("mm_spirit_breaker", 60, 60, true));
  EXPECT_FLOAT_EQ(sprite[0].min.x, 220);

  // A sprite larger than any texture, or a report beyond any float, draws nothing.
  inject_image(h.store, "mm_spirit_breaker", 16, 16);
  h.settings.root["rect"] = {{"x", 0}, {"y", 0}, {"w", 1e9}, {"h", 260}};
  EXPECT_TRUE(textured_shapes(draw({{"charge", charge(0, 100, 0)}}, 100, 10)).empty());
  frame_width(260);
  h.scene.charge_track.reset();
  EXPECT_TRUE(shapes(draw({{"charge", charge(1e300, 100, 0)}}, 100, 10)).empty());
  EXPECT_EQ(h.device.refused, 0);
}

}  // namespace
