/*
 * Checks the made-up match snapshots as functions of time: the demo, the preview for each settings
 * page, and the sample that is rewritten in place. Most tests build a snapshot at a chosen time
 * and compare members by value and by number form, because an integer and a float of equal value
 * count as different here. Positions are checked against minimap_to_world, which has its own table
 * first. The last test takes fresh snapshots as its reference, so it leans on the tests before it.
 */
#include "data/samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plinq;

namespace {

// A value computed from a time or a position: a float, compared with a tolerance.
void expect_float(const Json& v, double expected, const std::string& what) {
  // The form is checked apart from the value, because get<double> would accept an integer as well.
  ASSERT_TRUE(v.is_number_float()) << what << " = " << v.dump();
  EXPECT_NEAR(v.get<double>(), expected, 1e-6) << what;
}

// A count, id, team, slot or flag: an integer, compared exactly.
void expect_int(const Json& v, int64_t expected, const std::string& what) {
  // Signed and unsigned integers both pass this check; a float such as 2.0 does not.
  ASSERT_TRUE(v.is_number_integer()) << what << " = " << v.dump();
  EXPECT_EQ(v.get<int64_t>(), expected) << what;
}

// The ultimate is the fourth ability, the one with u set to 1. The result refers into snap, so
// snap must outlive it.
const Json& ultimate(const Json& snap, int slot) { return snap["h"][slot]["ab"][3]; }

}  // namespace

// The frame runs from 0 to 100 percent with its centre at the world's origin, 189.44 units to the
// percent, and y is flipped. For (70, 40), x is 20 * 189.44 = 3788.8 and y is 10 * 189.44 =
// 1894.4.
TEST(MinimapToWorld, InvertsThePercentFrame) {
  struct Case {
    double p, q, x, y;
  } cases[] = {{70, 40, 3788.8, 1894.4},          {0, 0, -9472, 9472},          {100, 100, 9472, -9472},
               {79.18, 23.61, 5527.8592, 4999.3216}, {52.67, 46.37, 505.8048, 687.6672},
               {93.11, 56.03, 8166.7584, -1142.3232}};
  for (const Case& c : cases) {
    WorldPoint w = minimap_to_world(c.p, c.q);
    EXPECT_NEAR(w.x, c.x, 1e-9) << c.p;
    EXPECT_NEAR(w.y, c.y, 1e-9) << c.q;
  }
}

