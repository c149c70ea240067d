/*
 * Sends short requests to a server on detached threads and turns the JSON replies into outcomes.
 * Each spawn function moves a job into a thread, whose body makes the request, has a read function
 * interpret the text and then either sends the outcome through the job's reply or stores a flag.
 * The read functions do no I/O and take an empty optional for a failed request. For the code check
 * and the report, an empty outcome means success and a string is the message for the failure.
 */
#include "data/requests.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "base/fatal.h"
#include "base/json.h"
#include "data/http.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;

// The reply's text, or none when the request failed (an error status included).
std::optional<std::string> request_text(HttpRequest request) {
  // A client per request keeps it within the calling thread, as HttpClient is not thread-safe; the
  // price is a new connection each time.
  HttpClient client;
  HttpResult<HttpResponse> result = client.fetch(request);
  if (!result.ok()) return std::nullopt;
  return result.value->text();
}

// The parsed reply, or none when the request failed or the text is not JSON.
std::optional<Json> reply_json(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return parse_json(*text);
}

HttpRequest post(std::string url, std::string body, std::chrono::milliseconds timeout) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.headers = {{"Content-Type", "text/plain"}};
  r.timeout = timeout;
  r.body = std::move(body);
  return r;
}

// Strict on type: {"ok": 1} and {"ok": "true"} do not count as true, and a reply that is not an
// object gives false.
bool member_is_true(const Json& v, const char* key) {
  if (!v.is_object()) return false;
  auto it = v.find(key);
  return it != v.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// Any reply that parses as JSON but lacks a true "ok", even [], means the code was not found; only
// a failed request or unparsable text is reported as no connection.
CodeCheckOutcome read_code_check_reply(std::optional<std::string_view> text) {
  std::optional<Json> reply = reply_json(text);
  if (!reply) return std::string(MSG_NO_CONNECTION);
  if (member_is_true(*reply, "ok")) return std::nullopt;
  return std::string(MSG_CODE_NOT_FOUND);
}

ReportOutcome read_report_reply(std::optional<std::string_view> text) {
  std::optional<Json> reply = reply_json(text);
  if (!reply) return std::string(MSG_NO_CONNECTION);
  if (member_is_true(*reply, "ok")) return std::nullopt;
  // Views a string inside reply, so it must not outlive it. It stays empty when "error" is absent
  // or not a string, which leads to the general failure message.
  std::string_view error;
  if (reply->is_object()) {
    auto it = reply->find("error");
    if (it != reply->end() && it->is_string()) error = it->get_ref<const std::string&>();
  }
  if (error == "busy") return std::string(MSG_REPORT_BUSY);
  if (error == "limit") return std::string(MSG_REPORT_LIMIT);
  if (error == "banned") return std::string(MSG_REPORT_BANNED);
  if (error == "no_session") return std::string(MSG_REPORT_NO_SESSION);
  return std::string(MSG_REPORT_FAILED);
}

// None means the state is unknown, which the caller must keep apart from false: a parsed reply
// without a true "busy" is false.
std::optional<bool> read_dodge_reply(std::optional<std::string_view> text) {
  std::optional<Json> reply = reply_json(text);
  if (!reply) return std::nullopt;
  return member_is_true(*reply, "busy");
}

namespace {

// A receiver that is gone drops the outcome; nothing may escape a thread body.
template <class T>
void answer(const Sender<T>& reply, T outcome) {
  try {
    reply.send(std::move(outcome));
  } catch (...) {
  }
}

// Nothing joins the thread, so body must own all it uses; the callers move the whole job into the
// lambda. A thread that cannot be started ends in fatal.
template <class F>
void spawn_detached(const char* what, F&& body) {
  try {
    std::thread(std::forward<F>(body)).detach();
  } catch (const std::system_error&) {
    fatal(what);
  }
}

}  // namespace

CodeCheckOutcome check_code(const std::string& base, const std::string& code) {
  HttpRequest r;
  // The code is encoded so that characters such as & or # in it cannot end the parameter early.
  r.url = base + "/check?code=" + url_encode_query(code);
  r.timeout = 6s;
  return read_code_check_reply(request_text(std::move(r)));
}

// Each body catches everything: the answer is then the failure value, so a dialog never waits
// forever and nothing ends the program.
void check_code_thread(CodeCheckJob job) {
  CodeCheckOutcome outcome;
  try {
    outcome = check_code(job.base, job.code);
  } catch (...) {
    outcome = std::string(MSG_NO_CONNECTION);
  }
  answer(job.reply, std::move(outcome));
}

void post_dodge_thread(DodgePostJob job) {
  try {
    std::optional<bool> busy = read_dodge_reply(request_text(post(std::move(job.url), std::move(job.body), 6s)));
    // Stored only when a reply was parsed and the job carries a flag.
    if (busy && job.dodge_busy) job.dodge_busy->store(*busy);
  } catch (...) {
    // A failed post leaves the flag as it was.
  }
}

void post_report_thread(ReportPostJob job) {
  ReportOutcome outcome;
  try {
    // Only url and body are moved out of the job; reply stays intact, so the outcome can still be
    // sent after an exception.
    outcome = read_report_reply(request_text(post(std::move(job.url), std::move(job.body), 8s)));
  } catch (...) {
    outcome = std::string(MSG_NO_CONNECTION);
  }
  answer(job.reply, std::move(outcome));
}

void spawn_check_code(CodeCheckJob job) {
  // The lambda is mutable because a captured job is otherwise const and could not be moved on.
  spawn_detached("std::thread (code check)", [job = std::move(job)]() mutable { check_code_thread(std::move(job)); });
}

void spawn_post_dodge(DodgePostJob job) {
  spawn_detached("std::thread (dodge post)", [job = std::move(job)]() mutable { post_dodge_thread(std::move(job)); });
}

void spawn_post_report(ReportPostJob job) {
  spawn_detached("std::thread (report post)", [job = std::move(job)]() mutable { post_report_thread(std::move(job)); });
}

}  // namespace plinq
