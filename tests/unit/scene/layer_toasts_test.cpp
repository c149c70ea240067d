#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/alloc_counter.h"
#include "support/scene_harness.h"
#include "text/text.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

constexpr uint32_t TITLE = 0xEDEDED, BODY = 0x9F9B9B, PERCENT = 0x24B2FF, SECONDS = 0xFFC68F;
constexpr ImU32 TP_BLUE = IM_COL32(0x52, 0xA9, 0xFF, 255);

Notification card(std::string_view kind, std::string_view tone, std::string title, double expires,
                  std::string icon = "rosh_color", std::string text = "") {
  Notification n;
  n.kind = kind;
  n.tone = tone;
  n.title = std::move(title);
  n.text = std::move(text);
  n.icon = std::move(icon);
  n.expires = expires;
  return n;
}

Notification teleport(std::string title, double start, double duration) {
  Notification n = card(KIND_TP, TONE_TP, std::move(title), start + duration + 0.3, "mm_axe", "телепорт");
  n.hero_icon = 1;
  n.progress_start = start;
  n.progress_duration = duration;
  return n;
}

// Only the notifications panel is switched on; the rest of the settings are the defaults.
struct Toasts {
  explicit Toasts(float width = 1920, float height = 1080, float scale = 1) : h(width, height, scale) {
    h.settings.root["layers"] = {{"toasts", true}};
    inject_image(h.store, "rosh_color", 32, 32);
    inject_image(h.store, "mm_axe", 32, 32);
  }

  ImDrawList& draw(double now, const Json& snap = Json::object()) {
    DrawCtx ctx = h.frame();
    Scene::draw(ctx, snap, now, 1);
    return *ctx.draw_list;
  }
  // Draws once so the cards enter, then again once their slide-in is over.
  ImDrawList& settled(double now, const Json& snap = Json::object()) {
    draw(now, snap);
    h.clock.now += 1;
    return draw(now, snap);
  }

  float fs() const { return std::round(12.5f * s); }
  ImTextureID text_id(uint8_t font, std::string_view text, uint32_t rgb, uint8_t align = 0) {
    return h.store.text_texture(h.device, font, text, fs() * h.scale, rgb, false, 0, align, h.scale).tex.GetTexID();
  }
  float anchor(uint8_t font, std::string_view text, uint32_t rgb, uint8_t align) {
    return h.store.text_texture(h.device, font, text, fs() * h.scale, rgb, false, 0, align, h.scale).anchor_x;
  }
  // The shape of a text drawn by the panel; fails the test when there is not exactly one.
  Shape text_shape(const ImDrawList& list, uint8_t font, std::string_view text, uint32_t rgb, uint8_t align = 0) {
    auto found = shapes_with_texture(list, text_id(font, text, rgb, align));
    EXPECT_EQ(found.size(), 1u) << text;
    return found.empty() ? Shape{} : found[0];
  }
  // The x (physical) on which a drawn text is anchored.
  float anchored_x(const ImDrawList& list, uint8_t font, std::string_view text, uint32_t rgb, uint8_t align) {
    return text_shape(list, font, text, rgb, align).min.x + anchor(font, text, rgb, align);
  }
  // The card backgrounds of a panel `width` wide, in drawing order.
  std::vector<Shape> boxes(const ImDrawList& list, float width) {
    auto tex = h.store.round_rect_texture(h.device, static_cast<uint32_t>(width * h.scale),
                                          static_cast<uint32_t>(std::round(30 * s) * h.scale),
                                          std::round(8 * s) * h.scale, panel_bg_color(h.settings, 242),
                                          with_alpha(0xFFFFFF, 31));
    return tex ? shapes_with_texture(list, tex->GetTexID()) : std::vector<Shape>{};
  }
  // Titles in the order the panel drew them, among the given ones.
  std::vector<std::string> titles(const ImDrawList& list, std::initializer_list<std::string> among) {
    std::map<ImTextureID, std::string> ids;
    for (const std::string& t : among) ids[text_id(FONT_SEMIBOLD, t, TITLE)] = t;
    std::vector<std::string> out;
    for (const Shape& shape : textured_shapes(list))
      if (auto it = ids.find(shape.texture); it != ids.end()) out.push_back(it->second);
    return out;
  }
  const PanelBox& box() {
    static const PanelBox none{-1, -1, -1, -1};
    const PanelBox* b = h.scene.drawn_panels.find("N");
    return b ? *b : none;
  }

