#pragma once
// Frame pacing in place of waiting for the desktop compositor: a pass of the frame loop that came
// back sooner than one refresh period (the present did not wait for the display, as with no
// vsync) sleeps to the next frame boundary, so the loop never spins a core. A pass that already
// took about a period (the present waited) does not sleep, so vsync alone sets the pace.
#include <chrono>

namespace plinq::platform {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Refresh rates outside this range are treated as unknown.
  static constexpr double MIN_HZ = 20.0, MAX_HZ = 1000.0, FALLBACK_HZ = 60.0;

  static Clock::duration period(double refresh_hz);

  // How long to sleep at `now`, the end of a pass, for a display of `refresh_hz`.
  Clock::duration wait(Clock::time_point now, double refresh_hz);

 private:
  bool started_ = false;
  Clock::time_point boundary_{};
};

}  // namespace plinq::platform
