// The stream and the requests against the devserver's stand-in service and its switches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "config/clock.h"
#include "data/http.h"
#include "data/requests.h"
#include "data/snapshot.h"
#include "data/stream.h"
#include "integration/data/devserver_process.h"
#include "integration/data/wait.h"

using namespace plinq;
using namespace std::chrono_literals;
using plinq::testing::DevServerProcess;
using plinq::testing::wait_for;
using plinq::testing::with_state;

namespace {

// Each test gets a fresh fixture, hence a state and a generation of its own. A test starts its
// server as a local variable, calls watch() to let a stream fill `state` in the background, and
// reads the results through connected() and snapshot(), which go through with_state. dodge() and
// report() make one request each and need no stream.
class DevServer : public ::testing::Test {
 protected:
  void TearDown() override {
    // Moving the generation on retires the stream. The test's server is already gone here, as it
    // was local to the test body. Waiting for the count to reach zero keeps a stream of this test
    // from running into the next one.
    counter->fetch_add(1);
    EXPECT_TRUE(wait_for([] { return running_watch_streams() == 0; }));
  }
  void watch(const DevServerProcess& dev, const std::string& code) {
    spawn_watch_stream(dev.primary(), code, state, counter, dev.second());
  }
  bool connected() {
    return with_state(*state, [](StreamState& s) { return s.connected; });
  }
  SnapshotRef snapshot() {
    return with_state(*state, [](StreamState& s) { return s.snapshot; });
  }
  // Runs the request on the calling thread and reads the flag afterwards. `before` is the flag's
  // starting value: starting from the opposite of the expected result shows that the request
  // changed it, while starting from the same value shows that it was not turned over.
  static std::optional<bool> dodge(const std::string& base, bool before) {
    auto flag = std::make_shared<std::atomic<bool>>(before);
    post_dodge_thread({base + "/dodge", R"({"cfg":{},"code":"TEST01","drop":[],"hero":"lina"})", flag});
    return flag->load();
  }
  static ReportOutcome report(const std::string& base) {
    auto [tx, rx] = make_channel<ReportOutcome>();
    post_report_thread({std::move(tx), base + "/report", R"({"code":"TEST01","text":"x"})"});
    // An empty outcome stands for success, so the variable starts with a text; otherwise a request
    // that sent no answer would pass for a successful one.
    ReportOutcome got = std::string("no answer");
    rx.try_recv(got);
    return got;
  }

