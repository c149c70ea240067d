// The service under "/api/plinq" on both hosts: "/watch" as server-sent events, "/check",
// "/dodge" and "/report". Options:
//   --code=CODE          the one watch code the service knows (default DEMO42)
//   --snapshots=DIR      play DIR's *.json files (one snapshot each) in name order, then keep the
//                        stream open; without it the stream plays the demo match
//   --interval=SECONDS   time between events (default 0.1 for the demo, 1 for a folder)
//   --redirect=second    the primary host's "/watch" redirects to the second host
//   --marks=N            the demo match with N more enemy heroes in the fog and N more wards
//                        (for measuring how the program's cost grows with what it draws)
// Switches for tests, also settable while running by POST /devserver/switch?NAME=VALUE:
//   --fail=STATUS        every service endpoint answers with that status
//   --hold               "/watch" sends its headers and nothing more; the requests answer only
//                        after --hold-seconds (default 20), past the program's time-outs
//   --cut                "/watch" sends one event, then half a line, then drops the connection
//   --wrong              answers that look right but are not: {"ok":"true"}, {"busy":1},
//                        {"error":"Busy"}, and data lines the program must ignore
//   --busy               "/dodge" answers {"busy":true}
//   --report-error=KIND  "/report" answers {"ok":false,"error":KIND}
// GET /devserver/status tells tests what the service sees: {"watching": open "/watch" replies,
// "events": data lines sent so far, "t": seconds since the devserver started}. GET /devserver/dodge lists the "/dodge" bodies received so
// far, oldest first: {"posts": [{"t": seconds since the devserver started, "body": text}]};
// GET /devserver/report the same for "/report".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/json.h"
#include "data/samples.h"
#include "devserver.h"

namespace plinq::dev {
namespace {

using Clock = std::chrono::steady_clock;

struct Switches {
  int fail = 0;
  bool hold = false;
  bool cut = false;
  bool wrong = false;
  bool busy = false;
  std::string report_error;
};

struct Service {
  std::string code;
  std::vector<std::string> script;  // event data lines; empty: the demo match
  std::chrono::duration<double> interval{0.1};
  std::chrono::duration<double> hold_time{20.0};
  bool redirect = false;
  int marks = 0;
  std::string second_base;
  Clock::time_point start = Clock::now();

  std::mutex mutex;
  Switches switches;
  std::atomic<int> watching{0};
  std::atomic<long> events{0};
  Json dodge_posts = Json::array();   // under `mutex`
  Json report_posts = Json::array();  // under `mutex`

  Switches now() {
    std::lock_guard lock(mutex);
    return switches;
  }
  double clock() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
};

bool flag(const Options& o, const std::string& name) { return o.has(name) && o.get(name) != "0"; }


// One data line per file, compact when the file is JSON; any other text goes out as it is, so a
// script can hold lines the program has to reject.
std::vector<std::string> load_script(const std::string& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string raw = text.str();
    std::optional<Json> snap = parse_json(raw);
    if (snap) {
      lines.push_back(dump_json(Json{{"snap", *snap}}));
    } else {
      raw.erase(std::remove(raw.begin(), raw.end(), '\n'), raw.end());
      lines.push_back(raw);
    }
  }
  return lines;
}

void json_reply(httplib::Response& res, const Json& body) { res.set_content(dump_json(body), "application/json"); }

// The common start of every endpoint: a failure status or a hold. False when answered.
bool pass_switches(Service& s, httplib::Response& res) {
  Switches sw = s.now();
  if (sw.fail > 0) {
    res.status = sw.fail;
    res.set_content("failing on purpose", "text/plain");
    return false;
  }
  if (sw.hold) std::this_thread::sleep_for(s.hold_time);
  return true;
}

void serve_watch(const std::shared_ptr<Service>& s, const httplib::Request& req, httplib::Response& res) {
  Switches sw = s->now();
  if (sw.fail > 0) {
    res.status = sw.fail;
    return;
  }
  if (req.get_param_value("code") != s->code) {
    res.status = 404;
    return;
  }
  res.set_header("Cache-Control", "no-cache");
  struct Progress {
    size_t sent = 0;
    Clock::time_point last_write = Clock::now();
  };
  auto p = std::make_shared<Progress>();
  ++s->watching;
  auto released = [s](bool) { --s->watching; };
  res.set_chunked_content_provider("text/event-stream", [s, p, sw](size_t, httplib::DataSink& sink) {
    std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(s->interval));
    std::string line;
    if (sw.hold || (!sw.wrong && !s->script.empty() && p->sent >= s->script.size())) {
      // Nothing to send. A comment now and then finds out whether the client is still there.
      if (Clock::now() - p->last_write < std::chrono::seconds(5)) return true;
      line = ":\n";
    } else if (sw.wrong) {
      // No space after the colon, then trailing text: both must be ignored.
      std::string event = dump_json(Json{{"snap", demo_snapshot(s->clock())}});
      line = (p->sent % 2 == 0 ? "data:" + event : "data: " + event + " x") + "\n\n";
    } else if (!s->script.empty()) {
      line = "data: " + s->script[p->sent] + "\n\n";
    } else {
      line = "data: " + dump_json(Json{{"snap", marked_demo_snapshot(s->clock(), s->marks)}}) + "\n\n";
    }
    if (sw.cut && p->sent == 1) {
      sink.write(line.data(), line.size() / 2);
      return false;  // drops the connection mid-line
    }
    ++p->sent;
    p->last_write = Clock::now();
    if (line.rfind("data", 0) == 0) ++s->events;
    return sink.write(line.data(), line.size());
  }, released);
}

