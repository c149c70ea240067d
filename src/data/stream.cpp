#include "data/stream.h"

#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fatal.h"
#include "config/clock.h"
#include "data/http.h"
#include "data/line_splitter.h"
#include "data/service_config.h"
#include "data/snapshot.h"

namespace plinq {
namespace {

std::atomic<size_t> RUNNING_STREAMS{0};

bool is_current(const WatchJob& job) { return job.counter->load() == job.generation; }

// Replaced snapshots that other threads may still hold. Freeing a busy snapshot's tree takes
// longer than a frame's budget, so the stream thread frees each one itself, outside the lock,
// once nobody else holds it, rather than leaving the last release to the interface thread.
class SnapshotGraveyard {
 public:
  void bury(SnapshotRef old) {
    if (old) held_.push_back(std::move(old));
    // use_count 1 is exact here: the state no longer hands these out.
    std::erase_if(held_, [](const SnapshotRef& s) { return s.use_count() == 1; });
  }

 private:
  std::vector<SnapshotRef> held_;
};

// One request and its reply. True when the job's generation was retired meanwhile (the thread
// then stops without touching the state); false for any end or failure of the reply.
bool run_reply(HttpClient& client, const WatchJob& job, SnapshotGraveyard& graveyard) {
  HttpRequest request;
  request.url = job.base + "/watch?code=" + url_encode_query(job.code);
  request.headers = {{"Accept-Encoding", "identity"}};
  // No limit on the whole reply, which lasts as long as the service streams. But the service
  // sends something every few seconds, between matches too: a reply without headers in time,
  // or silent for longer than that, is a service that hangs or a connection that died without
  // a word (a laptop that slept, a network that changed), and goes the way of any failure.
  request.headers_timeout = STREAM_HEADERS_TIMEOUT;
  request.silence_timeout = STREAM_SILENCE_LIMIT;
  request.keepalive = true;

  bool retired = false;
  LineSplitter lines(STREAM_LINE_CAP);

  auto on_line = [&](std::string_view line) {
    if (!is_current(job)) {
      retired = true;
      return false;
    }
    StreamLine read = read_stream_line(line);  // parsed and cut before the lock
    if (read.kind == StreamLine::ReadError) return false;  // the reply ends
    if (read.kind == StreamLine::Skip) return true;
    Json value = std::move(read.snap);
    SnapshotRef replaced;
    {
      std::lock_guard lock(job.state->mutex);
      if (!is_current(job)) {
        retired = true;
        return false;
      }
      replaced = accept_snapshot(*job.state, std::move(value));
    }
    graveyard.bury(std::move(replaced));
    return true;
  };

  HttpStreamHandlers handlers;
  handlers.on_headers = [&](const HttpResponse& head) {
    if (!is_current(job)) {
      retired = true;
      return false;
    }
    try {
      std::string served = served_base_for(head.final_url, job.base, job.second_base);
      std::lock_guard lock(job.state->mutex);
      if (!is_current(job)) {
        retired = true;
        return false;
      }
      job.state->connected = true;
      job.state->served_base = std::move(served);
      return true;
    } catch (...) {
      return false;
    }
  };
  // Exceptions must not cross libcurl: inside a handler any failure ends the reply like a read
  // error.
  handlers.on_data = [&](std::string_view chunk) {
    try {
      return lines.feed(chunk, on_line) == LineFeed::More;
    } catch (...) {
      return false;
    }
  };
  // A retired thread ends its request here instead of holding the connection open.
  handlers.should_abort = [&] {
    if (is_current(job)) return false;
    retired = true;
    return true;
  };

  HttpResult<HttpResponse> result = client.stream(request, handlers);
  if (!retired && result.ok()) lines.finish(on_line);
  return retired;
}

// Sleeps the retry delay, ending early once the generation is retired.
void retry_pause(const WatchJob& job) {
  using Clock = std::chrono::steady_clock;
  auto until = Clock::now() + STREAM_RETRY_DELAY;
  while (Clock::now() < until) {
    if (!is_current(job)) return;
    auto left = until - Clock::now();
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(50)));
  }
}

}  // namespace

