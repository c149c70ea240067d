// Text measuring and rendering: the width cache's hit and miss paths, and one outlined line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "text/text.h"

using namespace plinq;

namespace {

const char* LINE = "Рошан через 1:30";  // a typical panel text
const char* LINE20 = "Roshan 1:30 aegis 5m";  // 20 characters

void BM_TextWidthWarm(benchmark::State& state) {
  text_width(FONT_SEMIBOLD, LINE, 13);
  for (auto _ : state) benchmark::DoNotOptimize(text_width(FONT_SEMIBOLD, LINE, 13));
}
BENCHMARK(BM_TextWidthWarm);

// Every call a new size: a miss, laid out and shaped, then stored. The size carries on across
// repetitions, so none of them hits.
float next_size() {
  static float size = 13;
  return size = std::nextafter(size, 100.0f);
}

void BM_TextWidthCold(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text_width(FONT_SEMIBOLD, LINE, next_size()));
}
BENCHMARK(BM_TextWidthCold);

void BM_RenderText20(benchmark::State& state) {
  const bool outline = state.range(0) != 0;
  for (auto _ : state) {
    TextBitmap b = render_text(FONT_SEMIBOLD, LINE20, 13, 0xFFFFFF, outline, 217, 1, 1);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}
BENCHMARK(BM_RenderText20)->ArgName("outline")->Arg(1)->Arg(0);

// A new size each time: every glyph is stroked afresh (the first render of a size).
void BM_RenderText20NewSize(benchmark::State& state) {
  for (auto _ : state) {
    TextBitmap b = render_text(FONT_SEMIBOLD, LINE20, next_size(), 0xFFFFFF, true, 217, 1, 1);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}
BENCHMARK(BM_RenderText20NewSize);

void BM_RenderText20Scaled(benchmark::State& state) {
  for (auto _ : state) {
    TextBitmap b = render_text(FONT_BOLD, LINE20, 19.5f, 0xFFFFFF, true, 217, 1, 1.5f);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}
BENCHMARK(BM_RenderText20Scaled);

// The texts of a countdown as it runs: "1:29", "1:28" ... "0:00", each new to the text cache
// once a second. The glyphs recur; the texts do not.
void BM_RenderCountdown(benchmark::State& state) {
  char buf[8];
  int left = 0;
  for (auto _ : state) {
    left = left == 0 ? 89 : left - 1;
    std::snprintf(buf, sizeof buf, "%d:%02d", left / 60, left % 60);
    TextBitmap b = render_text(FONT_SEMIBOLD, buf, 9, 0xFFFFFF, true, 217, 1, 1);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}
BENCHMARK(BM_RenderCountdown);

}  // namespace
