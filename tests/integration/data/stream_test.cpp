// The watch stream against scripted replies of an in-process server.
#include "data/stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "config/clock.h"
#include "integration/data/wait.h"
#include "support/capped_snapshot.h"
#include "support/loopback_server.h"

using namespace plinq;
using namespace std::chrono_literals;
using plinq::testing::LoopbackServer;
using plinq::testing::wait_for;
using plinq::testing::with_state;
using Clock = std::chrono::steady_clock;

namespace {

// The smallest snapshot the stream accepts as a live match: a state of "play" and one entry in
// "h". The gs value is only a marker by which tests tell one snapshot from another.
Json snap(double t, int gs) { return {{"st", "play"}, {"t", t}, {"gs", gs}, {"h", Json::array({Json::object()})}}; }
// No line end is added, so callers can append one or put other characters before it.
std::string event(const Json& s) { return "data: " + dump_json(Json{{"snap", s}}); }
// Returns -1 when no snapshot is held, so tests can wait for a snapshot to vanish as well as to
// appear.
int snapshot_gs(StreamState& s) {
  return with_state(s, [](StreamState& st) { return st.snapshot ? (*st.snapshot)["gs"].get<int>() : -1; });
}
// A fully reset state also drops the clock offset and the served base, unlike an idle line, which
// removes only the snapshot.
bool cleared(StreamState& s) {
  return with_state(s, [](StreamState& st) {
    return !st.connected && !st.snapshot && !st.clock_offset && !st.served_base;
  });
}

class WatchStream : public ::testing::Test {
 protected:
  void SetUp() override {
    // A held-open reply occupies a pool thread for as long as it lasts. DataLineForms alone opens
    // 16 streams one after another, and retired ones may linger, so a small pool could leave a new
    // request unanswered.
    server.http.new_task_queue = [] { return new httplib::ThreadPool(32); };
  }
  // The generation moves on before the held replies are released; a stream still current would
  // take the end of its reply as a reason to retry. Waiting for the count to reach zero keeps one
  // test's threads out of the next.
  void TearDown() override {
    counter->fetch_add(1);  // retire every stream of the test
    done = true;
    EXPECT_TRUE(wait_for([] { return running_watch_streams() == 0; })) << "a stream thread outlived its generation";
  }

  std::string base() const { return server.base() + "/api/plinq"; }
  // The default second base is one that no reply in these tests redirects to; the test of the
  // served base passes its own. Each spawn raises the shared counter, which retires the stream
  // before it.
  uint64_t spawn(const std::string& code, std::string second = "http://127.0.0.1:9/api/plinq") {
    return spawn_watch_stream(base(), code, state, counter, std::move(second));
  }

  // Writes, and keeps a reply open until the test ends or the client goes away (found out by
  // writing a comment line now and then).
  bool write(httplib::DataSink& sink, const std::string& text) { return sink.write(text.data(), text.size()); }
  void hold_open(httplib::DataSink& sink) {
    while (!done && write(sink, ":\n")) std::this_thread::sleep_for(20ms);
  }
  // Keeps a reply open sending nothing at all.
  void hold_silent() {
    while (!done) std::this_thread::sleep_for(10ms);
  }
  // Lets the test decide when a handler goes on, by raising the member step that the parameter
  // shadows. Setting done releases the handler too, so a failed test does not leave it stuck.
  void wait_step(int step) {
    while (!done && this->step.load() < step) std::this_thread::sleep_for(2ms);
  }

