// The page previews: what each page's preview focuses on, the eased settings copy, and the
// preview drawn into its box with the cross-fade between pages and the layer-off cover.
#include <gtest/gtest.h>

#include <cmath>

#include "menu/preview/preview.h"
#include "text/text.h"
#include "unit/menu/menu_harness.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::MenuHarness;
using testing::Shape;

// ---- preview_focus

TEST(PreviewFocus, MapPagesZoomOntoTheirPlaceAndKeepOnlyTheirLayers) {
  // The side of the enlarged map picture, its top left corner measured from the box's corner, and
  // the layers that stay switched on.
  struct Case {
    std::string_view page;
    float side, x, y;
    std::vector<std::string> kept;
  };
  // Corners are negative because the picture is larger than the box and hangs over its edges: for
  // "fog" it spans -395..699 across a box of 0..348. A page id that is not known gets the same
  // view as "fog".
  const Case cases[] = {
      {"fog", 1094, -395, -156, {"fog"}},       {"tp", 1040, -304, -144, {"tp"}},
      {"charge", 752, -240, -34, {"charge"}},   {"wards", 1040, -325, -165, {"wards", "wardr"}},
      {"smoke", 1367, -455, -265, {"smoke"}},   {"scan", 1538, -903, -333, {"scan"}},
      {"lotus", 1200, -66, -54, {"lotus"}},     {"wis", 1200, -66, -270, {"wis"}},
      {"no-such-page", 1094, -395, -156, {"fog"}},
  };
  const Json settings = default_settings();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page));
    PreviewFocus f = preview_focus(c.page, settings, 348, 564);
    EXPECT_TRUE(f.shows_map);
    EXPECT_FALSE(f.clamp_panels);
    EXPECT_EQ(f.map_side, c.side);
    EXPECT_EQ(f.map_x, c.x);
    EXPECT_EQ(f.map_y, c.y);
    EXPECT_EQ(f.settings["rect"], (Json{{"x", c.x}, {"y", c.y}, {"w", c.side}, {"h", c.side}}));
    // Json compares 5 and 5.0 as equal, so the check above would also pass for integers; the type
    // needs a check of its own.
    EXPECT_TRUE(f.settings["rect"]["x"].is_number_float());
    EXPECT_EQ(f.settings["lay"], Json::object());
    // The picture covers the whole box.
    EXPECT_LE(c.x, 0);
    // The corner must not lie inside the box and the far edge must reach its end, or a strip of
    // bare background would show beside the map.
    EXPECT_LE(c.y, 0);
    EXPECT_GE(c.x + c.side, 348);
    EXPECT_GE(c.y + c.side, 564);
    for (const auto& [key, on] : f.settings["layers"].items()) {
      const bool keep = std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end();
      EXPECT_EQ(on, Json(keep)) << key;
    }
    // The loop above sees only the layers the result holds, so it would miss one that had been
    // dropped. The equal count closes that gap.
    EXPECT_EQ(f.settings["layers"].size(), settings["layers"].size()) << "no layer added or removed";
  }
}

TEST(PreviewFocus, PanelPagesPlaceTheirPanelsAboveAFrameBelowTheBox) {
  const Json settings = default_settings();
  // These pages show no map, so its frame starts at y 564, exactly where the 564 px high box ends,
  // and is as wide as the box. Whatever is placed by that frame falls out of sight.
  const Json below = Json{{"x", 0}, {"y", 564.0}, {"w", 348.0}, {"h", 348.0}};
  struct Case {
    std::string_view page;
    Json lay;
    bool clamp;
  };
  const Case cases[] = {
      {"timers", {{"T", {{"x", 0}, {"y", 0}, {"s", 1.5625}}}}, false},
      {"enemy", {{"E", {{"x", 0}, {"y", 0}, {"s", 2}}}}, false},
      {"toasts", {{"N", {{"x", 0}, {"y", 33}, {"s", 1.25}}}}, false},
      {"look",
       {{"T", {{"x", 14}, {"y", 16}, {"s", 1}}},
        {"N", {{"x", 14}, {"y", 76}, {"s", 1}}},
        {"E", {{"x", 122}, {"y", 190}, {"s", 1.25}}}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page));
    PreviewFocus f = preview_focus(c.page, settings, 348, 564);
    EXPECT_FALSE(f.shows_map);
    EXPECT_EQ(f.clamp_panels, c.clamp);
    EXPECT_TRUE(json_equal_form(f.settings["lay"], c.lay)) << f.settings["lay"].dump();
    EXPECT_TRUE(json_equal_form(f.settings["rect"], below)) << f.settings["rect"].dump();
  }
  PreviewFocus look = preview_focus("look", settings, 348, 564);
  // "look" shows three panels together, so it keeps three layers on and switches the others off.
  for (const auto& [key, on] : look.settings["layers"].items())
    EXPECT_EQ(on, Json(key == "timers" || key == "toasts" || key == "enemy")) << key;
}

