// The texture store's per-frame paths (every drawn icon, text and panel asks the store each
// frame, so a hit must cost next to nothing and allocate nothing) and one resize on a miss.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench_frame.h"
#include "gfx/image.h"
#include "gfx/shapes.h"
#include "gfx/texture_store.h"
#include "text/text.h"

using namespace plinq;

namespace {

// The built-in coin in a store, with the device its textures live on. One record for both, so
// the store (declared last) releases its textures at exit while the device still exists.
struct CoinStore {
  bench::NullDevice device;
  TextureStore store{IconSource{"http://127.0.0.1:9/assets/"}};

  CoinStore() {
    store.request("g_coin");
    while (store.pending() > 0) {
      store.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

CoinStore& coin_store() {
  static CoinStore coin;
  return coin;
}

void BM_TextureHit(benchmark::State& state) {
  auto& [device, store] = coin_store();
  store.texture(device, "g_coin#gray", 24, 24, false);
  for (auto _ : state) benchmark::DoNotOptimize(store.texture(device, "g_coin#gray", 24, 24, false));
}
BENCHMARK(BM_TextureHit);

void BM_TextureLinearHit(benchmark::State& state) {
  auto& [device, store] = coin_store();
  store.texture_linear(device, "g_coin", 37.4f, 37.4f);
  for (auto _ : state) benchmark::DoNotOptimize(store.texture_linear(device, "g_coin", 37.4f, 37.4f));
}
BENCHMARK(BM_TextureLinearHit);

void BM_TextTextureHit(benchmark::State& state) {
  auto& [device, store] = coin_store();
  const char* text = "Рошан через 1:30";
  store.text_texture(device, FONT_SEMIBOLD, text, 13, 0xFFFFFF, true, 217, 0, 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(store.text_texture(device, FONT_SEMIBOLD, text, 13, 0xFFFFFF, true, 217, 0, 1));
}
BENCHMARK(BM_TextTextureHit);

void BM_RoundRectHit(benchmark::State& state) {
  auto& [device, store] = coin_store();
  store.round_rect_texture(device, 180, 32, 6, 0xEB101114, 0x1FFFFFFF);
  for (auto _ : state)
    benchmark::DoNotOptimize(store.round_rect_texture(device, 180, 32, 6, 0xEB101114, 0x1FFFFFFF));
}
BENCHMARK(BM_RoundRectHit);

// A texture made for the first time: a portrait fitted to a panel row.
void BM_CropResize(benchmark::State& state) {
  std::vector<uint8_t> px(256 * 144 * 4, 200);
  const bool nearest = state.range(0) != 0;
  for (auto _ : state) {
    RgbaImage out = crop_resize(px.data(), 256, 144, 48, 48, nearest);
    benchmark::DoNotOptimize(out.pixels.data());
  }
}
BENCHMARK(BM_CropResize)->ArgName("nearest")->Arg(0)->Arg(1);

void BM_RoundRectMiss(benchmark::State& state) {
  for (auto _ : state) {
    auto px = round_rect_pixels(180, 32, 6, 0xEB101114, 0x1FFFFFFF);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_RoundRectMiss);

}  // namespace