  std::shared_ptr<StreamState> state = std::make_shared<StreamState>();
  std::shared_ptr<StreamGeneration> counter = std::make_shared<StreamGeneration>(0);
  std::atomic<bool> done{false};
  std::atomic<int> step{0};
  LoopbackServer server;  // last: stopped before the flags above go
};

TEST_F(WatchStream, ConnectedBeforeAnyBodyByteThenSnapshots) {
  server.http.Get("/api/plinq/watch", [&](const httplib::Request& req, httplib::Response& res) {
    EXPECT_EQ(req.get_header_value("Accept-Encoding"), "identity");
    res.set_chunked_content_provider("text/event-stream", [&](size_t, httplib::DataSink& sink) {
      // Nothing of the body is sent until the test has seen connected, so the flag can only have
      // come from the reply's headers.
      wait_step(1);
      write(sink, event(snap(1000, 1)) + "\n\n");
      hold_open(sink);
      return false;
    });
  });
  server.start();
  EXPECT_EQ(spawn("ABC123"), 1u);
  ASSERT_TRUE(wait_for([&] { return with_state(*state, [](StreamState& s) { return s.connected; }); }));
  with_state(*state, [&](StreamState& s) {
    EXPECT_FALSE(s.snapshot);
    EXPECT_FALSE(s.clock_offset);
    // Without a redirect, the served base is the one the stream was started with.
    EXPECT_EQ(s.served_base, base());
  });
  step = 1;
  ASSERT_TRUE(wait_for([&] { return snapshot_gs(*state) == 1; }));
  double offset = with_state(*state, [](StreamState& s) { return *s.clock_offset; });
  // The offset is the snapshot's t minus the program clock on arrival: a snapshot with t 1000
  // received at program second 2 gives 998. The clock is read again here a little later, hence the
  // tolerance.
  EXPECT_NEAR(offset, 1000 - program_seconds(), 0.5);
}

TEST_F(WatchStream, ListsPastTheirCapsAreCutBeforeTheSnapshotIsAccepted) {
  const Json hostile = plinq::testing::capped_snapshot(1000, 10);
  server.http.Get("/api/plinq/watch", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [&](size_t, httplib::DataSink& sink) {
      write(sink, event(hostile) + "\n\n");
      hold_open(sink);
      return false;
    });
  });
  server.start();
  spawn("ABC123");
  ASSERT_TRUE(wait_for([&] { return snapshot_gs(*state) == 7; }));
  // The stored snapshot must equal the same fixture built with 1 instead of 10. Comparing whole
  // objects also catches a cut that is too deep or that disturbs other fields.
  with_state(*state, [](StreamState& s) { EXPECT_EQ(*s.snapshot, plinq::testing::capped_snapshot(1000, 1)); });
}

// Each case: a first snapshot (t 4000) fixes the offset; then the case line, then (unless the
// line itself clears) an "idle" line whose effect shows the case line was read. An accepted
// case line (t 5000) moves the offset by 1000; any other keeps it exactly.
TEST_F(WatchStream, DataLineForms) {
  enum Effect { Accepted, Ignored, Clears };
  const std::string s2 = dump_json(snap(5000, 2));
  struct Case {
    std::string line;
    Effect effect;
  };
  // The prefix must be "data: " with its space: the same JSON after a bare "data:" is ignored.
  // Whitespace after the JSON is accepted, which covers the \r of a CRLF line end, but any other
  // trailing text makes the line ignored. "snap" must be a key of the top-level object. A null
  // snap, an idle state or an empty "h" clears the snapshot.
  const std::vector<Case> cases = {
      {event(snap(5000, 2)), Accepted},
      {event(snap(5000, 2)) + "\r", Accepted},
      {event(snap(5000, 2)) + "  \t", Accepted},
      {"data: {\"x\":1,\"snap\":" + s2 + "}", Accepted},
      {"data:" + dump_json(Json{{"snap", snap(5000, 2)}}), Ignored},
      {event(snap(5000, 2)) + " trailing", Ignored},
      {"data: ", Ignored},
      {"data: {\"snapshot\":" + s2 + "}", Ignored},
      {"data: [" + s2 + "]", Ignored},
      {"data: {\"snap\":" + s2, Ignored},
      {": " + event(snap(5000, 2)), Ignored},
      {"event: snap", Ignored},
      {"", Ignored},
      {"data: {\"snap\":null}", Clears},
      {"data: {\"snap\":{\"st\":\"idle\",\"t\":5000,\"h\":[{}]}}", Clears},
      {"data: {\"snap\":{\"st\":\"play\",\"t\":5000,\"h\":[]}}", Clears},
  };
  server.http.Get("/api/plinq/watch", [&](const httplib::Request& req, httplib::Response& res) {
    int index = std::stoi(req.get_param_value("code"));
    // The provider runs after this handler has returned, so index is captured by value; a
    // reference to it would dangle.
    res.set_chunked_content_provider("text/event-stream", [&, index](size_t, httplib::DataSink& sink) {
      write(sink, event(snap(4000, 1)) + "\n");
      wait_step(index + 1);
      // The idle line has no t, so it can't move the offset itself, and any change found later
      // belongs to the case line.
      std::string after = cases[index].effect == Clears ? "" : "data: {\"snap\":{\"st\":\"idle\"}}\n";
      write(sink, cases[index].line + "\n" + after);
      hold_open(sink);
      return false;
    });
  });
  server.start();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("line: " + cases[i].line);
    spawn(std::to_string(i));
    ASSERT_TRUE(wait_for([&] { return snapshot_gs(*state) == 1; }));
    double before = with_state(*state, [](StreamState& s) { return *s.clock_offset; });
    // Releases only this case's handler: those of earlier cases are already past their step, and
    // later ones wait for a higher number.
    step = static_cast<int>(i) + 1;
    ASSERT_TRUE(wait_for([&] { return snapshot_gs(*state) == -1; }));
    with_state(*state, [&](StreamState& s) {
      ASSERT_TRUE(s.clock_offset) << "the offset outlives a cleared snapshot";
      if (cases[i].effect == Accepted) {
        // If t 4000 arrives at program second 10.0 and t 5000 at 10.1, the offset goes from 3990
        // to 4989.9, a move of 999.9. The tolerance covers that delay, and the check shows that a
        // jump this large is taken whole.
        EXPECT_NEAR(*s.clock_offset - before, 1000, 1);
      } else {
        // Exact comparison of doubles is right here, because the value must not have been written
        // at all. This also covers the clearing lines, whose t of 5000 must not count.
        EXPECT_EQ(*s.clock_offset, before);
      }
      EXPECT_TRUE(s.connected);
    });
  }
}