TEST(PreviewFocus, TheUsersSwitchesAndChoicesAsThePreviewShowsThem) {
  Json settings = default_settings();
  settings["layers"]["fog"] = false;    // the page's own layer, off: stays off
  settings["layers"]["wards"] = 1;      // kept but not a boolean: on
  settings["layers"]["wardr"] = "yes";  // kept but not a boolean: on
  settings["layers"]["tp"] = "yes";     // not kept: off
  settings["enemy"]["abil"] = "custom";
  // preview_focus must work on its own copy. A change leaking into these settings would alter what
  // the user has chosen.
  const Json before = settings;

  // Being the page's own layer does not force it on: a real false is respected, while a kept layer
  // with a value that is not a boolean counts as on.
  EXPECT_EQ(preview_focus("fog", settings, 348, 564).settings["layers"]["fog"], false);
  PreviewFocus wards = preview_focus("wards", settings, 348, 564);
  EXPECT_EQ(wards.settings["layers"]["wards"], true);
  EXPECT_EQ(wards.settings["layers"]["wardr"], true);
  EXPECT_EQ(wards.settings["layers"]["tp"], false);
  // The enemy page replaces the "custom" choice with "ult" in its copy only.
  EXPECT_EQ(preview_focus("enemy", settings, 348, 564).settings["enemy"]["abil"], "ult");
  EXPECT_EQ(settings, before) << "the settings given are only read";

  // Odd shapes of the settings change nothing but what the preview needs.
  PreviewFocus bare = preview_focus("enemy", Json::array(), 348, 564);
  // An array has no keys to keep, so the result starts as an empty object and gains only what the
  // preview itself sets. Layers are not invented.
  EXPECT_TRUE(bare.settings.is_object());
  EXPECT_TRUE(bare.settings.contains("rect") && bare.settings.contains("lay"));
  EXPECT_FALSE(bare.settings.contains("layers"));
  // Here "enemy" is text and "layers" a number. Indexing either like an object would throw, so
  // they have to be left as they are, and the 3 passes through.
  EXPECT_EQ(preview_focus("enemy", Json{{"enemy", "x"}, {"layers", 3}}, 348, 564).settings["layers"], 3);
}

TEST(PreviewFocus, NonFiniteBoxGivesNullCorners) {
  // The width is NaN while the height is usable. Only the corner worked out from the width is
  // lost: x becomes null and y keeps its usual -156.
  PreviewFocus f = preview_focus("fog", Json::object(), NAN, 564);
  EXPECT_EQ(f.map_side, 1094) << "the zoom ignores a NaN side";
  EXPECT_TRUE(f.settings["rect"]["x"].is_null());
  EXPECT_EQ(f.settings["rect"]["y"], -156.0);
  // A panel page uses the box's width as the side of its map frame, so an infinite width reaches
  // "w" and has to become null there too.
  EXPECT_TRUE(preview_focus("timers", Json::object(), INFINITY, 564).settings["rect"]["w"].is_null());
}

// ---- animate_preview

struct Ease {
  // The switches' ramps live here between frames, so one Ease has to serve a whole sequence. The
  // flat object is built anew on each frame.
  AnimMap anims;
  bool animating = false;
  Json flat;
  // One frame of dt toward target.
  void frame(Json& copy, const Json& target, float dt = 1.0f / 60) {
    // The share of the remaining gap closed in one frame. At 1/60 s it is 1 - exp(-0.0167 / 0.07)
    // = 0.212. The exponential makes two half steps cover as much as one whole step, so the speed
    // does not depend on the frame rate.
    PreviewEaseContext ctx{.anims = anims, .flat = Json::object(), .k = 1 - std::exp(-dt / 0.07f), .dt = dt};
    animate_preview(copy, target, "", ctx);
    animating = ctx.animating;
    flat = std::move(ctx.flat);
  }
};

