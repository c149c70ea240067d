#pragma once
// The setting "monitor": which monitor the overlay covers. Applied once a frame, acted on only
// when the index changed.
#include <cstdint>
#include <limits>
#include <optional>

#include "base/json.h"
#include "platform/platform.h"

namespace plinq {

inline constexpr uint64_t NO_MONITOR = std::numeric_limits<uint64_t>::max();

// A JSON number through a 32-bit float, truncated toward zero (negative and NaN give 0, values
// beyond the range the largest index); any other value gives 0.
uint64_t monitor_index(const Json& setting);

class MonitorChoice {
 public:
  // The rectangle the overlay was moved onto, when the index changed and names a monitor. An
  // index with no monitor is remembered too, so nothing is retried until the setting changes.
  std::optional<platform::MonitorRect> apply(const Json& setting, platform::Platform& platform,
                                             platform::OverlayWindow& window);
  uint64_t last_applied() const { return last_; }

 private:
  uint64_t last_ = NO_MONITOR;
};

}  // namespace plinq
