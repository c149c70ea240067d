#include "platform/pacing.h"

namespace plinq::platform {

FramePacer::Clock::duration FramePacer::period(double refresh_hz) {
  if (!(refresh_hz >= MIN_HZ && refresh_hz <= MAX_HZ)) refresh_hz = FALLBACK_HZ;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refresh_hz));
}

FramePacer::Clock::duration FramePacer::wait(Clock::time_point now, double refresh_hz) {
  const Clock::duration step = period(refresh_hz);
  if (!started_) {
    started_ = true;
    boundary_ = now;
    return Clock::duration::zero();
  }
  Clock::time_point next = boundary_ + step;
  // Within an eighth of a period of the boundary (or past it) the present has waited already:
  // resynchronise on now rather than sleep into the next refresh.
  if (now + step / 8 >= next) {
    boundary_ = now;
    return Clock::duration::zero();
  }
  boundary_ = next;
  return next - now;
}

}  // namespace plinq::platform