TEST(AnimatePreview, NumbersEaseAndSnapWithinTwoHundredths) {
  Ease e;
  Json copy = {{"style", {{"fog", {{"size", 100}}}}}};
  const Json target = {{"style", {{"fog", {{"size", 50}}}}}};
  // Each frame leaves 0.788 of the gap of 50: 39.4, then 31.1, then 24.5, each added to the target
  // of 50.
  const double expected[] = {89.4, 81.1, 74.5};
  for (double v : expected) {
    e.frame(copy, target);
    EXPECT_NEAR(copy["style"]["fog"]["size"].get<double>(), v, 0.05);
    EXPECT_TRUE(copy["style"]["fog"]["size"].is_number_float());
    EXPECT_TRUE(e.animating);
  }
  int frames = 3;
  // The gap falls below 0.02 after about 33 frames, as 50 x 0.788^33 = 0.019. The bound of 200
  // keeps an ease that never settles from hanging the test.
  while (e.animating && frames < 200) {
    e.frame(copy, target);
    ++frames;
  }
  EXPECT_EQ(copy["style"]["fog"]["size"], 50.0);
  EXPECT_LT(frames, 60) << "settles within a second";
  e.frame(copy, target);
  EXPECT_FALSE(e.animating);
}

TEST(AnimatePreview, ColoursEaseChannelByChannelInLowercase) {
  Ease e;
  Json copy = {{"c", "#ff0000"}};
  const Json target = {{"c", "#0000ff"}};
  e.frame(copy, target);
  // 255 - 0.212 x 255 = 200.9 -> c9; 0 + 0.212 x 255 = 54.1 -> 36.
  EXPECT_EQ(copy["c"], "#c90036");
  EXPECT_TRUE(e.animating);
  int frames = 1;
  while (e.animating && frames < 200) {
    e.frame(copy, target);
    ++frames;
  }
  EXPECT_EQ(copy["c"], "#0000ff");
  EXPECT_LT(frames, 60);

  // Two units short a step rounds back to where it was; the channel still arrives, at any rate.
  for (float dt : {1.0f / 60, 1.0f / 240}) {
    // At 1/60 s a step takes 2 to 1.58 and at 1/240 s to 1.88, and both round back to 2. Since the
    // copy stores whole channel values, rounding alone would leave the colour stuck there.
    Json near = {{"c", "#020000"}};
    int n = 0;
    // The first frame has to run before the flag is read, because animating still holds the result
    // of the previous sequence.
    do {
      e.frame(near, Json{{"c", "#000000"}}, dt);
    } while (e.animating && ++n < 100);
    EXPECT_EQ(near["c"], "#000000") << dt;
  }

  // Same colour, other case: rewritten as the copy has it, nothing moves.
  Json same = {{"c", "#ff0000"}};
  e.frame(same, Json{{"c", "#FF0000"}});
  EXPECT_EQ(same["c"], "#ff0000");
  EXPECT_FALSE(e.animating);

  // Digits that are not hexadecimal count as 0; a copy of another length takes the target.
  Json odd = {{"a", "#zz00ff"}, {"b", "red"}, {"d", "#ab"}};
  e.frame(odd, Json{{"a", "#0000ff"}, {"b", "#123456"}, {"d", "#abcdef"}});
  // "zz" reads as 0, so this colour already equals its target and is only rewritten with proper
  // digits.
  EXPECT_EQ(odd["a"], "#0000ff");
  EXPECT_EQ(odd["b"], "#123456");
  EXPECT_EQ(odd["d"], "#abcdef");
}