  SceneHarness h;
  float s = 1;  // the panel's scale
};

TEST(ToastsPanel, NewestThreeVisibleCardsStackUpFromTheBottom) {
  Toasts t;
  t.h.settings.root["notify"] = parse(R"({"smoke":false,"scan":"yes","charge":null,"tp":true})");
  Scene& scene = t.h.scene;
  scene.upsert_notification("a", 1, card(KIND_WIS, TONE_WARN, "A", 100));
  scene.upsert_notification("b", 2, card(KIND_WIS, TONE_WARN, "B", 100));
  scene.upsert_notification("c", 3, card(KIND_AEGIS, TONE_BAD, "C", 100));
  scene.upsert_notification("d", 4, card(KIND_TP, TONE_WARN, "D", 100));
  scene.upsert_notification("e", 5, card(KIND_SMOKE, TONE_WARN, "E", 100));   // switched off
  scene.upsert_notification("f", 6, card(KIND_SCAN, TONE_BAD, "F", 100));     // a text is no switch
  scene.upsert_notification("g", 7, card(KIND_CHARGE, TONE_BAD, "G", 100));   // null: shown
  scene.upsert_notification("x", 8, card(KIND_ROSH_KILL, TONE_BAD, "X", 10));  // expired at now

  ImDrawList& list = t.settled(10);
  EXPECT_EQ(t.titles(list, {"A", "B", "C", "D", "E", "F", "G", "X"}), (std::vector<std::string>{"G", "D", "C"}));
  // The default place is in the lower half: the newest card at the bottom, older ones above.
  auto boxes = t.boxes(list, 260);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].min.y, 721);
  EXPECT_EQ(boxes[1].min.y, 686);
  EXPECT_EQ(boxes[2].min.y, 651);
  for (const Shape& b : boxes) {
    EXPECT_EQ(b.min.x, 5);
    EXPECT_EQ(b.max.x, 265);
    EXPECT_EQ(alpha_of(b.colour), 255u);
  }
  EXPECT_EQ(t.box().x, 5);
  EXPECT_EQ(t.box().y, 651);
  EXPECT_EQ(t.box().w, 260);
  EXPECT_EQ(t.box().h, 100);

  // When the newest goes, the fourth comes back into the freed top slot.
  scene.notifications.erase("g");
  EXPECT_EQ(t.titles(t.settled(10), {"A", "B", "C", "D"}), (std::vector<std::string>{"D", "C", "B"}));
}

TEST(ToastsPanel, UpperPanelStacksDownAndTheBoxIsRecordedWithoutCards) {
  Toasts t;
  t.draw(10);
  EXPECT_EQ(t.box().x, 5);  // no card, still recorded
  EXPECT_EQ(t.box().y, 651);
  EXPECT_EQ(t.box().w, 260);
  EXPECT_EQ(t.box().h, 100);

  t.h.settings.root["lay"] = parse(R"({"N":{"x":40.4,"y":10.6}})");
  t.h.scene.upsert_notification("old", 1, card(KIND_AEGIS, TONE_BAD, "old", 100));
  t.h.scene.upsert_notification("new", 2, card(KIND_AEGIS, TONE_BAD, "new", 100));
  auto boxes = t.boxes(t.settled(10), 260);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].min.y, 11);  // snapped to whole pixels
  EXPECT_EQ(boxes[1].min.y, 46);
  EXPECT_EQ(boxes[0].min.x, 40);
  EXPECT_EQ(t.box().y, 11);

  // Menu preview: centred across the area, nothing recorded.
  DrawCtx preview = t.h.frame();
  preview.preview = 1;
  Scene::draw(preview, Json::object(), 10, 1);
  EXPECT_EQ(t.h.scene.drawn_panels.find("N"), nullptr);
  boxes = t.boxes(*preview.draw_list, 260);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].min.x, 830);
  EXPECT_EQ(boxes[0].min.y, 11);  // boxes are whole pixels in every mode
}

