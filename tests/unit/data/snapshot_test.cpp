/*
 * Tests the readers that pull typed values out of loosely typed snapshot JSON, and the step that
 * cuts its oversized lists. The number and flag readers take a value of the wrong kind for a
 * missing one, so the tables pair odd JSON with the result expected. The cutting works in place,
 * reaches lists nested in heroes and in the feed, and leaves members of other shapes alone.
 */
#include "data/snapshot.h"

#include <gtest/gtest.h>

#include <optional>

#include <limits>

#include "data/snapshot_caps.h"
#include "support/capped_snapshot.h"

using namespace plinq;

namespace {
// The parse result is dereferenced unchecked, so the text has to be valid JSON.
Json j(const char* text) { return *parse_json(text); }
}  // namespace

TEST(SnapshotReaders, NumbersOfEveryFormReadAsDoublesElseDefault) {
  Json o = j(R"({"u":7,"s":-7,"f":7.5,"txt":"7","b":true,"n":null,"a":[1]})");
  EXPECT_EQ(snap_number(o, "u"), 7.0);
  EXPECT_EQ(snap_number(o, "s"), -7.0);
  EXPECT_EQ(snap_number(o, "f"), 7.5);
  for (const char* key : {"txt", "b", "n", "a", "missing"}) {
    EXPECT_EQ(snap_number(o, key, 4.0), 4.0) << key;
    EXPECT_FALSE(snap_number_opt(o, key)) << key;
  }
  // An item that is not an object reads every member as missing.
  EXPECT_EQ(snap_number(Json(3), "x"), 0.0);
  EXPECT_EQ(snap_text(Json::array(), "n"), "");
}

