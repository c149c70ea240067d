// The click wizard: the reference table, the clicks, back / skip / done by buttons and keys,
// and the least-squares fit with its refusals.
#include <gtest/gtest.h>

#include "unit/calib/calib_harness.h"

namespace plinq {
namespace {

using testing::CalibHarness;
using testing::key;

// The wizard's window spans x 735..1185 and y 24..224 on a 1920-wide screen.
constexpr float BACK_X = 735 + 202 + 10, SKIP_X = 735 + 274 + 10, DONE_X = 735 + 372 + 10, BUTTON_Y = 195;

TEST(CalibPoints, TheBuiltInTableAsTabled) {
  const Json& t = calib_points();
  EXPECT_EQ(dump_json(t).size(), 1144u);
  ASSERT_EQ(t["points"].size(), 24u);
  ASSERT_EQ(t["seq"].size(), 20u);
  EXPECT_EQ(dump_json(t["points"][0]), "[29.14,82.26]");
  EXPECT_EQ(dump_json(t["seq"][0]), R"(["Трон",18.75,78.25,"Radiant"])");
  EXPECT_EQ(dump_json(t["seq"][10]), R"(["Верхняя T1",22.06,17.78,"Dire"])");
  EXPECT_EQ(dump_json(t["seq"][19]), R"(["Трон",79.18,23.61,"Dire"])");
  // Every building asked for is among the reference dots.
  for (const Json& row : t["seq"]) {
    bool found = false;
    for (const Json& p : t["points"]) found = found || (p[0] == row[1] && p[1] == row[2]);
    EXPECT_TRUE(found) << row.dump();
  }
}

TEST(Wizard, TheThronesFitTheFrameFromTwoClicks) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  h.click(420, 1000);  // "По тронам"
  ASSERT_TRUE(h.calib->wizard.has_value());
  ASSERT_EQ(h.calib->wizard->refs.size(), 2u);
  EXPECT_EQ(h.calib->wizard->refs[0], calib_points()["seq"][0]);
  EXPECT_EQ(h.calib->wizard->refs[1], calib_points()["seq"][19]);

  h.frame(156.25f, 834.75f, false);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::HAND);
  h.frame(156.25f, 834.75f, true);
  EXPECT_EQ(h.calib->wizard->step, 1u);
  h.frame(337.54f, 670.83f, false);
  h.frame(337.54f, 670.83f, true);
  EXPECT_FALSE(h.calib->wizard.has_value());
  const MinimapRect& r = h.calib->target_rect;
  EXPECT_NEAR(r.x, 100, 0.01);
  EXPECT_NEAR(r.y, 600, 0.01);
  EXPECT_NEAR(r.w, 300, 0.01);
  EXPECT_NEAR(r.h, 300, 0.01);
  // The fit only moves the target; Done still has to store it.
  EXPECT_TRUE(h.settings.get("rect").is_null());
}

TEST(Wizard, FitsThatTheClicksDoNotAllowLeaveTheFrame) {
  struct Case {
    const char* what;
    bool thrones;
    std::vector<std::pair<float, float>> clicks;  // in order from the first building; (-1, -1) skips
    std::vector<KeyPress> keys;                   // after the clicks
  };
  const Case cases[] = {
      {"one click, then Enter", true, {{156, 834}}, {key(vk::RETURN)}},
      {"two clicks 10 pixels apart: too small", true, {{100, 100}, {110, 110}}, {}},
      {"two buildings at the same x: no horizontal fit", false, {{-1, -1}, {-1, -1}, {50, 600}, {50, 800}},
       {key(vk::RETURN)}},
      {"Esc after two clicks, and Enter after it not acted on", false, {{50, 900}, {60, 500}},
       {key(vk::ESCAPE), key(vk::RETURN)}},
  };
  for (const Case& c : cases) {
    CalibHarness h(R"({"lay":{}})");
    h.settle();
    h.calib->start_wizard(c.thrones);
    for (auto [x, y] : c.clicks) {
      if (x < 0) {
        h.frame(1900, 1000, false, {key(vk::SPACE)});
      } else {
        h.click(x, y);
      }
    }
    if (!c.keys.empty()) h.frame(1900, 1000, false, c.keys);
    EXPECT_FALSE(h.calib->wizard.has_value()) << c.what;
    EXPECT_EQ(h.calib->target_rect.x, 5.0f) << c.what;
    EXPECT_EQ(h.calib->target_rect.w, 262.0f) << c.what;
  }
}

