#include "main/frame_stats.h"

#ifdef PLINQ_FRAME_STATS
#include <cstdio>
#include <cstring>
#endif

namespace plinq {

#ifdef PLINQ_FRAME_STATS

namespace {

// Lines gathered and written a few times a second, so the measuring itself costs little and a
// reader sees every frame within a quarter of a second.
constexpr size_t BUFFER_BYTES = 8192, LINE_BYTES = 128;
constexpr auto WRITE_EVERY = std::chrono::milliseconds(250);
char BUFFER[BUFFER_BYTES];
size_t USED = 0;
FrameStats::Clock::time_point WRITTEN{};

long long ns(FrameStats::Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

}  // namespace

void FrameStats::scene_start() { marks_[0] = Clock::now(); }
void FrameStats::scene_end() { marks_[1] = Clock::now(); }
void FrameStats::imgui_end() { marks_[2] = Clock::now(); }
void FrameStats::renderer_end() { marks_[3] = Clock::now(); }

void FrameStats::pass_end(bool presented) {
  const Clock::time_point end = Clock::now();
  // A skipped render leaves its marks from an earlier pass: those steps took no time.
  const Clock::time_point rendered = presented ? marks_[3] : marks_[2];
  int n = std::snprintf(BUFFER + USED, LINE_BYTES, "frame %lld %lld %lld %lld %lld %d\n",
                        ns(marks_[0].time_since_epoch()), ns(marks_[1] - marks_[0]), ns(marks_[2] - marks_[1]),
                        presented ? ns(marks_[3] - marks_[2]) : 0LL, presented ? ns(end - rendered) : 0LL,
                        presented ? 1 : 0);
  if (n > 0) USED += static_cast<size_t>(n) < LINE_BYTES ? static_cast<size_t>(n) : LINE_BYTES - 1;
  if (USED + LINE_BYTES > BUFFER_BYTES || end - WRITTEN >= WRITE_EVERY) {
    std::fwrite(BUFFER, 1, USED, stderr);
    std::fflush(stderr);
    USED = 0;
    WRITTEN = end;
  }
}

#else

void FrameStats::scene_start() {}
void FrameStats::scene_end() {}
void FrameStats::imgui_end() {}
void FrameStats::renderer_end() {}
void FrameStats::pass_end(bool) {}

#endif

}  // namespace plinq
