#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/scene_harness.h"
#include "text/text.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

constexpr uint32_t TP_BLUE = 0xFFFFA952;  // "#52a9ff"

bool has_colour(const Shape& s, ImU32 c) { return std::find(s.colours.begin(), s.colours.end(), c) != s.colours.end(); }

// The world point shown on pixel (px, py) of a 260-pixel frame at the origin.
double world_x(double px) { return px / 260 * 18944 - 9472; }
double world_y(double py) { return 9472 - py / 260 * 18944; }

struct TpTest : ::testing::Test {
  SceneHarness h{1920, 1080, 1};
  std::optional<DrawCtx> ctx;

  TpTest() { settings(nullptr); }

  // Default settings on a 260-pixel frame at the origin, with `tp` merged into style.tp.
  void settings(const char* tp) {
    Json root = default_settings();
    root["rect"] = {{"x", 0}, {"y", 0}, {"w", 260}, {"h", 260}};
    if (tp) root["style"]["tp"].update(parse(tp));
    h.settings.root = root;
  }

  ImDrawList& draw(const Json& tps, double now) {
    ctx.emplace(h.frame());
    Scene::draw_tp(*ctx, {{"tp", tps}}, scene_frame(h.settings, h.height, now));
    return *ctx->draw_list;
  }

  ImTextureID text_id(std::string_view text, float size = 9) {
    return h.store.text_texture(h.device, FONT_SEMIBOLD, text, size, 0xFFA952, true, 217, 1, 1).tex.GetTexID();
  }
};

// The centre line of the stroke that ends the list: a thick anti-aliased stroke puts four
// vertices around each point of its path.
std::vector<ImVec2> last_stroke_points(const ImDrawList& list, const Shape& stroke) {
  std::vector<ImVec2> out;
  for (int i = list.VtxBuffer.Size - static_cast<int>(stroke.vertices); i + 3 < list.VtxBuffer.Size; i += 4) {
    ImVec2 sum(0, 0);
    for (int k = 0; k < 4; ++k) sum = {sum.x + list.VtxBuffer[i + k].pos.x, sum.y + list.VtxBuffer[i + k].pos.y};
    out.push_back({sum.x / 4, sum.y / 4});
  }
  return out;
}

