#pragma once
// The watch stream: one detached thread per watch code holds the service's event stream open,
// accepts each "snap" into the shared StreamState and reconnects 2.5 s after any end or error,
// a reply that stays silent too long included.
// A newer stream retires the older ones through the shared generation counter.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "data/stream_state.h"

namespace plinq {

inline constexpr std::chrono::milliseconds STREAM_RETRY_DELAY{2500};
// A reply whose headers have not come within the requests' time-out, or that brings no byte
// for far longer than the service's pause between events, is given up for a new connection.
inline constexpr std::chrono::milliseconds STREAM_HEADERS_TIMEOUT{6000};
inline constexpr std::chrono::milliseconds STREAM_SILENCE_LIMIT{15000};
inline constexpr size_t STREAM_LINE_CAP = 16u << 20;  // 16 MiB

// What one stream thread owns.
struct WatchJob {
  std::string base;
  std::string code;
  std::shared_ptr<StreamState> state;
  std::shared_ptr<StreamGeneration> counter;
  uint64_t generation = 0;
  // Replies whose final URL lies on this base report it as the served base.
  std::string second_base;
};

// Advances the counter, clears the state, then starts the new detached stream thread, so no
// write of an older stream lands after the clear. The second base comes from service_config().
// Returns the new thread's generation. A failed thread start is fatal.
uint64_t spawn_watch_stream(std::string base, std::string code, std::shared_ptr<StreamState> state,
                            std::shared_ptr<StreamGeneration> counter);
// The same with an explicit second base.
uint64_t spawn_watch_stream(std::string base, std::string code, std::shared_ptr<StreamState> state,
                            std::shared_ptr<StreamGeneration> counter, std::string second_base);

// Runs until its generation is retired.
void watch_stream_thread(WatchJob job);

// One line of the event stream as the watch stream reads it: invalid UTF-8 is a read error that
// ends the reply; a "data: " line whose event object has a "snap" member carries that value, its
// lists cut to their caps (bound_snapshot_lists); any other line is skipped.
struct StreamLine {
  enum Kind { ReadError, Skip, Snap } kind = Skip;
  Json snap;  // with Snap
};
StreamLine read_stream_line(std::string_view line);

// Caller holds state.mutex. An object that is not "idle" and has heroes becomes the latest
// snapshot and moves the clock offset toward t - now; anything else clears the snapshot only.
// Returns the snapshot it replaced, for the caller to release after the lock.
SnapshotRef accept_snapshot(StreamState& state, Json value, double now);
SnapshotRef accept_snapshot(StreamState& state, Json value);  // now = program_seconds()

// The smoothing rule on its own: rises by 35 % of the gap, sinks by 3 %, jumps past 3 s.
double smoothed_clock_offset(std::optional<double> old, double raw);

// SECOND_BASE when the final URL lies on its "/watch?" path, else the job's own base: a
// redirect elsewhere never decides where the posts go.
std::string served_base_for(std::string_view final_url, const std::string& base, const std::string& second_base);

// The menu's status text from the state (caller holds state.mutex): "В матче" with a snapshot,
// else "Ждёт матча" while connected, else "Нет связи".
std::string_view stream_status_text(const StreamState& state);
// Where the menu's posts go (caller holds state.mutex): the served base, else the default base.
const std::string& posts_base(const StreamState& state, const std::string& default_base);

// What the frame loop takes each frame, under the lock once: the snapshot and the offset (0
// while none).
struct StreamFrame {
  SnapshotRef snapshot;
  double clock_offset = 0.0;
};
StreamFrame take_stream_frame(StreamState& state);

// How many stream threads are still running, retired ones included (for tests and shutdown).
size_t running_watch_streams();

}  // namespace plinq
