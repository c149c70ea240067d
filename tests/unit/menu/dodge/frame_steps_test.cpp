// The dodge page's steps in the menu frame: the sync on every drawn frame.
#include <gtest/gtest.h>

#include "unit/menu/dodge/dodge_harness.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::DodgeHarness;

TEST(DodgeFrameSteps, SyncRunsInDrawnFramesOnly) {
  DodgeHarness h;
  h.settings.set("code", "AB12CD");
  h.settings.set("dodge.hero", "lina");
  h.menu->served_base = "http://svc/api/plinq";
  h.passes(18);  // 288 ms
  EXPECT_TRUE(h.dodge_posts.empty());
  h.passes(2);
  ASSERT_EQ(h.dodge_posts.size(), 1u) << "0.3 s after the first frame";
  EXPECT_EQ(h.dodge_posts[0].url, "http://svc/api/plinq/dodge");

  h.settings.set("dodge.first", true);
  h.menu->visible = false;
  h.passes(40);
  EXPECT_EQ(h.dodge_posts.size(), 1u) << "a hidden menu sends nothing";
  h.menu->visible = true;
  h.passes(1);
  h.passes(20);
  EXPECT_EQ(h.dodge_posts.size(), 2u);
}

}  // namespace
}  // namespace plinq
