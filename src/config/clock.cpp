/*
 * Measures elapsed seconds on a steady clock from a start point fixed on first use, and holds the
 * UI scale in an atomic.
 */
#include "config/clock.h"

#include <atomic>

namespace plinq {
namespace {
std::atomic<float> UI_SCALE{1.0f};
std::atomic<bool> UI_SCALE_SET{false};
}  // namespace

double program_seconds() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point PROGRAM_START = Clock::now();
  auto elapsed = Clock::now() - PROGRAM_START;
  if (elapsed.count() < 0) return 0.0;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  return static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9;
}

void set_ui_scale(float scale) {
  bool expected = false;
  // The exchange from false to true succeeds once, so the first scale set stays and later calls
  // change nothing.
  if (UI_SCALE_SET.compare_exchange_strong(expected, true)) UI_SCALE.store(scale);
}

float ui_scale() { return UI_SCALE.load(std::memory_order_relaxed); }

}  // namespace plinq
