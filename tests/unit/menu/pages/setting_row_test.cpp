// The five row kinds reading and writing their keys, mostly on the settings page's fixed rows.
#include <gtest/gtest.h>

#include <cmath>

#include "menu/pages/pages.h"
#include "menu/popup/popup.h"
#include "text/text.h"
#include "unit/menu/pages/page_driver.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using namespace testing::set_page;
using testing::PageDriver;

TEST(SettingRow, ToggleWritesTheNegationAtOnce) {
  PageDriver d;
  d.open("set");
  d.press(SHOW_X, SHOW_Y);
  EXPECT_EQ(d.settings().get("show"), Json(false)) << "in the pressing frame";
  d.release();
  d.click(SHOW_X + 17, SHOW_Y + 9);  // the hit box reaches 2 px past the track
  EXPECT_EQ(d.settings().get("show"), Json(true));
}

TEST(SettingRow, SliderTypedValueCommitsClampedWholeNumbers) {
  PageDriver d;
  d.open("set");
  // Four digits at most; backspace; Escape commits like Enter.
  d.click(OPACITY_BOX_X, OPACITY_Y);
  d.type({'1', '2', '3', '4', '5'});
  EXPECT_EQ(d.menu().slider_edit->second, "1234");
  d.type({8, 8, 8, 'x', '-'});
  EXPECT_EQ(d.menu().slider_edit->second, "1");
  d.type({'7', 27});
  EXPECT_EQ(d.settings().get("opacity"), Json(30)) << "17 clamped up to 30";

  // A press on the box keeps editing; a press elsewhere commits; an empty entry writes nothing.
  d.click(OPACITY_BOX_X, OPACITY_Y);
  d.type({'4', '5'});
  d.click(OPACITY_BOX_X + 10, OPACITY_Y);
  EXPECT_EQ(d.menu().slider_edit->second, "45");
  d.click(700, 560);
  EXPECT_EQ(d.settings().get("opacity"), Json(45));
  d.click(OPACITY_BOX_X, OPACITY_Y);
  d.click(700, 560);
  EXPECT_FALSE(d.menu().slider_edit);
  EXPECT_EQ(d.settings().get("opacity"), Json(45));

  // Keys typed before the box was clicked are not taken.
  MENU_CHAR_QUEUE.push('9');
  d.click(OPACITY_BOX_X, OPACITY_Y);
  d.type({13});
  EXPECT_EQ(d.settings().get("opacity"), Json(45));

  // Last, as the window then changes its size.
  d.click(SIZE_BOX_X, SIZE_Y);
  ASSERT_TRUE(d.menu().slider_edit);
  EXPECT_EQ(d.menu().slider_edit->first, "uiScale");
  d.type({'2', '5', '0', 13});
  EXPECT_FALSE(d.menu().slider_edit);
  const Json& v = d.settings().get("uiScale");
  EXPECT_TRUE(v.is_number_integer());
  EXPECT_EQ(v, Json(150)) << "250 clamped to the range";
}

TEST(SettingRow, SliderShowsTheTypedTextWithACaret) {
  PageDriver d;
  d.open("set");
  d.click(OPACITY_BOX_X, OPACITY_Y);
  MENU_CHAR_QUEUE.push('6');
  MENU_CHAR_QUEUE.push('0');
  d.menu().page_switched_at = d.h.clock - std::chrono::seconds(10);  // the caret's blink in its shown half
  d.h.pass();
  EXPECT_TRUE(d.drew(FONT_TEXT, "60", 12, 0xEDEAE9, 2));
  EXPECT_EQ(d.h.drawn_text(FONT_TEXT, "100", 12, 0xEDEAE9, 2).size(), 1u) << "only the window size shows 100 now";
  const float tw = text_width(FONT_TEXT, "60", 12);
  bool caret = false;
  for (const testing::Shape& r : testing::untextured_shapes(*d.menu().draw_list))
    caret |= std::abs(r.min.x - (792 + 141 - tw)) < 0.01f && std::abs(r.size().x - 1) < 0.01f &&
             std::abs(r.min.y - (257 + 13)) < 0.01f && std::abs(r.size().y - 14) < 0.01f;
  EXPECT_TRUE(caret) << "a 1 px bar just left of the digits";
}

