#include "gfx/icon_worker.h"

namespace plinq {

// The coin picture is not drawn yet: until it is, "g_coin" fails like a broken download.
std::span<const uint8_t> coin_png() { return {}; }

}  // namespace plinq