TEST(AnimatePreview, SwitchesFadeOverEighteenHundredthsIntoTheFlatObject) {
  Ease e;
  Json copy = {{"layers", {{"fog", true}, {"tp", true}}}};
  Json target = copy;
  e.frame(copy, target, 0.03f);
  // A switch seen for the first time starts at its present state, with no fade in. Its key is the
  // path of names joined by dots.
  EXPECT_EQ(e.flat, (Json{{"layers.fog", 1.0}, {"layers.tp", 1.0}}));

  target["layers"]["fog"] = false;
  float last = 1;
  // Each frame moves the ramp by 0.03 / 0.18 = 1/6, and the flat object gets its smoothstep. After
  // five frames the ramp is at 1/6 and the fade at 1/36 x (3 - 1/3) = 0.074.
  for (int i = 1; i <= 5; ++i) {
    e.frame(copy, target, 0.03f);
    const float v = 1 - 0.03f * i / 0.18f;
    EXPECT_NEAR(e.flat["layers.fog"].get<double>(), v * v * (3 - 2 * v), 1e-5);
    EXPECT_LT(e.flat["layers.fog"].get<double>(), last);
    last = e.flat["layers.fog"].get<float>();
    EXPECT_EQ(copy["layers"]["fog"], true) << "drawn until the fade has run out";
    EXPECT_FALSE(e.animating) << "switches do not count as easing";
  }
  // Back on half-way through: the ramp turns where it stands.
  target["layers"]["fog"] = true;
  e.frame(copy, target, 0.03f);
  // Five frames down left the ramp at 1/6, and one frame up brings it to 2/6, the same as four
  // frames down. A ramp restarted from either end would make the picture jump.
  const float v = 1 - 0.03f * 4 / 0.18f;
  EXPECT_NEAR(e.flat["layers.fog"].get<double>(), v * v * (3 - 2 * v), 1e-5);

  target["layers"]["fog"] = false;
  // Two frames are enough to bring the ramp from 2/6 to 0; the other four show that it stops there
  // and does not go below.
  for (int i = 0; i < 6; ++i) e.frame(copy, target, 0.03f);
  EXPECT_EQ(e.flat["layers.fog"], 0.0);
  EXPECT_EQ(copy["layers"]["fog"], false) << "off on the frame the ramp reaches 0";
  // The linear ramp is kept under the path with "pv:" in front, while the flat object holds its
  // smoothed value. The two agree only at 0, one half and 1.
  EXPECT_EQ(*e.anims.find("pv:layers.fog"), 0.0f);
}

TEST(AnimatePreview, NewKeysAndOtherValuesFollowAtOnce) {
  Ease e;
  Json copy = {{"list", {1, 2}}, {"kind", 5}, {"name", "portrait"}, {"only_here", 1}};
  const Json target = {{"list", {3}}, {"kind", "text"}, {"name", "mm"}, {"fresh", {{"on", true}}}};
  e.frame(copy, target);
  // Arrays are replaced whole, whatever their lengths. A number whose target is text has nothing
  // to ease towards, so it changes at once as well.
  EXPECT_EQ(copy["list"], Json({3}));
  EXPECT_EQ(copy["kind"], "text");
  EXPECT_EQ(copy["name"], "mm");
  EXPECT_EQ(copy["fresh"], (Json{{"on", true}}));
  EXPECT_EQ(copy["only_here"], 1) << "what the settings lack stays";
  // The missing object is copied over in one go, and its switches are first visited on the next
  // frame, where they start at their full state.
  EXPECT_FALSE(e.flat.contains("fresh.on")) << "a new switch has no fade before the next frame";
  e.frame(copy, target);
  EXPECT_EQ(e.flat["fresh.on"], 1.0);
}

TEST(AnimatePreview, WholeCopyRefillsItsFadesAndDropsThoseOfGoneSwitches) {
  AnimMap anims;
  Json settings = {{"layers", {{"fog", true}, {"tp", false}}}, {"n", 1}};
  Json copy = settings;
  // False means that nothing is still easing. The fades are stored under "~k" inside the copy,
  // where the scene can read them along with the settings.
  EXPECT_FALSE(ease_preview_copy(copy, settings, anims, 0.016f));
  EXPECT_EQ(copy["~k"], (Json{{"layers.fog", 1.0}, {"layers.tp", 0.0}}));

  settings["layers"].erase("tp");
  // The changed number is what makes the next call return true; a switch that disappears or fades
  // does not count as easing.
  settings["n"] = 2;
  EXPECT_TRUE(ease_preview_copy(copy, settings, anims, 0.016f));
  EXPECT_EQ(copy["~k"], (Json{{"layers.fog", 1.0}})) << "a switch gone from the settings leaves the fades";
  EXPECT_EQ(copy["layers"]["tp"], false) << "while the copy keeps what the settings lack";
}