TEST(Wizard, BackAsksForTheBuildingAgainAndLeavesAtTheFirst) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  h.calib->start_wizard(false);
  h.click(100, 900);
  h.click(110, 800);
  ASSERT_EQ(h.calib->wizard->step, 2u);
  h.click(BACK_X, BUTTON_Y);
  ASSERT_TRUE(h.calib->wizard.has_value());
  EXPECT_EQ(h.calib->wizard->step, 1u);
  ASSERT_EQ(h.calib->wizard->clicks.size(), 1u);
  EXPECT_EQ(h.calib->wizard->clicks[0].step, 0u);
  // Asked again, the new click joins at the end; the fit does not depend on the order.
  h.click(120, 790);
  EXPECT_EQ(h.calib->wizard->clicks.back().step, 1u);
  h.frame(1900, 1000, false, {key(vk::BACK), key(vk::BACK)});
  EXPECT_EQ(h.calib->wizard->step, 0u);
  h.frame(1900, 1000, false, {key(vk::BACK), key(vk::RETURN)});
  EXPECT_FALSE(h.calib->wizard.has_value());
  EXPECT_EQ(h.calib->target_rect.w, 262.0f) << "left without a fit";
}

TEST(Wizard, SkipAndDoneByButtonsAndKeys) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  h.calib->start_wizard(false);
  h.click(SKIP_X, BUTTON_Y);
  EXPECT_EQ(h.calib->wizard->step, 1u);
  EXPECT_TRUE(h.calib->wizard->clicks.empty());
  // A press inside the window on no button records nothing; the cursor stays the arrow there and
  // is the hand outside, held or not.
  h.click(800, 100);
  EXPECT_EQ(h.calib->wizard->step, 1u);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::ARROW);
  h.frame(400, 600, false);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::HAND);
  h.frame(400, 600, true);
  EXPECT_EQ(h.calib->wizard->step, 2u);
  h.frame(400, 600, true);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::HAND);
  EXPECT_EQ(h.calib->wizard->step, 2u) << "a held button is no click";
  h.frame(400, 600, false);
  h.click(DONE_X, BUTTON_Y);
  EXPECT_FALSE(h.calib->wizard.has_value());

  // Thrones only: no "Пропустить", but Space skips, and past the last building it ends.
  CalibHarness t(R"({"lay":{}})");
  t.settle();
  t.calib->start_wizard(true);
  t.click(SKIP_X, BUTTON_Y);
  EXPECT_EQ(t.calib->wizard->step, 0u);
  EXPECT_TRUE(t.calib->wizard->clicks.empty());
  t.frame(1900, 1000, false, {key(vk::SPACE)});
  EXPECT_EQ(t.calib->wizard->step, 1u);
  t.frame(1900, 1000, false, {key(vk::SPACE)});
  EXPECT_FALSE(t.calib->wizard.has_value());
  EXPECT_EQ(t.calib->target_rect.w, 262.0f);
}

TEST(Wizard, ASecondWizardStartsWithTheMarkerWhereTheLastLeftIt) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  h.calib->start_wizard(false);
  for (int i = 0; i < 3; ++i) h.frame(1900, 1000, false, {key(vk::SPACE)});
  for (int i = 0; i < 60; ++i) h.frame(1900, 1000, false);
  EXPECT_NEAR(h.calib->anims.find("ring:x")->second, 15.55f, 0.01);  // the fourth building
  h.frame(1900, 1000, false, {key(vk::ESCAPE)});
  h.calib->start_wizard(true);
  h.frame(1900, 1000, false);
  EXPECT_GT(h.calib->anims.find("ring:x")->second, 15.6f);
  EXPECT_LT(h.calib->anims.find("ring:x")->second, 17.0f);
  EXPECT_GT(h.calib->anims.find("ring:y")->second, 38.0f);
}

}  // namespace
}  // namespace plinq