TEST(DemoSnapshot, AtZeroAndAtOneHundred) {
  // The seen times at t = 0 lie before the start, so -12 is a real time and not a marker for none.
  struct Case {
    double t;
    double tp_st, smoke_st, scan_t, ae, gl;
    double seen[5];
    double lion_bb, axe_cd;
  } cases[] = {
      {0, 0, 0, 0, 300, 120, {-12, -31, -52, -74, -20}, 300, 60},
      {100, 96, 98, 99, 300, 20, {68, 49, 28, 96, 60}, 290, 20},
  };
  for (const Case& c : cases) {
    Json s = demo_snapshot(c.t);
    std::string at = " at t=" + std::to_string(c.t);
    EXPECT_EQ(s["st"], "play");
    expect_int(s["me"], 2, "me" + at);
    expect_int(s["gs"], 0, "gs" + at);
    expect_float(s["t"], c.t, "t" + at);
    expect_float(s["tp"][0]["st"], c.tp_st, "tp st" + at);
    expect_int(s["tp"][0]["d"], 3, "tp d" + at);
    expect_float(s["smoke"][0]["st"], c.smoke_st, "smoke st" + at);
    expect_float(s["scans"][0]["t"], c.scan_t, "scan t" + at);
    expect_float(s["ae"], c.ae, "ae" + at);
    expect_float(s["gl"], c.gl, "gl" + at);
    expect_int(s["scn"], 1, "scn" + at);
    ASSERT_EQ(s["h"].size(), 5u);
    for (int slot = 0; slot < 5; ++slot) {
      const Json& h = s["h"][slot];
      std::string who = "slot " + std::to_string(slot) + at;
      expect_float(h["s"], c.seen[slot], "s " + who);
      expect_int(h["sl"], slot, "sl " + who);
      expect_int(h["tm"], 3, "tm " + who);
      expect_int(h["a"], 1, "a " + who);
      expect_int(h["v"], slot == 4 ? 1 : 0, "v " + who);
      // Only slot 1 has a running value here; the others must be a float 0, not an integer.
      expect_float(h["bb"], slot == 1 ? c.lion_bb : 0.0, "bb " + who);
      for (int i = 0; i < 4; ++i) {
        const Json& a = h["ab"][i];
        expect_int(a["u"], i == 3 ? 1 : 0, "u " + who);
        expect_int(a["lv"], 1, "lv " + who);
        expect_int(a["cl"], 60, "cl " + who);
        // Only the ultimate of slot 2 is cooling down, from 60 at t = 0 to 20 at t = 100.
        expect_float(a["cd"], slot == 2 && i == 3 ? c.axe_cd : 0.0, "cd " + who);
      }
    }
  }
  Json s = demo_snapshot(100);
  EXPECT_EQ(s["h"][1]["n"], "npc_dota_hero_lion");
  EXPECT_EQ(ultimate(s, 2)["id"], "axe_culling_blade");
  expect_float(s["h"][1]["x"], minimap_to_world(47, 51.5).x, "lion x");
  // The world x of 79.18 percent; the ty below is the world y of 46.37 percent, both found in the
  // table of the first test.
  expect_float(s["tp"][0]["fx"], 5527.8592, "tp fx");
  expect_float(s["tp"][0]["ty"], 687.6672, "tp ty");
  EXPECT_EQ(s["wards"][0]["k"], "obs");
  expect_int(s["wards"][0]["r"], 1600, "obs r");
  expect_float(s["wards"][1]["y"], -1894.4, "sentry y");
  expect_int(s["lotus"][1]["n"], 2, "lotus n");
  EXPECT_EQ(s["wis"][1]["cap"], "npc_dota_hero_lion");
  EXPECT_EQ(s["rosh"], Json({{"a", 1}, {"hp", 3900}, {"mhp", 6000}}));
  // Comparing whole JSON values treats 3900 and 3900.0 as equal, so the integer form is checked
  // separately.
  expect_int(s["rosh"]["hp"], 3900, "rosh hp");
  // Asked with contains, since [] on a Json that is not const would add the missing member.
  for (const char* absent : {"us", "hh", "cl", "rp", "charge", "rk", "ak", "ah", "turbo", "dg", "df"})
    EXPECT_FALSE(s.contains(absent)) << absent;
}

TEST(DemoSnapshot, SameTimeSameSnapshotAndNegativeTimesKeepTheirSign) {
  EXPECT_TRUE(json_equal_form(demo_snapshot(1234.5), demo_snapshot(1234.5)));
  // The remainder takes the sign of t: at t = -1 the glyph has 121 s left.
  expect_float(demo_snapshot(-1)["gl"], 121, "gl at -1");
  // The remainder of -1 is -1, and -1 - (-1) gives 0. A remainder that is never negative would put
  // the start before t instead.
  expect_float(demo_snapshot(-1)["tp"][0]["st"], 0, "tp st at -1");
}

