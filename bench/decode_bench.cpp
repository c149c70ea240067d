// Decoding the pictures the asset server sends: an icon (128 px PNG with transparent edges) and the
// map (a JPEG of 1024 px and of the 2048 px the map may have at most). The pictures are made here,
// so the figures do not depend on files at hand.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/icon_worker.h"
#include "gfx/image.h"

using namespace plinq;

namespace {

void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Smooth shapes with a little grain, as a painted picture has: neither flat colour (which
// compresses to nothing) nor noise (which no real picture is).
std::vector<uint8_t> painted(uint32_t side, bool round_alpha) {
  std::vector<uint8_t> px(size_t{side} * side * 4);
  uint32_t grain = 12345;
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      const float u = static_cast<float>(x) / side, v = static_cast<float>(y) / side;
      grain = grain * 1103515245u + 12345u;
      const int n = static_cast<int>(grain >> 28) - 8;
      uint8_t* p = &px[(size_t{y} * side + x) * 4];
      p[0] = static_cast<uint8_t>(std::clamp(110 + 80 * std::sin(9 * u + 3 * v) + n, 0.0f, 255.0f));
      p[1] = static_cast<uint8_t>(std::clamp(120 + 70 * std::sin(7 * v - 5 * u * v) + n, 0.0f, 255.0f));
      p[2] = static_cast<uint8_t>(std::clamp(90 + 60 * std::cos(13 * (u - v)) + n, 0.0f, 255.0f));
      const float d = std::hypot(u - 0.5f, v - 0.5f);
      p[3] = !round_alpha ? 255 : d < 0.45f ? 255 : d < 0.5f ? static_cast<uint8_t>((0.5f - d) * 5100) : 0;
    }
  }
  return px;
}

std::string png_file(uint32_t side) {
  std::string out;
  const auto px = painted(side, true);
  stbi_write_png_to_func(append_bytes, &out, static_cast<int>(side), static_cast<int>(side), 4, px.data(),
                         static_cast<int>(side * 4));
  return out;
}

std::string jpg_file(uint32_t side) {
  std::string out;
  const auto px = painted(side, false);
  stbi_write_jpg_to_func(append_bytes, &out, static_cast<int>(side), static_cast<int>(side), 4, px.data(), 85);
  return out;
}

void decode(benchmark::State& state, const std::string& file, uint32_t max_side) {
  for (auto _ : state) {
    auto img = decode_image(file, max_side);
    if (!img) {
      state.SkipWithError("the picture did not decode");
      return;
    }
    benchmark::DoNotOptimize(img->pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_DecodeIconPng(benchmark::State& state) {
  static const std::string file = png_file(128);
  decode(state, file, ICON_MAX_SIDE);
}
BENCHMARK(BM_DecodeIconPng);

void BM_DecodeMapJpeg(benchmark::State& state) {
  const std::string file = jpg_file(static_cast<uint32_t>(state.range(0)));
  decode(state, file, MAP_MAX_SIDE);
}
BENCHMARK(BM_DecodeMapJpeg)->ArgName("side")->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