TEST_F(TpTest, RingEmptiesClockwiseFromTheTop) {
  settings(R"({"timer":false})");
  const float r = 10;  // 8q + 2 at q = 1
  struct Case {
    const char* name;
    const char* tp;  // "st" and "e" relative to now = 1000
    double st;
    std::optional<double> e;
    unsigned segments;
    float turns;
    size_t quarter;  // the point a quarter of the way round, when there is one
  };
  const Case cases[] = {
      {"four seconds, one gone", R"({"d":4})", -1, {}, 72, 0.75f, 24},
      {"no duration: three seconds", "{}", -1, {}, 64, 2.0f / 3, 24},
      {"duration 0: three seconds", R"({"d":0})", -1, {}, 64, 2.0f / 3, 24},
      {"negative duration: three seconds", R"({"d":-1})", -1, {}, 64, 2.0f / 3, 24},
      {"start just ahead of the clock: one full circle", R"({"d":4})", 0.5, {}, 96, 1, 24},
      {"start far ahead: still one circle", R"({"d":4})", 1e12, {}, 96, 1, 24},
      {"ran out 0.1 s ago: four degenerate segments", R"({"d":3})", -3.1, {}, 4, 0, 0},
      {"ended early, still within 0.2 s", R"({"d":3})", -1.1, -0.1, 61, 1.9f / 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json tp = parse(c.tp);
    tp["tx"] = 0;
    tp["ty"] = 0;
    tp["st"] = 1000 + c.st;
    if (c.e) tp["e"] = 1000 + *c.e;
    ImDrawList& list = draw(Json::array({tp}), 1000);
    auto plain = untextured_shapes(list);
    ASSERT_EQ(plain.size(), 2u);  // disc and ring
    EXPECT_EQ(plain[0].colour, 0xCC000000u);
    EXPECT_NEAR(plain[0].max.x, 130 + r + 0.5f, 0.01f);
    const Shape& ring = plain[1];
    EXPECT_TRUE(has_colour(ring, TP_BLUE));
    auto points = last_stroke_points(list, ring);
    ASSERT_EQ(points.size(), c.segments + 1);
    EXPECT_NEAR(points.front().x, 130, 0.01f);  // straight up
    EXPECT_NEAR(points.front().y, 130 - r, 0.01f);
    if (c.quarter > 0) {
      // A quarter of the way round is to the right: clockwise on screen.
      EXPECT_NEAR(points[c.quarter].x, 130 + r, 0.01f);
      EXPECT_NEAR(points[c.quarter].y, 130, 0.01f);
    }
    const float end = -std::numbers::pi_v<float> / 2 + 2 * std::numbers::pi_v<float> * c.turns;
    EXPECT_NEAR(points.back().x, 130 + r * std::cos(end), 0.02f);
    EXPECT_NEAR(points.back().y, 130 + r * std::sin(end), 0.02f);
  }
}

TEST_F(TpTest, CountdownText) {
  struct Case {
    double st;
    const char* tp;
    const char* text;
  };
  const Case cases[] = {
      {-1, R"({"d":4})", "3,0"},
      {-1, "{}", "2,0"},
      {-0.66, R"({"d":3})", "2,3"},  // 2.34 left
      {-3.1, R"({"d":3})", "0,0"},
      {2, R"({"d":10})", "12,0"},
      {-1.1, R"({"d":3,"e":999.9})", "1,9"},  // still counts to the start plus the duration
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Json tp = parse(c.tp);
    tp["tx"] = 0;
    tp["st"] = 1000 + c.st;
    auto images = textured_shapes(draw(Json::array({tp}), 1000));
    ASSERT_EQ(images.size(), 1u);  // the icon is not loaded
    EXPECT_EQ(images[0].texture, text_id(c.text));
    // Size 9, its ascent's top 11 below the destination at (130, 130).
    TextTexture tt = h.store.text_texture(h.device, FONT_SEMIBOLD, c.text, 9, 0xFFA952, true, 217, 1, 1);
    EXPECT_FLOAT_EQ(images[0].min.y, 141 + font_metrics(FONT_SEMIBOLD, 9).ascent - tt.baseline_y);
    EXPECT_FLOAT_EQ(images[0].min.x, 130 - tt.anchor_x);
    EXPECT_EQ(images[0].colour, 0xFFFFFFFFu);
  }
}

TEST_F(TpTest, WhichTeleportsShow) {
  struct Case {
    const char* tp;  // times relative to now = 1000 are filled in below
    double st;
    bool shown;
  };
  const Case cases[] = {
      {R"({"tx":0})", -1, true},
      {R"({"tx":0,"c":0})", -1, true},
      {R"({"tx":0,"c":1})", -1, false},
      {R"({"tx":0,"c":1.0})", -1, false},
      {R"({"tx":"0"})", -1, false},
      {R"({"ty":0})", -1, false},
      {R"({"tx":0})", -3.19, true},   // within 0.2 s past its end
      {R"({"tx":0})", -3.21, false},  // gone
      {R"({"tx":0,"e":1000})", -1, true},
      {R"({"tx":0,"e":999.79})", -1, false},  // ended early: gone 0.2 s after "e"
      {R"({"tx":1e300})", -1, false},           // beyond any float
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tp) + " st " + std::to_string(c.st));
    Json tp = parse(c.tp);
    tp["st"] = 1000 + c.st;
    EXPECT_EQ(!shapes(draw(Json::array({tp}), 1000)).empty(), c.shown);
  }
  // A list that is not one, elements that are not objects or empty, and no "st" at all.
  for (const char* tps : {R"({"tx":0})", R"([7, "x", {}, null])", R"([{"tx":0}])"}) {
    SCOPED_TRACE(tps);
    EXPECT_TRUE(shapes(draw(parse(tps), 1000)).empty());
  }
}

