#include <gtest/gtest.h>

#include <cmath>

#include "data/samples.h"
#include "support/alloc_counter.h"
#include "support/scene_harness.h"
#include "text/text.h"
#include "support/json_fixture.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

Json ability(std::string_view id, double lv = 1, double u = 1, double cl = 60, double cd = 0) {
  return {{"id", std::string(id)}, {"lv", lv}, {"u", u}, {"cl", cl}, {"cd", cd}};
}

Json hero(std::string_view name, int sl, Json ab = Json::array(), double bb = 0, int tm = 3, int alive = 1) {
  return {{"n", "npc_dota_hero_" + std::string(name)}, {"tm", tm}, {"sl", sl}, {"a", alive}, {"bb", bb},
          {"ab", std::move(ab)}};
}

// Own team 2, so the team-3 heroes are the rows; snapshot time = now = 1000.
Json snapshot(Json heroes) { return {{"me", 2}, {"t", 1000}, {"h", std::move(heroes)}}; }

// The five-row team of the size example: three ultimates on the first hero, one on the others.
Json five_enemies() {
  Json h = Json::array();
  h.push_back(hero("invoker", 0, {ability("a1"), ability("a2"), ability("a3"), ability("x", 1, 0)}));
  for (char i = '1'; i < '5'; ++i) h.push_back(hero(std::string{'h', i}, i - '0', {ability(std::string{'u', i})}));
  h.push_back(hero("lina", 0, {ability("mine")}, 0, 2));  // own team
  return snapshot(std::move(h));
}

struct EnemyFixture {
  explicit EnemyFixture(float w = 1920, float hgt = 1080) : h(w, hgt) {}

  DrawCtx draw(const Json& snap, uint8_t preview = 0, uint8_t clamp = 0) {
    DrawCtx ctx = h.frame();
    ctx.preview = preview;
    ctx.clamp = clamp;
    Scene::draw_enemies(ctx, snap, scene_frame(h.settings, h.height, 1000));
    return ctx;
  }
  void settings(std::string_view overlay) { merge_json(h.settings.root, parse(overlay)); }
  ImTextureID box_texture(uint32_t w, uint32_t hgt) {
    return h.store.round_rect_texture(h.device, w, hgt, 8, panel_bg_color(h.settings, 224), 0x1FFFFFFFu)->GetTexID();
  }
  ImTextureID text_id(std::string_view text) {
    return h.store.text_texture(h.device, FONT_MONO, text, 10, 0xEDEDED, true, 217, 1, 1).tex.GetTexID();
  }

  SceneHarness h;
};

TEST(EnemiesPanel, BoxSizeAndPlaceNextToTheFrame) {
  EnemyFixture t;
  DrawCtx ctx = t.draw(five_enemies());
  const PanelBox* box = t.h.scene.drawn_panels.find("E");
  ASSERT_NE(box, nullptr);
  // 1 + 1 + 3 columns: 5 × 18 + 12 + 4 × 4 = 118; 5 × 22 + 4 × 3 + 12 = 134. Right of the frame
  // (5, 813, 262) with its bottom on the frame's bottom.
  EXPECT_EQ(box->w, 118);
  EXPECT_EQ(box->h, 134);
  EXPECT_EQ(box->x, 273);
  EXPECT_EQ(box->y, 941);
  auto drawn = textured_shapes(*ctx.draw_list);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0].texture, t.box_texture(118, 134));
  EXPECT_EQ(drawn[0].min.x, 273);
  EXPECT_EQ(drawn[0].max.y, 1075);
  EXPECT_EQ(ctx.alpha, 1);
}

