// The dodge page's steps in the menu frame: the wheel on its two columns, its dialogs and saves
// popup holding the page's input, the dialogs drawn only on the page, the sync on every frame.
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

TEST(DodgeFrameSteps, WheelScrollsTheTilesLeftOf655AndTheEscapesRightOfIt) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.page().tab = 1;                            // every spell: taller than the grid
  h.page().selected_id = "luna_lucent_beam";  // 25 escapes: taller than the list
  h.open_dodge_page();
  ASSERT_GT(h.menu->scroll_max, 48);
  ASSERT_GT(h.page().right_scroll_max, 48);

  h.point(400, 300);
  MENU_WHEEL_DELTA = -120;
  h.passes_with(1);
  EXPECT_FLOAT_EQ(h.page().left_scroll, 48);
  h.point(800, 300);
  MENU_WHEEL_DELTA = -240;
  h.passes_with(1);
  EXPECT_FLOAT_EQ(h.page().right_scroll, 96);
  MENU_WHEEL_DELTA = 10 * 120;
  h.passes_with(1);
  EXPECT_FLOAT_EQ(h.page().right_scroll, 0);
  EXPECT_FLOAT_EQ(h.page().left_scroll, 48);
  EXPECT_EQ(h.menu->scroll, 0) << "the page body's own offset is not used here";
}

TEST(DodgeFrameSteps, TheNoticeAndTheReportHoldThePageAndWaitOffThePage) {
  DodgeHarness h;
  h.page().beta_seen = false;
  h.open_dodge_page();
  ASSERT_TRUE(h.page().beta_notice);
  h.press_at(915, 65);  // the dodger's switch, under the notice
  EXPECT_FALSE(h.settings.get_bool("dodge.on"));
  h.page().beta_notice.reset();

  h.press_at(915, 65);
  EXPECT_TRUE(h.settings.get_bool("dodge.on"));
  const float tw = text_width(FONT_TEXT, "Сообщить о проблеме", 12);
  h.press_at(892 - tw / 2, 65);
  ASSERT_TRUE(h.page().report);
  h.press_at(915, 65);
  EXPECT_TRUE(h.settings.get_bool("dodge.on")) << "held by the report dialog";

  // Away from the page the dialog neither draws nor fades; back on it, it goes on.
  const float fade = h.page().report->fade.value;
  h.menu->switch_page(0);
  h.passes_with(10);
  EXPECT_FLOAT_EQ(h.page().report->fade.value, fade);
  h.open_dodge_page();
  EXPECT_GT(h.page().report->fade.value, fade);
}

TEST(DodgeFrameSteps, BlinkChoiceStoresTheOptionAsAnInteger) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.page().tab = 2;
  h.open_dodge_page();
  h.press_at(850, 150);  // the control
  ASSERT_TRUE(h.menu->popup);
  h.passes_with(12);
  h.press_at(850, 138 + 32 + 4 + 28 + 14);  // the list's second row, right-aligned under it
  EXPECT_EQ(h.settings.get("dodge.blink"), Json(1));
  EXPECT_TRUE(h.settings.get("dodge.blink").is_number_integer());
  h.passes_with(12);
  EXPECT_TRUE(h.text_at(FONT_TEXT, "Как можно дальше", 13, DODGE_LIGHT));
}

TEST(DodgeFrameSteps, SavesPopupHoldsThePageOnlyUnderItsBox) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.page().tab = 2;
  h.open_dodge_page();
  h.right_click_at(510, 180);  // Glimmer Cape, second row
  ASSERT_TRUE(h.page().saves_popup_open);
  h.passes_with(10);

  h.press_at(560, 190);  // Pipe of Insight, under the popup's box
  EXPECT_TRUE(h.settings.get("dodge.ban").empty()) << "the tile under the popup took no click";
  EXPECT_TRUE(h.page().saves_popup_open);

  h.press_at(915, 188);  // "Сначала союзники", beside it
  EXPECT_TRUE(h.settings.get_bool("dodge.first")) << "the page takes a press outside the popup";
  EXPECT_FALSE(h.page().saves_popup_open) << "which also closes it";
}

}  // namespace
}  // namespace plinq
