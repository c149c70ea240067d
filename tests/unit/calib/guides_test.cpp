// Snapping guides: the nearest-guide rule, the guide lists, and snapping during a panel move.
#include <gtest/gtest.h>

#include "unit/calib/calib_harness.h"

namespace plinq {
namespace {

using testing::CalibHarness;

// Checks snapping at three depths: the bare rule on one axis, the guide lists built for a panel,
// and a drag played through harness frames. The drag tests settle the screen, then send a frame
// with the button up before one with it down, because only that change counts as a press. What
// they read back is the stored layout, the current hits and the pills in the draw list.
TEST(SnapToGuides, NearestWithinEightOfStartCentreOrEndEarlierWinningTies) {
  struct Case {
    const char* what;
    std::vector<SnapGuide> guides;
    float start, size;
    std::optional<float> snapped;
    std::string_view label;
  };
  // Start 95 with size 115 ends at 210, so both edges are 5 away and the start wins. Start 103
  // with size 60 has its centre at 133, 2 from the guide at 135, so the start becomes 105. Size
  // 1000 keeps the centre and end out of reach.
  const Case cases[] = {
      {"start and end both 5 away: the start edge", {{100, "a"}, {205, "b"}}, 95, 115, 100, "a"},
      {"start 3, centre 2: the centre", {{100, "a"}, {135, "b"}}, 103, 60, 105, "b"},
      {"start 3, centre 3: the start edge", {{100, "a"}, {136, "b"}}, 103, 60, 100, "a"},
      {"exactly 8 snaps", {{100, "a"}}, 108, 1000, 100, "a"},
      {"8.01 does not", {{100, "a"}}, 108.01f, 1000, std::nullopt, ""},
      {"the end edge", {{500, "a"}}, 100, 396, 104, "a"},
      {"same place, same pass: the earlier guide", {{100, "first"}, {100, "second"}}, 97, 100, 100, "first"},
      {"no guides", {}, 100, 10, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto hit = snap_to_guides(c.start, c.size, c.guides);
    ASSERT_EQ(hit.has_value(), c.snapped.has_value()) << c.what;
    // Both are empty here, and an empty optional must not be dereferenced.
    if (!hit) continue;
    EXPECT_FLOAT_EQ(hit->start, *c.snapped) << c.what;
    EXPECT_EQ(hit->hit.label, c.label) << c.what;
  }
}

TEST(SnapGuides, TwelvePerAxisFromTheScreenTheFrameAndTheOtherPanels) {
  CalibHarness h(R"({"lay":{}})");
  // Panel 0 is T, the one being moved, so its own edges are not listed. The frame and each panel
  // give near edge, far edge, then centre: the frame at 5, 262 wide, gives 5, 267 and 136.
  const auto [xs, ys] = build_snap_guides(*h.calib, 0);
  const std::vector<std::pair<float, std::string_view>> want_x = {
      {960, "Центр экрана"}, {16, "Край экрана"}, {1904, "Край экрана"}, {5, "Мини-карта"},
      {267, "Мини-карта"},   {136, "Центр карты"}, {5, "Уведомления"},  {265, "Уведомления"},
      {135, "Уведомления"},  {273, "Враги"},       {347, "Враги"},       {310, "Враги"}};
  for (size_t i = 0; i < want_x.size(); ++i) {
    EXPECT_EQ(xs[i].position, want_x[i].first) << i;
    EXPECT_EQ(xs[i].label, want_x[i].second) << i;
  }
  EXPECT_EQ(ys[0].position, 540);
  EXPECT_EQ(ys[2].position, 1064);
  EXPECT_EQ(ys[5].position, 944);
  EXPECT_EQ(ys[6].position, 651);
  EXPECT_EQ(ys[11].position, 1008);
  // Moving E, the guides of T and N are listed.
  const auto [ex, ey] = build_snap_guides(*h.calib, 2);
  EXPECT_EQ(ex[6].label, "Таймеры");
  EXPECT_EQ(ex[9].label, "Уведомления");
}

// The blue pills of the guide labels drawn this frame (20 pixels high).
std::vector<testing::Shape> guide_pills(const ImDrawList& list) {
  std::vector<testing::Shape> out;
  // The mask drops the alpha byte, so a pill is found at any stage of its fade.
  for (auto& s : testing::untextured_shapes(list))
    if ((s.colour & 0x00FFFFFF) == 0x00E07F4F && s.size().y > 19 && s.size().y < 22) out.push_back(s);
  return out;
}

TEST(SnapDuringAMove, APanelCaughtByTheFrameShowsItsGuideWhichFadesWhereItWas) {
  CalibHarness h(R"({"lay":{},"snap":true})");
  h.settle();
  // T moved 2 right and 300 up: its left edge is caught by the frame's edge, not N's.
  h.frame(150, 795, false);
  h.frame(150, 795, true);
  // T goes from 5, 785 to 7, 485. Its left edge is 2 from the guides of both the frame and N at 5,
  // and the frame's comes first in the list. No horizontal guide is within 8.
  h.frame(152, 495, true);
  ASSERT_TRUE(h.calib->snap_hits[0].has_value());
  EXPECT_EQ(h.calib->snap_hits[0]->line, 5);
  EXPECT_EQ(h.calib->snap_hits[0]->label, "Мини-карта");
  EXPECT_FALSE(h.calib->snap_hits[1].has_value());
  EXPECT_EQ(dump_json(h.calib->lay["T"]), R"({"s":1.0,"x":5.0,"y":485.0})");
  // Twelve frames of 1/60 s make 0.2 s, longer than the fade.
  for (int i = 0; i < 12; ++i) h.frame(152, 495, true);
  ASSERT_EQ(guide_pills(*h.list).size(), 1u);
  EXPECT_NEAR(guide_pills(*h.list)[0].min.x, 11, 1);

  // Released: the hits go at once, the line fades out at its last place over 0.16 s.
  h.frame(152, 495, false);
  EXPECT_FALSE(h.calib->snap_hits[0].has_value());
  // The last guide outlives the hit, so the fading line still has a place and a label.
  EXPECT_EQ(h.calib->last_guides[0].label, "Мини-карта");
  EXPECT_EQ(guide_pills(*h.list).size(), 1u);
  for (int i = 0; i < 12; ++i) h.frame(152, 495, false);
  EXPECT_TRUE(guide_pills(*h.list).empty());
}

TEST(SnapDuringAMove, AHorizontalGuideLabelStaysLeftOfTheRightEdge) {
  CalibHarness h(R"({"lay":{"E":{"x":1000,"y":100}},"snap":true})");
  h.settle();
  // E's top edge brought 3 pixels from the screen's centre line.
  h.frame(1010, 110, false);
  h.frame(1010, 110, true);
  // The pointer goes 437 down, taking the top edge from 100 to 537, and ends 10 from the right
  // edge, where a label beside it would not fit.
  for (int i = 0; i < 12; ++i) h.frame(1910, 110 + 437, true);
  ASSERT_TRUE(h.calib->snap_hits[1].has_value());
  EXPECT_EQ(h.calib->snap_hits[1]->label, "Центр экрана");
  const auto pills = guide_pills(*h.list);
  ASSERT_FALSE(pills.empty());
  EXPECT_NEAR(pills.back().min.x, 1920 - 130, 1);
}

TEST(SnapDuringAMove, SnappingOffClearsTheHits) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  // A hit planted by hand, since none arises with snapping off; the press alone must clear it.
  h.calib->snap_hits[0] = SnapHit{5, "Мини-карта"};
  h.frame(150, 795, false);
  h.frame(150, 795, true);
  EXPECT_FALSE(h.calib->snap_hits[0].has_value());
  h.frame(152, 495, true);
  // The same move as in the snapping test, but x stays at 7.
  EXPECT_EQ(dump_json(h.calib->lay["T"]), R"({"s":1.0,"x":7.0,"y":485.0})");
}

}  // namespace
}  // namespace plinq
