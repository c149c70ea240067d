// The dodge sync with its real post threads against the devserver, which records every /dodge
// body with its arrival time.
#include <gtest/gtest.h>

#include <thread>

#include "data/http.h"
#include "integration/data/devserver_process.h"
#include "integration/data/wait.h"
#include "menu/dodge/model.h"
#include "support/json_fixture.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::DevServerProcess;
using testing::parse;
using testing::wait_for;
using Clock = DodgeSync::Clock;

// One recorded post: its arrival time in seconds on the devserver's clock, of which only
// differences are used, and its parsed body.
struct Received {
  double t;
  Json body;
};

// Reads back everything recorded so far, in the order listed by the service. A failed read marks
// the test as failed and gives an empty list, so a caller that polls simply sees no posts yet.
std::vector<Received> dodge_posts(const DevServerProcess& dev) {
  HttpClient client;
  HttpResult<HttpResponse> reply = client.fetch(HttpRequest{.url = dev.primary_host() + "/devserver/dodge"});
  std::vector<Received> out;
  if (!reply.ok()) {
    ADD_FAILURE() << "no read-back from the devserver";
    return out;
  }
  Json posts = parse(reply.value->text())["posts"];
  for (const Json& p : posts)
    out.push_back({p["t"].get<double>(), parse(p["body"].get<std::string>())});
  return out;
}

// The query may change several switches in one request, joined by an ampersand.
void switch_on(const DevServerProcess& dev, const std::string& query) {
  HttpClient client;
  ASSERT_TRUE(client.fetch(HttpRequest{.method = "POST", .url = dev.primary_host() + "/devserver/switch?" + query}).ok());
}

// Frames at about 60 Hz, as the menu draws them, for `length` from `start`.
void run_frames(DodgeSync& sync, SettingsStore& s, const Snapshot& snap, const std::string& base,
                Clock::time_point start, std::chrono::milliseconds length) {
  while (Clock::now() - start < length) {
    sync.sync_dodge(s, &snap, base, Clock::now());
    std::this_thread::sleep_for(16ms);
  }
}

TEST(DodgeSyncDevServer, BodiesAndTheirTiming) {
  DevServerProcess dev({"--code=AB12CD"});
  SettingsStore s = SettingsStore::load(std::nullopt);
  s.set("code", "AB12CD");
  s.set("dodge.hero", "lina");
  const Json snap = parse(R"({"st":"play","gs":8123456789,"me":2,"hh":"npc_dota_hero_zuus",
    "h":[{"n":"npc_dota_hero_lina","tm":2},{"n":"npc_dota_hero_zuus","tm":2}],"dg":{"lina":1}})");

  Clock::time_point start = Clock::now();
  DodgeSync sync(start);
  // All four runs count from the same start, so their lengths are points in time: the settings
  // change at 1.0, 1.2 and 2.0 s, and the frames end at 3.0 s.
  run_frames(sync, s, snap, dev.primary(), start, 1000ms);
  s.set("dodge.on", true);
  run_frames(sync, s, snap, dev.primary(), start, 1200ms);
  // Only 0.2 s after the previous change, so it falls within the 0.3 s wait and joins the same
  // post.
  s.set("dodge.first", true);
  run_frames(sync, s, snap, dev.primary(), start, 2000ms);
  s.set("dodge.hero", "zuus");
  run_frames(sync, s, snap, dev.primary(), start, 3000ms);

  std::vector<Received> got;
  // Each poll stores what it read in got, so the checks below use the last reading. The exact
  // count that follows rules out a fifth post among them.
  ASSERT_TRUE(wait_for([&] { return (got = dodge_posts(dev)).size() >= 4; })) << got.size() << " posts";
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].body, parse(R"({"cfg":{"ban":[],"blink":0,"first":false,"linken":false,"off":[],"on":false,
    "prio":{},"saves":{},"skip":{}},"code":"AB12CD","drop":null,"hero":"lina"})"));
  EXPECT_EQ(got[1].body["cfg"]["on"], true);
  EXPECT_EQ(got[1].body["cfg"]["first"], true) << "both changes in one send";
  EXPECT_EQ(got[1].body["hero"], "lina");
  // A change of hero takes two posts: the first names the old hero under "drop", the second
  // repeats the new one with nothing to drop.
  EXPECT_EQ(got[2].body["hero"], "zuus");
  EXPECT_EQ(got[2].body["drop"], "lina");
  EXPECT_EQ(got[3].body["hero"], "zuus");
  EXPECT_EQ(got[3].body["drop"], nullptr);
  EXPECT_EQ(s.get("dodge.gs"), Json(8123456789.0)) << "the first match seen is stored";

  // First send 0.3 s after the start, then 0.3 s after the first of each change; the hero's
  // second send 0.3 s after its first. Frames and thread starts add a little.
  const double expected[] = {1.0, 1.0, 0.3};
  for (size_t i = 1; i < got.size(); ++i)
    EXPECT_NEAR(got[i].t - got[i - 1].t, expected[i - 1], 0.1) << "between posts " << i - 1 << " and " << i;
}

TEST(DodgeSyncDevServer, BusyAnswerReachesTheFlag) {
  DevServerProcess dev({"--code=AB12CD", "--busy"});
  SettingsStore s = SettingsStore::load(std::nullopt);
  s.set("code", "AB12CD");
  s.set("dodge.hero", "lina");
  const Json snap = parse(R"({"st":"play","dg":{"lina":1}})");

  Clock::time_point start = Clock::now();
  DodgeSync sync(start);
  // 400 ms of frames is enough for the one post that goes out after 0.3 s.
  run_frames(sync, s, snap, dev.primary(), start, 400ms);
  // No frames run during this wait, so the flag is set by the thread that gets the answer.
  EXPECT_TRUE(wait_for([&] { return sync.dodge_busy->load(); }));

  switch_on(dev, "busy=0");
  // The flag changes only with an answer, and a post needs a changed body, so a setting is altered
  // to cause one.
  s.set("dodge.linken", true);
  // Counts from now and not from start, whose 400 ms have already passed.
  run_frames(sync, s, snap, dev.primary(), Clock::now(), 400ms);
  EXPECT_TRUE(wait_for([&] { return !sync.dodge_busy->load(); }));

  // A failing service leaves the flag as it was, and the body counts as sent.
  switch_on(dev, "busy=1&fail=503");
  s.set("dodge.linken", false);
  run_frames(sync, s, snap, dev.primary(), Clock::now(), 400ms);
  // The failed post is recorded too and makes three: the first one and one for each change of the
  // setting.
  ASSERT_TRUE(wait_for([&] { return dodge_posts(dev).size() == 3; }));
  // The service may list the post before the client has handled its answer, so that answer gets a
  // moment to arrive.
  std::this_thread::sleep_for(100ms);
  // The service was switched to busy as well, so the flag would be true here if the failed answer
  // had been read.
  EXPECT_FALSE(sync.dodge_busy->load());
  EXPECT_EQ(sync.synced_body, dump_json(dodge_posts(dev).back().body));
}

}  // namespace
}  // namespace plinq
