#include <gtest/gtest.h>

#include <cmath>

#include "support/alloc_counter.h"
#include "support/scene_harness.h"
#include "text/text.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

float r(float v) { return std::round(v); }

// The timers panel drawn alone on a 1920 × 1080 area with the default frame (5, 813, 262).
struct TimersFixture {
  explicit TimersFixture(float w = 1920, float hgt = 1080, float scale = 1) : h(w, hgt, scale) {}

  DrawCtx draw(const Json& snap, double now, uint8_t preview = 0, uint8_t clamp = 0) {
    DrawCtx ctx = h.frame();
    ctx.preview = preview;
    ctx.clamp = clamp;
    Scene::draw_timers(ctx, snap, scene_frame(h.settings, h.height, now));
    return ctx;
  }
  void settings(std::string_view overlay) { merge_json(h.settings.root, parse(overlay)); }

  // The texture of a row text as the panel draws it.
  ImTextureID text_id(std::string_view text, uint32_t rgb, float size = 12) {
    return h.store.text_texture(h.device, FONT_SEMIBOLD, text, size * h.scale, rgb, false, 0, 0, h.scale).tex.GetTexID();
  }
  // The box width for a text with a square icon not loaded yet, at panel scale s.
  static float box_width(std::string_view measured, float s = 1) {
    return r(r(14 * s) + text_width(FONT_SEMIBOLD, measured, r(12 * s)) + 3 * r(6 * s));
  }
  // The row boxes: shapes drawn with the default settings' box texture of their own size.
  std::vector<Shape> boxes(const ImDrawList& list) {
    std::vector<Shape> out;
    for (Shape& s : textured_shapes(list)) {
      auto box = h.store.round_rect_texture(h.device, static_cast<uint32_t>(s.size().x),
                                            static_cast<uint32_t>(s.size().y), 6 * h.scale,
                                            panel_bg_color(h.settings, 235), 0x1FFFFFFFu);
      if (box && box->GetTexID() == s.texture) out.push_back(s);
    }
    return out;
  }

  SceneHarness h;
};