TEST(PreviewSnapshot, BaseHeroesAtOneHundred) {
  Json s = preview_snapshot("fog", 100, 90);
  const double seen[] = {78, 52, 28, 90, 90};
  for (int slot = 0; slot < 5; ++slot) {
    std::string who = "slot " + std::to_string(slot);
    expect_float(s["h"][slot]["s"], seen[slot], "s " + who);
    expect_int(s["h"][slot]["v"], slot >= 3 ? 1 : 0, "v " + who);
    for (int i = 0; i < 4; ++i) {
      // Only the ultimates of slots 2 and 4 are cooling down.
      double cd = i != 3 ? 0 : slot == 2 ? 54 : slot == 4 ? 28 : 0;
      expect_float(s["h"][slot]["ab"][i]["cd"], cd, "cd " + who);
    }
  }
  expect_float(s["h"][1]["bb"], 200, "lion bb");
  expect_float(s["h"][0]["bb"], 0, "pa bb");
  // The base alone: empty events, Roshan at full health, no timers and no charge.
  for (const char* key : {"tp", "smoke", "scans", "wards", "lotus", "wis"}) EXPECT_EQ(s[key], Json::array()) << key;
  EXPECT_EQ(s["rosh"], Json({{"a", 1}, {"hp", 6000}, {"mhp", 6000}}));
  for (const char* absent : {"ae", "gl", "scn", "charge"}) EXPECT_FALSE(s.contains(absent)) << absent;
}

TEST(PreviewSnapshot, PageEventsAtOneHundred) {
  Json tp = preview_snapshot("tp", 100, 90)["tp"][0];
  expect_float(tp["st"], 100, "tp st");
  expect_float(tp["d"], 3.5, "tp d");
  expect_float(tp["fx"], minimap_to_world(54, 30).x, "tp fx");
  expect_float(tp["ty"], minimap_to_world(38, 52).y, "tp ty");
  expect_float(preview_snapshot("smoke", 100, 90)["smoke"][0]["st"], 96, "smoke st");
  expect_float(preview_snapshot("scan", 100, 90)["scans"][0]["t"], 99, "scan t");
  // The rune changes state at t = 100: it is "no" with a capturer from there, and one second
  // earlier "yes" with no cap member at all.
  EXPECT_EQ(preview_snapshot("wis", 100, 90)["wis"][0]["s"], "no");
  EXPECT_EQ(preview_snapshot("wis", 100, 90)["wis"][0]["cap"], "?");
  EXPECT_EQ(preview_snapshot("wis", 99, 90)["wis"][0]["s"], "yes");
  EXPECT_FALSE(preview_snapshot("wis", 99, 90)["wis"][0].contains("cap"));
  Json wards = preview_snapshot("wards", 100, 90)["wards"];
  ASSERT_EQ(wards.size(), 2u);
  expect_int(wards[1]["r"], 900, "sentry r");

  Json timers = preview_snapshot("timers", 100, 90);
  expect_float(timers["ae"], 300, "ae");
  expect_float(timers["gl"], 20, "gl");
  expect_int(timers["scn"], 1, "timers scn");
  expect_int(timers["rosh"]["hp"], 3900, "timers hp");
  Json look = preview_snapshot("look", 100, 90);
  expect_int(look["scn"], 0, "look scn");
  // Works on a local copy; with this one member made equal, the rest has to match in value and in
  // form.
  look["scn"] = 1;
  EXPECT_TRUE(json_equal_form(look, timers)) << "look and timers differ only in scn";

  // Page ids match byte for byte: a snapshot member name is not a page.
  EXPECT_TRUE(json_equal_form(preview_snapshot("scans", 100, 90), preview_snapshot("fog", 100, 90)));
  // An id that names no page falls back to the base heroes without events, the same as fog and
  // enemy give.
  EXPECT_TRUE(json_equal_form(preview_snapshot("Timers", 100, 90), preview_snapshot("enemy", 100, 90)));
}

