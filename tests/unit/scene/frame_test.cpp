/*
 * Pins what the scene's layers have in common for one frame. Settings given as JSON go through
 * SettingsStore::preview into scene_frame, which yields the shared scale and radii, and into
 * layer_alpha, which decides whether a layer is shown and how opaque it is. Scene::draw is then
 * run on a harness to see both effects on a real DrawCtx. The closing test covers SceneSettings,
 * which keeps its reading of a store until refresh finds a change.
 */
#include <gtest/gtest.h>

#include "support/scene_harness.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

TEST(SceneFrame, LayersInDrawingOrder) {
  std::string order;
  for (const SceneLayer& l : SCENE_LAYERS) {
    order.append(l.name);
    // A layer with a panel key is written as name:key, and each entry ends in a space, hence the
    // trailing space in the expected text.
    if (!l.panel_key.empty()) order.append(":").append(l.panel_key);
    order.append(" ");
  }
  EXPECT_EQ(order, "smoke scan wards fog lotus wis tp charge enemy:E timers:T toasts:N ");
}

TEST(SceneFrame, SharedValues) {
  struct Case {
    const char* settings;
    float map_scale, scan_radius, smoke_radius;
  };
  // The "scale" percentage enters map_scale only: width 300 at 150 gives 1.5 * 300 / 260, about
  // 1.73, while the radii follow the bare width. A scale that is no number counts as 100.
  const Case cases[] = {
      {R"({"rect":{"x":0,"y":0,"w":260,"h":260}})", 1, 260 * 900 / 18944.0f, 260 * 1200 / 18944.0f},
      {R"({"rect":{"x":10,"y":20,"w":300},"scale":150})", 1.5f * 300 / 260, 300 * 900 / 18944.0f,
       300 * 1200 / 18944.0f},
      {R"({"rect":{}})", 0, 0, 0},
      {R"({"scale":"big"})", 262 / 260.0f, 262 * 900 / 18944.0f, 262 * 1200 / 18944.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    LayerFrame f = scene_frame(SettingsStore::preview(parse(c.settings)), 1080, 77);
    EXPECT_FLOAT_EQ(f.map_scale, c.map_scale);
    EXPECT_FLOAT_EQ(f.scan_radius, c.scan_radius);
    EXPECT_FLOAT_EQ(f.smoke_radius, c.smoke_radius);
    EXPECT_FLOAT_EQ(f.target_radius, 8 * c.map_scale - 1);
    EXPECT_EQ(f.now, 77);
  }
}

TEST(SceneFrame, LayerSwitchesAndAlphas) {
  struct Case {
    const char* settings;
    const char* layer;
    float base;
    // nullopt means the layer is off; a value of 0 still means on.
    std::optional<float> want;
  };
  const Case cases[] = {
      {R"({"layers":{"wards":true},"style":{"wards":{"alpha":50}}})", "wards", 0.5f, 0.25f},
      {R"({"layers":{"fog":true}})", "fog", 0.8f, 0.8f},  // no style alpha: 100
      {R"({"layers":{"fog":true},"style":{"fog":{"alpha":0}}})", "fog", 1, 0.0f},  // shown, invisible
      {R"({"layers":{"fog":1}})", "fog", 1, std::nullopt},
      {R"({"layers":{"fog":"true"}})", "fog", 1, std::nullopt},
      {R"({"layers":{}})", "fog", 1, std::nullopt},
      {"{}", "fog", 1, std::nullopt},
      {R"({"layers":{"fog":true},"~k":{"layers.fog":0.5}})", "fog", 1, 0.5f},  // a preview's eased switch
      {R"({"layers":{"tp":true},"style":{"tp":{"alpha":"x"}}})", "tp", 1, 1.0f},
      {R"({"layers":{"tp":true},"style":{"tp":7}})", "tp", 1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(layer_alpha(SettingsStore::preview(parse(c.settings)), c.layer, c.base), c.want);
  }
}

TEST(SceneFrame, DrawEmptiesThePanelBoxesAndWritesLayerAlphas) {
  SceneHarness h;
  // A leftover box from an earlier frame, so that the empty check below proves draw clears it.
  h.scene.drawn_panels.set("T", {1, 2, 3, 4});
  h.settings.root = parse(R"({"opacity":50,"layers":{"wards":true,"fog":1},"style":{"wards":{"alpha":50}}})");
  DrawCtx ctx = h.frame();
  // Differs from the expected result, so a draw that never writes the alpha is noticed.
  ctx.alpha = 0.9f;
  Scene::draw(ctx, parse(R"({"h":[{"n":"npc_dota_hero_axe","tm":3,"a":1}]})"), 10, 1);
  EXPECT_TRUE(h.scene.drawn_panels.empty());
  EXPECT_FLOAT_EQ(ctx.alpha, 0.25f);  // the last layer drawn: wards at 50 % of 50 %

  // Without any switched-on layer nothing is drawn and the alpha is left alone.
  h.settings.root = parse(R"({"rect":null})");
  DrawCtx idle = h.frame();
  idle.alpha = 0.9f;
  Scene::draw(idle, Json(), 10, 1);
  EXPECT_FLOAT_EQ(idle.alpha, 0.9f);
  EXPECT_TRUE(shapes(*idle.draw_list).empty());
}

}  // namespace

namespace plinq {
namespace {

// The live overlay keeps the layers' reading of the settings between frames: a change through
// the store is drawn at the next frame, and nothing is read again while nothing changes.
TEST(SceneSettingsReading, AChangeThroughTheStoreIsReadAgain) {
  SettingsStore settings = SettingsStore::load(std::nullopt);
  SceneSettings cfg;
  cfg.refresh(settings);
  EXPECT_EQ(cfg.scan, parse_hex_color(settings.get_str("style.scan.color")));
  const std::string_view before = cfg.fog_style;
  settings.set("style.scan.color", "#102030");
  cfg.refresh(settings);
  EXPECT_EQ(cfg.scan, parse_hex_color("#102030"));
  EXPECT_EQ(cfg.fog_style, before);

  // cfg still holds the colour set in the first store, so being handed another store must by
  // itself cause a new reading.
  SettingsStore other = SettingsStore::load(std::nullopt);
  cfg.refresh(other);
  EXPECT_EQ(cfg.store, &other);
  EXPECT_EQ(cfg.scan, parse_hex_color(other.get_str("style.scan.color")));
}

}  // namespace
}  // namespace plinq
