#include <gtest/gtest.h>

#include "menu/dodge/model.h"
#include "support/json_fixture.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::parse;
using Clock = DodgeSync::Clock;

constexpr const char* DEFAULT_LINA_BODY =
    R"({"cfg":{"ban":[],"blink":0,"first":false,"linken":false,"off":[],"on":false,"prio":{},"saves":{},)"
    R"("skip":{}},"code":"AB12CD","drop":null,"hero":"lina"})";

SettingsStore store(std::string_view code = "AB12CD", std::string_view hero = "lina") {
  SettingsStore s = SettingsStore::load(std::nullopt);
  s.set("code", std::string(code));
  s.set("dodge.hero", std::string(hero));
  return s;
}

TEST(DodgeBody, DefaultSettings) {
  SettingsStore s = store();
  EXPECT_EQ(dodge_body(s, "AB12CD", ""), DEFAULT_LINA_BODY);
  EXPECT_EQ(dodge_body(s, "AB12CD", "lina"), DEFAULT_LINA_BODY);
  EXPECT_EQ(parse(dodge_body(s, "AB12CD", "axe"))["drop"], "axe");
}

TEST(DodgeBody, MissingOrWronglyTypedDodgeObject) {
  const char* empty_cfg =
      R"({"ban":[],"blink":null,"first":null,"linken":null,"off":[],"on":null,"prio":null,"saves":null,"skip":{}})";
  for (const char* dodge : {"{}", "5", "null"}) {
    SettingsStore s = SettingsStore::load(std::nullopt);
    s.root["dodge"] = parse(dodge);
    EXPECT_EQ(dump_json(parse(dodge_body(s, "AB12CD", ""))["cfg"]), empty_cfg) << dodge;
  }
}

TEST(DodgeBody, ListsHoldOnlyTrueKeysAndBansOnlyItems) {
  SettingsStore s = store();
  s.root["dodge"] = parse(R"({
    "hero":"lina",
    "ban":{"item_blink":true,"puck_phase_shift":true,"item_manta":false,"item_pipe":1,"item":true,"item_":true},
    "off":{"b":true,"a":true,"c":"true","d":{}},
    "skip":{"s1":{"e2":true,"e1":true,"e3":false},"s2":{"e1":false},"s3":5},
    "prio":{"s1":["e2","e1"]},
    "saves":{"item_sphere":{"lina":false,"axe":true}},
    "blink":1.0,"first":"yes","linken":true,"on":false})");
  Json cfg = parse(dodge_body(s, "AB12CD", ""))["cfg"];
  EXPECT_EQ(cfg["ban"], parse(R"(["item_","item_blink"])"));
  EXPECT_EQ(cfg["off"], parse(R"(["a","b"])"));
  EXPECT_EQ(cfg["skip"], parse(R"({"s1":["e1","e2"],"s2":[],"s3":[]})"));
  EXPECT_EQ(cfg["prio"], parse(R"({"s1":["e2","e1"]})"));
  EXPECT_EQ(cfg["saves"], parse(R"({"item_sphere":{"axe":true,"lina":false}})"));
  EXPECT_EQ(cfg["first"], "yes");
  EXPECT_EQ(cfg["linken"], true);
  EXPECT_NE(dodge_body(s, "AB12CD", "").find(R"("blink":1.0,)"), std::string::npos) << "a float stays a float";

  EXPECT_EQ(keep_item_keys({"item", "item_", "xitem_a", "item_a"}), (std::vector<std::string>{"item_", "item_a"}));
  EXPECT_EQ(collect_true_keys(parse("[true]")), std::vector<std::string>{});
}

// The sync over hand-moved frame times, recording what it would post.
struct SyncRun {
  Clock::time_point t0 = Clock::time_point{} + 1000s;
  std::vector<DodgePostJob> posts;
  std::vector<Clock::duration> sent_at;
  Clock::duration at{0};
  DodgeSync sync{t0, [this](DodgePostJob job) {
                   posts.push_back(std::move(job));
                   sent_at.push_back(at);
                 }};

  // Frames every 10 ms up to `until` (after t0), the snapshot handed to each.
  void frames_until(SettingsStore& s, Clock::duration until, const Snapshot* snap = nullptr) {
    for (; at <= until; at += 10ms) sync.sync_dodge(s, snap, "http://svc/api/plinq", t0 + at);
  }
  Json body(size_t i) const { return parse(posts.at(i).body); }
};

