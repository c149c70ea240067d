/*
 * Checks the dodge tables and the lookup helpers that read them. The first tests pin the shape of
 * the loaded DODGE_TABLES through counts, cross references from spells to escapes, and sample
 * rows, then feed small texts to the table reader. The later ones cover display names, letter
 * case, id prefixes, icon names and search, partly on real rows and partly on malformed JSON
 * values. The tests share only the loaded tables and change nothing in them, so they can run in
 * any order. An edit to the table data has to be matched by the totals and rows expected here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "menu/dodge/model.h"
#include "support/json_fixture.h"

namespace plinq {
namespace {

using testing::parse;

// An entry without an "id" contributes an empty string instead of being skipped, so positions in
// the result stay equal to positions in the list. The order checks rely on that.
std::vector<std::string> ids_of(const std::vector<Json>& list) {
  std::vector<std::string> ids;
  for (const Json& e : list) ids.push_back(e.value("id", ""));
  return ids;
}

// Scans the spells table and returns a reference to the first match. A miss records a failure
// without stopping the test and returns a JSON null, so the caller's own expectations then run
// against null.
const Json& spell(std::string_view id) {
  for (const Json& s : DODGE_TABLES->spells)
    if (s["id"] == id) return s;
  ADD_FAILURE() << "no spell " << id;
  return json_null();
}

TEST(DodgeTables, Counts) {
  const auto& escapes = DODGE_TABLES->escapes;
  const auto& spells = DODGE_TABLES->spells;
  ASSERT_EQ(escapes.size(), 38u);
  EXPECT_EQ(std::count_if(escapes.begin(), escapes.end(), [](const Json& e) { return is_item(e); }), 17);
  EXPECT_EQ(std::count_if(escapes.begin(), escapes.end(), [](const Json& e) { return e["ally"] == true; }), 9);

  ASSERT_EQ(spells.size(), 110u);
  std::set<std::string> heroes;
  std::vector<std::string> no_hero;
  for (const Json& s : spells) {
    const std::string& h = s["h"].get_ref<const std::string&>();
    if (h.empty()) no_hero.push_back(s["id"]);
    else heroes.insert(h);
  }
  EXPECT_EQ(heroes.size(), 81u);
  // The vectors compare in order, so this also fixes that item_blink stands before
  // item_meteor_hammer in the table.
  EXPECT_EQ(no_hero, (std::vector<std::string>{"item_blink", "item_meteor_hammer"}));

  // Every escape reference names a table escape, and each "e" keeps table order.
  std::vector<std::string> order = ids_of(escapes);
  size_t refs = 0;
  for (const Json& s : spells) {
    // Restarts at -1 for each spell so that the escape at index 0 can come first. The comparison
    // below is strict, so a repeated escape fails as well as one out of order.
    ptrdiff_t last = -1;
    for (const Json& e : s["e"]) {
      auto at = std::find(order.begin(), order.end(), e.get<std::string>());
      // This has to stop the test: the position of a name that was not found would be the table's
      // size, and the order check after it would mean nothing.
      ASSERT_NE(at, order.end()) << s["id"] << " names " << e;
      EXPECT_GT(at - order.begin(), last) << s["id"] << " out of table order at " << e;
      last = at - order.begin();
      ++refs;
    }
  }
  // The total catches a reference that was dropped or added, which the name and order checks alone
  // would let through.
  EXPECT_EQ(refs, 1755u);
  // The number agrees with 38 escapes, 110 spells and 81 heroes, 229 in all, less one for
  // item_blink, which stands in both tables and is kept once.
  EXPECT_EQ(all_ability_keys().size(), 228u);
}

// Rows read off the tables by hand, escapes by their place in the escapes table.
TEST(DodgeTables, SampleRows) {
  // Indexes here start at 0, while the place lists in the comments of this test start at 1:
  // escapes[6], Linken's Sphere, is place 7 there.
  const auto& escapes = DODGE_TABLES->escapes;
  EXPECT_EQ(escapes.front(), parse(R"({"id":"antimage_counterspell","n":"Counterspell","ally":false})"));
  EXPECT_EQ(escapes[6], parse(R"({"id":"item_sphere","n":"Linken's Sphere","ally":true})"));
  EXPECT_EQ(escapes[19], parse(R"({"id":"ringmaster_the_box","n":"Escape Act","ally":true})"));
  EXPECT_EQ(escapes[27], parse(R"({"id":"oracle_fates_edict","n":"Fate's Edict","ally":true})"));
  EXPECT_EQ(escapes.back(), parse(R"({"id":"item_satanic","n":"Satanic","ally":false})"));

  EXPECT_EQ(DODGE_TABLES->spells.front(), parse(R"({"id":"abaddon_death_coil","n":"Mist Coil","h":"abaddon","e":[
    "antimage_counterspell","item_manta","puck_phase_shift","ember_spirit_sleight_of_fist","item_sphere",
    "templar_assassin_refraction","pudge_flesh_heap"]})"));
  // 1-13 28 30 31 33-35
  EXPECT_EQ(spell("lina_laguna_blade"), parse(R"({"id":"lina_laguna_blade","n":"Laguna Blade","h":"lina","e":[
    "antimage_counterspell","item_manta","puck_phase_shift","naga_siren_mirror_image","ember_spirit_sleight_of_fist",
    "riki_tricks_of_the_trade","item_sphere","item_cyclone","item_wind_waker","phantom_lancer_doppelwalk",
    "item_black_king_bar","life_stealer_rage","juggernaut_blade_fury","oracle_fates_edict","item_pipe",
    "ember_spirit_flame_guard","ursa_enrage","templar_assassin_refraction","pudge_flesh_heap"]})"));
  EXPECT_EQ(spell("enigma_black_hole")["e"],
            parse(R"(["puck_phase_shift","item_wind_waker","item_blink","pudge_flesh_heap"])"));
  EXPECT_EQ(spell("invoker_emp")["n"], "E.M.P.");
  EXPECT_EQ(spell("techies_suicide")["n"], "Blast Off!");
  // 1 + 1 + 31 = 33. The places left out at the start, 2, 4 and 5, are item_manta,
  // naga_siren_mirror_image and ember_spirit_sleight_of_fist.
  EXPECT_EQ(spell("item_blink")["e"].size(), 33u);  // 1 3 6-36
  EXPECT_EQ(DODGE_TABLES->spells.back()["id"], "item_meteor_hammer");
}

TEST(DodgeTables, TextReading) {
  // Text that is not exactly one JSON value gives no tables at all, whereas valid JSON of the
  // wrong shape, as in the loop below, gives tables that are empty.
  EXPECT_FALSE(dodge_tables_from_text("{").has_value());
  EXPECT_FALSE(dodge_tables_from_text("{} x").has_value());
  for (const char* text : {"[]", R"({"escapes":5,"spells":"x"})", "{}"}) {
    auto t = dodge_tables_from_text(text);
    ASSERT_TRUE(t.has_value()) << text;
    EXPECT_TRUE(t->escapes.empty() && t->spells.empty()) << text;
  }
  // Entries are not filtered while reading: the bare 3 is kept beside the object. Helpers that
  // walk these lists must therefore cope with entries that are not objects.
  auto t = dodge_tables_from_text(R"({"spells":[{"id":"a"},3]})");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->spells.size(), 2u);
  // Unlike the reader above, this one ends the process on bad text. The second argument is a
  // pattern that must be found in what the dying process writes to stderr.
  EXPECT_DEATH(build_dodge_tables("{\"escapes\":"), "dodge tables");
}

// An id found among the escapes gives its table name, so puck_phase_shift loses the hero. Any
// other id is turned into words after its "item_" prefix is removed, and item_item_x shows that a
// doubled prefix goes entirely.
TEST(DodgeLookups, DisplayName) {
  struct Case { const char* id; const char* name; } cases[] = {
      {"item_black_king_bar", "Black King Bar"},
      {"item_meteor_hammer", "Meteor Hammer"},  // only the spells table holds it
      {"faceless_void_chronosphere", "Faceless Void Chronosphere"},
      {"lina_laguna_blade", "Lina Laguna Blade"},  // spells are not searched
      {"puck_phase_shift", "Phase Shift"},
      {"item_item_x", "X"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(display_name(c.id), c.name) << c.id;
}

TEST(DodgeLookups, HumanizeAndCase) {
  EXPECT_EQ(humanize_id("shadow_demon"), "Shadow Demon");
  // Each underscore becomes one space and empty parts are kept, so two underscores leave two
  // spaces and a leading one leaves a leading space.
  EXPECT_EQ(humanize_id("a__b"), "A  B");
  EXPECT_EQ(humanize_id("_x"), " X");
  EXPECT_EQ(humanize_id(""), "");
  EXPECT_EQ(humanize_id("élan_ßig"), "Élan SSig");

  EXPECT_EQ(capitalize_word("ß"), "SS");
  EXPECT_EQ(capitalize_word("ﬁx"), "FIx");     // a ligature maps to two letters
  EXPECT_EQ(capitalize_word("ǆemal"), "Ǆemal");
  EXPECT_EQ(capitalize_word("éé"), "Éé");      // only the first character
  EXPECT_EQ(capitalize_word("1a"), "1a");
  // The literal is split because a hex escape takes in every hex digit that follows, and "a" is
  // one.
  EXPECT_EQ(capitalize_word("\xff" "a"), "\xff" "a");  // not UTF-8: unchanged
  EXPECT_EQ(capitalize_word(""), "");

  EXPECT_EQ(lower_case("Laguna Blade LINA"), "laguna blade lina");
  EXPECT_EQ(lower_case("ÉPÉE Ωμέγα"), "épée ωμέγα");
  EXPECT_EQ(lower_case("İ"), "i\xcc\x87");  // full mapping: i with a combining dot
}

TEST(DodgeLookups, IdTests) {
  EXPECT_TRUE(is_ally("item_glimmer_cape"));
  EXPECT_TRUE(is_ally("oracle_fates_edict"));
  EXPECT_FALSE(is_ally("item_black_king_bar"));
  // An id missing from the escapes table, like this one or the empty one, counts as not castable
  // on allies.
  EXPECT_FALSE(is_ally("item_meteor_hammer"));
  EXPECT_FALSE(is_ally(""));

  // Only the prefix with its underscore is tested, so the bare prefix passes and "item" does not.
  EXPECT_TRUE(is_item_id("item_"));
  EXPECT_FALSE(is_item_id("item"));
  EXPECT_FALSE(is_item_id("xitem_a"));
  EXPECT_TRUE(is_item(parse(R"({"id":"item_manta"})")));
  EXPECT_FALSE(is_item(parse(R"({"id":"item"})")));
  EXPECT_FALSE(is_item(parse(R"({"id":5})")));
  EXPECT_FALSE(is_item(parse(R"("item_manta")")));

  EXPECT_EQ(ability_icon_name(parse(R"({"id":"item_manta"})")), "item_manta");
  EXPECT_EQ(ability_icon_name(parse(R"({"id":"puck_phase_shift"})")), "spell_puck_phase_shift");
  EXPECT_EQ(ability_icon_name(parse(R"({"id":"item"})")), "spell_item");
  // An id that is not a string, or an entry that is not an object, reads as an empty id, which
  // leaves just the spell prefix.
  EXPECT_EQ(ability_icon_name(parse(R"({"id":7})")), "spell_");
  EXPECT_EQ(ability_icon_name(parse("[]")), "spell_");
}

TEST(DodgeLookups, IconNames) {
  std::vector<std::string> names = {"kept"};
  // Names are appended after what the vector already holds, in list order. Entries whose hero is
  // empty, not a string or absent add nothing.
  push_hero_icon_names(names, std::vector<Json>{parse(R"({"h":"lina"})"), parse(R"({"h":""})"), parse(R"({"h":3})"),
                                                parse("null"), parse(R"({"h":"axe"})")});
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "mm_lina", "mm_axe"}));

  std::vector<std::string> keys = all_ability_keys();
  // Sorted order is what makes the binary searches below valid, and no equal neighbours in a
  // sorted list means no duplicates anywhere.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  for (const char* k : {"item_blink", "item_meteor_hammer", "spell_lina_laguna_blade", "spell_puck_phase_shift",
                        "mm_lina", "mm_zuus"})
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), k)) << k;
  // "mm_" would appear if spells without a hero were not skipped, and "spell_item_blink" if an
  // item were given the spell prefix.
  for (const char* k : {"mm_", "spell_item_blink"}) EXPECT_FALSE(std::binary_search(keys.begin(), keys.end(), k)) << k;
}

TEST(DodgeLookups, Search) {
  const Json& laguna = spell("lina_laguna_blade");
  EXPECT_TRUE(search_match(laguna, "lina"));
  EXPECT_TRUE(search_match(laguna, "blade"));
  EXPECT_FALSE(search_match(spell("juggernaut_omni_slash"), "blade"));
  EXPECT_TRUE(search_match(spell("abaddon_death_coil"), "mist "));
  EXPECT_FALSE(search_match(laguna, "Lina")) << "the caller lower-cases the query";
  EXPECT_TRUE(search_match(parse(R"({"n":"ÉPÉE"})"), lower_case("Épée")));

  Json bare = parse(R"({"n":1})");
  EXPECT_TRUE(search_match(bare, ""));
  // A name that is not a string counts as empty, yet a single space still matches, so the searched
  // text holds a separator even when its parts are empty.
  EXPECT_TRUE(search_match(bare, " "));
  EXPECT_FALSE(search_match(bare, "1"));
  EXPECT_TRUE(search_match(parse("5"), ""));

  EXPECT_EQ(ids_of(collect_search_matches(DODGE_TABLES->spells, "lina")),
            (std::vector<std::string>{"lina_laguna_blade", "lina_light_strike_array"}));
  // terrorblade_sunder is found through its hero, not its spell name. The comparison also fixes
  // the order of the matches.
  EXPECT_EQ(ids_of(collect_search_matches(DODGE_TABLES->spells, "blade")),
            (std::vector<std::string>{"axe_culling_blade", "lina_laguna_blade", "terrorblade_sunder"}));
  EXPECT_EQ(collect_search_matches(DODGE_TABLES->spells, "").size(), 110u);

  std::vector<Json> items = collect_items(DODGE_TABLES->escapes);
  ASSERT_EQ(items.size(), 17u);
  EXPECT_EQ(items.front()["id"], "item_manta");
  EXPECT_EQ(items[1]["id"], "item_sphere");
  EXPECT_EQ(items.back()["id"], "item_satanic");
}

}  // namespace
}  // namespace plinq