// ---- the preview in the menu

// Every shape drawn with the texture made for "map.jpg" at side x side pixels.
std::vector<Shape> map_shapes(MenuHarness& h, uint32_t side) {
  // Other things are drawn with textures too, so the map is recognised by the size of its texture.
  // Looking for the exact side also proves that a picture was made for that size and not stretched
  // from another.
  std::vector<Shape> out;
  for (Shape& s : testing::textured_shapes(*h.menu->draw_list)) {
    const auto* tex = h.renderer->device.find(s.texture);
    if (tex != nullptr && tex->width == side && tex->height == side) out.push_back(std::move(s));
  }
  return out;
}

TEST(DrawPreview, FogCutsTheMapOutOfThePictureMadeForItsSize) {
  for (float scale : {1.0f, 1.25f}) {
    SCOPED_TRACE(scale);
    MenuHarness h(scale);
    // The 64 x 64 image is only the source; its size differs from both sides looked for below, so
    // it cannot be mistaken for the enlarged picture.
    testing::inject_image(*h.menu->textures, "map.jpg", 64, 64);
    h.widget_frame(0, 0);
    Json eased = h.settings.root;
    eased["enemy"]["abil"] = "custom";
    // With "lay" missing, giving the copy back unchanged means that a "lay" put in for the drawing
    // is removed again, not just emptied.
    eased.erase("lay");
    const Json before = eased;
    h.menu->draw_preview("fog", false, eased, h.settings, 1);
    EXPECT_EQ(eased, before) << "the copy is given back as it was";
    // The side is scaled and rounded to whole pixels: 1094 x 1.25 = 1367.5 gives 1368.
    const uint32_t side = scale == 1 ? 1094 : 1368;
    auto drawn = map_shapes(h, side);
    ASSERT_EQ(drawn.size(), 1u);
    const float s = scale;
    // Over the whole box (its edges anti-aliased by half a pixel).
    EXPECT_NEAR(drawn[0].min.x, std::round(612 * s), 0.501f);
    EXPECT_NEAR(drawn[0].min.y, std::round(36 * s), 0.501f);
    EXPECT_NEAR(drawn[0].max.x, std::round(960 * s) - 1, 0.501f);
    EXPECT_NEAR(drawn[0].max.y, std::round(600 * s) - 1, 0.501f);
    // The picture starts 395 px left of the box and 156 px above it, so that much of its 1094 px
    // side is cut away before the first visible pixel.
    EXPECT_NEAR(drawn[0].uv_min.x, 395.0f / 1094, 1e-3);
    EXPECT_NEAR(drawn[0].uv_min.y, 156.0f / 1094, 1e-3);
    // The visible width without the scale: 347 px at scale 1, as the right edge stops one pixel
    // short of 960. The cut then ends at (347 + 395) / 1094 = 0.678 of the picture.
    const float w = (std::round(960 * s) - 1 - std::round(612 * s)) / s;
    EXPECT_NEAR(drawn[0].uv_max.x, (w + 395) / 1094, 1e-3);
    // Whatever the scene drew over the background and the map stays inside the box.
    auto all = testing::shapes(*h.menu->draw_list);
    ASSERT_GT(all.size(), 2u);
    // Shapes 0 and 1 are the background and the map. Everything after them comes from the scene
    // and needs the clip, since it may reach past the box.
    for (size_t i = 2; i < all.size(); ++i) {
      EXPECT_EQ(all[i].clip_rect.x, std::round(612 * s));
      EXPECT_EQ(all[i].clip_rect.y, std::round(36 * s));
      EXPECT_EQ(all[i].clip_rect.z, std::round(960 * s) - 1);
      EXPECT_EQ(all[i].clip_rect.w, std::round(600 * s) - 1);
    }
  }
}