TEST(SnapshotReaders, IntegersTruncateTowardZeroAndSaturate) {
  // The last value is 2^64 - 1, which fits only an unsigned integer; it must clamp to the int64_t
  // maximum and not wrap to -1. Casting 1e300 straight to int64_t would be undefined, so the range
  // has to be handled before the conversion.
  Json o = j(R"({"a":3.9,"b":-3.9,"c":1e300,"d":-1e300,"e":18446744073709551615})");
  EXPECT_EQ(snap_int(o, "a"), 3);
  EXPECT_EQ(snap_int(o, "b"), -3);
  EXPECT_EQ(snap_int(o, "c"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(snap_int(o, "d"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(snap_int(o, "e"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(snap_int(o, "missing", 5), 5);
}

TEST(SnapshotReaders, FlagKinds) {
  struct Case {
    const char* value;
    bool exactly_one, nonzero, true_or_nonzero;
  } cases[] = {
      {"1", true, true, true},      {"1.0", true, true, true},     {"2", false, true, true},
      {"0", false, false, false},   {"-0.0", false, false, false}, {"true", false, false, true},
      {"false", false, false, false}, {"\"1\"", false, false, false}, {"null", false, false, false},
  };
  for (const Case& c : cases) {
    // The value is pasted in as raw JSON, so 1 and 1.0 reach the readers as an integer and a
    // float.
    Json o = j((std::string(R"({"k":)") + c.value + "}").c_str());
    EXPECT_EQ(snap_flag(o, "k"), c.exactly_one) << c.value;
    EXPECT_EQ(snap_nonzero(o, "k"), c.nonzero) << c.value;
    EXPECT_EQ(snap_true_or_nonzero(o, "k"), c.true_or_nonzero) << c.value;
  }
}

// A "me" of 3 gives 2, and the other cases give 3. Fractions behave as if cut to an integer, so
// 3.5 counts as 3 and 2.99 as 2, while the text "3" is not a number and falls to 3.
TEST(SnapshotReaders, EnemyTeamFromMe) {
  struct Case {
    const char* snap;
    int64_t enemy;
  } cases[] = {
      {R"({"me":3})", 2},   {R"({"me":3.0})", 2}, {R"({"me":3.5})", 2}, {R"({"me":"3"})", 3},
      {R"({})", 3},         {R"({"me":2})", 3},   {R"({"me":2.99})", 3}, {R"([])", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(enemy_team(j(c.snap)), c.enemy) << c.snap;
}

TEST(SnapshotReaders, MatchIdComparesTheJsonForm) {
  struct Case {
    const char* snap;
    std::optional<Json> stored;  // none: no match id stored
    bool same;
  } cases[] = {
      {R"({"gs":7})", Json(7), true},
      {R"({"gs":7})", Json(7u), true},
      {R"({"gs":7})", Json(7.0), false},
      {R"({"gs":7.0})", Json(7.0), true},
      {R"({"gs":7.0})", Json(7), false},
      {R"({})", std::nullopt, true},  // two missing values are equal
      {R"({})", Json(), false},       // a stored null is present
      {R"({"gs":null})", Json(), true},
      {R"({"gs":7})", std::nullopt, false},
      {R"({})", Json(0), false},
      {R"({"gs":"7"})", Json(7), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(same_match_id(j(c.snap), c.stored ? &*c.stored : nullptr), c.same)
        << c.snap << " vs " << (c.stored ? c.stored->dump() : "none");
}

// The zero must be of integer type: 0.0 and false do not count, nor does a hero absent from the
// table.
TEST(SnapshotReaders, DodgerLostControlOnlyForAnIntegerZero) {
  struct Case {
    const char* dg;
    bool lost;
  } cases[] = {
      {R"({"lina":0})", true}, {R"({"lina":-0})", true}, {R"({"lina":0.0})", false},
      {R"({"lina":1})", false}, {R"({"lina":false})", false}, {R"({"axe":0})", false},
      {R"([0])", false},
  };
  for (const Case& c : cases) {
    Json snap = Json::object();
    snap["dg"] = j(c.dg);
    EXPECT_EQ(dodger_lost_control(snap, "lina"), c.lost) << c.dg;
  }
}

TEST(SnapshotReaders, DefaultsOfTheTables) {
  EXPECT_EQ(strip_hero_prefix("npc_dota_hero_lina"), "lina");
  EXPECT_EQ(strip_hero_prefix("lina"), "lina");
  EXPECT_EQ(strip_hero_prefix("npc_dota_hero_"), "");
  EXPECT_EQ(strip_hero_prefix("xnpc_dota_hero_lina"), "xnpc_dota_hero_lina");

  EXPECT_EQ(teleport_duration(j(R"({"d":0})")), 3.0);
  EXPECT_EQ(teleport_duration(j(R"({"d":-1})")), 3.0);
  EXPECT_EQ(teleport_duration(j(R"({})")), 3.0);
  EXPECT_EQ(teleport_duration(j(R"({"d":3.5})")), 3.5);

  EXPECT_EQ(ward_radius(j(R"({"k":"obs"})")), 1600.0);
  EXPECT_EQ(ward_radius(j(R"({"k":"obs","r":0})")), 1600.0);
  EXPECT_EQ(ward_radius(j(R"({"k":"sen"})")), 900.0);
  // The kind is case-sensitive, so "OBS" gets 900 as "sen" does, and a radius of 0.0 is replaced
  // just as 0 is.
  EXPECT_EQ(ward_radius(j(R"({"k":"OBS","r":0.0})")), 900.0);
  EXPECT_EQ(ward_radius(j(R"({"k":"obs","r":1200})")), 1200.0);
}

// A match needs an object whose "h" is a non-empty array, and an "st" other than "idle".
TEST(SnapshotReaders, WhichValuesHoldAMatch) {
  struct Case {
    const char* value;
    bool match;
  } cases[] = {
      {R"({"st":"play","h":[{}]})", true},
      {R"({"h":[{}]})", true},  // no "st" is not idle
      {R"({"st":"idle","h":[{}]})", false},
      {R"({"st":"play","h":[]})", false},
      {R"({"st":"play","h":{}})", false},
      {R"({"st":"play"})", false},
      {R"(null)", false},
      {R"([{"h":[{}]}])", false},
  };
  for (const Case& c : cases) EXPECT_EQ(snapshot_has_match(j(c.value)), c.match) << c.value;
}

TEST(SnapshotLists, EveryListPastItsCapKeepsItsFirstEntriesInOrder) {
  // The capped snapshot's entries are the same at every factor, so ten times every cap cut
  // back is the snapshot at every cap, nested lists (abilities, attackers, the feed) included.
  Json hostile = plinq::testing::capped_snapshot(1000, 10);
  // Guards the fixture: were its lists not over the cap, the comparison below would prove nothing
  // about the cutting.
  ASSERT_EQ(hostile["wards"].size(), 10 * SNAP_WARDS.cap);
  bound_snapshot_lists(hostile);
  EXPECT_EQ(hostile, plinq::testing::capped_snapshot(1000, 1));
  EXPECT_EQ(hostile["h"].size(), SNAP_HEROES.cap);
  EXPECT_EQ(hostile["h"][0]["ab"].size(), SNAP_ABILITIES.cap);
  EXPECT_EQ(hostile["df"]["lina"]["r"][0]["s"].size(), SNAP_FEED_SPELLS.cap);

  // What is within its cap, or not a list at all, stays as it came.
  Json fine = plinq::testing::capped_snapshot(1000, 1);
  fine["lotus"] = Json::array({1, "x", nullptr});
  fine["wards"] = Json{{"0", 1}};
  fine["rosh"] = 5;
  const Json before = fine;
  bound_snapshot_lists(fine);
  EXPECT_EQ(fine, before);
}

TEST(SnapshotLists, TheFeedInEitherFormAndOddEntriesAreCut) {
  Json rows = Json::array();
  // Each row's spells repeat the row's index, so a kept row tells where it stood.
  for (size_t i = 0; i < SNAP_FEED_ROWS.cap + 3; ++i)
    rows.push_back({{"h", "axe"}, {"s", Json(std::vector<int>(SNAP_FEED_SPELLS.cap + 5, int(i)))}});
  // 7 and "x" stand before the one real hero, so the cut has to pass over them and still reach
  // index 2. In the feed, lina has a bare list of rows, axe an object with the rows under "r", and
  // pudge neither.
  Json snap = {{"h", Json::array({7, "x", Json{{"ab", Json(std::vector<int>(SNAP_ABILITIES.cap + 1))}}})},
               {"df", {{"lina", rows}, {"axe", {{"r", rows}, {"n", {{"a", "b"}}}}}, {"pudge", 3}}}};
  bound_snapshot_lists(snap);
  EXPECT_EQ(snap["h"][2]["ab"].size(), SNAP_ABILITIES.cap);
  EXPECT_EQ(snap["h"][0], 7);
  for (const char* hero : {"lina", "axe"}) {
    const Json& kept = snap["df"][hero].is_array() ? snap["df"][hero] : snap["df"][hero]["r"];
    ASSERT_EQ(kept.size(), SNAP_FEED_ROWS.cap) << hero;
    EXPECT_EQ(kept.back()["s"].size(), SNAP_FEED_SPELLS.cap) << hero;
    // The last row kept is the one that stood at cap - 1, which shows that the tail was cut and
    // not the front.
    EXPECT_EQ(kept.back()["s"][0], int(SNAP_FEED_ROWS.cap - 1)) << hero;
  }
  EXPECT_EQ(snap["df"]["axe"]["n"], (Json{{"a", "b"}}));
  EXPECT_EQ(snap["df"]["pudge"], 3);
}
