#pragma once
// Number conversions shared by every module: outside doubles become integers by saturating
// truncation (NaN as 0), and round() is half away from zero.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace plinq {

// Truncates toward zero, saturating at T's bounds; NaN gives 0.
template <class T>
constexpr T saturate(double v) {
  static_assert(std::is_integral_v<T>);
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  if (v <= lo) return std::numeric_limits<T>::min();
  if (v >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// round() with halves away from zero (std::round already does so; named for the call sites).
inline double round_half_away(double v) { return std::round(v); }
inline float round_half_away(float v) { return std::round(v); }

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace plinq