TEST(EnemiesPanel, ColumnsFollowTheSettings) {
  struct Case {
    const char* name;
    const char* settings;
    float width;
  };
  const Case cases[] = {
      {"no buyback column", R"({"enemy":{"bb":false}})", 4 * 18 + 12 + 3 * 4},
      {"no abilities", R"({"enemy":{"abil":"none"}})", 2 * 18 + 12 + 4},
      {"picked abilities", R"({"enemy":{"abil":"custom","pick":{"h2":["u2"],"h3":["u2"]}}})", 3 * 18 + 12 + 2 * 4},
      {"a pick that is not a list", R"({"enemy":{"abil":"custom","pick":{"h2":"u2"}}})", 2 * 18 + 12 + 4},
      {"unknown mode shows the ultimates", R"({"enemy":{"abil":7}})", 118},
      {"a sliding buyback column", R"({"~k":{"enemy.bb":0.5}})", std::round(4.5f * 18 + 12 + 3.5f * 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyFixture t;
    t.settings(c.settings);
    t.draw(five_enemies());
    ASSERT_NE(t.h.scene.drawn_panels.find("E"), nullptr);
    EXPECT_EQ(t.h.scene.drawn_panels.find("E")->w, c.width);
  }
}

TEST(EnemiesPanel, RowsInSlotOrder) {
  EnemyFixture t;
  const char* names[] = {"e9", "e7", "e8", "e5", "e6", "e7b"};
  const int slots[] = {9, 7, 8, 5, 6, 7};
  Json h = Json::array();
  for (int i = 0; i < 6; ++i) {
    inject_image(t.h.store, std::string("mm_") + names[i], 32, 32);
    h.push_back(hero(names[i], slots[i]));
  }
  h.push_back(Json("not a hero"));
  t.settings(R"({"enemy":{"bb":false}})");
  DrawCtx ctx = t.draw(snapshot(std::move(h)));
  const char* want[] = {"e5", "e6", "e7", "e7b", "e8", "e9"};  // equal slots keep their order
  // Six rows are taller than the default box: pushed up to end at the area's bottom.
  const float top = 1080 - (6 * 22 + 5 * 3 + 12);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(want[i]);
    auto icon = shapes_with_texture(*ctx.draw_list, t.h.texture_of(std::string("mm_") + want[i], 18, 18));
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0].min.x, 273 + 6);
    EXPECT_EQ(icon[0].min.y, top + 6 + i * 25 + 2);
  }
}

// More rows than a match has (a snapshot drawn without the stream's caps): past the rows kept
// inline they still come in slot order, and once seen they allocate nothing, the enemy names
// read into the record included.
TEST(EnemiesPanel, ManyRowsInSlotOrderAllocateNothingOnceSeen) {
  EnemyFixture t(1920, 4000);
  t.settings(R"({"enemy":{"bb":false}})");
  constexpr int ROWS = 40;
  Json h = Json::array();
  for (int i = 0; i < ROWS; ++i) {  // slots descending, every pair sharing one
    const std::string name = "m" + std::to_string(i);
    inject_image(t.h.store, "mm_" + name, 32, 32);
    h.push_back(hero(name, (ROWS - 1 - i) / 2));
  }
  const Json snap = snapshot(std::move(h));
  t.draw(snap);
  DrawCtx ctx = t.h.frame();
  const LayerFrame f = scene_frame(t.h.settings, t.h.height, 1000);
  const auto draw = [&] { Scene::draw_enemies(ctx, snap, f); };
  if (AllocationCounter::available()) {
    EXPECT_EQ(AllocationCounter::count(draw), 0);
  } else {
    draw();  // count runs nothing where allocations are not counted
  }
  float last_y = -1;
  for (int slot = 0; slot < ROWS / 2; ++slot) {
    for (int k : {ROWS - 2 - 2 * slot, ROWS - 1 - 2 * slot}) {  // equal slots in list order
      SCOPED_TRACE(k);
      auto icon = shapes_with_texture(*ctx.draw_list, t.h.texture_of("mm_m" + std::to_string(k), 18, 18));
      ASSERT_EQ(icon.size(), 1u);
      EXPECT_GT(icon[0].min.y, last_y);
      last_y = icon[0].min.y;
    }
  }
}

TEST(EnemiesPanel, NothingWithoutEnemies) {
  for (const char* snap : {R"({"me":2,"h":[{"n":"npc_dota_hero_axe","tm":2}]})", R"({"me":2,"h":{"tm":3}})",
                           R"({"me":3,"h":[{"n":"npc_dota_hero_axe","tm":3}]})", "[]", "null"}) {
    SCOPED_TRACE(snap);
    EnemyFixture t;
    DrawCtx ctx = t.draw(parse(snap));
    EXPECT_TRUE(shapes(*ctx.draw_list).empty());
    EXPECT_EQ(t.h.scene.drawn_panels.find("E"), nullptr);
  }
}