// Every way a reply ends leads to a cleared state and a new request no sooner than 2.5 s later.
TEST_F(WatchStream, ClearsAndRetriesAfterEveryEnd) {
  enum End { Finished, NotFound, BadUtf8, LongLine };
  // One request as the server saw it: when it arrived, and when its reply was about to end or
  // break.
  struct Hit {
    End kind;
    Clock::time_point at, end;
  };
  std::mutex m;
  std::vector<Hit> hits;
  server.http.Get("/api/plinq/watch", [&](const httplib::Request& req, httplib::Response& res) {
    auto end = static_cast<End>(std::stoi(req.get_param_value("code")));
    auto arrived = Clock::now();
    if (end == NotFound) {
      std::lock_guard lock(m);
      hits.push_back({end, arrived, Clock::now()});
      res.status = 404;
      return;
    }
    res.set_chunked_content_provider("text/event-stream", [&, end, arrived](size_t, httplib::DataSink& sink) {
      write(sink, event(snap(1000, 1)) + "\n");
      // Gives the polling test time to see the snapshot before the end of the reply clears it.
      std::this_thread::sleep_for(100ms);
      {
        std::lock_guard lock(m);
        // Recorded before the ending is sent, so the client can't start its pause earlier than
        // this time. Taken afterwards, it could make the measured gap come out shorter than the
        // real pause.
        hits.push_back({end, arrived, Clock::now()});
      }
      if (end == Finished) {
        sink.done();
        return true;
      }
      if (end == BadUtf8) {
        write(sink, ": \xff\n");
        hold_open(sink);
        return false;
      }
      // 16 MiB and more without a line end: the client gives up without waiting for one.
      write(sink, "data: " + std::string(STREAM_LINE_CAP, 'x'));
      hold_silent();
      return false;
    });
  });
  server.start();
  for (End end : {Finished, NotFound, BadUtf8, LongLine}) {
    SCOPED_TRACE("end " + std::to_string(end));
    spawn(std::to_string(end));
    if (end != NotFound) {
      // A 404 never delivers a snapshot, so only the other endings are waited for here.
      ASSERT_TRUE(wait_for([&] { return snapshot_gs(*state) == 1; }));
    }
    // Retired streams of the cases before may still be answered: count this case's only.
    auto mine = [&] {
      std::lock_guard lock(m);
      std::vector<Hit> out;
      for (const Hit& h : hits)
        if (h.kind == end) out.push_back(h);
      return out;
    };
    ASSERT_TRUE(wait_for([&] { return !mine().empty(); }));
    ASSERT_TRUE(wait_for([&] { return cleared(*state); }));
    ASSERT_TRUE(wait_for([&] { return mine().size() >= 2; }));
    std::vector<Hit> got = mine();
    // Measured from the end of the first reply to the arrival of the second request: an end at
    // 10.0 s and an arrival at 12.6 s give 2.6 s, which passes.
    auto gap = got[1].at - got[0].end;
    EXPECT_GE(gap, 2500ms);
    EXPECT_LT(gap, 10000ms) << "retried long after the pause";
  }
}

TEST_F(WatchStream, NewCodeReplacesTheOldStreamWithNoStaleWrite) {
  server.http.Get("/api/plinq/watch", [&](const httplib::Request& req, httplib::Response& res) {
    bool old = req.get_param_value("code") == "OLD111";
    res.set_chunked_content_provider("text/event-stream", [&, old](size_t, httplib::DataSink& sink) {
      // Writing without pause makes it likely that the old stream has lines in flight at the
      // moment the code changes, which is when a late write could slip in.
      if (old) {  // a busy old match: snapshots without pause
        for (int i = 0; !done; ++i)
          if (!write(sink, event(snap(1000 + i, 1)) + "\n")) return false;
        return false;
      }
      wait_step(1);
      write(sink, event(snap(2000, 2)) + "\n");
      hold_open(sink);
      return false;
    });
  });
  server.start();
  spawn("OLD111");
  ASSERT_TRUE(wait_for([&] { return snapshot_gs(*state) == 1; }));
  spawn("NEW222");
  auto until = Clock::now() + 300ms;
  // The new stream's handler is held at step 1 during this window, so any snapshot or offset seen
  // here could only come from the old one. The first check follows the spawn at once, so the old
  // values must already be gone when spawn returns.
  while (Clock::now() < until) {
    ASSERT_NE(snapshot_gs(*state), 1) << "a write of the retired stream landed after the new start";
    ASSERT_FALSE(with_state(*state, [](StreamState& s) { return s.clock_offset.has_value(); }));
  }
  step = 1;
  ASSERT_TRUE(wait_for([&] { return snapshot_gs(*state) == 2; }));
  EXPECT_TRUE(wait_for([] { return running_watch_streams() == 1; }));
}

