/*
 * Checks how the monitor setting becomes an index and when that index moves the overlay.
 * monitor_index reduces any JSON value to an index, and MonitorChoice::apply looks it up in the
 * platform's list, moves the window and returns the new rectangle, or returns nothing if it did
 * not move. The choice remembers the last index, so the result of a call depends on the calls
 * before it.
 */
#include "main/monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/null_platform.h"

namespace plinq {
namespace {

TEST(MonitorIndex, NumbersTruncateThroughAFloatAndEverythingElseIsZero) {
  struct Case {
    Json setting;
    uint64_t index;
  };
  const Case cases[] = {
      {Json(0), 0},
      {Json(1), 1},
      {Json(1u), 1},
      {Json(1.7), 1},
      {Json(2.999), 2},
      {Json(-3), 0},
      {Json(-0.5), 0},
      {Json(std::nan("")), 0},
      {Json(1e30), NO_MONITOR},
      {Json(1e300), NO_MONITOR},  // beyond a float: infinity, the largest index
      {Json(18446744073709551615u), NO_MONITOR},
      {Json(16777217), 16777216},  // the float's nearest value
      {Json("2"), 0},
      {Json(true), 0},
      {Json(nullptr), 0},
      {Json::array({1}), 0},
  };
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so it comes out one lower.
  // Negative numbers and NaN give 0, while values too large for the index type stop at NO_MONITOR.
  for (const Case& c : cases) EXPECT_EQ(monitor_index(c.setting), c.index) << c.setting.dump();
}

class MonitorChoiceTest : public ::testing::Test {
 protected:
  platform::NullPlatform platform;
  platform::NullOverlayWindow window{{0, 0, 1920, 1080}};
  MonitorChoice choice;
};

TEST_F(MonitorChoiceTest, TheFirstFrameAppliesAndLaterFramesOnlyOnChange) {
  platform.monitor_list = {{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}};
  EXPECT_EQ(choice.apply(Json(1), platform, window), (platform::MonitorRect{1920, 0, 4480, 1440}));
  EXPECT_EQ(window.rect(), (platform::MonitorRect{1920, 0, 4480, 1440}));
  EXPECT_FALSE(choice.apply(Json(1), platform, window));
  // 1.2 truncates to 1, and the comparison is between indices, not the stored JSON.
  EXPECT_FALSE(choice.apply(Json(1.2), platform, window));  // the same index
  EXPECT_EQ(window.moves, 1u);
  EXPECT_EQ(choice.apply(Json(0), platform, window), (platform::MonitorRect{0, 0, 1920, 1080}));
  EXPECT_EQ(window.moves, 2u);
}

// A missing monitor leaves the overlay where it is, and nothing is retried until the setting
// changes, even when the monitor appears meanwhile.
TEST_F(MonitorChoiceTest, AnIndexWithNoMonitorIsRememberedNotRetried) {
  EXPECT_FALSE(choice.apply(Json(1), platform, window));
  EXPECT_EQ(window.moves, 0u);
  // The index is recorded even though nothing moved, which is why the next call with 1 does
  // nothing although the list has grown.
  EXPECT_EQ(choice.last_applied(), 1u);
  platform.monitor_list.push_back({1920, 0, 3840, 1080});
  EXPECT_FALSE(choice.apply(Json(1), platform, window));
  EXPECT_EQ(window.moves, 0u);
  EXPECT_TRUE(choice.apply(Json(0), platform, window));
  EXPECT_EQ(window.rect(), (platform::MonitorRect{0, 0, 1920, 1080}));
}

}  // namespace
}  // namespace plinq