TEST(DodgeSyncTiming, FirstBodyGoesOutAfterTheDelay) {
  SyncRun run;
  SettingsStore s = store();
  run.frames_until(s, 290ms);
  EXPECT_TRUE(run.posts.empty());
  run.frames_until(s, 300ms);
  ASSERT_EQ(run.posts.size(), 1u);
  EXPECT_EQ(run.posts[0].body, DEFAULT_LINA_BODY);
  EXPECT_EQ(run.posts[0].url, "http://svc/api/plinq/dodge");
  EXPECT_EQ(run.posts[0].dodge_busy, run.sync.dodge_busy) << "each post gets a share of the page's flag";
  EXPECT_EQ(run.sync.synced_body, DEFAULT_LINA_BODY);
  EXPECT_EQ(run.sync.synced_hero, "lina");
  EXPECT_FALSE(run.sync.pending_since.has_value());

  // Keep-alive: the same body 15 s after the last send, not before.
  run.frames_until(s, 15290ms);
  EXPECT_EQ(run.posts.size(), 1u);
  run.frames_until(s, 15300ms);
  ASSERT_EQ(run.posts.size(), 2u);
  EXPECT_EQ(run.posts[1].body, DEFAULT_LINA_BODY);
}

TEST(DodgeSyncTiming, ChangesAreCountedFromTheFirst) {
  SyncRun run;
  SettingsStore s = store();
  run.frames_until(s, 1000ms);
  ASSERT_EQ(run.posts.size(), 1u);

  // Two changes 0.2 s apart: one send, 0.3 s after the first.
  s.set("dodge.on", true);
  run.frames_until(s, 1200ms);
  s.set("dodge.first", true);
  run.frames_until(s, 2000ms);
  ASSERT_EQ(run.posts.size(), 2u);
  EXPECT_EQ(run.sent_at[1], 1310ms) << "the first differing frame was at 1.01 s";
  EXPECT_EQ(run.body(1)["cfg"]["on"], true);
  EXPECT_EQ(run.body(1)["cfg"]["first"], true);

  // A change undone within 0.3 s still sends, with the unchanged body.
  s.set("dodge.linken", true);
  run.frames_until(s, 2100ms);
  s.set("dodge.linken", false);
  run.frames_until(s, 3000ms);
  ASSERT_EQ(run.posts.size(), 3u);
  EXPECT_EQ(run.sent_at[2], 2310ms);
  EXPECT_EQ(run.posts[2].body, run.posts[1].body);
}

TEST(DodgeSyncTiming, HeroChangeSendsTwice) {
  SyncRun run;
  SettingsStore s = store();
  run.frames_until(s, 1000ms);
  s.set("dodge.hero", "zuus");
  run.frames_until(s, 3000ms);
  ASSERT_EQ(run.posts.size(), 3u);
  EXPECT_EQ(run.sent_at[1], 1310ms);
  EXPECT_EQ(run.body(1)["hero"], "zuus");
  EXPECT_EQ(run.body(1)["drop"], "lina");
  EXPECT_EQ(run.sent_at[2], 1620ms);
  EXPECT_EQ(run.body(2)["hero"], "zuus");
  EXPECT_EQ(run.body(2)["drop"], nullptr);

  // Cleared: one send dropping the old hero, then nothing, keep-alives included.
  s.set("dodge.hero", "");
  run.frames_until(s, 40000ms);
  ASSERT_EQ(run.posts.size(), 4u);
  EXPECT_EQ(run.body(3)["hero"], "");
  EXPECT_EQ(run.body(3)["drop"], "zuus");
}

TEST(DodgeSyncTiming, PreconditionsStopTheSync) {
  // Nothing goes out while a precondition fails; once it holds, the first body goes out 0.3 s
  // later, or at once when the last send (here: the start) is 15 s old.
  struct Case {
    const char* name;
    Json code;
    const char* hero;
    std::chrono::milliseconds quiet;
    const char* path;
    const char* value;
    std::chrono::milliseconds sent_at;
  } cases[] = {
      {"a code that is not a string", 123456, "lina", 5000ms, "code", "AB12CD", 5310ms},
      {"no code", "", "lina", 5000ms, "code", "AB12CD", 5310ms},
      {"no hero chosen, none synced", "AB12CD", "", 5000ms, "dodge.hero", "lina", 5310ms},
      {"no hero for 20 s", "AB12CD", "", 20000ms, "dodge.hero", "lina", 20010ms},
  };
  for (const Case& c : cases) {
    SyncRun run;
    SettingsStore s = store("", c.hero);
    s.root["code"] = c.code;
    run.frames_until(s, c.quiet);
    EXPECT_TRUE(run.posts.empty()) << c.name;
    s.set(c.path, c.value);
    run.frames_until(s, c.quiet + 1000ms);
    ASSERT_EQ(run.posts.size(), 1u) << c.name;
    EXPECT_EQ(run.sent_at[0], c.sent_at) << c.name;
  }
  {
    // A stop keeps the pending change: it goes out on the first frame the code is back.
    SyncRun run;
    SettingsStore s = store();
    run.frames_until(s, 100ms);
    s.set("code", "");
    run.frames_until(s, 1000ms);
    EXPECT_TRUE(run.posts.empty());
    s.set("code", "AB12CD");
    run.frames_until(s, 1010ms);
    ASSERT_EQ(run.posts.size(), 1u);
    EXPECT_EQ(run.sent_at[0], 1010ms);
  }
  {
    // The dodger switch plays no part.
    SyncRun run;
    SettingsStore s = store();
    s.set("dodge.on", false);
    run.frames_until(s, 300ms);
    EXPECT_EQ(run.posts.size(), 1u);
  }
}