uint64_t spawn_watch_stream(std::string base, std::string code, std::shared_ptr<StreamState> state,
                            std::shared_ptr<StreamGeneration> counter) {
  return spawn_watch_stream(std::move(base), std::move(code), std::move(state), std::move(counter),
                            service_config().second_base);
}

uint64_t spawn_watch_stream(std::string base, std::string code, std::shared_ptr<StreamState> state,
                            std::shared_ptr<StreamGeneration> counter, std::string second_base) {
  uint64_t generation = counter->fetch_add(1) + 1;
  {
    std::lock_guard lock(state->mutex);
    state->clear();
  }
  WatchJob job{std::move(base), std::move(code), std::move(state), std::move(counter), generation,
               std::move(second_base)};
  ++RUNNING_STREAMS;
  try {
    std::thread([job = std::move(job)]() mutable {
      watch_stream_thread(std::move(job));
      --RUNNING_STREAMS;
    }).detach();
  } catch (const std::system_error&) {
    fatal("std::thread (watch stream)");
  }
  return generation;
}

void watch_stream_thread(WatchJob job) {
  std::optional<HttpClient> client;
  SnapshotGraveyard graveyard;
  while (is_current(job)) {
    try {
      if (!client) client.emplace();
      if (run_reply(*client, job, graveyard)) return;
    } catch (...) {
      client.reset();  // whatever failed, the next attempt starts from a fresh client
    }
    SnapshotRef last;
    {
      std::lock_guard lock(job.state->mutex);
      if (!is_current(job)) return;
      last = std::move(job.state->snapshot);
      job.state->clear();
    }
    graveyard.bury(std::move(last));
    retry_pause(job);
  }
}

StreamLine read_stream_line(std::string_view line) {
  if (!utf8_valid(line)) return {StreamLine::ReadError, {}};
  if (line.size() <= 5 || line.substr(0, 6) != "data: ") return {};
  std::optional<Json> event = parse_json(line.substr(6));
  if (!event || !event->is_object()) return {};
  auto snap = event->find("snap");
  if (snap == event->end()) return {};
  StreamLine read{StreamLine::Snap, std::move(*snap)};
  bound_snapshot_lists(read.snap);  // cutting a huge list takes a while: callers do it before locking
  return read;
}

double smoothed_clock_offset(std::optional<double> old, double raw) {
  if (!old || !(std::fabs(raw - *old) <= 3.0)) return raw;
  double gap = raw - *old;
  return *old + gap * (raw > *old ? 0.35 : 0.03);
}

SnapshotRef accept_snapshot(StreamState& state, Json value, double now) {
  SnapshotRef previous = std::move(state.snapshot);
  if (!snapshot_has_match(value)) return previous;  // the offset, the served base and `connected` stay
  double t = snap_number(value, "t");
  if (!std::isfinite(t)) t = 0.0;  // an out-of-range number must not poison the offset
  state.clock_offset = smoothed_clock_offset(state.clock_offset, t - now);
  state.snapshot = std::make_shared<const Snapshot>(std::move(value));
  return previous;
}

SnapshotRef accept_snapshot(StreamState& state, Json value) {
  return accept_snapshot(state, std::move(value), program_seconds());
}

std::string served_base_for(std::string_view final_url, const std::string& base, const std::string& second_base) {
  std::string prefix = second_base + "/watch?";
  if (!second_base.empty() && final_url.substr(0, prefix.size()) == prefix) return second_base;
  return base;
}

std::string_view stream_status_text(const StreamState& state) {
  if (state.snapshot) return "В матче";
  if (state.connected) return "Ждёт матча";
  return "Нет связи";
}

const std::string& posts_base(const StreamState& state, const std::string& default_base) {
  return state.served_base ? *state.served_base : default_base;
}

StreamFrame take_stream_frame(StreamState& state) {
  std::lock_guard lock(state.mutex);
  return {state.snapshot, state.clock_offset.value_or(0.0)};
}

size_t running_watch_streams() { return RUNNING_STREAMS.load(); }

}  // namespace plinq