TEST(ToastsPanel, FadesInOnTheProgramClockAndOutOnSceneTime) {
  struct Case {
    double expires;  // scene time 10
    double since;    // program seconds since the card entered
    uint8_t alpha;
    float x;  // of the card's box (left panel at 5)
  };
  const Case cases[] = {
      {10.15, 1, 128, 5},     // half the fade-out left
      {20, 0.11, 223, 3},     // e = 0.875 half-way in: 14 × 0.125 rounds to 2
      {20, 0.22, 255, 5},     // in place
      {10.15, 0.11, 112, 3},  // both at once: 0.875 × 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.expires << " " << c.since);
    Toasts t;
    t.h.scene.upsert_notification("c", 1, card(KIND_AEGIS, TONE_BAD, "Lina", c.expires, "rosh_color", "взял аегис"));
    t.draw(10);  // enters at program time 0, invisible
    t.h.clock.now = c.since;
    ImDrawList& list = t.draw(10);
    auto boxes = t.boxes(list, 260);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(alpha_of(boxes[0].colour), c.alpha);
    EXPECT_EQ(boxes[0].min.x, c.x);
    EXPECT_EQ(alpha_of(t.text_shape(list, FONT_SEMIBOLD, "Lina", TITLE).colour), c.alpha);
    EXPECT_EQ(alpha_of(t.text_shape(list, FONT_MEDIUM, "взял аегис", BODY).colour), c.alpha);
    auto bars = untextured_shapes(list);
    ASSERT_EQ(bars.size(), 1u);  // the accent bar: 2 × 16 pixels, 7 below the top, in the tone's colour
    EXPECT_EQ(bars[0].colour, IM_COL32(0xFF, 0x63, 0x69, c.alpha));
    EXPECT_EQ(bars[0].min.x, c.x);
    EXPECT_EQ(bars[0].min.y, 721 + 7);
    EXPECT_EQ(bars[0].size().x, 2);
    EXPECT_EQ(bars[0].size().y, 16);
  }
}

TEST(ToastsPanel, SwitchValueScalesTheCardAndALiveOneEndsAtItsExpiry) {
  Toasts t;
  t.h.settings.root["~k"] = {{"notify.aegis", 0.5}};  // a preview's eased switch
  t.h.scene.upsert_notification("c", 1, card(KIND_AEGIS, TONE_BAD, "Lina", 20));
  auto boxes = t.boxes(t.settled(10), 260);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(alpha_of(boxes[0].colour), 128u);
  EXPECT_TRUE(t.boxes(t.draw(20), 260).empty());  // expires now: gone
}

TEST(ToastsPanel, ExpiredCardsStayASecondAndARefreshKeepsTheirEntry) {
  Toasts t;
  Scene& scene = t.h.scene;
  scene.upsert_notification("tp", 1, card(KIND_AEGIS, TONE_BAD, "Lina", 20));
  scene.upsert_notification("gone", 1, card(KIND_AEGIS, TONE_BAD, "Zeus", 10));
  t.settled(10);  // both entered and settled; "gone" is invisible
  ASSERT_TRUE(scene.notifications.count("gone"));

  t.draw(20.9);  // expired 0.9 s ago: kept, not drawn
  ASSERT_TRUE(scene.notifications.count("tp"));
  const double since = *scene.notifications.at("tp").shown_since;
  EXPECT_FALSE(scene.notifications.count("gone"));  // expired 10.9 s ago

  scene.upsert_notification("tp", 20.9, card(KIND_AEGIS, TONE_BAD, "Lina", 30));
  EXPECT_EQ(*scene.notifications.at("tp").shown_since, since);
  auto boxes = t.boxes(t.draw(20.9), 260);
  ASSERT_EQ(boxes.size(), 1u);  // back at once, in place, no slide-in
  EXPECT_EQ(alpha_of(boxes[0].colour), 255u);
  EXPECT_EQ(boxes[0].min.x, 5);

  t.draw(31);  // expired exactly a second ago
  EXPECT_TRUE(scene.notifications.empty());
}

