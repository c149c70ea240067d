/*
 * Tests the sample notifications the scene produces on a timer, one step every 2.4 seconds,
 * cycling through the kinds that are switched on. Two times are involved: the scene's clock,
 * replaced here by the fixture's t, decides whether a step is due, while the time passed to the
 * call is stamped on the card. Cards are stored under "test" plus a running counter, so the tests
 * look them up by number.
 */
#include <gtest/gtest.h>

#include "config/settings.h"
#include "scene/scene.h"

using namespace plinq;

namespace {

struct DemoFixture : ::testing::Test {
  double t = 0;
  Scene scene;
  // The clock reads t through the fixture, so a test moves time by changing t.
  DemoFixture() { scene.clock = [this] { return t; }; }
};

// Starts from the default settings and overrides only the named switches; the others keep their
// defaults.
SettingsStore notify(std::initializer_list<std::pair<const char*, Json>> switches) {
  Json root = default_settings();
  for (auto& [k, v] : switches) root["notify"][k] = v;
  return SettingsStore::preview(std::move(root));
}

TEST_F(DemoFixture, RoundRobinEvery2_4Seconds) {
  SettingsStore settings = notify({{"unsafe", true}});
  // Eight entries make one round; the ninth is the first again.
  const char* titles[] = {"Anti-Mage", "Spirit Breaker", "Враги", "Враг", "Кто-то", "Рошан", "Рошан", "Lina", "Anti-Mage"};
  for (int i = 0; i < 9; ++i) {
    // The offset of 500 keeps the card's time apart from the clock, so mixing up the two would
    // show.
    scene.demo_notifications(settings, 500 + t);
    // A call before the next step adds nothing.
    scene.demo_notifications(settings, 500 + t);
    t += 2.4;
  }
  ASSERT_EQ(scene.notifications.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const Notification& n = scene.notifications.at("test" + std::to_string(i + 1));
    EXPECT_EQ(n.title, titles[i]) << i;
    EXPECT_DOUBLE_EQ(n.expires, n.created + 5);
  }
  const Notification& tp = scene.notifications.at("test9");
  EXPECT_EQ(tp.kind, KIND_TP);
  EXPECT_EQ(tp.hero_icon, 1);
  EXPECT_EQ(tp.progress_start, tp.created);
  EXPECT_DOUBLE_EQ(tp.progress_duration, 4.7);
  // A card without a progress bar has no start at all, and its duration is 0.
  EXPECT_FALSE(scene.notifications.at("test2").progress_start);
  EXPECT_EQ(scene.notifications.at("test2").progress_duration, 0);
  EXPECT_EQ(scene.demo_counter, 9u);
}

TEST_F(DemoFixture, OnlyKindsSwitchedOn) {
  SettingsStore none = notify({{"tp", false}, {"charge", false}, {"smoke", false}, {"scan", false},
                               {"wis", false}, {"roshHit", false}, {"roshKill", false}, {"aegis", false}});
  scene.demo_notifications(none, 0);
  EXPECT_TRUE(scene.notifications.empty());
  EXPECT_EQ(scene.demo_counter, 0u);
  EXPECT_DOUBLE_EQ(scene.next_demo_time, 2.4);  // the step is taken all the same

  // A text or number switch counts as off, like the panel that would hide the card.
  SettingsStore scans = notify({{"tp", "on"}, {"charge", 1}, {"smoke", false}, {"wis", false},
                                {"roshHit", false}, {"roshKill", false}, {"aegis", false}});
  // Time moves before the call because the empty step above made the next one due at 2.4. Scan is
  // the only kind left on, so it comes up each time, numbered from test1 since the empty step did
  // not count.
  for (int i = 0; i < 3; ++i) {
    t += 2.4;
    scene.demo_notifications(scans, t);
  }
  ASSERT_EQ(scene.notifications.size(), 3u);
  for (const char* id : {"test1", "test2", "test3"}) EXPECT_EQ(scene.notifications.at(id).kind, KIND_SCAN);
}

TEST_F(DemoFixture, ReusedIdEntersFresh) {
  SettingsStore settings = notify({});
  scene.demo_notifications(settings, 10);
  scene.notifications.at("test1").shown_since = 1;
  // Winding the counter back makes the next card take the id "test1" again while the old card is
  // still stored.
  scene.demo_counter = 0;
  t = 2.4;
  scene.demo_notifications(settings, 20);
  const Notification& n = scene.notifications.at("test1");
  // 20 is the time passed in, not the clock's 2.4. With shown_since empty as well, the old entry
  // was replaced, not updated.
  EXPECT_EQ(n.created, 20);
  EXPECT_FALSE(n.shown_since);
}

}  // namespace