// The match-id rule over one frame: stored "dodge.gs" before, snapshot "gs", and what follows.
TEST(DodgeMatchId, Rule) {
  struct Case {
    const char* name;
    const char* stored;  // "dodge.gs" as stored; nullptr: missing
    const char* snap;
    const char* stored_after;
    bool hero_kept;
  } cases[] = {
      {"first match ever", nullptr, R"({"gs":7})", "7.0", true},
      {"stored 0", "0", R"({"gs":7})", "7.0", true},
      {"same id", "7.0", R"({"gs":7})", "7.0", true},
      {"same id as an integer", "7", R"({"gs":7})", "7", true},
      {"new id", "7.0", R"({"gs":8})", "8.0", false},
      {"new float id", "7.0", R"({"gs":8.5})", "8.5", false},
      {"id 0", "7.0", R"({"gs":0})", "7.0", true},
      {"id 0.0", "7.0", R"({"gs":0.0})", "7.0", true},
      {"no id", "7.0", R"({"h":[]})", "7.0", true},
      {"id not a number", "7.0", R"({"gs":"8"})", "7.0", true},
      {"stored not a number", R"("7")", R"({"gs":7})", "7.0", true},
      {"ten digits", "8123456789.0", R"({"gs":8123456789})", "8123456789.0", true},
      {"ten digits, a neighbour", "8123456789.0", R"({"gs":8123456790})", "8123456790.0", false},
  };
  for (const Case& c : cases) {
    SettingsStore s = store();
    if (c.stored) s.set("dodge.gs", parse(c.stored));
    else s.root["dodge"].erase("gs");
    Json snap = parse(c.snap);
    DodgeSync sync(Clock::now(), [](DodgePostJob) {});
    sync.apply_match_id(s, &snap);
    EXPECT_EQ(dump_json(s.get("dodge.gs")), dump_json(parse(c.stored_after))) << c.name;
    EXPECT_EQ(s.get_str("dodge.hero"), c.hero_kept ? "lina" : "") << c.name;
  }
}

TEST(DodgeMatchId, TenDigitIdSurvivesARestart) {
  // A 32-bit float cannot hold it: the stored value must be read at full width.
  constexpr double GS = 8123456789.0;
  ASSERT_NE(static_cast<double>(static_cast<float>(GS)), GS);
  Json snap = parse(R"({"gs":8123456789})");

  SettingsStore first = store();
  DodgeSync(Clock::now(), [](DodgePostJob) {}).apply_match_id(first, &snap);
  EXPECT_EQ(first.get("dodge.gs"), Json(GS));

  // The next run loads the file the first one wrote.
  std::optional<Json> saved = parse_json(dump_json(first.root));
  ASSERT_TRUE(saved);
  SettingsStore second = SettingsStore::load(std::nullopt);
  merge_json(second.root, *saved);
  second.dirty_since.reset();
  DodgeSync(Clock::now(), [](DodgePostJob) {}).apply_match_id(second, &snap);
  EXPECT_EQ(second.get_str("dodge.hero"), "lina");
  EXPECT_FALSE(second.dirty_since.has_value()) << "nothing to store for the same match";
}

TEST(DodgeMatchId, ActsOncePerIdAndBeforeTheSync) {
  SyncRun run;
  SettingsStore s = store();
  s.set("dodge.gs", 7.0);
  Json match7 = parse(R"({"gs":7})");
  run.frames_until(s, 1000ms, &match7);
  ASSERT_EQ(run.posts.size(), 1u);
  EXPECT_EQ(run.sync.seen_match_id, 7.0);

  // Once seen, the same id is not looked at again, whatever the settings say.
  s.set("dodge.gs", 1.0);
  run.frames_until(s, 1100ms, &match7);
  EXPECT_EQ(s.get_str("dodge.hero"), "lina");

  // A new match clears the hero in the frame that sees it, and the body already says so.
  Json match8 = parse(R"({"gs":8})");
  run.frames_until(s, 1500ms, &match8);
  ASSERT_EQ(run.posts.size(), 2u);
  EXPECT_EQ(run.sent_at[1], 1410ms);
  EXPECT_EQ(run.body(1)["hero"], "");
  EXPECT_EQ(run.body(1)["drop"], "lina");
  EXPECT_EQ(s.get("dodge.gs"), Json(8.0));

  // Without a snapshot the rule rests.
  run.frames_until(s, 1600ms, nullptr);
  EXPECT_EQ(run.sync.seen_match_id, 8.0);
}

}  // namespace
}  // namespace plinq
