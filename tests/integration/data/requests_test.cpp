// The code check and the two posts against an in-process server that answers by table row.
#include "data/requests.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "support/loopback_server.h"

using namespace plinq;
using namespace std::chrono_literals;
using plinq::testing::LoopbackServer;

namespace {

struct Reply {
  int status;
  std::string body;
};

// Both kinds of request look up their reply in one table, so a test fills in a row and then calls
// the client code with the matching key. Handlers run on the server's threads, hence the mutex
// around the table and the recorded headers.
class Requests : public ::testing::Test {
 protected:
  // Rows are chosen by the code (check) or the request body (posts).
  void SetUp() override {
    server.http.Get("/api/plinq/check", [&](const httplib::Request& req, httplib::Response& res) {
      answer(req.get_param_value("code"), res);
    });
    // The inner block releases the mutex before answer() takes it again. The mutex is not
    // recursive, so holding it across the call would deadlock.
    auto post = [&](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(m);
        content_types.push_back(req.get_header_value("Content-Type"));
      }
      answer(req.body, res);
    };
    server.http.Post("/api/plinq/dodge", post);
    server.http.Post("/api/plinq/report", post);
    server.start();
  }
  void answer(const std::string& key, httplib::Response& res) {
    std::lock_guard lock(m);
    auto it = replies.find(key);
    // A key without a row gets 500, so a code or body that arrives altered shows up as a
    // connection failure rather than as a plausible answer.
    if (it == replies.end()) {
      res.status = 500;
      return;
    }
    res.status = it->second.status;
    res.set_content(it->second.body, "application/json");
  }
  void reply(const std::string& key, Reply r) {
    std::lock_guard lock(m);
    replies[key] = std::move(r);
  }
  std::string base() const { return server.base() + "/api/plinq"; }

  std::mutex m;
  std::map<std::string, Reply> replies;
  std::vector<std::string> content_types;
  // Members are destroyed in reverse order, so being last makes the server go before the table and
  // mutex its handlers use.
  LoopbackServer server;
};

const std::string NOT_FOUND(MSG_CODE_NOT_FOUND);
const std::string NO_CONNECTION(MSG_NO_CONNECTION);

TEST_F(Requests, CodeCheckReplies) {
  // An empty outcome means the code was accepted, which takes status 200 and a JSON object whose
  // "ok" is the boolean true. Other valid JSON, such as 1 or "true" under "ok", means the code was
  // not found. A status other than 200 or a body that doesn't parse counts as no connection, even
  // if that body says ok.
  struct Case {
    Reply reply;
    CodeCheckOutcome outcome;
  } cases[] = {
      {{200, R"({"ok":true})"}, std::nullopt},
      {{200, R"({"ok":true,"extra":[1]})"}, std::nullopt},
      {{200, R"({"ok":false})"}, NOT_FOUND},
      {{200, R"({})"}, NOT_FOUND},
      {{200, R"({"ok":"true"})"}, NOT_FOUND},
      {{200, R"({"ok":1})"}, NOT_FOUND},
      {{200, R"([true])"}, NOT_FOUND},
      {{200, R"(true)"}, NOT_FOUND},
      {{404, R"({"ok":true})"}, NO_CONNECTION},
      {{500, ""}, NO_CONNECTION},
      {{200, "not json"}, NO_CONNECTION},
      {{200, R"({"ok":true} x)"}, NO_CONNECTION},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A code per row ties each answer to its own reply: row 3 asks for CODE3 and can only get the
    // reply stored under CODE3.
    std::string code = "CODE" + std::to_string(i);
    reply(code, cases[i].reply);
    auto [tx, rx] = make_channel<CodeCheckOutcome>();
    spawn_check_code({std::move(tx), base(), code});
    CodeCheckOutcome got;
    ASSERT_EQ(rx.recv_timeout(got, 10s), RecvStatus::Ok) << cases[i].reply.body;
    EXPECT_EQ(got, cases[i].outcome) << cases[i].reply.status << " " << cases[i].reply.body;
    // The sender was moved into the request, so once the work ends nothing holds it and the
    // channel closes. A second answer would arrive here as Ok instead.
    EXPECT_EQ(rx.recv_timeout(got, 5s), RecvStatus::Closed) << "exactly one answer";
  }
}

TEST_F(Requests, CodeCheckSendsTheCodeAsOneQueryValue) {
  // Sent unescaped, this code would end at the "&", the server would look up "a", find no row and
  // answer 500, and the check below would fail.
  reply("a&b=c d", {200, R"({"ok":true})"});
  EXPECT_EQ(check_code(base(), "a&b=c d"), std::nullopt);
  EXPECT_EQ(check_code("http://127.0.0.1:1/api/plinq", "ABC123"), NO_CONNECTION) << "nobody listens there";
  EXPECT_EQ(check_code("http://example.com/api/plinq", "ABC123"), NO_CONNECTION) << "plain HTTP off loopback";
}

