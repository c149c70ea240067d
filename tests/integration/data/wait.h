#pragma once
// Polling helpers for tests that watch detached threads work.
#include <chrono>
#include <functional>
#include <thread>

#include "data/stream.h"

namespace plinq::testing {

// The limit is generous: a wait ends as soon as the state is there, and a sanitizer build on a
// saturated machine can take many seconds for what takes milliseconds on a quiet one.
inline bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Reads the state under its lock.
template <class F>
auto with_state(StreamState& s, F&& read) {
  std::lock_guard lock(s.mutex);
  return read(s);
}

}  // namespace plinq::testing