  std::shared_ptr<StreamState> state = std::make_shared<StreamState>();
  std::shared_ptr<StreamGeneration> counter = std::make_shared<StreamGeneration>(0);
};

TEST_F(DevServer, DemoModeStreamsTheDemoMatch) {
  DevServerProcess dev({"--code=TEST01", "--interval=0.05"});
  watch(dev, "TEST01");
  ASSERT_TRUE(wait_for([&] { return snapshot() != nullptr; }));
  SnapshotRef first = snapshot();
  EXPECT_EQ(snap_text(*first, "st"), "play");
  EXPECT_EQ(snap_array(*first, "h").size(), 5u);
  with_state(*state, [&](StreamState& s) {
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(s.served_base, dev.primary());
    EXPECT_EQ(stream_status_text(s), "В матче");
  });
  ASSERT_TRUE(wait_for([&] { return snapshot() != first; })) << "the demo keeps coming";

  EXPECT_EQ(check_code(dev.primary(), "TEST01"), std::nullopt);
  EXPECT_EQ(check_code(dev.primary(), "NOPE00"), std::string(MSG_CODE_NOT_FOUND));
  EXPECT_EQ(dodge(dev.primary(), true), false);
  EXPECT_EQ(report(dev.primary()), std::nullopt);
}

TEST_F(DevServer, ServesAllTheConnectionsAProgramKeepsOpenAtOnce) {
  // The program keeps its stream, 16 icon connections and the update checks open together, and
  // the server gives each open connection a worker of its own (a kept-alive one for seconds, a
  // stream for good): streams show whether there are workers enough for all of them.
  DevServerProcess dev({"--code=TEST01", "--interval=1"});
  // A generation each: a new stream retires the one before it in its own generation.
  struct Held {
    std::shared_ptr<StreamState> state = std::make_shared<StreamState>();
    std::shared_ptr<StreamGeneration> generation = std::make_shared<StreamGeneration>(0);
  };
  // The vector builds each element separately, so no two streams share a state or a generation.
  // One stream and 16 icon connections make 17, and 24 leaves seven more for the update checks.
  std::vector<Held> streams(24);
  for (Held& h : streams) spawn_watch_stream(dev.primary(), "TEST01", h.state, h.generation, dev.second());
  auto all_connected = [&] {
    return std::all_of(streams.begin(), streams.end(), [](const Held& h) {
      return with_state(*h.state, [](StreamState& s) { return s.connected; });
    });
  };
  EXPECT_TRUE(wait_for(all_connected, 30s)) << "every stream is answered while the others are held";
  EXPECT_EQ(check_code(dev.primary(), "TEST01"), std::nullopt) << "and a request beside them";
  // These streams do not use the fixture's counter, so TearDown cannot retire them; without this
  // loop its wait for zero running streams would not be met.
  for (Held& h : streams) h.generation->fetch_add(1);
}

TEST_F(DevServer, UnknownCodeIsNeverConnected) {
  DevServerProcess dev({"--code=TEST01"});
  watch(dev, "OTHER1");
  // Something that must not happen cannot be polled for, so the stream gets a fixed time in which
  // it could have connected.
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(connected());
}

TEST_F(DevServer, RedirectToTheSecondHostMovesThePosts) {
  DevServerProcess dev({"--code=TEST01", "--redirect=second", "--busy", "--report-error=no_session"});
  watch(dev, "TEST01");
  ASSERT_TRUE(wait_for([&] { return snapshot() != nullptr; }));
  // The primary base is passed in, yet the second one must come back: posts follow the host that
  // the stream was redirected to.
  std::string served = with_state(*state, [&](StreamState& s) { return posts_base(s, dev.primary()); });
  EXPECT_EQ(served, dev.second());
  // The busy switch is seen through the flag, which starts false and must end true.
  EXPECT_EQ(dodge(served, false), true);
  EXPECT_EQ(report(served), std::string(MSG_REPORT_NO_SESSION));
}

TEST_F(DevServer, FailingService) {
  DevServerProcess dev({"--code=TEST01", "--fail=503"});
  watch(dev, "TEST01");
  EXPECT_EQ(check_code(dev.primary(), "TEST01"), std::string(MSG_NO_CONNECTION));
  // The flag starts true and must still be true after the failed request, unlike in the demo test,
  // where a request that succeeds clears it.
  EXPECT_EQ(dodge(dev.primary(), true), true);
  EXPECT_EQ(report(dev.primary()), std::string(MSG_NO_CONNECTION));
  EXPECT_FALSE(connected());

  // Switched back while running: the stream comes up on its next try.
  HttpClient client;
  // The switch lies directly under the host, outside the "/api/plinq" path that primary() adds,
  // hence primary_host().
  HttpRequest r{.method = "POST", .url = dev.primary_host() + "/devserver/switch?fail=0"};
  ASSERT_TRUE(client.fetch(r).ok());
  EXPECT_EQ(check_code(dev.primary(), "TEST01"), std::nullopt);
  // No second watch() is made: the stream started above, which has met only failures so far, has
  // to recover by itself.
  EXPECT_TRUE(wait_for([&] { return snapshot() != nullptr; }));
}

TEST_F(DevServer, WrongAnswersAreNotTakenForRightOnes) {
  DevServerProcess dev({"--code=TEST01", "--wrong", "--interval=0.05"});
  watch(dev, "TEST01");
  EXPECT_EQ(check_code(dev.primary(), "TEST01"), std::string(MSG_CODE_NOT_FOUND));
  EXPECT_EQ(dodge(dev.primary(), true), false);
  EXPECT_EQ(report(dev.primary()), std::string(MSG_REPORT_FAILED));
  ASSERT_TRUE(wait_for([&] { return connected(); }));
  // At an interval of 0.05 seconds this leaves time for about ten data lines, so a missing
  // snapshot means that they were refused, not that none had come yet.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(snapshot(), nullptr) << "data lines without the space or with trailing text are ignored";
}

TEST_F(DevServer, HoldKeepsTheStreamWaitingForAMatch) {
  DevServerProcess dev({"--code=TEST01", "--hold", "--hold-seconds=10", "--interval=0.05"});
  watch(dev, "TEST01");
  ASSERT_TRUE(wait_for([&] { return connected(); }));
  // Well inside the ten seconds of holding, so the status is read while the server is still
  // holding back the match.
  std::this_thread::sleep_for(300ms);
  with_state(*state, [](StreamState& s) { EXPECT_EQ(stream_status_text(s), "Ждёт матча"); });
}

TEST_F(DevServer, CutLineEndsTheReply) {
  DevServerProcess dev({"--code=TEST01", "--cut", "--interval=0.05"});
  watch(dev, "TEST01");
  ASSERT_TRUE(wait_for([&] { return snapshot() != nullptr; }));
  // Both have to hold in the same try: losing the connection must also drop the snapshot that was
  // already received.
  EXPECT_TRUE(wait_for([&] { return !connected() && snapshot() == nullptr; }));
}

TEST_F(DevServer, ScriptFolderPlaysInNameOrder) {
  auto dir = std::filesystem::temp_directory_path() / ("plinq-script-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The second file is written first, so playing in order of creation would fail the test. Each
  // temporary stream closes its file at the end of its statement, so the files are complete before
  // the server starts.
  std::ofstream(dir / "02.json") << R"({"st":"idle"})";
  std::ofstream(dir / "01.json") << R"({"st":"play","t":50,"gs":7,"h":[{"n":"npc_dota_hero_lina"}]})";
  std::ofstream(dir / "notes.txt") << "not a snapshot";
  DevServerProcess dev({"--code=TEST01", "--snapshots=" + dir.string(), "--interval=0.3"});
  watch(dev, "TEST01");
  ASSERT_TRUE(wait_for([&] { return snapshot() != nullptr; }));
  EXPECT_EQ((*snapshot())["gs"], 7);
  // "01.json" with gs 7 comes first, then the idle state of "02.json" takes the snapshot away. The
  // 0.3 second interval leaves time to see the first one.
  ASSERT_TRUE(wait_for([&] { return snapshot() == nullptr; }));
  with_state(*state, [](StreamState& s) {
    EXPECT_TRUE(s.connected) << "the stream stays open after the script";
    // The clock offset outlives the snapshot, which is already gone at this point.
    EXPECT_TRUE(s.clock_offset);
  });
  std::filesystem::remove_all(dir);
}

}  // namespace
