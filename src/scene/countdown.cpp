// Countdowns kept per id across snapshots: the end time and the value last shown, smoothed so
// that the jitter of the service's clock neither jumps nor climbs a shown countdown.
#include <cmath>

#include "scene/scene.h"

namespace plinq {
namespace {

constexpr double COUNTDOWN_SLACK = 1.5;

}  // namespace

std::optional<double> Scene::store_countdown(std::string_view id, std::optional<double> end) {
  auto it = countdown_ends.find(id);
  if (!end) {
    if (it != countdown_ends.end()) countdown_ends.erase(it);
    return std::nullopt;
  }
  if (it == countdown_ends.end()) {
    countdown_ends.emplace(std::string(id), *end);
    return end;
  }
  if (std::fabs(it->second - *end) > COUNTDOWN_SLACK) it->second = *end;
  return it->second;
}

double Scene::countdown(std::string_view id, double remaining, const Json& snap, double now) {
  return countdown_at(id, remaining, snap_number(snap, "t"), now);
}

double Scene::countdown_at(std::string_view id, double remaining, double t, double now) {
  // A value that is not finite (a number too large for a double) runs nothing.
  if (!(remaining > 0) || !std::isfinite(remaining)) {
    if (auto it = countdown_ends.find(id); it != countdown_ends.end()) countdown_ends.erase(it);
    if (auto it = countdown_shown.find(id); it != countdown_shown.end()) countdown_shown.erase(it);
    return 0;
  }
  // An id that did not fit its buffer reads as empty; it keeps nothing, so two such heroes
  // never share one countdown.
  if (id.empty()) return remaining + t - now;
  double v = *store_countdown(id, remaining + t) - now;
  auto shown = countdown_shown.find(id);
  if (shown == countdown_shown.end()) {
    countdown_shown.emplace(std::string(id), v);
    return v;
  }
  if (v > shown->second && v - shown->second < COUNTDOWN_SLACK) v = shown->second;
  shown->second = v;
  return v;
}

}  // namespace plinq