void register_on(httplib::Server& server, const std::shared_ptr<Service>& s, bool primary) {
  server.Get("/api/plinq/watch", [s, primary](const httplib::Request& req, httplib::Response& res) {
    if (primary && s->redirect && s->now().fail == 0) {
      res.set_redirect(s->second_base + "/api/plinq/watch?code=" + req.get_param_value("code"));
      return;
    }
    serve_watch(s, req, res);
  });
  server.Get("/api/plinq/check", [s](const httplib::Request& req, httplib::Response& res) {
    if (!pass_switches(*s, res)) return;
    if (s->now().wrong) return json_reply(res, {{"ok", "true"}});
    json_reply(res, {{"ok", req.get_param_value("code") == s->code}});
  });
  server.Post("/api/plinq/dodge", [s](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(s->mutex);
      s->dodge_posts.push_back({{"t", s->clock()}, {"body", req.body}});
    }
    if (!pass_switches(*s, res)) return;
    Switches sw = s->now();
    if (sw.wrong) return json_reply(res, {{"busy", 1}});
    json_reply(res, {{"busy", sw.busy}});
  });
  server.Post("/api/plinq/report", [s](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(s->mutex);
      s->report_posts.push_back({{"t", s->clock()}, {"body", req.body}});
    }
    if (!pass_switches(*s, res)) return;
    Switches sw = s->now();
    if (sw.wrong) return json_reply(res, {{"error", "Busy"}});
    if (!sw.report_error.empty()) return json_reply(res, {{"ok", false}, {"error", sw.report_error}});
    json_reply(res, {{"ok", true}});
  });
  server.Get("/devserver/status", [s](const httplib::Request&, httplib::Response& res) {
    json_reply(res, {{"watching", s->watching.load()}, {"events", s->events.load()}, {"t", s->clock()}});
  });
  server.Get("/devserver/dodge", [s](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s->mutex);
    json_reply(res, {{"posts", s->dodge_posts}});
  });
  server.Get("/devserver/report", [s](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s->mutex);
    json_reply(res, {{"posts", s->report_posts}});
  });
  server.Post("/devserver/switch", [s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s->mutex);
    Switches& sw = s->switches;
    for (const auto& [name, value] : req.params) {
      bool on = value != "0";
      if (name == "fail") sw.fail = std::atoi(value.c_str());
      else if (name == "hold") sw.hold = on;
      else if (name == "cut") sw.cut = on;
      else if (name == "wrong") sw.wrong = on;
      else if (name == "busy") sw.busy = on;
      else if (name == "report-error") sw.report_error = value;
      else {
        res.status = 400;
        res.set_content("unknown switch " + name, "text/plain");
        return;
      }
    }
    res.set_content("ok", "text/plain");
  });
}

}  // namespace

void register_service(Hosts& hosts, const Options& options) {
  auto s = std::make_shared<Service>();
  s->code = options.get("code", "DEMO42");
  if (options.has("snapshots")) {
    s->script = load_script(options.get("snapshots"));
    s->interval = std::chrono::duration<double>(1.0);
  }
  if (options.has("interval")) s->interval = std::chrono::duration<double>(std::atof(options.get("interval").c_str()));
  if (options.has("hold-seconds"))
    s->hold_time = std::chrono::duration<double>(std::atof(options.get("hold-seconds").c_str()));
  s->redirect = options.get("redirect") == "second";
  s->marks = std::atoi(options.get("marks", "0").c_str());
  s->second_base = hosts.second_base();
  s->switches.fail = std::atoi(options.get("fail", "0").c_str());
  s->switches.hold = flag(options, "hold");
  s->switches.cut = flag(options, "cut");
  s->switches.wrong = flag(options, "wrong");
  s->switches.busy = flag(options, "busy");
  s->switches.report_error = options.get("report-error");
  register_on(hosts.primary, s, true);
  register_on(hosts.second, s, false);
}

}  // namespace plinq::dev
