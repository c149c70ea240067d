// The update check against two scripted mirrors on 127.0.0.1.
#include <gtest/gtest.h>

#include "integration/update/mirror_stub.h"

using namespace plinq;
using namespace plinq::testing;

TEST(CheckMirror, AFailedOrOverlongOrLateAnswerIsNothingNewer) {
  MirrorStub mirror;
  // This first answer sets the baseline: the same manifest with status 200 is accepted, so each
  // refusal further down comes from the one thing changed there.
  mirror.set({.manifest = manifest_json(mirror.base(), "2.1.0", "c2ln")});
  auto found = check_mirror(mirror.base(), 2s);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (UpdateInfo{"2.1.0", installer_url(mirror.base(), "2.1.0"), "c2ln"}));

  mirror.set({.manifest = manifest_json(mirror.base(), "2.1.0", "c2ln"), .manifest_status = 500});
  EXPECT_FALSE(check_mirror(mirror.base(), 2s));
  // set replaces the whole script, so the status is back to 200 here and only the wait is wrong:
  // 800 ms against a limit of 200 ms.
  mirror.set({.manifest = manifest_json(mirror.base(), "2.1.0", "c2ln"), .manifest_delay = 800ms});
  EXPECT_FALSE(check_mirror(mirror.base(), 200ms));
  // Valid JSON past the 10 MiB cap: white space after the object.
  mirror.set({.manifest = manifest_json(mirror.base(), "2.1.0", "c2ln") + std::string(10u << 20, ' ')});
  // The padding alone is 10485760 bytes, so the object in front of it takes the body over the cap.
  // The longer limit of 5 s leaves size, not time, as the reason for the refusal.
  EXPECT_FALSE(check_mirror(mirror.base(), 5s));
  EXPECT_FALSE(check_mirror("http://127.0.0.1:1/app", 2s));
}

TEST(MirrorRace, ALaterNewerAnswerBeatsAnEarlierOlderOne) {
  MirrorStub primary, second;
  primary.set({.manifest = manifest_json(primary.base(), "2.0.3", "c2ln")});
  // The 300 ms delay makes 2.0.3 arrive first. The race must pass over that answer and keep
  // waiting for the slower mirror.
  second.set({.manifest = manifest_json(second.base(), "2.0.5", "c2ln"), .manifest_delay = 300ms});
  auto found = race_mirrors({primary.base(), second.base()}, 5s);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->version, "2.0.5");
  EXPECT_EQ(found->url, installer_url(second.base(), "2.0.5"));
}

TEST(MirrorRace, TheFirstAcceptableAnswerWinsAndStays) {
  MirrorStub primary, second;
  // The higher version is the late one, so a race that collected both answers and took the highest
  // would give 2.0.9 and fail here.
  primary.set({.manifest = manifest_json(primary.base(), "2.0.9", "c2ln"), .manifest_delay = 400ms});
  second.set({.manifest = manifest_json(second.base(), "2.0.4", "c2ln")});
  Updater updater = Updater::create({.mirrors = {primary.base(), second.base()}});
  ASSERT_TRUE(wait_until([&] { return updater.available_version().has_value(); }));
  EXPECT_EQ(updater.available_version(), "2.0.4");
  std::this_thread::sleep_for(700ms);  // the primary's newer answer has come and gone
  EXPECT_EQ(updater.available_version(), "2.0.4");
}

TEST(MirrorRace, BothMirrorsDownLeaveNothing) {
  LoopbackServer gone_one, gone_two;  // ports that were open a moment ago
  gone_one.start();
  gone_two.start();
  // The addresses are built while both servers still run; stopping them afterwards leaves
  // well-formed addresses with no server behind them.
  std::array<std::string, 2> mirrors = {gone_one.base() + "/app", gone_two.base() + "/app"};
  gone_one.stop();
  gone_two.stop();
  EXPECT_FALSE(race_mirrors(mirrors, 2s));

  MirrorStub older, broken;
  older.set({.manifest = manifest_json(older.base(), "2.0.2", "c2ln")});
  // The unreadable manifest comes 100 ms after the old one and with status 200, so the race has to
  // end empty on content alone, whichever answer is last.
  broken.set({.manifest = "{", .manifest_delay = 100ms});
  EXPECT_FALSE(race_mirrors({older.base(), broken.base()}, 2s));
}
