#pragma once
// Sample matches in the live snapshot format, as pure functions of time: the demo match behind
// the calibration preview and the per-page samples behind the menu's previews. Counts, ids,
// teams, slots and flags are JSON integers; values computed from a time or a position are JSON
// floats, null when not finite.
#include <array>
#include <string>
#include <string_view>

#include "base/json.h"

namespace plinq {

struct SampleHero {
  std::string_view name;  // short name, without "npc_dota_hero_"
  std::array<std::string_view, 4> abilities;  // slot order, the fourth the ultimate
  double x_pct, y_pct;  // minimap percent: 0 = left / top edge, 100 = right / bottom edge
  double phase;  // seconds, offsets the last-seen cycle
};

extern const std::array<SampleHero, 5> DEMO_HEROES;
extern const std::array<SampleHero, 5> PREVIEW_HEROES;

enum class SampleVariant { Demo, Preview };

struct WorldPoint {
  double x, y;
};

// The world point at minimap percent (p across, q down): the inverse of world_to_minimap for a
// frame spanning the whole minimap.
WorldPoint minimap_to_world(double p, double q);

// t mod P with the sign of t, t - P * trunc(t / P), computed exactly.
double sample_mod(double t, double period);

// `fog_max` matters only to the preview variant.
Json demo_hero_json(const SampleHero& hero, int slot, double t, SampleVariant variant, double fog_max = 90.0);
Json demo_ability_json(std::string_view id, int index, int slot, double t, SampleVariant variant);

Json demo_snapshot(double t);
// The demo match with `marks` more hidden enemy heroes (sixteen other heroes' names in turn, each
// seen a different number of seconds ago) and as many more wards, spread over the map: the load
// a busier match (or a hostile service) puts on the drawing, for measuring how its cost grows.
Json marked_demo_snapshot(double t, int marks);
Json preview_snapshot(std::string_view page, double t, double fog_max);

// preview_snapshot of one page kept from frame to frame: written again in place for each time,
// so that once made for a page it allocates nothing (but for the wisdom rune's capture, a member
// that comes and goes every 4 s).
class PreviewSample {
 public:
  const Json& at(std::string_view page, double t, double fog_max);

 private:
  Json snapshot_;
  std::string page_;
};

}  // namespace plinq
