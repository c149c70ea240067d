#pragma once
// What every menu drawing shares besides Menu's own widget calls: pixel and colour packing, the
// keyed animation values and the fading layers.
//
// Interface thread only.
#include <imgui.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/num.h"
#include "scene/scene.h"

namespace plinq {

// A size in physical pixels: rounded half away from zero, saturating (NaN and negatives give 0).
inline uint32_t whole_pixels(float v) { return saturate<uint32_t>(round_half_away(v)); }

// 0xBBGGRR with an alpha byte, packed for the draw list.
constexpr ImU32 rgba(uint32_t rgb, uint8_t a) { return (rgb & 0xFFFFFFu) | (static_cast<ImU32>(a) << IM_COL32_A_SHIFT); }

// Keyed animation values ("hover:{}", "btn:{}", ...): made on first use, never removed.
class AnimMap {
 public:
  // The value under `id`, made with `initial` when it is new.
  float& at(std::string_view id, float initial);
  // The value under `id`, or none.
  const float* find(std::string_view id) const;
  size_t size() const { return values_.size(); }

 private:
  TextMap<float> values_;
};

// A layer that fades in or out at a fixed rate and is drawn eased (1 - (1 - v)^3).
struct FadeRecord {
  float value = 0;
  float duration = 0.16f;
  bool opening = true;

  void advance(float dt);
  float eased() const;
  // Closing and fully faded out: the layer goes away.
  bool gone() const { return !opening && value <= 0; }
};

// Seconds from one instant to a later one; 0 when the clock went back.
inline float seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return to <= from ? 0.0f : std::chrono::duration<float>(to - from).count();
}

}  // namespace plinq
