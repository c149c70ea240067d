#pragma once
// The running version: shown in the title bar and on the settings page, compared with the update
// manifest, sent in problem reports. The build checks that it matches the CMake project version.
#include <string_view>

namespace plinq {

inline constexpr std::string_view APP_VERSION = "2.0.3";

}  // namespace plinq