TEST(SettingRow, SliderDragFollowsThePointerAndResizesTheWindowOnlyOnRelease) {
  PageDriver d;
  d.open("set");
  d.press(knob_x(0.5f), OPACITY_Y);
  EXPECT_EQ(d.settings().get("opacity"), Json(65)) << "the press jumps to the pointer";
  d.point(knob_x(0.75f), OPACITY_Y + 40);  // the drag goes on off the row
  d.h.pass();
  EXPECT_EQ(d.settings().get("opacity"), Json(83)) << "30 + 70 x 0.75, rounded";
  d.point(2000, OPACITY_Y);
  d.h.pass();
  EXPECT_EQ(d.settings().get("opacity"), Json(100));
  d.release();
  EXPECT_FALSE(d.menu().dragged_slider);
  d.point(knob_x(0), OPACITY_Y);
  d.h.pass();
  EXPECT_EQ(d.settings().get("opacity"), Json(100)) << "released: the pointer no longer drags";

  d.press(knob_x(1), SIZE_Y);
  d.point(knob_x(1) + 30, SIZE_Y);
  d.h.passes(20);
  EXPECT_EQ(d.settings().get("uiScale"), Json(150));
  EXPECT_FLOAT_EQ(d.menu().scale, 1) << "no resizing under the pointer";
  d.release();
  d.h.pass();  // the scale's 0.22 s animation starts here
  d.h.pass(300ms);
  EXPECT_FLOAT_EQ(d.menu().scale, 1.5f);
}

TEST(SettingRow, KeysTheDefaultsLeaveOutShowWhatTheProgramGoesBy) {
  PageDriver d;
  d.settings().set("opacity", Json(70));
  ASSERT_TRUE(d.settings().get("uiScale").is_null());
  ASSERT_TRUE(d.settings().get("onClose").is_null());
  d.open("set");
  EXPECT_TRUE(d.drew(FONT_TEXT, "100", 12, 0xEDEAE9, 2)) << "the window is at 100 %, not at the range's 80";
  EXPECT_NEAR(*d.menu().anims.find("slide:uiScale"), 20.0f / 70, 1e-4);
  EXPECT_TRUE(d.drew(FONT_TEXT, "Спрашивать", 14, 0xEDEAE9)) << "closing asks when nothing is stored";
  EXPECT_TRUE(d.settings().get("uiScale").is_null()) << "nothing written by reading";
  EXPECT_TRUE(d.settings().get("onClose").is_null());

  // Other choices still show an empty card for a value they do not know.
  d.settings().set("style.fog.ring", Json("zigzag"));
  d.open("fog");
  EXPECT_FALSE(d.drew(FONT_TEXT, "Пунктир", 14, 0xEDEAE9));
  EXPECT_TRUE(d.drew(FONT_TEXT, "Портрет", 14, 0xEDEAE9));
}

TEST(SettingRow, ChoiceOpensItsListWithTheClickUsedUp) {
  PageDriver d;
  d.open("set");
  d.press(CLOSING_X, CLOSING_Y);
  ASSERT_TRUE(d.menu().popup);
  EXPECT_EQ(d.menu().popup->key, "onClose");
  EXPECT_FALSE(d.menu().clicked) << "the opening click does not reach the list";
  EXPECT_FALSE(d.menu().closing_popup);
  d.release();
  d.settle();
  // The list, 148 wide, 2 px under the control: "В трей" is its second row.
  d.click(800, CLOSING_Y + 15 + 2 + 4 + 28 + 14);
  EXPECT_EQ(d.settings().get("onClose"), Json("tray"));
  EXPECT_FALSE(d.menu().popup);
  EXPECT_TRUE(d.menu().closing_popup);
}

TEST(SettingRow, ColourRowOpensThePickerBelowOrAboveItself) {
  PageDriver d;
  d.click(500, 225);  // "Цвет метки" on "fog"
  ASSERT_TRUE(d.menu().popup);
  const Popup& p = *d.menu().popup;
  EXPECT_EQ(p.key, "style.fog.color");
  EXPECT_FLOAT_EQ(p.x, 364);
  EXPECT_FLOAT_EQ(p.y, 242);
  const auto& picker = std::get<ColorPicker>(p.body);
  const Hsv want = hsv_from_rgb(parse_hex_color("#ff6369"));
  EXPECT_FLOAT_EQ(picker.hue, want.hue);
  EXPECT_FLOAT_EQ(picker.sat, want.sat);
  EXPECT_TRUE(picker.hex_text.empty());
  EXPECT_TRUE(d.drew(FONT_TEXT, "#FF6369", 13, 0xEDEAE9)) << "the row shows the text in capitals";

  // A row whose picker would pass y 592 opens it above.
  d.h.widget_frame(500, 410, true);
  d.menu().setting_row(color_row("Фон", "panel.bg"), d.settings(), 252, 400, 340, true, 0.016f);
  ASSERT_TRUE(d.menu().popup);
  EXPECT_FLOAT_EQ(d.menu().popup->y, 187);
}

TEST(SettingRow, ActionRowOnlyAsksForTheCalibration) {
  PageDriver d;
  d.open("set");
  const Json before = d.settings().root;
  d.click(PLACEMENT_X, PLACEMENT_Y);
  EXPECT_TRUE(d.menu().calib_request);
  EXPECT_EQ(d.settings().root, before);
}

}  // namespace
}  // namespace plinq
