#pragma once
// The colour picker's colour arithmetic and presets. The open popup itself is part of the Menu
// record (menu.h); the choice list and the picker are Menu's own calls.
//
// Interface thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plinq {

inline constexpr std::array<std::string_view, 6> PICKER_PALETTE = {"#ff6369", "#ffb224", "#52a9ff",
                                                                   "#3dd68c", "#b4a6ff", "#ff9ad5"};
struct Hsv {
  float hue = 0, sat = 0, val = 0;
};
// A packed 0xAABBGGRR colour as hue, saturation and value in 0..1.
Hsv hsv_from_rgb(uint32_t packed);
// "#rrggbb" in lower case.
std::string rgb_from_hsv(float hue, float sat, float val);

}  // namespace plinq
