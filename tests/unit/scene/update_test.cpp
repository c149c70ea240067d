/*
 * Feeds JSON snapshots and a clock value into Scene::update and compares the notification cards
 * left in the scene with the expected ones. The table tests go through run, which gives each case
 * a fresh Scene and plays its steps in order. The later tests drive one Scene by hand, because
 * they look at state that carries over between updates: Roshan's hit points and attack episode,
 * the remembered event ids and the age of a card. The order of updates is therefore part of what
 * each of them tests. The clock is a number chosen by the test, so expiry times can be worked out
 * by hand from the snapshot and the time passed in.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "config/settings.h"
#include "scene/scene.h"
#include "support/alloc_counter.h"
#include "support/json_fixture.h"

using namespace plinq;
using plinq::testing::parse;

namespace {

// Starts from the default settings and merges the overlay over them, so a case spells out just the
// keys it depends on. The default "{}" leaves the defaults as they are.
SettingsStore settings_with(std::string_view overlay = "{}") {
  Json root = default_settings();
  merge_json(root, parse(overlay));
  return SettingsStore::preview(std::move(root));
}

// One call of Scene::update: the snapshot as JSON text and the time passed as now.
struct Step {
  const char* snap;
  double now;
};

// The expected state of one notification. The id is the key in the scene's map, and hero_icon may
// be left out of an initializer, in which case 0 is expected.
struct Card {
  const char* id;
  const char* icon;
  const char* title;
  const char* text;
  std::string_view kind;
  std::string_view tone;
  double expires;
  uint8_t hero_icon = 0;
};

// One scenario for run. An empty cards list is a check too: it demands that nothing is left after
// the last step.
struct Case {
  const char* name;
  const char* settings;
  std::vector<Step> steps;
  std::vector<Card> cards;             // exactly the cards left after the last step
};

// Replays the steps on a new Scene, so ids remembered in one case cannot suppress cards in the
// next. Comparing the number of cards as well as looking each one up catches unexpected extras,
// which the lookups alone would miss.
void run(const Case& c) {
  SCOPED_TRACE(c.name);
  SettingsStore settings = settings_with(c.settings);
  Scene scene;
  // The parsed snapshot is a temporary that dies at the end of the call, so whatever the scene
  // keeps for later steps must not point into it.
  for (const Step& s : c.steps) scene.update(parse(s.snap), settings, s.now);
  EXPECT_EQ(scene.notifications.size(), c.cards.size());
  for (const Card& want : c.cards) {
    auto it = scene.notifications.find(want.id);
    // A fatal check, since the next line dereferences the iterator. It leaves run for this case,
    // and the caller's loop goes on with the next one.
    ASSERT_NE(it, scene.notifications.end()) << want.id;
    const Notification& n = it->second;
    EXPECT_EQ(n.icon, want.icon) << want.id;
    EXPECT_EQ(n.title, want.title) << want.id;
    EXPECT_EQ(n.text, want.text) << want.id;
    EXPECT_EQ(n.kind, want.kind) << want.id;
    EXPECT_EQ(n.tone, want.tone) << want.id;
    EXPECT_DOUBLE_EQ(n.expires, want.expires) << want.id;
    EXPECT_EQ(n.hero_icon, want.hero_icon) << want.id;
    // Derived from the kind instead of being listed in Card: the attackers flag is expected to be
    // 1 for Roshan attack cards and 0 for other kinds.
    EXPECT_EQ(n.show_attackers, want.kind == KIND_ROSH_HIT ? 1 : 0) << want.id;
  }
}

TEST(SceneUpdate, CardsOfEveryKind) {
  // Expiry follows two patterns. A teleport card ends 0.3 s after the channel does, counted from
  // its start: 100.04 + 3 + 0.3 = 103.34, or 10 + 5 + 0.3 = 15.3 with its own duration, whatever
  // now is. The other cards count from the update that made them: 6 s for most kinds (a scan seen
  // at 15 ends at 21), 10 s for the unsafe-features warning and 3 s for the dodger warning. In the
  // teleport case the entry 7 is not an object, yet it still yields a card, with an empty name and
  // start 0.
  const std::vector<Case> cases = {
      {"teleport", "{}", {{R"({"tp":[{"n":"npc_dota_hero_lina","st":100.04}]})", 100.5}},
       {{"tpnpc_dota_hero_lina_1000", "mm_lina", "Lina", "телепорт", KIND_TP, TONE_TP, 103.34, 1}}},
      {"teleport cancelled", "{}",
       {{R"({"tp":[{"n":"npc_dota_hero_lina","st":100.04}]})", 100.5},
        {R"({"tp":[{"n":"npc_dota_hero_lina","st":100.04,"c":1}]})", 101}},
       {}},
      {"teleport with its own duration, bad durations give 3 s", "{}",
       {{R"({"tp":[{"n":"axe","st":10,"d":5},{"n":"npc_dota_hero_zuus","st":20,"d":-1},7]})", 21}},
       {{"tpaxe_100", "mm_axe", "Axe", "телепорт", KIND_TP, TONE_TP, 15.3, 1},
        {"tpnpc_dota_hero_zuus_200", "mm_zuus", "Zeus", "телепорт", KIND_TP, TONE_TP, 23.3, 1},
        {"tp_0", "mm_", "", "телепорт", KIND_TP, TONE_TP, 3.3, 1}}},
      {"smokes: broken true or non-zero is skipped, halves round away from zero", "{}",
       {{R"({"smoke":[{"st":-0.25,"id":"npc_dota_hero_furion"},{"st":3,"broken":true},{"st":4,"broken":2},
                      {"st":5,"broken":false},{"st":6,"broken":"yes"}]})",
         10}},
       {{"sm-3", "item_smoke_of_deceit", "Nature\u2019s Prophet", "под смоком", KIND_SMOKE, TONE_WARN, 16},
        {"sm50", "item_smoke_of_deceit", "Враги", "под смоком", KIND_SMOKE, TONE_WARN, 16},
        {"sm60", "item_smoke_of_deceit", "Враги", "под смоком", KIND_SMOKE, TONE_WARN, 16}}},
      {"scans: placed, unplaced, allied", "{}",
       {{R"({"scans":[{"t":12,"x":0,"y":1},{"t":13},{"t":14,"x":5,"al":1}]})", 15}},
       {{"sc120p", "scan", "Враг", "сканирует", KIND_SCAN, TONE_BAD, 21},
        {"sc130", "scan", "Враг", "использовал скан", KIND_SCAN, TONE_BAD, 21}}},
      {"wisdom captures: enemy, unknown, ally; stale and empty ones skipped", "{}",
       {{R"({"me":2,"h":[{"n":"npc_dota_hero_axe","tm":3},{"n":"npc_dota_hero_lina","tm":2}],
            "wis":[{"cap":"npc_dota_hero_axe","cs":10,"x":-5},{"cap":"?","cs":11},
                   {"cap":"npc_dota_hero_lina","cs":12,"x":3},{"cap":"npc_dota_hero_axe","cs":5},
                   {"cap":"","cs":12},{"cap":"npc_dota_hero_axe"},{}]})",
         12}},
       {{"wc100", "mm_axe", "Axe", "берёт мудрость слева", KIND_WIS, TONE_BAD, 18, 1},
        {"wc110", "rn_8", "Кто-то", "берёт мудрость справа", KIND_WIS, TONE_WARN, 18, 0},
        {"wc120", "mm_lina", "Lina", "берёт мудрость справа", KIND_WIS, TONE_TP, 18, 1}}},
      {"wisdom pick-ups: side only with a numeric x, only rune kind 8", "{}",
       {{R"({"me":3,"h":[{"n":"npc_dota_hero_axe","tm":2}],
            "rp":[{"k":8,"t":20,"by":"npc_dota_hero_axe"},{"k":8.0,"t":21,"x":3},{"k":8,"t":22,"x":-1,"by":"lina"},
                  {"k":7,"t":23},{"k":8,"t":10}]})",
         22}},
       {{"wp200", "mm_axe", "Axe", "забрал мудрость", KIND_WIS, TONE_BAD, 28, 1},
        {"wp210", "rn_8", "Кто-то", "забрал мудрость справа", KIND_WIS, TONE_WARN, 28, 0},
        {"wp220", "mm_lina", "Lina", "забрал мудрость слева", KIND_WIS, TONE_TP, 28, 1}}},
      {"roshan kill and aegis use the raw values in their ids", "{}",
       {{R"({"rk":300.5,"ak":400,"ah":"npc_dota_hero_dark_willow"})", 401}},
       {{"rk300.5", "rosh_color", "Рошан", "убит", KIND_ROSH_KILL, TONE_BAD, 407},
        {"ak400", "item_aegis", "Dark Willow", "взял аегис", KIND_AEGIS, TONE_BAD, 407}}},
      {"aegis without a holder", "{}", {{R"({"ak":1,"ah":""})", 2}},
       {{"ak1", "item_aegis", "Кто-то", "взял аегис", KIND_AEGIS, TONE_BAD, 8}}},
      {"unsafe features", "{}", {{R"({"us":1,"gs":7})", 5}},
       {{"us", "rosh_color", "Unsafe Features выключены", "", KIND_UNSAFE, TONE_WARN, 15}}},
      {"dodger without control: integer 0", R"({"dodge":{"on":true,"hero":"lina"}})",
       {{R"({"dg":{"lina":0}})", 5}},
       {{"dg", "mm_lina", "Дай союзнику контроль", "иначе доджер не сработает", KIND_DODGE, TONE_WARN, 8, 1}}},
      {"dodger: 0.0 and 1 are no alarm", R"({"dodge":{"on":true,"hero":"lina"}})",
       {{R"({"dg":{"lina":0.0}})", 5}, {R"({"dg":{"lina":1}})", 6}}, {}},
      {"dodger switched off", R"({"dodge":{"on":false,"hero":"lina"}})", {{R"({"dg":{"lina":0}})", 5}}, {}},
      {"dodger switch that is not true", R"({"dodge":{"on":1,"hero":"lina"}})", {{R"({"dg":{"lina":0}})", 5}}, {}},
      {"charge starting", "{}",
       {{R"({"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":""}})", 11}},
       {{"ch100", "mm_spirit_breaker", "Spirit Breaker", "разгоняется", KIND_CHARGE, TONE_BAD, 17, 1}}},
      {"charge target known replaces the card", "{}",
       {{R"({"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":""}})", 11},
        {R"({"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":"npc_dota_hero_lina"}})", 12}},
       {{"ch100npc_dota_hero_lina", "mm_spirit_breaker", "Spirit Breaker", "бежит на Lina", KIND_CHARGE, TONE_BAD, 18,
         1}}},
      {"charge gone, then back with the same start: no second card", "{}",
       {{R"({"charge":{"n":"npc_dota_hero_spirit_breaker","st":10}})", 11},
        {R"({"h":[]})", 12},
        {R"({"charge":{"n":"npc_dota_hero_spirit_breaker","st":10}})", 13}},
       {}},
      {"a snapshot that is no object removes the charge card", "{}",
       {{R"({"charge":{"n":"npc_dota_hero_spirit_breaker","st":10}})", 11}, {"[1,2]", 12}},
       {}},
  };
  for (const Case& c : cases) run(c);
}

// A mute applies when the stored match id and the snapshot's are the same JSON value in the same
// form, and the target's short name maps to a real true. Hence 7 and 7.0 differ, a null differs
// from a missing key, and "axe":1 mutes nothing.
TEST(SceneUpdate, ChargeMutedOnlyForTheSameMatchByForm) {
  const char* muted = R"({"chargeOff":{"gs":7,"ids":{"lina":true,"axe":1}}})";
  // Shared by the cases in which the mute must not apply. They all update at 11, so the card
  // expires at 11 + 6 = 17.
  const Card lina = {"ch100npc_dota_hero_lina", "mm_spirit_breaker", "Spirit Breaker", "бежит на Lina",
                     KIND_CHARGE, TONE_BAD, 17, 1};
  const std::vector<Case> cases = {
      {"muted target in the same match", muted,
       {{R"({"gs":7,"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":"npc_dota_hero_lina"}})", 11}}, {}},
      {"7.0 is another match", muted,
       {{R"({"gs":7.0,"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":"npc_dota_hero_lina"}})", 11}},
       {lina}},
      {"a mute that is not true", muted,
       {{R"({"gs":7,"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":"npc_dota_hero_axe"}})", 11}},
       {{"ch100npc_dota_hero_axe", "mm_spirit_breaker", "Spirit Breaker", "бежит на Axe", KIND_CHARGE, TONE_BAD, 17,
         1}}},
      {"a stored null does not match a missing match id", R"({"chargeOff":{"gs":null,"ids":{"lina":true}}})",
       {{R"({"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":"npc_dota_hero_lina"}})", 11}}, {lina}},
      {"a stored null matches a null match id", R"({"chargeOff":{"gs":null,"ids":{"lina":true}}})",
       {{R"({"gs":null,"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":"npc_dota_hero_lina"}})", 11}}, {}},
      {"a stored null does not match a match id", R"({"chargeOff":{"gs":null,"ids":{"lina":true}}})",
       {{R"({"gs":0,"charge":{"n":"npc_dota_hero_spirit_breaker","st":10,"tg":"npc_dota_hero_lina"}})", 11}},
       {lina}},
  };
  for (const Case& c : cases) run(c);

  // Both match ids missing: muted.
  Json root = default_settings();
  // Assigned straight into the root instead of merged, so the whole "chargeOff" value is replaced
  // and has no "gs" key at all.
  root["chargeOff"] = parse(R"({"ids":{"lina":true}})");
  EXPECT_EQ(active_charge(parse(R"({"charge":{"tg":"lina"}})"), SettingsStore::preview(root)), nullptr);
  // Signed and unsigned integers of one value are one form.
  root["chargeOff"]["gs"] = Json(int64_t{7});
  EXPECT_EQ(active_charge(parse(R"({"gs":7,"charge":{"tg":"lina"}})"), SettingsStore::preview(root)), nullptr);
  // Kept in a named variable because active_charge returns a pointer into the snapshot it was
  // given, and the address is compared with the element itself. With an empty target there is no
  // name to look up, so the mute for this match does not hide the charge.
  Json untargeted = parse(R"({"gs":7,"charge":{"tg":""}})");
  EXPECT_EQ(active_charge(untargeted, settings_with(muted)), &untargeted["charge"]);
}

// Each update is compared with the hit points stored by the one before. From 1000 to 999 the drop
// is exactly 1 and makes no card; from 999 to 997.5 it is 1.5 and does.
TEST(SceneUpdate, RoshanHitsNeedADropAboveOnePoint) {
  SettingsStore settings = settings_with();
  Scene scene;
  // Builds a snapshot with Roshan alive and without a hit time "ht", so an attack can be noticed
  // from the falling hit points alone.
  auto rosh = [](double t, double hp) {
    Json s = {{"t", t}, {"rosh", {{"a", 1}, {"hp", hp}, {"mhp", 1000}}}};
    return s;
  };
  scene.update(rosh(100, 1000), settings, 100);
  scene.update(rosh(101, 999), settings, 101);
  EXPECT_TRUE(scene.notifications.empty());
  // The stored value moves on even when the drop was too small for a card, so the next drop is
  // measured from 999 and not from 1000.
  EXPECT_EQ(scene.rosh_last_hp, 999);
  scene.update(rosh(102, 997.5), settings, 102);
  ASSERT_EQ(scene.notifications.count("rh1020"), 1u);
  // This reference is read before the next update. Later checks look the card up again, since an
  // update may replace or remove it.
  const Notification& n = scene.notifications.at("rh1020");
  EXPECT_EQ(n.expires, 108);
  EXPECT_EQ(n.show_attackers, 1);
  EXPECT_EQ(n.tone, TONE_WARN);
  // Past 6 s after the hit the card is no longer refreshed.
  scene.update(rosh(108, 997.5), settings, 108);
  // A refresh in this update would have moved the expiry to 108 + 6 = 114.
  EXPECT_EQ(scene.notifications.at("rh1020").expires, 108);

  // Dead Roshan forgets his hit points; a kill removes the attack card.
  scene.update(parse(R"({"rosh":{"a":0,"hp":0,"mhp":1000},"rk":109})"), settings, 109);
  // The stored hit points become absent, not 0, although the snapshot reports "hp" as 0.
  EXPECT_FALSE(scene.rosh_last_hp);
  EXPECT_EQ(scene.notifications.count("rh1020"), 0u);
  EXPECT_EQ(scene.notifications.count("rk109"), 1u);
}

// The gap from 100 to 120 is exactly 20 s and still belongs to the episode, while 120 to 140.5 is
// 20.5 s and opens a new one.
TEST(SceneUpdate, RoshanEpisodesJoinHitsUpTo20SecondsApart) {
  SettingsStore settings = settings_with();
  Scene scene;
  // The same number serves as the game time, the hit time and now. No hit points are sent, so the
  // episode rests on "ht" alone.
  auto hit = [&](double ht) {
    Json s = {{"t", ht}, {"rosh", {{"a", 1}, {"ht", ht}}}};
    scene.update(s, settings, ht);
  };
  hit(100);
  hit(120);
  ASSERT_EQ(scene.notifications.size(), 1u);
  // The joined hit keeps the id made from the first one and pushes the expiry to 120 + 6.
  EXPECT_EQ(scene.notifications.at("rh1000").expires, 126);
  hit(140.5);
  EXPECT_EQ(scene.notifications.count("rh1405"), 1u);
  EXPECT_EQ(scene.rosh_hit_episode_id, "rh1405");
}

// Separates three things an update can do with an event it has met before: leave its card alone,
// refuse to bring back a removed card, or refresh a standing warning without resetting its age.
TEST(SceneUpdate, RepeatControl) {
  SettingsStore settings = settings_with();
  Scene scene;
  const Json events = parse(R"({"us":1,"gs":7,"smoke":[{"st":5}],"scans":[{"t":5}],"rk":3,
                               "rp":[{"k":8,"t":5}],"wis":[{"cap":"?","cs":5}]})");
  // Six events give six cards: the warning, smoke, scan, Roshan kill, rune pick-up and wisdom
  // capture.
  scene.update(events, settings, 6);
  ASSERT_EQ(scene.notifications.size(), 6u);
  // Marks the cards as already on screen, so the last check can tell a refresh in place from a
  // newly made card.
  for (auto& [id, n] : scene.notifications) n.shown_since = 6.5;
  scene.notifications.erase("sm50");
  scene.notifications.erase("rk3");

  // The same events again: nothing comes back, the warning is not refreshed.
  scene.update(events, settings, 8);
  // Four is the six cards less the two erased above, whose ids are still remembered. The warning
  // still ends at 6 + 10 = 16; a refresh at 8 would have given 18.
  EXPECT_EQ(scene.notifications.size(), 4u);
  EXPECT_EQ(scene.notifications.at("us").expires, 16);

  // A new match id refreshes the warning in place.
  Json next = events;
  next["gs"] = 8;
  scene.update(next, settings, 9);
  const Notification& us = scene.notifications.at("us");
  EXPECT_EQ(us.expires, 19);
  EXPECT_EQ(us.created, 6);
  EXPECT_EQ(us.shown_since, 6.5);
}

// A service sending new event ids without end: the scene keeps those of the recent past, so a
// million of them in a row leave its memory where it was, and an id seen again within them still
// makes no second card.
TEST(SceneUpdate, SeenEventIdsAreThoseOfTheRecentPast) {
  SettingsStore settings = settings_with();
  Scene scene;
  // Each step names scans never seen before (a snapshot read without the stream's caps).
  Json snap = parse(R"({"scans":[]})");
  double now = 0;
  size_t ids = 0;
  // Sends count new scans in one snapshot and expects a card for each. Entries are 0.1 s apart to
  // get different ids in tenths: 1000 of them span 99.9 s, far less than the 10000 s between
  // steps, so a later step repeats none of them.
  auto step = [&](size_t count) {
    now += 10000;
    Json& scans = snap["scans"];
    scans.get_ref<Json::array_t&>().resize(count, Json::object());
    for (size_t j = 0; j < count; ++j) scans[j]["t"] = now + static_cast<double>(j) * 0.1;
    scene.update(snap, settings, now);
    ids += count;
    ASSERT_EQ(scene.notifications.size(), count);
    // Clearing the cards does not clear the remembered ids; the smoke check below depends on that.
    scene.notifications.clear();  // as the panel drops them once they ran out
  };

  const Json smoke = parse(R"({"smoke":[{"st":5}]})");
  scene.update(smoke, settings, 6);
  ASSERT_EQ(scene.notifications.count("sm50"), 1u);
  scene.notifications.clear();
  // Together with the smoke this makes SEEN_EVENTS_KEPT - 1 ids, so the smoke must still be among
  // those kept.
  step(SEEN_EVENTS_KEPT - 2);
  // The clock goes back to 7, where the smoke is 2 s old, so its age cannot be the reason that no
  // card appears.
  scene.update(smoke, settings, 7);
  EXPECT_TRUE(scene.notifications.empty()) << "the smoke was seen within the kept ids";

  // Measured after the first large step, so the memory for a nearly full set of remembered ids is
  // already part of the starting figure.
  const size_t heap_before = plinq::testing::heap_bytes_in_use();
  while (ids < 1000000) step(1000);
  const size_t heap_after = plinq::testing::heap_bytes_in_use();
  // Both sizes are converted before subtracting, so a heap that shrank prints as a negative number
  // instead of wrapping round.
  std::printf("%llu new ids: heap %+.1f MB\n", static_cast<unsigned long long>(ids),
              (static_cast<double>(heap_after) - static_cast<double>(heap_before)) / 1e6);
  // Leaves 2 MiB of slack for allocator noise. A million ids kept at even 8 bytes each would add 8
  // MB and fail.
  EXPECT_LT(heap_after, heap_before + (2u << 20));
}

// Upserting an existing id takes the new content but keeps the creation time, the time first shown
// and the running slide of the old card, so a card on screen does not start over when its text
// changes.
TEST(SceneUpsert, ReplaceKeepsAgeAndSlide) {
  Scene scene;
  Notification a;
  a.title = "a";
  scene.upsert_notification("x", 10, a);
  EXPECT_EQ(scene.notifications.at("x").created, 10);
  scene.notifications.at("x").shown_since = 11;
  scene.notifications.at("x").card_tween = SlideTween::resting(1, 2, 11);

  Notification b;
  b.title = "b";
  // Values that must lose: both are set to 99 so that copying them from the new card would show up
  // below.
  b.created = 99;
  b.shown_since = 99;
  scene.upsert_notification("x", 12, b);
  const Notification& n = scene.notifications.at("x");
  EXPECT_EQ(n.title, "b");
  EXPECT_EQ(n.created, 10);
  EXPECT_EQ(n.shown_since, 11);
  ASSERT_TRUE(n.card_tween);
  EXPECT_EQ(n.card_tween->to_y, 2);
}

// The other tests count cards from zero on a new Scene and rely on this starting state.
TEST(SceneNew, StartsEmpty) {
  Scene scene;
  EXPECT_TRUE(scene.notifications.empty());
  EXPECT_TRUE(scene.seen_events.empty());
  EXPECT_FALSE(scene.charge_track);
  EXPECT_EQ(scene.next_demo_time, 0);
  EXPECT_EQ(scene.demo_counter, 0u);
  EXPECT_TRUE(scene.drawn_panels.empty());
}

}  // namespace