// A reply may stay quiet for a while; a retired thread must not wait for the service
// to close it.
TEST_F(WatchStream, RetiredIdleStreamEndsItsRequest) {
  server.http.Get("/api/plinq/watch", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [&](size_t, httplib::DataSink&) {
      // With no bytes arriving, the client has nothing to read that would wake it, so it must
      // notice the changed generation by itself.
      hold_silent();
      return false;
    });
  });
  server.start();
  spawn("ABC123");
  ASSERT_TRUE(wait_for([&] { return with_state(*state, [](StreamState& s) { return s.connected; }); }));
  counter->fetch_add(1);
  EXPECT_TRUE(wait_for([] { return running_watch_streams() == 0; }));
  EXPECT_TRUE(with_state(*state, [](StreamState& s) { return s.connected; })) << "a retired stream never writes";
}

TEST_F(WatchStream, ServedBaseOnlyForTheSecondHost) {
  LoopbackServer second, third;
  auto serve = [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [&](size_t, httplib::DataSink& sink) {
      hold_open(sink);
      return false;
    });
  };
  second.http.Get("/api/plinq/watch", serve);
  second.http.Get("/elsewhere/watch", serve);
  third.http.Get("/api/plinq/watch", serve);
  second.start();
  third.start();
  const std::string second_base = second.base() + "/api/plinq";
  server.http.Get("/api/plinq/watch", [&](const httplib::Request& req, httplib::Response& res) {
    std::string to = req.get_param_value("code");
    // Three redirects, of which only the first matches the second base in both host and path. The
    // others have the right path on a third host, or the right host with a foreign path, and must
    // leave the served base at the first one.
    std::string target = to == "second"  ? second_base + "/watch?code=x"
                         : to == "third" ? third.base() + "/api/plinq/watch?code=x"
                                         : second.base() + "/elsewhere/watch?code=x";
    res.set_redirect(target);
  });
  server.start();
  struct Case {
    const char* code;
    std::string served;
  } cases[] = {{"second", second_base}, {"third", base()}, {"path", base()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    spawn(c.code, second_base);
    // Relies on each spawn resetting connected; a flag left from the case before would let the
    // next check read an old served base.
    ASSERT_TRUE(wait_for([&] { return with_state(*state, [](StreamState& s) { return s.connected; }); }));
    EXPECT_EQ(with_state(*state, [](StreamState& s) { return s.served_base; }), c.served);
  }
  // The two local servers are destroyed when the test body ends, before TearDown runs, so their
  // held replies have to be released here.
  counter->fetch_add(1);
  done = true;
  wait_for([] { return running_watch_streams() == 0; });
}

TEST_F(WatchStream, CodeIsSentAsOneQueryValue) {
  struct Seen {
    std::string target, code;
    size_t values;
  };
  std::mutex m;
  std::vector<Seen> seen;
  server.http.Get("/api/plinq/watch", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(m);
    seen.push_back({req.target, req.get_param_value("code"), req.params.size()});
    // The request line is all this test needs, so the reply ends at once.
    res.status = 404;
  });
  server.start();
  struct Case {
    // The second code mixes characters that would split or cut a query if sent raw. Each is
    // percent-encoded byte by byte, so é, two bytes in UTF-8, becomes %C3%A9 and the space becomes
    // %20.
    std::string code, target;
  } cases[] = {{"ABC123", "/api/plinq/watch?code=ABC123"},
               {"a b&c=d/é#", "/api/plinq/watch?code=a%20b%26c%3Dd%2F%C3%A9%23"}};
  for (const Case& c : cases) {
    {
      std::lock_guard lock(m);
      seen.clear();
    }
    spawn(c.code);
    ASSERT_TRUE(wait_for([&] {
      std::lock_guard lock(m);
      return !seen.empty();
    }));
    std::lock_guard lock(m);
    EXPECT_EQ(seen[0].target, c.target);
    EXPECT_EQ(seen[0].code, c.code);
    // An unescaped "&" would have produced a second parameter.
    EXPECT_EQ(seen[0].values, 1u);
  }
}

}  // namespace
