/*
 * Checks the rules behind the dodge page: which heroes are offered as teammates, whether a spell
 * is dodged, and in what order its escapes are tried. The functions under test combine two inputs,
 * the match snapshot or spell entry from the service and the player's choices under "dodge" in the
 * settings. Both may hold values of the wrong type, so many cases pin down what such a value falls
 * back to. Most cases build a fresh store with store_with, so a choice stored by one cannot affect
 * another.
 */
#include <gtest/gtest.h>

#include "menu/dodge/model.h"
#include "support/json_fixture.h"

namespace plinq {
namespace {

using testing::parse;
using Names = std::vector<std::string>;

// Builds a store with no file behind it and merges the given choices into its "dodge" object,
// keeping whatever defaults are there. Clearing dirty_since afterwards lets a test see whether a
// later call wrote anything.
SettingsStore store_with(std::string_view dodge) {
  SettingsStore s = SettingsStore::load(std::nullopt);
  merge_json(s.root["dodge"], parse(dodge));
  s.dirty_since.reset();
  return s;
}

// me 2, sent by zuus; lina and zuus on team 2, axe on 3.
const Json MATCH = parse(R"({"me":2,"hh":"npc_dota_hero_zuus","h":[
  {"n":"npc_dota_hero_lina","tm":2},{"n":"npc_dota_hero_axe","tm":3},{"n":"npc_dota_hero_zuus","tm":2}]})");

TEST(DodgeHeroes, MatchHeroes) {
  // Only lina is left: axe is on the other team, and zuus is the hero named by "hh", the sender's
  // own.
  EXPECT_EQ(match_heroes(&MATCH), Names{"lina"});
  EXPECT_EQ(match_heroes(nullptr), Names{});

  struct Case { const char* snap; Names heroes; } cases[] = {
      // No "me": team 0, so heroes without "tm", with "tm" 0 or that are not objects are teammates
      // (an item without a name yields the empty name only while "hh" is present).
      {R"({"hh":"x","h":[{"n":"npc_dota_hero_a"},{"n":"npc_dota_hero_b","tm":0},7,{"n":"c","tm":2}]})",
       {"a", "b", ""}},
      {R"({"me":2,"h":[{"n":"npc_dota_hero_lina","tm":2.7},{"n":"npc_dota_hero_axe","tm":3.0}]})", {"lina"}},
      {R"({"me":2.9,"h":[{"n":"npc_dota_hero_lina","tm":2}]})", {"lina"}},
      // Without "hh" nobody is left out but nameless items.
      {R"({"me":2,"h":[{"n":"npc_dota_hero_lina","tm":2},{"tm":2},{"n":5,"tm":2}]})", {"lina"}},
      // Every leading prefix goes; a name without one stays whole; equal names are kept.
      {R"({"hh":"lina","h":[{"n":"npc_dota_hero_npc_dota_hero_lina"},{"n":"axe"},{"n":"axe"}]})", {"axe", "axe"}},
      {R"({"me":2,"h":{"n":"npc_dota_hero_lina","tm":2}})", {}},
      {R"([{"n":"npc_dota_hero_lina"}])", {}},
  };
  // Teams are compared as whole numbers, so "tm" 2.7 and "me" 2.9 both count as 2. An "h" that is
  // not an array, or a snapshot that is not an object, gives an empty list.
  for (const Case& c : cases) {
    Json snap = parse(c.snap);
    EXPECT_EQ(match_heroes(&snap), c.heroes) << c.snap;
  }
}

TEST(DodgeHeroes, SaveTargets) {
  SettingsStore none = store_with(R"({"hero":""})");
  SettingsStore lina = store_with(R"({"hero":"lina"})");
  SettingsStore zuus = store_with(R"({"hero":"zuus"})");
  // The sender, left out by match_heroes, is put back at the end of the list. The cape can go to
  // any of them, but the sphere drops the hero chosen in the settings: with lina chosen only zuus
  // remains.
  EXPECT_EQ(save_targets(&MATCH, "item_glimmer_cape", lina), (Names{"lina", "zuus"}));
  EXPECT_EQ(save_targets(&MATCH, "item_sphere", lina), Names{"zuus"});
  EXPECT_EQ(save_targets(&MATCH, "item_sphere", zuus), Names{"lina"}) << "the sender is dropped too";
  EXPECT_EQ(save_targets(&MATCH, "item_sphere", none), (Names{"lina", "zuus"}));
  EXPECT_EQ(save_targets(nullptr, "item_glimmer_cape", lina), Names{});

  Json no_hh = parse(R"({"me":2,"h":[{"n":"npc_dota_hero_lina","tm":2}]})");
  // Without "hh" there is no sender to add.
  EXPECT_EQ(save_targets(&no_hh, "item_glimmer_cape", none), Names{"lina"});
  Json bare_hh = parse(R"({"me":2,"hh":"npc_dota_hero_","h":[{"n":"npc_dota_hero_lina","tm":2}]})");
  // An "hh" that is nothing but the prefix strips down to an empty name, which is still added.
  EXPECT_EQ(save_targets(&bare_hh, "item_glimmer_cape", none), (Names{"lina", ""}));
}

