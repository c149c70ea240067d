#pragma once
// The state the watch stream shares with the interface thread: the latest snapshot, the
// smoothed offset between the program clock and the service clock, where the stream was served
// from and whether a reply is open. One mutex guards all of it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/json.h"

namespace plinq {

// The object the service sends under "snap"; never changed once accepted, shared by reference.
using Snapshot = Json;
using SnapshotRef = std::shared_ptr<const Snapshot>;

struct StreamState {
  std::mutex mutex;
  std::optional<double> clock_offset;
  std::optional<std::string> served_base;
  SnapshotRef snapshot;
  bool connected = false;

  // Caller holds `mutex`.
  void clear() {
    clock_offset.reset();
    served_base.reset();
    snapshot.reset();
    connected = false;
  }
};

using StreamGeneration = std::atomic<uint64_t>;

}  // namespace plinq