TEST(DrawPreview, SceneIsMovedIntoTheBoxAndFadedWithTheMenu) {
  MenuHarness h;
  h.widget_frame(0, 0);
  h.menu->alpha = 0.5f;
  // The menu's alpha and the preview's own fade multiply: 0.5 x 0.5 x 255 = 63.75, rounded to the
  // 64 expected below. The false argument picks the current scene, not the previous one.
  h.menu->draw_preview("timers", false, h.settings.root, h.settings, 0.5f);
  EXPECT_EQ(h.menu->alpha, 0.5f) << "restored";
  const ImDrawList& list = *h.menu->draw_list;
  ASSERT_GT(list.VtxBuffer.Size, 4);
  // The background first, then the timers panel at the box's top-left.
  auto all = testing::shapes(list);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0].colour, rgba(0x171413, 64));
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_GE(all[i].min.x, 612 - 0.5f);
    EXPECT_GE(all[i].min.y, 36 - 0.5f);
    // No shape may be more opaque than the background; one that missed the fade would stand out
    // while the menu appears.
    EXPECT_LE(testing::alpha_of(all[i].colour), 64u);
  }
  EXPECT_FALSE(h.menu->preview_scene.row_tweens.empty()) << "the timers drew from the current slot's scene";
  EXPECT_TRUE(h.menu->prev_preview_scene.row_tweens.empty()) << "the other slot is untouched";
}

TEST(DrawPreview, FogAgeLimitComesFromTheRealSettings) {
  // The marks age up to the real limit; the eased copy still hides those past its own.
  auto vertices = [](double real_max) {
    MenuHarness h;
    // A fixed clock gives the marks the same ages in both runs, so the limit is the only
    // difference between the two counts.
    h.menu->preview_scene.clock = [] { return 100.0; };
    Json eased = h.settings.root;
    eased["style"]["fog"]["max"] = 15;
    h.settings.set("style.fog.max", Json(real_max));
    h.widget_frame(0, 0);
    h.menu->draw_preview("fog", false, eased, h.settings, 1);
    return h.menu->draw_list->VtxBuffer.Size;
  };
  // With a real limit of 180 many marks are older than the copy's 15 and stay hidden; with 15 they
  // all fall within it. So the larger limit draws less.
  EXPECT_LT(vertices(180), vertices(15));
}

TEST(DrawPreview, ToastsAndLookGetSampleCards) {
  for (std::string_view page : {"toasts", "look", "timers"}) {
    // A new menu for each page, so that cards made for one page cannot be counted for the next.
    MenuHarness h;
    h.widget_frame(0, 0);
    h.menu->draw_preview(page, false, h.settings.root, h.settings, 1);
    EXPECT_EQ(h.menu->preview_scene.notifications.empty(), page == "timers") << page;
  }
}

// ---- the page body's preview step

struct PreviewFrames {
  MenuHarness h;
  // One frame of the step alone, dt after the last.
  ImDrawList& step(std::string_view page, std::string_view prev, std::string_view layer,
                   std::chrono::milliseconds dt = 16ms) {
    // The clock and the time step must move together: the cross-fade compares the clock with
    // page_switched_at, while easing and the cover use the step.
    h.clock += dt;
    h.widget_frame(0, 0);
    h.menu->page_preview(h.settings, page, prev, layer, std::chrono::duration<float>(dt).count());
    return *h.menu->draw_list;
  }
  // Call this before the first step of the new page. It hands the old page's scene to the previous
  // slot and marks the moment from which the cross-fade is counted.
  void switch_to() {
    h.menu->switch_preview_scenes();
    h.menu->page_switched_at = h.clock;
  }
};

// The alpha of each preview's background box, in drawing order.
std::vector<uint32_t> previews_drawn(const ImDrawList& list) {
  // A preview counts if its box has either of the two background colours. The alpha is masked out
  // of the comparison because the fade changes it.
  std::vector<uint32_t> out;
  for (const Shape& s : testing::untextured_shapes(list))
    if ((s.colour & 0xFFFFFF) == 0x1a1510 || (s.colour & 0xFFFFFF) == 0x171413) out.push_back(testing::alpha_of(s.colour));
  return out;
}