TEST(ToastsPanel, SlidesInFromTheNearerEdgeAndToItsNewSlot) {
  // Right half of the screen: right-aligned, coming in from the right.
  Toasts t;
  t.h.settings.root["lay"] = parse(R"({"N":{"x":1600,"y":651}})");
  t.h.scene.upsert_notification("old", 1, card(KIND_AEGIS, TONE_BAD, "old", 100));
  t.draw(10);
  t.h.clock.now = 0.11;
  auto boxes = t.boxes(t.draw(10), 260);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].min.x, 1602);
  EXPECT_EQ(boxes[0].min.y, 721);

  // A newer card pushes it up a slot: it slides there over 0.28 s on the program clock.
  t.h.clock.now = 5;
  t.h.scene.upsert_notification("new", 2, card(KIND_AEGIS, TONE_BAD, "new", 100));
  t.draw(10);
  t.h.clock.now = 5.14;
  ImDrawList& list = t.draw(10);
  EXPECT_EQ(t.titles(list, {"old", "new"}), (std::vector<std::string>{"new", "old"}));
  boxes = t.boxes(list, 260);
  ASSERT_EQ(boxes.size(), 2u);
  const float sliding = SlideTween{0, 721, 0, 686, 5}.at(5.14).y;
  EXPECT_NEAR(sliding, 721 - 35 * 0.77f, 0.3f);
  EXPECT_EQ(boxes[1].min.y, std::round(sliding));
  EXPECT_EQ(boxes[1].min.x, 1600);
  EXPECT_EQ(boxes[0].min.y, 721);
  EXPECT_EQ(boxes[0].min.x, 1600 + std::round(14 * std::pow(1 - 0.14 / 0.22, 3)));  // the new one coming in
}

