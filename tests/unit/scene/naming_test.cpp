#include <gtest/gtest.h>

#include "config/settings.h"
#include "scene/scene.h"
#include "support/json_fixture.h"

using namespace plinq;
using plinq::testing::parse;

namespace {

TEST(HeroNames, ShortAndDisplayNames) {
  EXPECT_EQ(hero_short_name("npc_dota_hero_lina"), "lina");
  EXPECT_EQ(hero_short_name("lina"), "lina");
  EXPECT_EQ(hero_short_name("npc_dota_hero_"), "");
  EXPECT_EQ(hero_short_name("npc_dota_her"), "npc_dota_her");

  const std::pair<const char*, const char*> display[] = {
      {"furion", "Nature\u2019s Prophet"},
      {"dark_willow", "Dark Willow"},
      {"templar_assassin", "Templar Assassin"},
      {"Furion", "Furion"},  // the table is case-sensitive
      {"", ""},
      {"a__b_", "A  B "},
      {"ärger_öl", "Ärger Öl"},
      {"ßa", "SSa"},  // full upper-casing, not one character for one
      {"1x", "1x"},
  };
  for (auto [short_name, want] : display) EXPECT_EQ(hero_display_name(short_name), want) << short_name;
  EXPECT_EQ(HERO_DISPLAY_NAMES.size(), 21u);
}

TEST(HeroNames, SnapshotNamesAreCutBeforeTheyBecomeTitles) {
  EXPECT_EQ(limit_snapshot_name(std::string(100, 'a')), std::string(64, 'a'));
  EXPECT_EQ(limit_snapshot_name("lina"), "lina");
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "ж";
  EXPECT_EQ(limit_snapshot_name(wide).size(), 128u);  // 64 characters of two bytes
  EXPECT_EQ(limit_snapshot_name("ab\xd0"), "ab\xd0");     // a sequence cut short stays whole
  EXPECT_EQ(hero_display_name(std::string(200, 'x')), "X" + std::string(63, 'x'));

  // The buffer form writes the same name without allocating and leaves off what does not fit.
  char buf[16];
  EXPECT_EQ(hero_display_name("dark_willow", buf), "Dark Willow");
  EXPECT_EQ(hero_display_name("zuus", buf), "Zeus");
  EXPECT_EQ(hero_display_name("ärger_öl", buf), "Ärger Öl");
  EXPECT_EQ(hero_display_name("keeper_of_the_light", buf), "");  // the table's name does not fit
  EXPECT_EQ(hero_display_name("ancient_apparition", buf), "Ancient A");
  EXPECT_EQ(hero_display_name("templar_assassin", std::span<char>(buf, 0)), "");
}

TEST(HeroNames, NotificationWho) {
  TextSet enemies = {"npc_dota_hero_axe"};
  auto axe = notification_who("npc_dota_hero_axe", enemies);
  EXPECT_EQ(axe.icon, "mm_axe");
  EXPECT_EQ(axe.title, "Axe");
  EXPECT_EQ(axe.hero_icon, 1);
  EXPECT_EQ(axe.tone, TONE_BAD);
  // The enemy set holds full names: a short name never matches.
  EXPECT_EQ(notification_who("axe", enemies).tone, TONE_TP);
  for (const char* unknown : {"", "?"}) {
    auto who = notification_who(unknown, enemies);
    EXPECT_EQ(who.icon, "rn_8");
    EXPECT_EQ(who.title, "Кто-то");
    EXPECT_EQ(who.hero_icon, 0);
    EXPECT_EQ(who.tone, TONE_WARN);
  }
}

TEST(TeamNames, OwnedAndBorrowedSets) {
  Json heroes = parse(R"([{"n":"a","tm":2.9},{"n":"b","tm":3},{"tm":2},{"n":5,"tm":2},7,{"n":"c","tm":"2"}])");
  TextSet owned = team_name_set(heroes, 2);
  EXPECT_EQ(owned, (TextSet{"a", ""}));
  EXPECT_EQ(team_name_set(heroes, 0), (TextSet{"", "c"}));  // a non-object and a text team count as 0

  NameRefs refs = team_name_refs(heroes, 2);
  EXPECT_EQ(refs.size(), 1u);  // entries without a text "n" add nothing
  EXPECT_TRUE(refs.contains("a"));
  EXPECT_FALSE(refs.contains(""));
  EXPECT_EQ(team_name_refs(parse("{}"), 2).size(), 0u);

  Json many = Json::array();
  for (int i = 0; i < 40; ++i) many.push_back({{"n", std::string("h").append(std::to_string(i))}, {"tm", 3}});
  NameRefs all = team_name_refs(many, 3);
  EXPECT_EQ(all.size(), 40u);
  EXPECT_TRUE(all.contains("h39"));
}

// A snapshot may list any number of heroes, each name any number of times: every name is kept
// once, the empty name too, whatever the table grew through.
TEST(TeamNames, ManyAndRepeatedNamesAreKeptOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) names.push_back("npc_dota_hero_" + std::to_string(i));
  NameRefs refs;
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& n : names) refs.insert(n);
  refs.insert("");
  EXPECT_EQ(refs.size(), 601u);
  for (const std::string& n : names) EXPECT_TRUE(refs.contains(n)) << n;
  EXPECT_TRUE(refs.contains(""));
  EXPECT_FALSE(refs.contains("npc_dota_hero_600"));
  EXPECT_FALSE(NameRefs().contains(""));

  // Emptied, the grown table keeps none of the names it held.
  refs.clear();
  EXPECT_EQ(refs.size(), 0u);
  EXPECT_FALSE(refs.contains(names[0]));
  EXPECT_FALSE(refs.contains(""));
  refs.insert(names[5]);
  EXPECT_EQ(refs.size(), 1u);
  EXPECT_TRUE(refs.contains(names[5]));
  EXPECT_FALSE(refs.contains(names[6]));
}

TEST(CardIds, ShortestDecimalWithoutExponent) {
  const std::pair<double, const char*> cases[] = {
      {1234, "1234"}, {1234.5, "1234.5"}, {0.1, "0.1"}, {-1000, "-1000"},
      {1e21, "1000000000000000000000"}, {1.5e-7, "0.00000015"},
  };
  for (auto [v, want] : cases) EXPECT_EQ(id_decimal(v), want) << v;
}

TEST(NotifyEnabled, OnlyABooleanSwitches) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"notify":{"tp":true}})", true},   {R"({"notify":{"tp":false}})", false},
      {R"({"notify":{}})", true},            {R"({"notify":{"tp":null}})", true},
      {R"({"notify":{"tp":1}})", false},     {R"({"notify":{"tp":"on"}})", false},
      {R"({"notify":[]})", true},            {"{}", true},
  };
  for (auto [root, want] : cases) {
    SettingsStore s = SettingsStore::preview(parse(root));
    EXPECT_EQ(notify_enabled(s, "tp"), want) << root;
  }
}

}  // namespace