TEST(DodgeHeroes, SpellIsDodged) {
  struct Case { const char* dodge; const char* entry; bool dodged; } cases[] = {
      {R"({"ban":{"item_blink":true}})", R"({"id":"x","e":["item_blink"]})", false},
      {R"({"ban":{"item_blink":1}})", R"({"id":"x","e":["item_blink"]})", true},
      {R"({"ban":{"puck_phase_shift":true}})", R"({"id":"x","e":["puck_phase_shift"]})", true},
      {R"({"ban":{"item":true}})", R"({"id":"x","e":["item"]})", true},  // four bytes: an ability
      {R"({})", R"({"id":"x"})", false},
      {R"({})", R"({"id":"x","e":[]})", false},
      {R"({})", R"({"id":"x","e":[1,2]})", false},
      {R"({})", R"({"id":"x","e":{"a":"b"}})", false},
      {R"({"off":{"x":true}})", R"({"id":"x","e":["puck_phase_shift"]})", false},
      {R"({"off":{"x":"yes"}})", R"({"id":"x","e":["puck_phase_shift"]})", true},
      {R"({"skip":{"x":{"a":true}},"ban":{"item_b":true}})", R"({"id":"x","e":["a","item_b"]})", false},
      {R"({"skip":{"x":{"a":true}},"ban":{"item_b":true}})", R"({"id":"x","e":["a",5,"item_b","c"]})", true},
      {R"({"skip":{"y":{"a":true}}})", R"({"id":"x","e":["a"]})", true},
      {R"({})", R"({"e":["a"]})", true},
      {R"({})", R"(["a"])", false},
  };
  // A spell is dodged if it is not switched off and at least one escape is usable. For
  // ["a",5,"item_b","c"] with "a" skipped and "item_b" banned, 5 is no text and "c" remains, so
  // the answer is true. Only a stored boolean true switches off or bans, so 1 and "yes" have no
  // effect, and a ban applies only to names starting with "item_".
  for (const Case& c : cases) {
    SettingsStore s = store_with(c.dodge);
    EXPECT_EQ(spell_is_dodged(parse(c.entry), s), c.dodged) << c.dodge << " " << c.entry;
  }
}

// Ids from the service become pieces of settings paths; one that is empty or holds a dot must
// neither reach another entry nor turn one into an object.
TEST(DodgeHeroes, IdsThatWouldSplitAPathAreIgnored) {
  EXPECT_EQ(dodge_off_path("lina_laguna_blade"), "dodge.off.lina_laguna_blade");
  EXPECT_EQ(dodge_saves_path("item_sphere", "lina"), "dodge.saves.item_sphere.lina");
  // Each path builder returns no path for such an id, in whichever position it stands, so a caller
  // has to test the result before using it.
  for (const char* bad : {"", ".", "a.b", "a."}) {
    EXPECT_EQ(dodge_off_path(bad), std::nullopt) << bad;
    EXPECT_EQ(dodge_prio_path(bad), std::nullopt) << bad;
    EXPECT_EQ(dodge_ban_path(bad), std::nullopt) << bad;
    EXPECT_EQ(dodge_skip_path("x", bad), std::nullopt) << bad;
    EXPECT_EQ(dodge_skip_path(bad, "x"), std::nullopt) << bad;
    EXPECT_EQ(dodge_saves_path("item_sphere", bad), std::nullopt) << bad;
  }

  // The stored entries are neighbours the bad ids could hit: writing "a.b" would replace the true
  // under "a" with an object, and reading "x.y" would find the true inside "x".
  const char* stored = R"({"off":{"a":true,"x":{"y":true}},"skip":{"s":{"e":true}},"ban":{"item_q":true},
    "prio":{"a":["e"]},"saves":{"item_sphere":{"lina":false}}})";
  SettingsStore s = store_with(stored);
  Json before = s.root;
  set_dodge_off(s, "a.b", true);
  set_dodge_off(s, "", true);
  set_dodge_skipped(s, "s.e", "z", true);
  set_dodge_skipped(s, "s", "e.z", false);
  set_dodge_banned(s, "item_q.r", true);
  set_dodge_prio(s, "a.z", {"e"});
  set_dodge_save_allowed(s, "item_sphere", "lina.x", true);
  set_dodge_save_allowed(s, "", "lina", true);
  EXPECT_EQ(s.root, before);
  // Equal contents alone would not reveal a store marked as changed, which would lead to a
  // needless save.
  EXPECT_FALSE(s.dirty_since.has_value()) << "nothing was written";

  // Reads with a dotted id give the answer for an entry with nothing stored: not off, not skipped,
  // save allowed, and the escapes in the service's own order.
  EXPECT_FALSE(dodge_is_off(s, "x.y")) << "a dotted id does not read another entry's member";
  EXPECT_TRUE(spell_is_dodged(parse(R"({"id":"x.y","e":["puck_phase_shift"]})"), s));
  EXPECT_FALSE(dodge_is_skipped(s, "s", "e.f"));
  EXPECT_TRUE(dodge_save_allowed(s, "item_sphere", "lina.x"));
  EXPECT_EQ(escape_order(parse(R"({"id":"a.q","e":["f","e"]})"), s), (Names{"f", "e"}));

  // Sound ids are written as before.
  set_dodge_off(s, "b", true);
  set_dodge_save_allowed(s, "item_sphere", "lina", true);
  set_dodge_prio(s, "c", {"e", "f"});
  EXPECT_TRUE(dodge_is_off(s, "b"));
  EXPECT_TRUE(dodge_is_off(s, "a"));
  // Allowing a hero again stores true over the old false; the key is not removed.
  EXPECT_EQ(s.get("dodge.saves.item_sphere"), parse(R"({"lina":true})"));
  EXPECT_EQ(s.get("dodge.prio"), parse(R"({"a":["e"],"c":["e","f"]})"));
}