// A card as wide as its contents: the right-hand extras must start exactly where the
// measure left room for them, at any panel scale.
TEST(ToastsPanel, CardWidthIsMeasuredAsItIsDrawn) {
  const std::string title = "Keeper of the Light, Keeper of the Light";
  for (float s : {1.0f, 1.3f}) {
    SCOPED_TRACE(s);
    Toasts t;
    t.s = s;
    t.h.settings.root["lay"] = parse(R"({"N":{"s":)" + std::to_string(s) + "}}");
    auto r = [s](float v) { return std::round(v * s); };

    // A teleport with 12.34 s left: the seconds text "12,3", after the body text and its gap.
    t.h.scene.upsert_notification("tp", 1, teleport(title, 10 - 0.66, 13));
    ImDrawList& list = t.settled(10);
    const float panel_w = t.box().w;
    EXPECT_GT(panel_w, r(260));
    const float x = t.box().x;
    EXPECT_EQ(t.anchored_x(list, FONT_SEMIBOLD, title, TITLE, 0), x + r(14) + r(20) + r(11));
    const float body_end = t.anchored_x(list, FONT_MEDIUM, "телепорт", BODY, 0) +
                           text_width(FONT_MEDIUM, "телепорт", t.fs());
    const float seconds_right = t.anchored_x(list, FONT_SEMIBOLD, "12,3", SECONDS, 2);
    EXPECT_EQ(seconds_right, x + panel_w - r(12));
    const float gap = seconds_right - text_width(FONT_SEMIBOLD, "12,3", t.fs()) - body_end;
    EXPECT_GE(gap, r(20) - 1e-3f);
    EXPECT_LT(gap, r(20) + 1);
    EXPECT_EQ(t.boxes(list, panel_w).size(), 1u);

    // A Roshan card with two attackers: the attackers start to the right of the text.
    Toasts rosh;
    rosh.s = s;
    rosh.h.settings.root["lay"] = t.h.settings.root["lay"];
    Notification n = card(KIND_ROSH_HIT, TONE_WARN, title, 100, "rosh_color", "под атакой");
    n.show_attackers = 1;
    rosh.h.scene.upsert_notification("rh", 1, n);
    inject_image(rosh.h.store, "mm_lina", 32, 32);
    ImDrawList& rl = rosh.settled(10, parse(R"({"rosh":{"a":1,"hp":500,"mhp":1000,
        "atk":[{"n":"npc_dota_hero_axe","tm":3},{"n":"npc_dota_hero_lina","tm":2}]}})"));
    const float rx = rosh.box().x, rw = rosh.box().w;
    const float text_end = rosh.anchored_x(rl, FONT_MEDIUM, "под атакой", BODY, 0) +
                           text_width(FONT_MEDIUM, "под атакой", rosh.fs());
    // Each icon is a circle snapped to whole pixels: its side is twice its rounded half.
    const float side = 2 * std::round(std::round(r(20) * 0.9f) / 2);
    float leftmost = 1e9f;
    for (const char* hero : {"mm_axe", "mm_lina"}) {
      auto icons = shapes_with_texture(rl, rosh.h.texture_of(hero, side, side));
      ASSERT_EQ(icons.size(), 1u) << hero;
      leftmost = std::min(leftmost, icons[0].min.x);
    }
    EXPECT_NEAR(leftmost - text_end, r(16) + r(3), 1.5f);  // snapping and the anti-aliased fringe
    EXPECT_EQ(rosh.anchored_x(rl, FONT_SEMIBOLD, "50%", PERCENT, 2), rx + rw - r(12));
  }
}

TEST(ToastsPanel, AllyOnATeleportToneCardUsesTheTeleportLayoutForBothMeasureAndDrawing) {
  Toasts t;
  const std::string title = "Keeper of the Light, Keeper of the Light, Keeper";
  Notification n = card(KIND_WIS, TONE_TP, title, 100, "mm_axe", "берёт мудрость слева");
  n.hero_icon = 1;
  t.h.scene.upsert_notification("w", 1, n);
  ImDrawList& list = t.settled(10);
  const float x = t.box().x, w = t.box().w;
  EXPECT_EQ(t.anchored_x(list, FONT_SEMIBOLD, title, TITLE, 0), x + 14 + 20 + 11);
  const float end = t.anchored_x(list, FONT_MEDIUM, "берёт мудрость слева", BODY, 0) +
                    text_width(FONT_MEDIUM, "берёт мудрость слева", t.fs());
  EXPECT_GE(x + w - end, 12 - 1e-3f);
  EXPECT_LT(x + w - end, 13);
  // The hero icon: 22 pixels centred on a 20-pixel slot.
  auto icons = shapes_with_texture(list, t.h.texture_of("mm_axe", 22, 22));
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].min.x, x + 14 - 1);
  EXPECT_EQ(icons[0].min.y, 721 + 4);
}