TEST(PreviewSnapshot, ChargeReportsItsPositionInSteps) {
  // At t = 100: c = 4, and 4 mod 0.8 is just below 0.8, so the last step is 3.2, not 4.0.
  Json c = preview_snapshot("charge", 100, 90)["charge"];
  EXPECT_EQ(c["n"], "npc_dota_hero_spirit_breaker");
  EXPECT_EQ(c["tg"], "npc_dota_hero_lina");
  expect_int(c["demo"], 1, "demo");
  expect_float(c["st"], 96, "st");
  // The charge began at 100 - 4 = 96 and the last step is 3.2 s into it, so the position dates
  // from 99.2.
  expect_float(c["pt"], 99.2, "pt");
  // At 1188.303 units a second, 3.2 s cover about 3802.57 units from the start (4546.56, 3788.8)
  // towards (tx, ty). The whole way of about 8318.12 units would take 7 s.
  EXPECT_NEAR(c["x"].get<double>(), 1255.7166, 1e-4);
  EXPECT_NEAR(c["y"].get<double>(), 1883.5749, 1e-4);
  expect_float(c["spd"], 1188.3029076899923, "spd");
  expect_float(c["tx"], -2652.16, "tx");
  expect_float(c["ty"], -378.88, "ty");

  Json start = preview_snapshot("charge", 0, 90)["charge"];
  expect_float(start["pt"], 0, "pt at 0");
  expect_float(start["x"], 4546.56, "x at 0");
  expect_float(start["y"], 3788.8, "y at 0");
}

TEST(PreviewSnapshot, NonFiniteValuesAreNull) {
  // A fog limit of 0 leaves the last-seen remainder undefined.
  Json s = preview_snapshot("fog", 100, 0);
  EXPECT_TRUE(s["h"][0]["s"].is_null());
  expect_float(s["h"][0]["x"], minimap_to_world(27, 34).x, "x");

  // At an infinite time the remainders are undefined too, while fixed values such as me keep their
  // form.
  Json inf = demo_snapshot(std::numeric_limits<double>::infinity());
  EXPECT_TRUE(inf["t"].is_null());
  EXPECT_TRUE(inf["gl"].is_null());
  EXPECT_TRUE(inf["h"][0]["s"].is_null());
  EXPECT_TRUE(inf["h"][2]["ab"][3]["cd"].is_null());
  expect_float(inf["h"][2]["ab"][0]["cd"], 0, "ready ability");
  expect_int(inf["me"], 2, "me");
}

TEST(PreviewSample, WrittenAgainInPlaceItIsTheSnapshotOfThatTime) {
  // One sample followed through pages and times: each answer equals the snapshot made afresh,
  // member for member and form for form (the wisdom rune's capture comes and goes, the timers
  // page adds members the map pages lack, a fog limit of 0 makes the seen times null).
  struct Step {
    std::string_view page;
    double t, fog_max;
  };
  // The order matters, because each step starts from what the one before left in the sample. Going
  // from limit 0 back to 90 must turn nulls into numbers again, wis from 99 to 100 must add cap,
  // and the jumps to 1e9 and then -3 go far forward and back.
  const Step steps[] = {{"fog", 100, 90},  {"fog", 100.5, 90}, {"fog", 101, 0},    {"fog", 102, 90},
                        {"wis", 99, 90},   {"wis", 100, 90},   {"wis", 103.9, 90}, {"wis", 104, 90},
                        {"timers", 5, 90}, {"timers", 6, 90},  {"look", 6, 90},    {"charge", 0, 90},
                        {"charge", 4, 90}, {"tp", 7, 90},      {"wards", 7, 90},   {"smoke", 1e9, 90},
                        {"scan", -3, 90},  {"lotus", 8, 90},   {"enemy", 9, 45},   {"fog", 10, 90}};
  // Declared outside the loop on purpose: a new sample for each step would have nothing left over
  // to get wrong.
  PreviewSample sample;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.page) + " at " + std::to_string(s.t));
    // A reference into the sample, which the next call may rewrite, so it is compared before the
    // loop goes on.
    const Json& kept = sample.at(s.page, s.t, s.fog_max);
    EXPECT_TRUE(json_equal_form(kept, preview_snapshot(s.page, s.t, s.fog_max))) << kept.dump();
  }
}
