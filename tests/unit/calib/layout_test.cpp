// Panel layout: one placement rule with the scene, the boxes on the screen, the write-back of a
// panel, the wheel and the preview settings.
#include <gtest/gtest.h>

#include "unit/calib/calib_harness.h"

namespace plinq {
namespace {

using testing::CalibHarness;
using testing::parse;

TEST(CalibLayout, OnePlacementTableForTheCalibrationAndTheScene) {
  struct Case {
    const char* lay;
    MinimapRect frame;
  };
  const Case cases[] = {
      {"{}", {5, 813, 262, 262}},
      {"null", {5, 813, 262, 262}},
      {R"({"T":{"s":2},"N":{"s":1.5}})", {5, 813, 262, 262}},
      {R"({"T":{"x":100}})", {5, 813, 262, 262}},
      {R"({"E":{"x":5000,"y":100}})", {5, 813, 262, 262}},
      {R"({"N":{"x":-40,"y":2000,"s":0.6},"E":{"s":"2"}})", {400, 300, 500, 500}},
      {R"({"T":{"x":17.25,"y":33.5,"s":1.37}})", {1700, 1000, 300, 300}},
  };
  testing::ImguiHarness imgui;
  testing::RecordingDevice device;
  TextureStore store{testing::offline_icon_source()};
  Scene scene;
  for (const Case& c : cases) {
    Json root = {{"lay", parse(c.lay)}, {"rect", {{"x", c.frame.x}, {"y", c.frame.y}, {"w", c.frame.w}, {"h", c.frame.h}}}};
    const SettingsStore settings = SettingsStore::preview(root);
    const Calib calib(settings, 1920, 1080, false, [] { return 0.0; });
    const DrawCtx ctx{.draw_list = imgui.begin_frame(), .textures = store, .renderer = device, .scene = scene,
                      .settings = settings, .scale = 1, .width = 1920, .height = 1080};
    for (const CalibPanel& panel : CALIB_PANELS) {
      const PanelRect a = calib.panel_rect(panel.key), b = Scene::panel_rect(ctx, panel.key, c.frame);
      EXPECT_EQ(a.x, b.x) << c.lay << " " << panel.key;
      EXPECT_EQ(a.y, b.y) << c.lay << " " << panel.key;
      EXPECT_EQ(a.w, b.w) << c.lay << " " << panel.key;
      EXPECT_EQ(a.h, b.h) << c.lay << " " << panel.key;
      EXPECT_EQ(a.s, b.s) << c.lay << " " << panel.key;
    }
  }
  // Spot checks of the shared rule: a stored place far right is kept on the screen, N moves up
  // when T is scaled.
  const Calib far(SettingsStore::preview(parse(R"({"lay":{"E":{"x":5000,"y":100}}})")), 1920, 1080, false,
                  [] { return 0.0; });
  EXPECT_EQ(far.panel_rect("E").x, 1846);
  EXPECT_EQ(far.panel_rect("E").y, 100);
  const Calib tall(SettingsStore::preview(parse(R"({"lay":{"T":{"s":2}}})")), 1920, 1080, false, [] { return 0.0; });
  EXPECT_EQ(tall.panel_rect("N").y, 813 - 28 - 68 - 100);
}

TEST(CalibLayout, StorePanelWritesWholePixelsAndAHundredthOfScale) {
  CalibHarness h(R"({"lay":[1,2]})");
  Calib& c = *h.calib;
  c.store_panel("T", 100.5f, 20.4f, 1.05f);
  EXPECT_EQ(dump_json(c.lay), R"({"T":{"s":1.0499999523162842,"x":101.0,"y":20.0}})");
  c.store_panel("E", -0.5f, std::numeric_limits<float>::infinity(), 0.604f);
  EXPECT_EQ(dump_json(c.lay["E"]), R"({"s":0.6000000238418579,"x":-1.0,"y":null})");
  // Only the working copy changes.
  EXPECT_EQ(dump_json(h.settings.get("lay")), "[1,2]");
}

TEST(CalibLayout, BoxesFollowTheMeasuredPanelsCarriedToTheTargetScale) {
  CalibHarness h(R"({"lay":{"N":{"x":100,"y":200,"s":2}}})");
  Calib& c = *h.calib;
  c.shown_panels[1] = {90, 190, 260, 100, 1};  // still easing from scale 1
  DrawnPanels drawn;
  drawn.set("N", {95, 200, 250, 90});
  c.set_measured(drawn);
  ASSERT_TRUE(c.measured[1].has_value());
  EXPECT_FALSE(c.measured[0].has_value());
  const auto boxes = calib_panel_rects(c);
  EXPECT_FLOAT_EQ(boxes[1].x, 100 + 5 * 2);
  EXPECT_FLOAT_EQ(boxes[1].y, 200 + 10 * 2);
  EXPECT_FLOAT_EQ(boxes[1].w, 500);
  EXPECT_FLOAT_EQ(boxes[1].h, 180);
  EXPECT_FLOAT_EQ(boxes[1].s, 2);
  // Without a measured box: the place and the shown size at the target scale.
  EXPECT_FLOAT_EQ(boxes[0].w, 300);
  c.set_measured(DrawnPanels{});
  EXPECT_FALSE(c.measured[1].has_value());
}

TEST(CalibLayout, TheWheelScalesTheFirstBoxUnderThePointerKeepingANearEdge) {
  struct Case {
    const char* lay;
    float mx, my, dir;
    const char* key;
    const char* stored;
  };
  const Case cases[] = {
      // T at x 10: its left edge stays, the panel grows to the right (centre kept vertically).
      {R"({"T":{"x":10,"y":500,"s":1}})", 20, 510, 1, "T", R"({"s":1.0499999523162842,"x":10.0,"y":499.0})"},
      // E against the right edge grows to the left.
      {R"({"E":{"x":1846,"y":500,"s":1}})", 1850, 510, 1, "E", R"({"s":1.0499999523162842,"x":1842.0,"y":497.0})"},
      // Elsewhere around its centre.
      {R"({"N":{"x":800,"y":500,"s":1}})", 900, 550, -1, "N", R"({"s":0.949999988079071,"x":807.0,"y":503.0})"},
      // At the upper limit the size stays, but the place is stored.
      {R"({"T":{"s":2}})", 20, 760, 1, "T", R"({"s":2.0,"x":5.0,"y":757.0})"},
      // T over N where they overlap: T is scaled.
      {R"({"T":{"x":100,"y":100},"N":{"x":100,"y":100}})", 150, 110, 1, "T",
       R"({"s":1.0499999523162842,"x":93.0,"y":99.0})"},
  };
  for (const Case& c : cases) {
    CalibHarness h(std::string(R"({"lay":)") + c.lay + "}");
    h.calib->wheel(c.mx, c.my, c.dir);
    EXPECT_EQ(dump_json(h.calib->lay[c.key]), c.stored) << c.lay;
  }

  // Nothing under the pointer, or the screen closing: nothing changes.
  CalibHarness h(R"({"lay":{}})");
  h.calib->wheel(1000, 100, 1);
  EXPECT_EQ(dump_json(h.calib->lay), "{}");
  h.calib->mode = CalibMode::Done;
  h.calib->wheel(20, 790, 1);
  EXPECT_EQ(dump_json(h.calib->lay), "{}");
}

TEST(CalibLayout, PreviewSettingsShowOnlyThePanelsAtTheShownPlaces) {
  CalibHarness h(R"({"lay":{},"opacity":80,"layers":{"enemy":false,"wards":true,"toasts":true,"timers":7}})");
  Calib& c = *h.calib;
  c.shown_rect = {5.5f, 813, 262, 262};
  c.shown_panels[0].s = 1.25f;
  const Json p = c.preview_settings(h.settings);
  EXPECT_EQ(dump_json(p["rect"]), R"({"h":262.0,"w":262.0,"x":5.5,"y":813.0})");
  EXPECT_EQ(dump_json(p["lay"]["T"]), R"({"s":1.25,"x":5.0,"y":785.0})");
  EXPECT_EQ(dump_json(p["layers"]), R"({"enemy":true,"timers":true,"toasts":true,"wards":false})");
  EXPECT_EQ(p["opacity"], 80);
  // The real settings are untouched; a missing "layers" is added as null.
  EXPECT_EQ(h.settings.get("layers")["enemy"], false);
  CalibHarness bare(R"({"lay":{}})");
  const Json q = bare.calib->preview_settings(bare.settings);
  ASSERT_TRUE(q.contains("layers"));
  EXPECT_TRUE(q["layers"].is_null());
}

}  // namespace
}  // namespace plinq
