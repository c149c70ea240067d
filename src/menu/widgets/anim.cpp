// The animation store and its two easings.
#include <cmath>

#include "base/num.h"
#include "menu/menu.h"
#include "menu/widgets/widgets.h"

namespace plinq {

float& AnimMap::at(std::string_view id, float initial) {
  auto it = values_.find(id);
  if (it == values_.end()) it = values_.emplace(std::string(id), initial).first;
  return it->second;
}

const float* AnimMap::find(std::string_view id) const {
  auto it = values_.find(id);
  return it == values_.end() ? nullptr : &it->second;
}

// The store holds linear progress and the return value is its smoothstep: 0.25 stored gives 2.5 *
// 0.0625, about 0.156. A new id starts at its target, so a control first drawn switched on does
// not animate in. A full run from 0 to 1 takes 0.16 s.
float Menu::anim(std::string_view id, float target, float dt) {
  float& v = anims.at(id, target);
  const float step = dt / 0.16f;
  if (std::fabs(v - target) <= step)
    v = target;
  else
    v += v < target ? step : -step;
  return (3 - 2 * v) * v * v;
}

// Covers the share k of the remaining distance per call, whatever the frame time, so a time-based
// rate must already be in k.
float Menu::anim_exp(std::string_view id, float target, float k) {
  float& v = anims.at(id, target);
  v += k * (target - v);
  if (std::fabs(target - v) < 0.002f) v = target;
  return v;
}

void FadeRecord::advance(float dt) {
  value = clampf(value + (opening ? dt : -dt) / duration, 0, 1);
}

float FadeRecord::eased() const {
  const float u = 1 - value;
  return 1 - u * u * u;
}

}  // namespace plinq