TEST(EnemiesPanel, AbilityCellsVeilsAndCooldownTexts) {
  EnemyFixture t;
  t.settings(R"({"enemy":{"bb":false}})");
  struct Cell {
    Json ability;
    const char* icon;
    bool veil;
    const char* text;
  };
  const Cell cells[] = {
      {ability("c0", 0), "spell_c0#gray", true, nullptr},              // not learned
      {ability("c1", 2, 1, 70, 35), "spell_c1", true, "35"},           // cooling
      {ability("c2", 2, 1, 2.5, 20), "spell_c2", false, nullptr},      // too short a cooldown to show
      {ability("c3", 1, 1, 60, 0.4), "spell_c3", false, nullptr},      // under a second left
      {ability("c4", 1, 1, 60, 99.6), "spell_c4", true, "100"},        // the test is before rounding
      {ability("c5", 1, 1, 60, 130), "spell_c5", true, "3м"},          // minutes rounded up
      {ability("c6", 1, 1, 60, 100), "spell_c6", true, "2м"},
      {{{"id", "c7"}, {"lv", 1}, {"u", 1}, {"cd", 50}}, "spell_c7", false, nullptr},  // no length
  };
  Json ab = Json::array();
  for (const Cell& c : cells) {
    ab.push_back(c.ability);
    inject_image(t.h.store, "spell_" + c.ability["id"].get<std::string>(), 32, 32);
  }
  ab.push_back(ability("invoker_invoke"));  // not an ultimate to watch
  DrawCtx ctx = t.draw(snapshot(Json::array({hero("axe", 1, ab)})));

  const float cy = 941 + 6 + 2, left = 273 + 6;
  auto veils = untextured_shapes(*ctx.draw_list);
  size_t veil = 0;
  for (size_t i = 0; i < std::size(cells); ++i) {
    SCOPED_TRACE(cells[i].icon);
    const float ax = left + 22 * (i + 1);
    auto icon = shapes_with_texture(*ctx.draw_list, t.h.texture_of(cells[i].icon, 18, 18));
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_NEAR(icon[0].min.x, ax, 0.6f);  // rounded corners, anti-aliased
    EXPECT_NEAR(icon[0].min.y, cy, 0.6f);
    if (cells[i].veil) {
      ASSERT_LT(veil, veils.size());
      EXPECT_NEAR(veils[veil].min.x, ax, 0.6f);
      EXPECT_NEAR(veils[veil].max.x, ax + 18, 0.6f);
      EXPECT_EQ(veils[veil].colour, IM_COL32(0, 0, 0, 166));
      ++veil;
    }
    if (cells[i].text) {
      TextTexture tt = t.h.store.text_texture(t.h.device, FONT_MONO, cells[i].text, 10, 0xEDEDED, true, 217, 1, 1);
      auto text = shapes_with_texture(*ctx.draw_list, tt.tex.GetTexID());
      ASSERT_EQ(text.size(), 1u);
      const FontMetrics m = font_metrics(FONT_MONO, 10);
      EXPECT_EQ(text[0].min.x, ax + 9 - tt.anchor_x);
      EXPECT_EQ(text[0].min.y, cy + 9 + std::round((m.ascent - m.descent) / 2) - tt.baseline_y);
    }
  }
  EXPECT_EQ(veil, veils.size());
  EXPECT_EQ(t.h.scene.drawn_panels.find("E")->w, 9 * 18 + 12 + 8 * 4);  // invoke takes no column
  EXPECT_EQ(shapes_with_texture(*ctx.draw_list, t.text_id("20")).size(), 0u);
  EXPECT_EQ(shapes_with_texture(*ctx.draw_list, t.text_id("1")).size(), 0u);
}