TEST_F(TpTest, ArrowFromTheStart) {
  // Start at (30, 130), destination at (130, 130): the arrow points right (angle 0).
  const Json tp = {{"tx", 0}, {"ty", 0}, {"st", 999}, {"fx", world_x(30)}, {"fy", world_y(130)}};
  settings(R"({"timer":false})");
  auto plain = untextured_shapes(draw(Json::array({tp}), 1000));
  ASSERT_EQ(plain.size(), 4u);  // line, head, disc, ring
  const Shape& line = plain[0];
  EXPECT_TRUE(has_colour(line, TP_BLUE));
  EXPECT_NEAR(line.min.x, 30, 1.01f);
  EXPECT_NEAR(line.max.x, 119, 1.01f);  // 8q + 3 short of the destination
  EXPECT_NEAR((line.min.y + line.max.y) / 2, 130.5f, 0.01f);  // Dear ImGui centres lines on pixels
  // The head's back corners 6 behind the end at ±0.5 rad (anti-aliased edges mitred outward).
  const Shape& head = plain[1];
  EXPECT_NEAR(head.max.x, 119, 1.1f);
  EXPECT_NEAR(head.min.x, 119 - 6 * std::cos(0.5f), 1.1f);
  EXPECT_NEAR(head.max.y, 130 + 6 * std::sin(0.5f), 1.1f);
  EXPECT_NEAR(head.min.y, 130 - 6 * std::sin(0.5f), 1.1f);
  EXPECT_TRUE(has_colour(head, TP_BLUE));

  // The switch's eased value fades the arrow alone; off, or without "fx", there is none.
  settings(R"({"timer":false})");
  h.settings.root["~k"] = {{"style.tp.arrow", 0.5}};
  plain = untextured_shapes(draw(Json::array({tp}), 1000));
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_TRUE(has_colour(plain[1], with_alpha(TP_BLUE, 128)));
  EXPECT_EQ(alpha_of(plain[2].colour), 204u);
  settings(R"({"timer":false,"arrow":false})");
  EXPECT_EQ(untextured_shapes(draw(Json::array({tp}), 1000)).size(), 2u);
  settings(R"({"timer":false})");
  Json no_start = tp;
  no_start.erase("fx");
  EXPECT_EQ(untextured_shapes(draw(Json::array({no_start}), 1000)).size(), 2u);
}

TEST_F(TpTest, HeroIconAndLayerAlpha) {
  inject_image(h.store, "mm_axe", 32, 32);
  inject_image(h.store, "mm_lina", 32, 32);
  settings(R"({"timer":false})");
  Json tps = parse(R"([{"tx":0,"n":"npc_dota_hero_axe"},{"tx":0,"n":"lina"},{"tx":0,"n":7}])");
  for (Json& tp : tps) tp["st"] = 999;
  ctx.emplace(h.frame());
  DrawCtx& c = *ctx;
  c.alpha = 0.5f;
  Scene::draw_tp(c, {{"tp", tps}}, scene_frame(h.settings, h.height, 1000));
  EXPECT_FLOAT_EQ(c.alpha, 0.5f);
  auto images = textured_shapes(*c.draw_list);
  ASSERT_EQ(images.size(), 2u);  // the name that is no text names no image
  EXPECT_EQ(images[0].texture, h.texture_of("mm_axe", 14, 14));  // radius 7
  EXPECT_EQ(images[1].texture, h.texture_of("mm_lina", 14, 14));
  EXPECT_NEAR(images[0].min.x, 123, 0.6f);
  EXPECT_EQ(alpha_of(images[0].colour), 128u);
  auto plain = untextured_shapes(*c.draw_list);
  ASSERT_EQ(plain.size(), 6u);
  EXPECT_EQ(alpha_of(plain[0].colour), 102u);  // 204 × 0.5
  EXPECT_TRUE(has_colour(plain[1], with_alpha(TP_BLUE, 128)));

  // At 1.25: the icon's half-side 8.75 and centre 162.5 snap to 9 and 163.
  SceneHarness big(1920, 1080, 1.25f);
  big.settings.root = h.settings.root;
  inject_image(big.store, "mm_axe", 32, 32);
  DrawCtx bc = big.frame();
  Scene::draw_tp(bc, {{"tp", Json::array({tps[0]})}}, scene_frame(big.settings, big.height, 1000));
  images = textured_shapes(*bc.draw_list);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].texture, big.texture_of("mm_axe", 18, 18));
  EXPECT_NEAR(images[0].min.x, 154, 0.6f);
  EXPECT_NEAR(images[0].max.y, 172, 0.6f);
}

}  // namespace
