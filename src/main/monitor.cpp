/*
 * Turns the monitor setting into an index and moves the overlay window when that index differs
 * from the remembered one, handing back the new rectangle so the caller can resize to it.
 */
#include "main/monitor.h"

#include <cmath>
#include <limits>

#include "base/num.h"

namespace plinq {

uint64_t monitor_index(const Json& setting) {
  std::optional<double> number = json_number(setting);
  if (!number) return 0;
  double d = *number;
  // Through a 32-bit float as the setting is read everywhere else; beyond its range is infinity.
  constexpr double FLOAT_MAX = std::numeric_limits<float>::max();
  // Each range is tested before the cast because converting a double that a float cannot hold is
  // undefined in C++.
  float f = std::isnan(d)       ? std::numeric_limits<float>::quiet_NaN()
            : d > FLOAT_MAX     ? std::numeric_limits<float>::infinity()
            : d < -FLOAT_MAX    ? -std::numeric_limits<float>::infinity()
                                : static_cast<float>(d);
  return saturate<uint64_t>(static_cast<double>(f));
}

std::optional<platform::MonitorRect> MonitorChoice::apply(const Json& setting,
                                                          platform::Platform& platform,
                                                          platform::OverlayWindow& window) {
  uint64_t wanted = monitor_index(setting);
  if (wanted == last_) return std::nullopt;
  // The memory starts as NO_MONITOR, so a first setting of 0 counts as a change and moves the
  // window.
  last_ = wanted;
  std::vector<platform::MonitorRect> monitors = platform.monitors();
  if (wanted >= monitors.size()) return std::nullopt;
  const platform::MonitorRect& rect = monitors[static_cast<size_t>(wanted)];
  window.move_to(rect);
  return rect;
}

}  // namespace plinq
