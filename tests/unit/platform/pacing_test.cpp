#include "platform/pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace plinq::platform {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A loop whose presents never wait (no vsync): each pass works 2 ms, then sleeps as told.
TEST(FramePacer, PassesThatDoNotWaitAreSpacedOneRefreshApart) {
  FramePacer pacer;
  Clock::time_point now{};
  now += pacer.wait(now, 60.0);  // the first pass only starts the clock
  for (int frame = 0; frame < 120; ++frame) {
    now += 2ms;
    Clock::duration sleep = pacer.wait(now, 60.0);
    EXPECT_NEAR(ms(sleep), 1000.0 / 60.0 - 2.0, 0.01) << "frame " << frame;
    now += sleep;
  }
  // Two seconds of frames at 60 Hz, without drift.
  EXPECT_NEAR(ms(now - Clock::time_point{}), 2000.0, 0.5);
}

// With vsync the present itself takes about a period: no extra sleep, or the loop would drop to
// half the display rate.
TEST(FramePacer, PassesThatWaitedForTheDisplayDoNotSleep) {
  FramePacer pacer;
  Clock::time_point now{};
  pacer.wait(now, 144.0);
  for (auto pass : {6.9ms, 7.0ms, 6.5ms, 7.2ms, 6.94ms}) {
    now += std::chrono::duration_cast<Clock::duration>(pass);
    EXPECT_EQ(pacer.wait(now, 144.0), Clock::duration::zero());
  }
}

// After a stall the cadence restarts from the stall's end rather than racing to catch up.
TEST(FramePacer, AStallResynchronisesInsteadOfBursting) {
  FramePacer pacer;
  Clock::time_point now{};
  pacer.wait(now, 60.0);
  now += 250ms;
  EXPECT_EQ(pacer.wait(now, 60.0), Clock::duration::zero());
  now += 1ms;
  EXPECT_NEAR(ms(pacer.wait(now, 60.0)), 1000.0 / 60.0 - 1.0, 0.01);
}

TEST(FramePacer, UnknownRefreshRatesPaceAt60Hz) {
  const double sixty = ms(FramePacer::period(60.0));
  for (double hz : {0.0, -75.0, 5.0, 100000.0, std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::infinity()})
    EXPECT_NEAR(ms(FramePacer::period(hz)), sixty, 1e-6) << hz;
  EXPECT_NEAR(ms(FramePacer::period(75.0)), 1000.0 / 75.0, 1e-6);
}

}  // namespace
}  // namespace plinq::platform