TEST(TimersPanel, RowTextsAndColours) {
  struct Case {
    const char* name;
    const char* snap;
    double now;
    const char* text;  // nullptr: no row at all
    uint32_t rgb;
  };
  const Case cases[] = {
      {"turbo respawn, before the window", R"({"turbo":1,"rk":100,"rosh":{"a":0}})", 300, "Рошан 0:40", 0xa1a1a1},
      {"turbo respawn, inside the window", R"({"turbo":1,"rk":100,"rosh":{"a":0}})", 340, "Рошан ≤1:30", 0x24b2ff},
      {"turbo 2 is the normal game", R"({"turbo":2,"rk":100,"rosh":{"a":0}})", 300, "Рошан 4:40", 0xa1a1a1},
      {"the window opens exactly at rk + 480", R"({"rk":100,"rosh":{"a":0}})", 580, "Рошан ≤3:00", 0x24b2ff},
      {"past the window", R"({"rk":100,"rosh":{"a":0}})", 2000, "Рошан ≤0:00", 0x24b2ff},
      {"no kill time", R"({"rosh":{"a":0}})", 300, nullptr, 0},
      {"alive flag neither 0 nor 1", R"({"rk":100,"rosh":{"a":2,"hp":10,"mhp":100}})", 300, nullptr, 0},
      {"hit points", R"({"rosh":{"a":1,"hp":500,"mhp":1000}})", 300, "Рошан 50%", 0x24b2ff},
      {"995 of 1000 rounds to 100 %", R"({"rosh":{"a":1,"hp":995,"mhp":1000}})", 300, nullptr, 0},
      {"negative hit points", R"({"rosh":{"a":1,"hp":-5,"mhp":1000}})", 300, "Рошан 0%", 0x24b2ff},
      {"no maximum", R"({"rosh":{"a":1,"hp":5,"mhp":0}})", 300, nullptr, 0},
      {"aegis countdown", R"({"ae":365,"ah":"npc_dota_hero_lina"})", 300, "Аегис 1:05", 0x9e9bff},
      {"aegis expired: the holder", R"({"ae":300,"ah":"npc_dota_hero_lina"})", 300, "Аегис Lina", 0x9e9bff},
      {"aegis holder with an irregular name", R"({"ah":"npc_dota_hero_zuus"})", 300, "Аегис Zeus", 0x9e9bff},
      {"aegis expired, no holder", R"({"ae":300,"ah":""})", 300, nullptr, 0},
      {"glyph", R"({"gl":30,"t":1000})", 1000, "Глиф 0:30", 0x9f9b9b},
      {"glyph over", R"({"gl":30,"t":1000})", 1030, nullptr, 0},
      {"scan", R"({"scn":1})", 300, "Скан есть", 0xededed},
      {"no scan", R"({"scn":0})", 300, nullptr, 0},
      {"not an object", R"([1,2])", 300, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimersFixture t;
    DrawCtx ctx = t.draw(parse(c.snap), c.now);
    if (c.text == nullptr) {
      EXPECT_TRUE(shapes(*ctx.draw_list).empty());
      EXPECT_EQ(t.h.scene.drawn_panels.find("T"), nullptr);
      continue;
    }
    auto drawn = textured_shapes(*ctx.draw_list);
    ASSERT_EQ(drawn.size(), 2u);  // box and text; the icon is not loaded
    EXPECT_EQ(drawn[1].texture, t.text_id(c.text, c.rgb));
    ASSERT_NE(t.h.scene.drawn_panels.find("T"), nullptr);
  }
}

TEST(TimersPanel, StripLeftAlignedAboveTheFrame) {
  TimersFixture t;
  inject_image(t.h.store, "glyph", 64, 32);
  const Json snap = parse(R"({"t":1000,"rk":900,"rosh":{"a":0},"ae":1100,"gl":71,"scn":1})");
  DrawCtx ctx = t.draw(snap, 1000);

  // Every digit is measured as an 8; the loaded glyph icon is twice as wide as high.
  const float widths[] = {t.box_width("Рошан 8:88"), t.box_width("Аегис 8:88"),
                          r(28 + text_width(FONT_SEMIBOLD, "Глиф 8:88", 12) + 18), t.box_width("Скан есть")};
  auto boxes = t.boxes(*ctx.draw_list);
  ASSERT_EQ(boxes.size(), 4u);
  float x = 5;  // the frame's left edge, 28 above its top
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(boxes[i].min.x, x);
    EXPECT_EQ(boxes[i].min.y, 785);
    EXPECT_EQ(boxes[i].size().x, widths[i]);
    x += widths[i] + 6;
  }
  const PanelBox* box = t.h.scene.drawn_panels.find("T");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->x, 5);
  EXPECT_EQ(box->y, 785);
  EXPECT_EQ(box->w, x - 6 - 5);
  EXPECT_EQ(box->h, 22);

  // The box texture: radius 6, the panel colour at base alpha 235, the faint white border.
  auto tex = t.h.store.round_rect_texture(t.h.device, static_cast<uint32_t>(widths[0]), 22, 6,
                                          panel_bg_color(t.h.settings, 235), 0x1FFFFFFFu);
  EXPECT_EQ(boxes[0].texture, tex->GetTexID());

  // The glyph row: icon after the margin, centred in the box; text after the icon and a gap.
  const float gx = boxes[2].min.x;
  auto icon = shapes_with_texture(*ctx.draw_list, t.h.texture_of("glyph", 28, 14));
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(icon[0].min.x, gx + 6);
  EXPECT_EQ(icon[0].min.y, 785 + 4);
  TextTexture tt = t.h.store.text_texture(t.h.device, FONT_SEMIBOLD, "Глиф 1:11", 12, 0x9f9b9b, false, 0, 0, 1);
  auto text = shapes_with_texture(*ctx.draw_list, tt.tex.GetTexID());
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].min.x, gx + 12 + 28 - tt.anchor_x);
  const FontMetrics m = font_metrics(FONT_SEMIBOLD, 12);
  EXPECT_EQ(text[0].min.y, 785 + 11 + r((m.ascent - m.descent) / 2) - tt.baseline_y);

  // A box keeps its width while its digits count down.
  DrawCtx later = t.draw(snap, 1059.5);
  auto after = t.boxes(*later.draw_list);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[2].size().x, widths[2]);  // "Глиф 0:11"
}