TEST(PagePreview, NewPageFadesInOverTheOldOneForAThirdOfASecond) {
  PreviewFrames p;
  p.step("fog", "fog", "layers.fog");
  p.switch_to();
  // At fade 0 the new page leaves no visible box, yet its scene has already run, which the tweens
  // below show.
  EXPECT_EQ(previews_drawn(p.step("timers", "fog", "layers.timers", 0ms)), (std::vector<uint32_t>{255}))
      << "the old page at full opacity, the new one at fade 0";
  EXPECT_TRUE(p.h.menu->prev_preview_scene.row_tweens.empty()) << "the fog page's scene has no timers";
  EXPECT_FALSE(p.h.menu->preview_scene.row_tweens.empty()) << "the timers page's scene is the current one";

  // 160 ms is half of the 320 ms fade; the smoothstep of 0.5 is 0.5, and 127.5 rounds to 128. The
  // old page stays at full opacity beneath, so the backdrop does not shine through.
  auto mid = previews_drawn(p.step("timers", "fog", "layers.timers", 160ms));
  ASSERT_EQ(mid.size(), 2u);
  EXPECT_EQ(mid[1], 128u) << "half-way, the smoothstep is at one half";
  // This step ends 310 ms after the switch, just inside the fade, and the next one at 330 ms, just
  // past it.
  EXPECT_EQ(previews_drawn(p.step("timers", "fog", "layers.timers", 150ms)).size(), 2u);
  EXPECT_EQ(previews_drawn(p.step("timers", "fog", "layers.timers", 20ms)), (std::vector<uint32_t>{255}))
      << "only the new one after 0.32 s";
}

TEST(PagePreview, PagesWithoutPreviewDrawNothingAndLeaveTheCopy) {
  PreviewFrames p;
  p.step("fog", "fog", "layers.fog");
  const Json copy = *p.h.menu->preview_settings;
  // Without a pending change the copy would stay equal whether it was eased or not.
  p.h.settings.set("style.fog.size", Json(50));
  for (std::string_view page : {"dodge", "set"}) {
    p.switch_to();
    // Not even the old page is drawn: a page without a preview does not fade the previous one out.
    EXPECT_EQ(p.step(page, "fog", page == "dodge" ? "dodge.on" : "").VtxBuffer.Size, 0) << page;
    EXPECT_EQ(*p.h.menu->preview_settings, copy) << "not eased while no preview shows";
  }
  p.switch_to();
  EXPECT_EQ(previews_drawn(p.step("fog", "set", "layers.fog")).size(), 1u) << "nothing of the settings page below";
  EXPECT_LT((*p.h.menu->preview_settings)["style"]["fog"]["size"].get<double>(), 100) << "catching up";
}

TEST(PagePreview, SettingShowsInThePreviewOnTheNextFrame) {
  PreviewFrames p;
  p.step("fog", "fog", "layers.fog");
  // The first step takes the settings over whole, so the preview opens at rest and does not drift
  // in from other values.
  EXPECT_FALSE(p.h.menu->preview_animating);
  EXPECT_EQ((*p.h.menu->preview_settings)["~k"]["layers.fog"], 1.0);

  p.h.settings.set("style.fog.size", Json(180));
  p.step("fog", "fog", "layers.fog");
  EXPECT_GT((*p.h.menu->preview_settings)["style"]["fog"]["size"].get<double>(), 110);
  EXPECT_TRUE(p.h.menu->preview_animating) << "the scene draws at fractional sizes meanwhile";

  p.h.settings.set("layers.fog", Json(false));
  p.step("fog", "fog", "layers.fog");
  EXPECT_LT((*p.h.menu->preview_settings)["~k"]["layers.fog"].get<double>(), 1);
  EXPECT_FALSE(p.h.settings.root.contains("~k")) << "the real settings never get the fades";
}