TEST(EnemiesPanel, BuybackCoinAndCountdown) {
  EnemyFixture t;
  inject_image(t.h.store, "g_coin", 32, 32);
  for (const char* n : {"mm_a", "mm_b", "mm_c", "mm_d"}) inject_image(t.h.store, n, 32, 32);
  Json h = Json::array({hero("a", 0, Json::array(), 0), hero("b", 1, Json::array(), 12),
                        hero("c", 2, Json::array(), 0.4), hero("d", 3, Json::array(), 0, 3, 0)});
  DrawCtx ctx = t.draw(snapshot(std::move(h)));
  // The box's top stays where the default five-row box has it.
  const float top = 941 + 6 + 2, bx = 273 + 6 + 22;

  auto bright = shapes_with_texture(*ctx.draw_list, t.h.texture_of("g_coin", 16, 16));
  auto grey = shapes_with_texture(*ctx.draw_list, t.h.texture_of("g_coin#gray", 16, 16));
  ASSERT_EQ(bright.size(), 2u);
  ASSERT_EQ(grey.size(), 2u);
  EXPECT_EQ(bright[0].min.x, bx + 1);
  EXPECT_EQ(bright[0].min.y, top + 1);
  EXPECT_EQ(alpha_of(bright[0].colour), 255u);
  EXPECT_EQ(grey[0].min.y, top + 25 + 1);
  EXPECT_EQ(alpha_of(grey[0].colour), 89u);  // 0.35 while waiting
  EXPECT_EQ(shapes_with_texture(*ctx.draw_list, t.text_id("12")).size(), 1u);
  EXPECT_EQ(shapes_with_texture(*ctx.draw_list, t.text_id("1")).size(), 1u);  // 0.4 s still shows 1

  // The dead hero's icon is faint; its coin is not.
  auto dead = shapes_with_texture(*ctx.draw_list, t.h.texture_of("mm_d", 18, 18));
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(alpha_of(dead[0].colour), 102u);
  EXPECT_EQ(alpha_of(bright[1].colour), 255u);
  EXPECT_EQ(alpha_of(shapes_with_texture(*ctx.draw_list, t.h.texture_of("mm_a", 18, 18)).at(0).colour), 255u);

  // The countdown lives in the scene under "bb:" + short name and is dropped once over.
  EXPECT_TRUE(t.h.scene.countdown_ends.contains("bb:b"));
  EXPECT_FALSE(t.h.scene.countdown_ends.contains("bb:a"));
}

TEST(EnemiesPanel, PreviewCentresAndPanelsStayInside) {
  {
    EnemyFixture t(400, 300);
    DrawCtx ctx = t.draw(five_enemies(), 1, 0);
    EXPECT_EQ(t.h.scene.drawn_panels.find("E"), nullptr);
    auto drawn = textured_shapes(*ctx.draw_list);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].min.x, 141);  // (400 − 118) / 2
    EXPECT_EQ(drawn[0].min.y, 83);   // (300 − 134) / 2
  }
  {
    // A clamped preview is placed as live, and still records nothing.
    EnemyFixture t(400, 300);
    DrawCtx ctx = t.draw(five_enemies(), 1, 1);
    EXPECT_EQ(t.h.scene.drawn_panels.find("E"), nullptr);
    EXPECT_EQ(textured_shapes(*ctx.draw_list).at(0).min.x, 2 + 73 + 6);
  }
  {
    // The box grows beyond the default size and is pushed back inside the area.
    EnemyFixture t;
    t.settings(R"({"lay":{"E":{"x":5000,"y":2000}}})");
    t.draw(five_enemies());
    const PanelBox* box = t.h.scene.drawn_panels.find("E");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->x, 1920 - 118);
    EXPECT_EQ(box->y, 1080 - 134);
  }
}

TEST(EnemiesPanel, SteadyFramesAllocateNothing) {
  if (!AllocationCounter::available()) GTEST_SKIP() << "allocations are counted only in the sanitizer build";
  EnemyFixture t;
  const Json snap = demo_snapshot(1000);
  inject_image(t.h.store, "g_coin", 32, 32);
  for (const SampleHero& hero : DEMO_HEROES) {
    inject_image(t.h.store, "mm_" + std::string(hero.name), 32, 32);
    for (std::string_view id : hero.abilities) inject_image(t.h.store, "spell_" + std::string(id), 32, 32);
  }
  DrawCtx first = t.h.frame();
  Scene::draw_enemies(first, snap, scene_frame(t.h.settings, 1080, 1000.1));
  DrawCtx ctx = t.h.frame();
  const LayerFrame f = scene_frame(t.h.settings, 1080, 1000.2);
  EXPECT_EQ(AllocationCounter::count([&] { Scene::draw_enemies(ctx, snap, f); }), 0);
  // The box, five heroes, one coin each, one ultimate each and two countdown texts.
  EXPECT_EQ(textured_shapes(*ctx.draw_list).size(), 1u + 5 + 5 + 5 + 2);
}

}  // namespace