TEST(ToastsPanel, RoshanPercentAndUpToFiveAttackersEnemiesFirst) {
  Toasts t;
  const char* names[] = {"ally1", "ally2", "enemyA", "ally3", "enemyB", "ally4", "ally5"};
  for (const char* n : names) inject_image(t.h.store, std::string("mm_") + n, 32, 32);
  Notification n = card(KIND_ROSH_HIT, TONE_WARN, "Рошан", 100, "rosh_color", "под атакой");
  n.show_attackers = 1;
  t.h.scene.upsert_notification("rh", 1, n);
  Json snap = parse(R"({"me":3,"rosh":{"a":1,"hp":1500,"mhp":1000,"atk":[
      {"n":"npc_dota_hero_ally1","tm":3},{"n":"npc_dota_hero_ally2","tm":3},{"n":"npc_dota_hero_enemyA","tm":2.9},
      {"n":"npc_dota_hero_ally3","tm":3},{"n":"npc_dota_hero_enemyB","tm":2},{"n":"npc_dota_hero_ally4","tm":3},
      {"n":"npc_dota_hero_ally5","tm":3}]}})");
  ImDrawList& list = t.settled(10, snap);
  const float xr = 5 + t.box().w - 12;
  EXPECT_EQ(t.anchored_x(list, FONT_SEMIBOLD, "100%", PERCENT, 2), xr);  // hp above mhp
  float cursor = xr - (text_width(FONT_SEMIBOLD, "100%", 13) + 8);
  const struct {
    const char* name;
    uint8_t alpha;
  } want[] = {{"enemyA", 255}, {"enemyB", 255}, {"ally1", 115}, {"ally2", 115}, {"ally3", 115}};
  for (auto [name, alpha] : want) {
    SCOPED_TRACE(name);
    cursor -= 18;
    auto icons = shapes_with_texture(list, t.h.texture_of(std::string("mm_") + name, 18, 18));
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_NEAR(icons[0].min.x, std::round(cursor), 0.6f);  // round, with an anti-aliased fringe
    EXPECT_NEAR(icons[0].max.x, std::round(cursor) + 18, 0.6f);
    EXPECT_NEAR(icons[0].min.y, 721 + 6, 0.6f);
    EXPECT_EQ(alpha_of(icons[0].colour), alpha);
    cursor -= 3;
  }
  for (const char* name : {"ally4", "ally5"})
    EXPECT_TRUE(shapes_with_texture(list, t.h.texture_of(std::string("mm_") + name, 18, 18)).empty());

  struct Case {
    const char* rosh;
    const char* percent;  // none: nothing drawn
  };
  const Case cases[] = {
      {R"({"a":1,"hp":0,"mhp":1000})", "0%"},
      {R"({"a":1,"hp":333,"mhp":1000})", "33%"},
      {R"({"a":0,"hp":333,"mhp":1000})", nullptr},
      {R"({"a":1,"hp":333,"mhp":0})", nullptr},
      {R"({"a":1,"mhp":1000})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rosh);
    ImDrawList& l = t.draw(10, parse(std::string(R"({"rosh":)") + c.rosh + "}"));
    size_t texts = 0;
    for (const char* p : {"0%", "33%", "100%"}) {
      auto found = shapes_with_texture(l, t.text_id(FONT_SEMIBOLD, p, PERCENT, 2));
      texts += found.size();
      if (c.percent && std::string_view(p) == c.percent) {
        EXPECT_EQ(found.size(), 1u);
      }
    }
    EXPECT_EQ(texts, c.percent ? 1u : 0u);
  }
}

