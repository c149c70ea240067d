/*
 * Checks the arithmetic that puts things on screen. A minimap rectangle comes from the settings or
 * from the screen height, world coordinates are mapped into it, and panels without a stored place
 * are laid out around it. SlideTween, tested last, moves a point to a changing target over time.
 */
#include <gtest/gtest.h>

#include "config/settings.h"
#include "scene/scene.h"
#include "support/json_fixture.h"

using namespace plinq;
using plinq::testing::parse;

namespace {

// The width and height are the scaled ones: panel N is 260 x 100 at s 1 and 520 x 200 at s 2.
void expect_rect(const PanelRect& p, float x, float y, float w, float h, float s) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.w, w);
  EXPECT_FLOAT_EQ(p.h, h);
  EXPECT_FLOAT_EQ(p.s, s);
}

TEST(Minimap, DefaultRectAndSettings) {
  MinimapRect d = default_minimap_rect(1080);
  EXPECT_EQ(d.x, 5);
  EXPECT_EQ(d.y, 813);
  EXPECT_EQ(d.w, 262);
  EXPECT_EQ(d.h, 262);

  // A "rect" that is not an object gives the default, but in an object a missing or non-numeric
  // field is 0. Negative sizes pass through unchanged.
  const std::pair<const char*, MinimapRect> cases[] = {
      {R"({"rect":null})", {5, 813, 262, 262}},
      {R"({})", {5, 813, 262, 262}},
      {R"({"rect":[1,2]})", {5, 813, 262, 262}},
      {R"({"rect":{}})", {0, 0, 0, 0}},
      {R"({"rect":{"x":10,"y":20,"w":300}})", {10, 20, 300, 0}},
      {R"({"rect":{"x":1.5,"y":"2","w":-3,"h":4}})", {1.5, 0, -3, 4}},
  };
  for (auto& [root, want] : cases) {
    MinimapRect r = minimap_rect_from_settings(SettingsStore::preview(parse(root)), 1080);
    EXPECT_EQ(r.x, want.x) << root;
    EXPECT_EQ(r.y, want.y) << root;
    EXPECT_EQ(r.w, want.w) << root;
    EXPECT_EQ(r.h, want.h) << root;
  }
}

TEST(Minimap, WorldCornersAndCentre) {
  MinimapRect r{10, 20, 200, 100};
  // The world runs from -9472 to 9472 on both axes, and its y grows upward while the screen's
  // grows downward, so the top left is (-9472, 9472).
  ImVec2 tl = world_to_minimap(r, -9472, 9472), br = world_to_minimap(r, 9472, -9472), c = world_to_minimap(r, 0, 0);
  EXPECT_FLOAT_EQ(tl.x, 10);
  EXPECT_FLOAT_EQ(tl.y, 20);
  EXPECT_FLOAT_EQ(br.x, 210);
  EXPECT_FLOAT_EQ(br.y, 120);
  EXPECT_FLOAT_EQ(c.x, 110);
  EXPECT_FLOAT_EQ(c.y, 70);
  EXPECT_FLOAT_EQ(world_to_minimap(r, 2 * 9472 + 9472, 0).x, 410);  // not clamped
  // Distances scale by the width, 200 here, not by the height of 100.
  EXPECT_FLOAT_EQ(world_to_minimap_distance(r, 18944), 200);
}

TEST(PanelPlacement, DefaultPlacesBesideTheFrame) {
  const Json lay = Json::object();
  const MinimapRect rect = default_minimap_rect(1080);
  expect_rect(place_panel(lay, "T", rect, 1920, 1080), 5, 785, 300, 22, 1);
  // Upward from the frame's top at 813: 28 for this panel's own scale, 34 for the timers panel,
  // then its height of 100, giving 651.
  expect_rect(place_panel(lay, "N", rect, 1920, 1080), 5, 651, 260, 100, 1);
  expect_rect(place_panel(lay, "E", rect, 1920, 1080), 273, 941, 74, 134, 1);
  // A 270-pixel frame at (5, 813) without a layout object.
  expect_rect(place_panel(Json(), "T", {5, 813, 270, 270}, 1920, 1080), 5, 785, 300, 22, 1);
}

TEST(PanelPlacement, ScalesStoredPlacesAndClamping) {
  const MinimapRect rect = default_minimap_rect(1080);
  struct Case {
    const char* lay;
    const char* key;
    float x, y, w, h, s;
  };
  // Scales are held between 0.6 and 2, with 0 or a non-number read as 1. A stored place needs both
  // x and y, and is then pulled inside the area: x 1900 becomes 1920 - 300 = 1620.
  const Case cases[] = {
      {R"({"E":{"x":5000,"y":10,"s":0}})", "E", 1846, 10, 74, 134, 1},
      {R"({"N":{"s":5}})", "N", 5, 813 - 56 - 34 - 200, 520, 200, 2},
      {R"({"N":{"s":0.1}})", "N", 5, 813 - 17 - 34 - 60, 156, 60, 0.6f},
      {R"({"N":{"s":"2"}})", "N", 5, 651, 260, 100, 1},
      {R"({"T":{"x":100}})", "T", 5, 785, 300, 22, 1},
      {R"({"T":{"x":100,"y":200.5}})", "T", 100, 200.5f, 300, 22, 1},
      {R"({"T":{"x":-50,"y":-1}})", "T", 0, 0, 300, 22, 1},
      {R"({"T":{"x":1900,"y":1070}})", "T", 1620, 1058, 300, 22, 1},
      // The notifications panel stacks on the timers panel's scale.
      {R"({"T":{"s":2}})", "N", 5, 813 - 28 - 68 - 100, 260, 100, 1},
      {R"({"E":{"s":1.5}})", "E", 5 + 262 + 9, 813 + 262 - (4 * 5 + 5 * 33 + 2 * 9), 3 * 27 + 2 * 9 + 2 * 6,
       4 * 5 + 5 * 33 + 2 * 9, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lay);
    expect_rect(place_panel(parse(c.lay), c.key, rect, 1920, 1080), c.x, c.y, c.w, c.h, c.s);
  }
  // An area smaller than the panel puts it at 0.
  expect_rect(place_panel(Json::object(), "T", rect, 200, 10), 0, 0, 300, 22, 1);
}

TEST(SlideTween, EasesToItsTarget) {
  SlideTween t = SlideTween::resting(0, 0, 10);
  ImVec2 p = t.update(100, -50, 10);
  EXPECT_NEAR(p.x, 0, 1e-6);
  // The slide takes 0.28 s, so 10.14 is its middle.
  p = t.update(100, -50, 10.14);  // half way in time: eased about 0.7756
  EXPECT_NEAR(p.x, 77.56, 0.01);
  EXPECT_NEAR(p.y, -38.78, 0.01);
  // A target moved by 0.01 or less does not restart the slide.
  p = t.update(100.005f, -50, 10.28);
  EXPECT_NEAR(p.x, 100, 0.001);
  EXPECT_EQ(t.start, 10);
  // A new target slides on from where the tween stands.
  p = t.update(0, 0, 10.28);
  EXPECT_NEAR(p.x, 100, 0.001);
  EXPECT_EQ(t.start, 10.28);
  // The second slide began at 10.28 and is over by 10.56, so at 11 it rests on the target.
  EXPECT_NEAR(t.update(0, 0, 11).x, 0, 0.001);
}

}  // namespace