TEST(TimersPanel, AlignmentByTheRectCentreAndClamping) {
  struct Case {
    const char* name;
    float area_w;
    const char* lay;
    float want_x;  // in box widths: x = want_x + want_w_factor × strip width
    float strip_factor;
  };
  const Case cases[] = {
      {"centred exactly on the middle: left", 1920, R"({"T":{"x":810,"y":100}})", 810, 0},
      {"one pixel right of the middle: right", 1920, R"({"T":{"x":811,"y":100}})", 1111, -1},
      {"right half", 1920, R"({"T":{"x":1500,"y":100}})", 1800, -1},
      {"wider than the area: at 0", 60, R"({"T":{"x":0,"y":100}})", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimersFixture t(c.area_w, 1080);
    t.h.settings.root["lay"] = parse(c.lay);
    t.draw(parse(R"({"scn":1})"), 0);
    const float strip = t.box_width("Скан есть");
    const PanelBox* box = t.h.scene.drawn_panels.find("T");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->x, c.want_x + c.strip_factor * strip);
    EXPECT_EQ(box->y, 100);
    EXPECT_EQ(box->w, strip);
  }
}

TEST(TimersPanel, ScaledPanelOnAScaledScreen) {
  TimersFixture t(1536, 864, 1.25f);
  t.h.settings.root["lay"] = parse(R"({"T":{"x":10.3,"y":50.1,"s":1.5}})");
  DrawCtx ctx = t.draw(parse(R"({"scn":1})"), 0);
  const float w = t.box_width("Скан есть", 1.5f);
  const PanelBox* box = t.h.scene.drawn_panels.find("T");
  ASSERT_NE(box, nullptr);
  // Snapped to whole physical pixels: 12.875 → 13, 62.625 → 63.
  EXPECT_FLOAT_EQ(box->x, 13 / 1.25f);
  EXPECT_FLOAT_EQ(box->y, 63 / 1.25f);
  EXPECT_EQ(box->h, 33);
  auto drawn = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(drawn.size(), 2u);
  // The row itself stands on whole logical pixels: (10, 50).
  EXPECT_EQ(drawn[0].min.x, 13);
  EXPECT_EQ(drawn[0].max.x, r((10 + w) * 1.25f));
  EXPECT_EQ(drawn[0].min.y, 63);
  EXPECT_EQ(drawn[0].max.y, 104);
  EXPECT_EQ(drawn[1].texture, t.text_id("Скан есть", 0xededed, 18));
}

TEST(TimersPanel, PreviewLinesAreCentredAndRecordNothing) {
  const Json four = parse(R"({"t":1000,"rosh":{"a":1,"hp":50,"mhp":100},"ae":1100,"gl":71,"scn":1})");
  const Json three = parse(R"({"t":1000,"rosh":{"a":1,"hp":50,"mhp":100},"ae":1100,"scn":1})");
  for (const Json* snap : {&four, &three}) {
    TimersFixture t(400, 300);
    DrawCtx ctx = t.draw(*snap, 1000, 1, 0);
    EXPECT_EQ(t.h.scene.drawn_panels.find("T"), nullptr);
    auto boxes = t.boxes(*ctx.draw_list);
    const size_t n = boxes.size();
    ASSERT_EQ(n, snap == &four ? 4u : 3u);
    const float y0 = r((300 - 2 * 22 - 6) * 0.5f);
    EXPECT_EQ(boxes[0].min.y, y0);
    EXPECT_EQ(boxes[1].min.y, y0);
    for (size_t i = 2; i < n; ++i) EXPECT_EQ(boxes[i].min.y, y0 + 28);
    // Each line centred on its own width.
    EXPECT_EQ(boxes[0].min.x, r((400 - (boxes[1].max.x - boxes[0].min.x)) * 0.5f));
    EXPECT_EQ(boxes[2].min.x, r((400 - (boxes[n - 1].max.x - boxes[2].min.x)) * 0.5f));
    EXPECT_EQ(t.h.scene.row_tweens.size(), n);
  }

  // Two rows make one line; with the clamp flag the preview strip is placed as live but not
  // recorded.
  TimersFixture t(400, 300);
  DrawCtx one = t.draw(parse(R"({"ae":1100,"scn":1})"), 1000, 1, 0);
  auto boxes = t.boxes(*one.draw_list);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].min.y, r((300 - 22) * 0.5f));
  EXPECT_EQ(boxes[1].min.y, boxes[0].min.y);
  TimersFixture fresh(400, 300);  // no tween sliding from an earlier layout
  DrawCtx clamped = fresh.draw(parse(R"({"scn":1})"), 1000, 1, 1);
  EXPECT_EQ(fresh.h.scene.drawn_panels.find("T"), nullptr);
  // The default frame of a 300-high area is at (2, 225): the strip left-aligned 28 above it.
  EXPECT_EQ(fresh.boxes(*clamped.draw_list).at(0).min.x, 2);
  EXPECT_EQ(fresh.boxes(*clamped.draw_list).at(0).min.y, 197);
}

