#pragma once
// The program's icon, drawn in code rather than shipped as a file: a dark rounded tile with a
// blue ring (a minimap mark) and a white dot at its centre.
#include <cstdint>
#include <vector>

namespace plinq::platform::x11 {

// `size` x `size` RGBA pixels, straight alpha, rows from the top.
std::vector<uint8_t> app_icon_rgba(int size);

}  // namespace plinq::platform::x11