TEST(PagePreview, EasingRunsToItsEndAfterTheLastChangeAndRestsThere) {
  // The copy is eased only while it moves: a change made once must still be followed to the end
  // (a switch's fade, which does not count as easing, as well as a number), and once at rest the
  // copy stays exactly as it is.
  PreviewFrames p;
  p.step("fog", "fog", "layers.fog");
  p.h.settings.set("layers.fog", Json(false));
  p.h.settings.set("style.fog.size", Json(50));
  // 90 steps of 16 ms make 1.44 s, well beyond the 0.18 s of the switch's fade and the roughly
  // half second the number needs.
  for (int i = 0; i < 90; ++i) p.step("fog", "fog", "layers.fog");
  const Json& copy = *p.h.menu->preview_settings;
  EXPECT_EQ(copy["~k"]["layers.fog"], 0.0);
  EXPECT_EQ(copy["layers"]["fog"], false);
  EXPECT_EQ(copy["style"]["fog"]["size"], 50.0);
  EXPECT_FALSE(p.h.menu->preview_animating);
  // This has to be a copy of its own: the reference above would follow later changes and always
  // compare equal.
  const Json rested = copy;
  for (int i = 0; i < 5; ++i) p.step("fog", "fog", "layers.fog");
  EXPECT_EQ(*p.h.menu->preview_settings, rested);

  // Back on: the fade runs up again from where it rests.
  p.h.settings.set("layers.fog", Json(true));
  p.step("fog", "fog", "layers.fog", 90ms);
  // 90 ms is half of the 0.18 s ramp, where the smoothstep is exactly one half.
  EXPECT_NEAR((*p.h.menu->preview_settings)["~k"]["layers.fog"].get<double>(), 0.5, 1e-6);
  for (int i = 0; i < 20; ++i) p.step("fog", "fog", "layers.fog");
  EXPECT_EQ((*p.h.menu->preview_settings)["~k"]["layers.fog"], 1.0);
}

TEST(PagePreview, SwitchedOffLayerIsCovered) {
  PreviewFrames p;
  // The layer is switched off before the first step, so the cover is there in full at once; only a
  // later change fades.
  p.h.settings.set("layers.fog", Json(false));
  p.step("fog", "fog", "layers.fog");
  ASSERT_EQ(p.h.drawn_text(FONT_TEXT, "Выключено", 13, 0x9B928E, 1).size(), 1u);
  // The cover is a box in the background colour with alpha 217, about 0.85 of 255, so the preview
  // stays faintly visible beneath it.
  bool cover = false;
  for (const Shape& s : testing::untextured_shapes(*p.h.menu->draw_list))
    cover |= s.colour == rgba(0x171413, 217);
  EXPECT_TRUE(cover);

  // Back on: the cover fades out over 0.16 s.
  p.h.settings.set("layers.fog", Json(true));
  p.step("fog", "fog", "layers.fog", 80ms);
  EXPECT_EQ(p.h.drawn_text(FONT_TEXT, "Выключено", 13, 0x9B928E, 1).size(), 1u);
  // 170 ms after the switch came back on, past the 160 ms fade, so the label must be gone and not
  // merely faint.
  p.step("fog", "fog", "layers.fog", 90ms);
  EXPECT_TRUE(p.h.drawn_text(FONT_TEXT, "Выключено", 13, 0x9B928E, 1).empty());

  // A page without a layer switch is never covered.
  p.step("look", "look", "");
  EXPECT_TRUE(p.h.drawn_text(FONT_TEXT, "Выключено", 13, 0x9B928E, 1).empty());
}

// ---- in the menu's frame

TEST(PagePreview, TheMenuFrameShowsTheCurrentPagesPreview) {
  MenuHarness h;
  h.pass();
  EXPECT_FALSE(previews_drawn(*h.menu->draw_list).empty()) << "the first page, \"fog\"";
  EXPECT_TRUE(h.menu->preview_settings.has_value());

  h.settings.set("layers.fog", Json(false));
  h.pass();
  EXPECT_EQ(h.drawn_text(FONT_TEXT, "Выключено", 13, 0x9B928E, 1).size(), 1u);

  // prev_page has to take the old index before page is overwritten. The settings page is found as
  // the last one, and the assertion below guards that order.
  h.menu->prev_page = h.menu->page;
  h.menu->page = h.menu->pages.size() - 1;
  ASSERT_EQ(h.menu->pages[h.menu->page].id, "set");
  h.pass();
  // This holds on the very first frame after the change, although the page left behind does have a
  // preview.
  EXPECT_TRUE(previews_drawn(*h.menu->draw_list).empty()) << "the settings page has no preview";
}

}  // namespace
}  // namespace plinq