TEST(TimersPanel, PreviewRowsSlideAndFadeWithTheirSwitch) {
  TimersFixture t(400, 300);
  const Json snap = parse(R"({"t":1000,"rosh":{"a":1,"hp":50,"mhp":100},"ae":1100,"gl":71,"scn":1})");
  t.h.clock.now = 50;
  auto scan_box = [&](const DrawCtx& ctx) { return t.boxes(*ctx.draw_list).back(); };
  const Shape before = scan_box(t.draw(snap, 1000, 1, 0));

  // The glyph switch fading out: its box at the eased alpha, the stored end kept.
  t.settings(R"({"~k":{"timers.glyph":0.5}})");
  DrawCtx half = t.draw(snap, 1000, 1, 0);
  auto boxes = t.boxes(*half.draw_list);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(alpha_of(boxes[2].colour), 128u);
  EXPECT_EQ(alpha_of(boxes[3].colour), 255u);

  // Switched off: the scan box slides to the glyph's old place over 0.28 s of the program clock.
  t.settings(R"({"~k":{"timers.glyph":0}})");
  const Shape start = scan_box(t.draw(snap, 1000, 1, 0));
  EXPECT_EQ(start.min.x, before.min.x);
  EXPECT_TRUE(t.h.scene.countdown_ends.contains("gl"));
  t.h.clock.now = 50.14;
  const Shape mid = scan_box(t.draw(snap, 1000, 1, 0));
  t.h.clock.now = 50.28;
  const Shape end = scan_box(t.draw(snap, 1000, 1, 0));
  EXPECT_EQ(t.boxes(*t.draw(snap, 1000, 1, 0).draw_list).size(), 3u);
  EXPECT_NE(end.min.x, before.min.x);
  EXPECT_GT(std::fabs(mid.min.x - before.min.x), 0);
  EXPECT_LT(std::fabs(mid.min.x - before.min.x), std::fabs(end.min.x - before.min.x));
  EXPECT_EQ(end.min.x, r((400 - end.size().x) * 0.5f));

  // The live overlay never touches the tweens.
  TimersFixture live;
  live.draw(snap, 1000);
  EXPECT_TRUE(live.h.scene.row_tweens.empty());
}

TEST(TimersPanel, LayerAlphaAndUnparsableSettings) {
  TimersFixture t;
  t.settings(R"({"panel":{"radius":"round","line":false,"bg":"#102030","alpha":50}})");
  DrawCtx ctx = t.h.frame();
  ctx.alpha = 0.5f;
  Scene::draw_timers(ctx, parse(R"({"scn":1})"), scene_frame(t.h.settings, 1080, 0));
  EXPECT_EQ(ctx.alpha, 0.5f);
  auto drawn = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(drawn.size(), 2u);
  for (const Shape& s : drawn) EXPECT_EQ(alpha_of(s.colour), 128u);
  // A radius that is not a number reads as 100 %; no border; alpha 50 % of 235.
  auto tex = t.h.store.round_rect_texture(t.h.device, static_cast<uint32_t>(drawn[0].size().x), 22, 6,
                                          0x76302010u, 0x00FFFFFFu);
  EXPECT_EQ(drawn[0].texture, tex->GetTexID());
}

TEST(TimersPanel, GlyphEndIsKeptAndDroppedWithTheSnapshots) {
  TimersFixture t;
  t.settings(R"({"timers":{"glyph":false}})");
  t.draw(parse(R"({"gl":30,"t":1000})"), 1000);
  EXPECT_EQ(t.h.scene.countdown_ends.at("gl"), 1030);  // kept whatever the switch
  t.draw(parse(R"({"gl":28.8,"t":1000.5})"), 1000.5);
  EXPECT_EQ(t.h.scene.countdown_ends.at("gl"), 1030);
  t.draw(parse(R"({"gl":0,"t":1001})"), 1001);
  EXPECT_FALSE(t.h.scene.countdown_ends.contains("gl"));
  t.draw(parse(R"({"gl":30,"t":1000})"), 1000);
  t.draw(Json(), 1000);
  EXPECT_FALSE(t.h.scene.countdown_ends.contains("gl"));
}

TEST(TimersPanel, LongHolderNamesAreCut) {
  TimersFixture t;
  std::string name = "npc_dota_hero_";
  for (int i = 0; i < 500; ++i) name += "ж";
  Json snap = Json::object();
  snap["ah"] = name;
  DrawCtx ctx = t.draw(snap, 0);
  std::string want = "Аегис Ж";
  for (int i = 1; i < 64; ++i) want += "ж";
  auto drawn = textured_shapes(*ctx.draw_list);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].texture, t.text_id(want, 0x9e9bff));
  EXPECT_EQ(t.h.scene.drawn_panels.find("T")->w, TimersFixture::box_width(want));
}