TEST_F(Requests, DodgePostSetsOrKeepsTheBusyFlag) {
  struct Case {
    Reply reply;
    std::optional<bool> busy;  // none: the flag keeps its value
  } cases[] = {
      {{200, R"({"busy":true})"}, true},
      {{200, R"({"busy":false})"}, false},
      {{200, R"({"busy":1})"}, false},
      {{200, R"({"busy":"true"})"}, false},
      {{200, R"({})"}, false},
      {{200, R"([])"}, false},
      {{500, R"({"busy":true})"}, std::nullopt},
      {{404, ""}, std::nullopt},
      {{200, "busy"}, std::nullopt},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The row number makes every body a distinct key in the reply table.
    std::string body = R"({"cfg":{},"code":"ABC123","drop":[],"hero":"lina","row":)" + std::to_string(i) + "}";
    reply(body, cases[i].reply);
    // Both starting values are needed to tell a flag that was set from one that was kept. In the
    // 500 row the flag must stay false when it began false, although the body says busy is true;
    // in the {} row it must drop to false when it began true.
    for (bool before : {false, true}) {
      auto flag = std::make_shared<std::atomic<bool>>(before);
      // Called directly, the thread function runs on the test's own thread, so the flag is final
      // once it returns.
      post_dodge_thread({base() + "/dodge", body, flag});
      EXPECT_EQ(flag->load(), cases[i].busy.value_or(before)) << cases[i].reply.status << " " << cases[i].reply.body;
    }
  }
  std::lock_guard lock(m);
  // The posts are labelled text/plain although their bodies are JSON.
  for (const auto& t : content_types) EXPECT_EQ(t, "text/plain");
}

TEST_F(Requests, ReportReplies) {
  // A true "ok" wins over an "error" beside it. Otherwise the error word picks the message by
  // exact match, so "busy" has its own text while "Busy" and the number 7 fall to the general
  // failure. Bad statuses and bodies that don't parse are reported as no connection.
  struct Case {
    Reply reply;
    ReportOutcome outcome;
  } cases[] = {
      {{200, R"({"ok":true})"}, std::nullopt},
      {{200, R"({"ok":true,"error":"busy"})"}, std::nullopt},
      {{200, R"({"ok":false,"error":"busy"})"}, std::string(MSG_REPORT_BUSY)},
      {{200, R"({"ok":false,"error":"limit"})"}, std::string(MSG_REPORT_LIMIT)},
      {{200, R"({"error":"banned"})"}, std::string(MSG_REPORT_BANNED)},
      {{200, R"({"error":"no_session"})"}, std::string(MSG_REPORT_NO_SESSION)},
      {{200, R"({"error":"Busy"})"}, std::string(MSG_REPORT_FAILED)},
      {{200, R"({"error":7})"}, std::string(MSG_REPORT_FAILED)},
      {{200, R"({"ok":"true"})"}, std::string(MSG_REPORT_FAILED)},
      {{200, R"(["busy"])"}, std::string(MSG_REPORT_FAILED)},
      {{500, R"({"ok":true})"}, NO_CONNECTION},
      {{200, "<html>"}, NO_CONNECTION},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string body = R"({"code":"ABC123","row":)" + std::to_string(i) + "}";
    reply(body, cases[i].reply);
    auto [tx, rx] = make_channel<ReportOutcome>();
    spawn_post_report({std::move(tx), base() + "/report", body});
    ReportOutcome got;
    ASSERT_EQ(rx.recv_timeout(got, 10s), RecvStatus::Ok);
    EXPECT_EQ(got, cases[i].outcome) << cases[i].reply.status << " " << cases[i].reply.body;
  }
}

TEST_F(Requests, ReportForAClosedDialogIsDropped) {
  reply("r", {200, R"({"ok":true})"});
  Sender<ReportOutcome> tx;
  {
    auto [sender, receiver] = make_channel<ReportOutcome>();
    // Moving the sender out lets it outlive the block, so only the receiving end is destroyed
    // there.
    tx = std::move(sender);
  }  // the dialog closed: its receiver is gone
  // This runs on the test's thread, so sending the outcome to a channel without a receiver has to
  // return normally for the test to go on.
  post_report_thread({std::move(tx), base() + "/report", "r"});
  std::lock_guard lock(m);
  EXPECT_EQ(content_types.size(), 1u) << "the report was still sent";
}

}  // namespace