TEST(DodgeHeroes, SaveAllowedCountsAnythingButAStoredBooleanAsYes) {
  SettingsStore s = store_with(R"({"saves":{"item_sphere":{"a":false,"b":true,"c":0,"d":null}}})");
  EXPECT_FALSE(dodge_save_allowed(s, "item_sphere", "a"));
  // Only a stored false forbids a save. 0 and null do not, and neither does "e", for which nothing
  // is stored.
  for (const char* h : {"b", "c", "d", "e"}) EXPECT_TRUE(dodge_save_allowed(s, "item_sphere", h)) << h;
}

TEST(DodgeOrder, Merge) {
  // The player's order comes first, without names the spell no longer offers, and new escapes
  // follow in the service's order: "b" and "a" are kept, "x" is dropped and "c" is appended.
  EXPECT_EQ(merge_escape_order({"b", "x", "a"}, {"a", "b", "c"}), (Names{"b", "a", "c"}));
  EXPECT_EQ(merge_escape_order({}, {"a", "b"}), (Names{"a", "b"}));
  EXPECT_EQ(merge_escape_order({"b", "b"}, {"a", "b"}), (Names{"b", "b", "a"})) << "repeats are kept";
  EXPECT_EQ(merge_escape_order({"x"}, {}), Names{});

  SettingsStore s = store_with(R"({"prio":{"x":["b",3,"x","a"],"y":"b"}})");
  // Items that are not texts are dropped from both lists before merging: 3 from the stored order
  // and false from the entry. For "y" the stored order is a plain text rather than an array, so
  // the entry's own order stands.
  EXPECT_EQ(escape_order(parse(R"({"id":"x","e":["a","b",false,"c"]})"), s), (Names{"b", "a", "c"}));
  EXPECT_EQ(escape_order(parse(R"({"id":"y","e":["a","b"]})"), s), (Names{"a", "b"}));
  EXPECT_EQ(escape_order(parse(R"({"id":"x"})"), s), Names{});
}

TEST(DodgeFeedTest, Shapes) {
  struct Case { const char* snap; size_t rows; const char* names; } cases[] = {
      {R"({"df":{"lina":[{"h":"axe","s":[]},3]}})", 2, "{}"},
      {R"({"df":{"lina":{"r":[{"h":"axe"}],"n":{"item_manta":"Манта"}}}})", 1, R"({"item_manta":"Манта"})"},
      {R"({"df":{"lina":{"r":[{"h":"axe"}]}}})", 1, "{}"},
      {R"({"df":{"lina":{"r":{"h":"axe"},"n":5}}})", 0, "5"},
      {R"({"df":{"lina":{"n":null}}})", 0, "null"},
      {R"({"df":{"lina":"x"}})", 0, "{}"},
      {R"({"df":{"zuus":[1]}})", 0, "{}"},
      {R"({"df":[1]})", 0, "{}"},
      {R"({})", 0, "{}"},
  };
  // A hero's feed comes in two shapes: an array that is the rows themselves, or an object with the
  // rows in "r" and the names in "n". Rows are not checked here, so the 3 counts as one, and "n"
  // is passed on whatever its type. Code that reads names must therefore cope with 5 or null, not
  // only an object.
  for (const Case& c : cases) {
    Json snap = parse(c.snap);
    DodgeFeed feed = dodge_feed(&snap, "lina");
    EXPECT_EQ(feed.rows.size(), c.rows) << c.snap;
    EXPECT_EQ(feed.names, parse(c.names)) << c.snap;
  }
  // With no snapshot the names are an empty object, not null.
  DodgeFeed none = dodge_feed(nullptr, "lina");
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.names, Json::object());
}

}  // namespace
}  // namespace plinq