TEST(TimersPanel, SteadyFramesAllocateNothing) {
  if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are counted only in the sanitizer build";
  for (uint8_t preview : {0, 1}) {
    SCOPED_TRACE(preview);
    TimersFixture t;
    for (const char* icon : {"rosh_color", "item_aegis", "glyph", "scan"}) inject_image(t.h.store, icon, 32, 32);
    // A holder whose name is too long for a string's own buffer.
    const Json snap = parse(R"({"t":1000,"rk":900,"rosh":{"a":0},"ah":"npc_dota_hero_templar_assassin",
                                "gl":71,"scn":1})");
    t.draw(snap, 1000.1, preview);
    DrawCtx ctx = t.h.frame();
    ctx.preview = preview;
    const LayerFrame f = scene_frame(t.h.settings, 1080, 1000.2);
    EXPECT_EQ(AllocationCounter::count([&] { Scene::draw_timers(ctx, snap, f); }), 0);
    EXPECT_EQ(t.boxes(*ctx.draw_list).size(), 4u);
  }
}

TEST(StoreCountdown, AnEndMovesOnlyByMoreThanOneAndAHalfSeconds) {
  Scene scene;
  EXPECT_EQ(scene.store_countdown("gl", 1030), 1030);
  EXPECT_EQ(scene.store_countdown("gl", 1029.3), 1030);
  EXPECT_EQ(scene.store_countdown("gl", 1031.5), 1030);
  EXPECT_EQ(scene.store_countdown("gl", 1031.6), 1031.6);
  EXPECT_EQ(scene.store_countdown("gl", std::nullopt), std::nullopt);
  EXPECT_FALSE(scene.countdown_ends.contains("gl"));
  EXPECT_EQ(scene.store_countdown("gl", 5), 5);
}

TEST(Countdown, ShownValueNeverClimbsBackByLessThanTheSlack) {
  Scene scene;
  const Json snap = parse(R"({"t":100})");
  EXPECT_DOUBLE_EQ(scene.countdown("bb:axe", 20, snap, 100), 20.0);
  EXPECT_DOUBLE_EQ(scene.countdown("bb:axe", 20, snap, 99.6), 20.0);  // the clock stepped back: 20.4
  EXPECT_DOUBLE_EQ(scene.countdown("bb:axe", 22, snap, 100), 22.0);   // a real jump shows
  EXPECT_DOUBLE_EQ(scene.countdown("bb:axe", 22, snap, 101), 21.0);   // steps down at once
  // A new end within the slack is ignored: the old end keeps counting.
  EXPECT_DOUBLE_EQ(scene.countdown("bb:axe", 20, parse(R"({"t":101.2})"), 101), 21.0);

  // Nothing running drops the id from both maps.
  EXPECT_EQ(scene.countdown("bb:axe", 0, snap, 100), 0);
  EXPECT_FALSE(scene.countdown_ends.contains("bb:axe"));
  EXPECT_FALSE(scene.countdown_shown.contains("bb:axe"));
  EXPECT_EQ(scene.countdown("x", -3, snap, 100), 0);
  EXPECT_EQ(scene.countdown("x", INFINITY, snap, 100), 0);
  EXPECT_TRUE(scene.countdown_ends.empty());

  // Without a number "t" the remaining time counts from 0; an empty id keeps nothing.
  EXPECT_DOUBLE_EQ(scene.countdown("y", 30, Json(), 10), 20.0);
  EXPECT_DOUBLE_EQ(scene.countdown("", 30, snap, 100), 30.0);
  EXPECT_DOUBLE_EQ(scene.countdown("", 5, snap, 100), 5.0);
  EXPECT_FALSE(scene.countdown_ends.contains(""));
}

}  // namespace