TEST(ToastsPanel, TeleportRingAndSeconds) {
  struct Case {
    double left;
    const char* seconds;
    bool arc;
  };
  const Case cases[] = {{2.34, "2,3", true}, {0, "0,0", false}, {-1, "0,0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    Toasts t;
    t.h.scene.upsert_notification("tp", 1, teleport("Axe", 10 + c.left - 3, 3));
    ImDrawList& list = t.settled(10);
    if (c.left < 0) {  // past its card's expiry too
      EXPECT_TRUE(t.boxes(list, 260).empty());
      continue;
    }
    EXPECT_EQ(t.anchored_x(list, FONT_SEMIBOLD, c.seconds, SECONDS, 2), 5 + 260 - 12);
    // The white ring around the icon slot, and the arc over it while time is left.
    std::vector<Shape> ring, arc;
    for (Shape& shape : untextured_shapes(list)) {
      auto has = [&](ImU32 c) { return std::find(shape.colours.begin(), shape.colours.end(), c) != shape.colours.end(); };
      if (has(IM_COL32(255, 255, 255, 31))) ring.push_back(shape);
      if (has(TP_BLUE) && shape.vertices > 4) arc.push_back(shape);
    }
    ASSERT_EQ(ring.size(), 1u);
    const float cx = 5 + 14 + 10, cy = 721 + 15, radius = 12;
    EXPECT_NEAR((ring[0].min.x + ring[0].max.x) / 2, cx, 0.01f);
    EXPECT_NEAR((ring[0].min.y + ring[0].max.y) / 2, cy, 0.01f);
    EXPECT_NEAR(ring[0].size().x, 2 * radius + 1.5f, 1.1f);  // the line's width and fringe
    ASSERT_EQ(arc.size(), c.arc ? 1u : 0u);
    if (c.arc) {
      // 78 % left: from the top clockwise round past the bottom, so it spans the full height
      // and reaches the left side.
      EXPECT_NEAR(arc[0].min.y, cy - radius, 1.5f);
      EXPECT_NEAR(arc[0].max.y, cy + radius, 1.5f);
      EXPECT_LT(arc[0].min.x, cx - radius * 0.9f);
    }
  }
}

TEST(ToastsPanel, LongSnapshotNamesAreCutAndTheWidePanelStaysOnScreen) {
  // The area's right half: the panel is right-aligned and grows to the left, down to 0.
  Toasts t(400, 1080);
  t.h.settings.root["lay"] = parse(R"({"N":{"x":100,"y":651}})");
  std::string name(500, 'w');
  Json snap = {{"t", 10}, {"tp", {{{"n", "npc_dota_hero_" + name}, {"st", 9.0}, {"d", 3.0}}}}};
  t.h.scene.update(snap, t.h.settings, 10);
  ASSERT_EQ(t.h.scene.notifications.size(), 1u);
  const std::string& title = t.h.scene.notifications.begin()->second.title;
  EXPECT_EQ(title, "W" + std::string(SNAPSHOT_NAME_MAX_CHARS - 1, 'w'));

  t.settled(10, snap);
  EXPECT_EQ(t.box().x, 0);
  EXPECT_GT(t.box().w, 400);
  EXPECT_LT(t.box().w, 14 + 20 + 11 + text_width(FONT_SEMIBOLD, title, 13) + 200);
}

TEST(ToastsPanel, SteadyFramesAllocateNothing) {
  if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are counted only in the sanitizer build";
  Toasts t;
  inject_image(t.h.store, "mm_lina", 32, 32);
  Notification rosh = card(KIND_ROSH_HIT, TONE_WARN, "Рошан", 100, "rosh_color", "под атакой");
  rosh.show_attackers = 1;
  t.h.scene.upsert_notification("rh", 1, rosh);
  t.h.scene.upsert_notification("tp", 2, teleport("Axe", 9, 60));
  t.h.scene.upsert_notification("sm", 3, card(KIND_SMOKE, TONE_WARN, "Враги", 100, "item_smoke_of_deceit", "под смоком"));
  const Json snap = parse(R"({"rosh":{"a":1,"hp":500,"mhp":1000,"atk":[{"n":"npc_dota_hero_lina","tm":3}]}})");
  t.settled(10, snap);
  DrawCtx ctx = t.h.frame();
  ASSERT_GT(AllocationCounter::count([] { delete new int(1); }), 0);  // the counter itself works
  // The same seconds text as the frame before ("59,0"), so no new text texture is due.
  EXPECT_EQ(AllocationCounter::count([&] { Scene::draw(ctx, snap, 10.01, 1); }), 0);
  EXPECT_EQ(t.boxes(*ctx.draw_list, 260).size(), 3u);
}

}  // namespace
