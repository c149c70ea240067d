#include "gfx/icon_worker.h"

// assets/g_coin.png, linked in by the build (drawn by tools/coin).
extern "C" const unsigned char plinq_coin_png[];
extern "C" const unsigned char plinq_coin_png_end[];

namespace plinq {

std::span<const uint8_t> coin_png() {
  return {plinq_coin_png, static_cast<size_t>(plinq_coin_png_end - plinq_coin_png)};
}

}  // namespace plinq
