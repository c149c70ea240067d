// The option list and the colour picker: what they show, what a press writes, when they close.
#include <gtest/gtest.h>

#include <cmath>

#include "menu/popup/popup.h"
#include "text/text.h"
#include "unit/menu/pages/page_driver.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using namespace testing::set_page;
using testing::MenuHarness;
using testing::PageDriver;

// U+F00C takes three bytes in UTF-8, so four are enough, and the string is built from the count
// encode_utf8 returns, so buf needs no terminator.
std::string check_mark() {
  char buf[4];
  return std::string(buf, encode_utf8(0xF00C, buf));
}

TEST(ChoiceList, NumericListMarksTheTruncatedValueAndStoresAnInteger) {
  PageDriver d;
  // Each monitor is given as left, top, right, bottom, so the second is 4480 - 1920 = 2560 wide
  // and 1440 high, the size its label shows.
  d.h.platform.monitor_list = {{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}};
  // A fraction tells truncation from rounding: 1.7 truncates to 1, the second monitor, while
  // rounding would give 2, past the end of a list of two.
  d.settings().set("monitor", Json(1.7));
  d.open("set");
  EXPECT_TRUE(d.drew(FONT_TEXT, "2560×1440", 14, 0xEDEAE9));
  d.click(MONITOR_X, MONITOR_Y);
  d.settle();
  // The list at y 214: row 1 is 246..274.
  auto mark = d.h.drawn_text(FONT_ICONS, check_mark(), 11, 0xEDEAE9, 1);
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_NEAR((mark[0].min.y + mark[0].max.y) / 2, 260, 6);
  EXPECT_TRUE(d.drew(FONT_TEXT, "1920×1080", 13, 0xEDEAE9));

  // Row 0 lies 28 px above row 1, at 218..246, so y 232 is its middle. The pick has to replace the
  // stored 1.7 with an integer, not with another floating-point number.
  d.click(820, 232);
  EXPECT_TRUE(d.settings().get("monitor").is_number_integer());
  EXPECT_EQ(d.settings().get("monitor"), Json(0));
  EXPECT_FALSE(d.menu().popup);
}

TEST(ChoiceList, APressOutsideClosesWithoutWritingAndTheRowBeneathStaysStill) {
  PageDriver d;
  d.open("set");
  d.click(CLOSING_X, CLOSING_Y);
  d.settle();
  d.click(SHOW_X, SHOW_Y);
  EXPECT_FALSE(d.menu().popup);
  // The key had no value before the list was opened. Null here shows that closing did not store
  // the option the control was displaying.
  EXPECT_TRUE(d.settings().get("onClose").is_null());
  EXPECT_EQ(d.settings().get("show"), Json(true)) << "the switch under the press did not flip";

  // While the list fades out its rows take no press either.
  d.click(CLOSING_X, CLOSING_Y);
  d.settle();
  d.press(800, 390);  // "Спрашивать", already shown: written again, then closing
  EXPECT_EQ(d.settings().get("onClose"), Json("ask"));
  d.release();
  // The second row lies 28 px below the first. There is no settle() after the pick, so this click
  // arrives during the fade, and a list still taking presses would replace "ask".
  d.click(800, 418);
  EXPECT_EQ(d.settings().get("onClose"), Json("ask")) << "the closing list is not interactive";
}

TEST(ChoiceList, OptionValuesThatAreNotIntegersStoreZero) {
  MenuHarness h;
  // In order: no digits at all, two signs, a number too large for an integer, and an empty string.
  // Each must give 0 rather than fail or keep part of the text.
  for (const char* v : {"x", "+-3", "99999999999999999999", ""}) {
    Popup p{"k", 100, 100, ChoiceList{{{v, "a"}}, true}};
    // Rows start 4 px inside the popup and are 28 px high, so the middle of row 0 is 100 + 4 + 14
    // = 118 and that of row 1 is 146.
    h.widget_frame(150, 118, true);
    // popup_draw returns true when the popup is to close, which a pick in the list asks for.
    EXPECT_TRUE(h.menu->popup_draw(p, h.settings, true, 0.016f));
    EXPECT_EQ(h.settings.get("k"), Json(0)) << v;
  }
  // One leading sign of either kind is accepted, and the plus is not kept in the stored number.
  Popup p{"k", 100, 100, ChoiceList{{{"-12", "a"}, {"+7", "b"}}, true}};
  h.widget_frame(150, 118, true);
  h.menu->popup_draw(p, h.settings, true, 0.016f);
  EXPECT_EQ(h.settings.get("k"), Json(-12));
  h.widget_frame(150, 146, true);
  h.menu->popup_draw(p, h.settings, true, 0.016f);
  EXPECT_EQ(h.settings.get("k"), Json(7));
}

TEST(ColourConversions, RoundTripAndEdges) {
  EXPECT_EQ(rgb_from_hsv(0, 1, 1), "#ff0000");
  EXPECT_EQ(rgb_from_hsv(1.0f / 3, 1, 1), "#00ff00");
  EXPECT_EQ(rgb_from_hsv(5.0f / 6, 1, 1), "#ff00ff");
  EXPECT_EQ(rgb_from_hsv(-0.1f, 1, 1), "#ff0000") << "a sector out of range takes the last formula";
  // With no saturation the hue has no effect and all three channels equal the value: 0.5 x 255 =
  // 127.5, rounded up to 128, which is 80 in hex.
  EXPECT_EQ(rgb_from_hsv(0.5f, 0, 0.5f), "#808080");
  const Hsv blue = hsv_from_rgb(parse_hex_color("#0000ff"));
  EXPECT_FLOAT_EQ(blue.hue, 2.0f / 3);
  const Hsv magenta = hsv_from_rgb(parse_hex_color("#ff00ff"));
  EXPECT_FLOAT_EQ(magenta.hue, 5.0f / 6) << "red the largest, green below blue: raised by 6";
  const Hsv black = hsv_from_rgb(parse_hex_color("#000000"));
  // Black has a largest channel of 0, so dividing by it for the saturation would give NaN; the
  // result has to be a plain 0.
  EXPECT_EQ(black.sat, 0);
  // Each palette colour must come back from HSV as exactly the same text. A rounding error of one
  // unit in a channel would turn a preset into a different colour.
  for (std::string_view entry : PICKER_PALETTE) {
    const Hsv c = hsv_from_rgb(parse_hex_color(entry));
    EXPECT_EQ(rgb_from_hsv(c.hue, c.sat, c.val), entry);
  }
}

// A picker at (100, 100) called alone: the square is 108..298 x 108..240, the strip's hit box
// 304..322, the presets 248..268, the hex field 108..320 x 276..306.
struct PickerDriver {
  MenuHarness h;
  Popup p{"style.fog.color", 100, 100, ColorPicker{}};
  // The picker starts from the stored colour, because a drag changes only part of hue, saturation
  // and value and writes the colour made from all three.
  PickerDriver() {
    const Hsv c = hsv_from_rgb(parse_hex_color(h.settings.get_str(p.key)));
    picker() = ColorPicker{{}, c.hue, c.sat, c.val};
  }
  ColorPicker& picker() { return std::get<ColorPicker>(p.body); }
  // One frame: a press, the button held, or up.
  bool frame(float x, float y, bool press, bool held) {
    h.widget_frame(x, y, press);
    // popup_draw runs here without the menu's own frame, so the held button is set by hand. A drag
    // lasts as long as this stays true and ends on the first frame where it is false.
    h.menu->mouse_was_down = held;
    return h.menu->popup_draw(p, h.settings, true, 0.016f);
  }
  bool press(float x, float y) { return frame(x, y, true, true); }
  void hold(float x, float y) { frame(x, y, false, true); }
  void idle() { frame(0, 0, false, false); }
  // All characters are queued first and taken by a single idle frame. That frame has no press, so
  // it cannot close the popup although the pointer is outside it.
  void type(std::initializer_list<uint32_t> chars) {
    for (uint32_t c : chars) MENU_CHAR_QUEUE.push(c);
    idle();
  }
  std::string stored() { return std::string(h.settings.get_str(p.key)); }
};

TEST(ColourPicker, SquareAndStripDragWriteEveryFrameUntilRelease) {
  PickerDriver d;
  d.picker().hex_text = "FF6";
  // The square is 190 x 132, so 95 across and 66 down is its middle: saturation 0.5 and value 0.5.
  EXPECT_FALSE(d.press(108 + 95, 108 + 66));
  EXPECT_EQ(d.picker().drag, PickerDrag::Square);
  EXPECT_TRUE(d.picker().hex_text.empty()) << "a drag ends a half-typed hex";
  EXPECT_EQ(d.stored(), rgb_from_hsv(d.picker().hue, 0.5f, 0.5f));
  d.hold(500, 0);  // out of the square: clamped, still dragging
  EXPECT_EQ(d.picker().sat, 1);
  EXPECT_EQ(d.picker().val, 1);
  d.idle();
  EXPECT_EQ(d.picker().drag, PickerDrag::None);
  const std::string after = d.stored();
  // The bottom left corner would give saturation 0 and value 0, so a drag still alive would turn
  // the stored colour black.
  d.hold(108, 240);
  EXPECT_EQ(d.stored(), after) << "no drag after the release";

  d.press(305, 170);
  EXPECT_EQ(d.picker().drag, PickerDrag::Hue);
  // Hue 1 would be the same red as hue 0, so the strip's lower end stops at 0.9999 however far
  // down the pointer goes.
  d.hold(305, 2000);
  EXPECT_FLOAT_EQ(d.picker().hue, 0.9999f) << "the bottom is not red again";
  // Saturation and value are still 1 from the square's drag; the strip changes the hue alone.
  EXPECT_EQ(d.stored(), rgb_from_hsv(0.9999f, 1, 1));
}

TEST(ColourPicker, HexFieldTakesSixHexDigits) {
  PickerDriver d;  // stored "#ff6369"
  MENU_CHAR_QUEUE.push('x');
  d.press(200, 290);
  EXPECT_EQ(d.picker().hex_text, "FF6369");
  // The queue itself is checked, since 'x' is no hex digit and would be missing from the text even
  // if it had been left waiting.
  EXPECT_EQ(MENU_CHAR_QUEUE.take().size(), 0u) << "emptied when editing starts";

  d.type({8, 8, 8, 8, 8, 8});
  EXPECT_TRUE(d.picker().hex_text.empty());
  // Empty text means the field is not being edited, so this digit has nowhere to go and the row
  // falls back to the stored colour.
  d.type({'1'});
  EXPECT_TRUE(d.picker().hex_text.empty()) << "editing ended with the last digit";
  EXPECT_TRUE(d.h.drawn_text(FONT_TEXT, "#FF6369", 13, 0xEDEAE9).size() == 1u) << "the stored colour again";

  d.press(200, 290);
  d.type({8, 8, 8, 8, 8});
  EXPECT_EQ(d.picker().hex_text, "F");
  // Starting from "F", the 0, a and B are taken and put in capitals; g, the space and # are
  // refused.
  d.type({'0', 'a', 'g', ' ', '#', 'B'});
  EXPECT_EQ(d.picker().hex_text, "F0AB");
  EXPECT_EQ(d.stored(), "#ff6369") << "nothing written before six digits";
  d.type({'1', 'c', '9'});
  EXPECT_EQ(d.picker().hex_text, "F0AB1C") << "a seventh digit is ignored";
  EXPECT_EQ(d.stored(), "#f0ab1c");
  // The hue follows the typed colour as well; otherwise the next drag would start from the old
  // one.
  EXPECT_NEAR(d.picker().hue, hsv_from_rgb(parse_hex_color("#f0ab1c")).hue, 1e-6);
  EXPECT_TRUE(d.h.drawn_text(FONT_TEXT, "#F0AB1C", 13, 0xEDEAE9).size() == 1u);

  // An empty stored colour starts no editing.
  d.h.settings.set(d.p.key, Json(""));
  // Clearing the six typed digits ends the editing left from above, so the press has to start
  // afresh from the empty stored colour.
  d.picker().hex_text.clear();
  d.press(200, 290);
  EXPECT_TRUE(d.picker().hex_text.empty());
}

TEST(ColourPicker, PresetsAreFramedWhateverTheirCaseAndKeepThePickerOpen) {
  PickerDriver d;
  d.h.settings.set(d.p.key, Json("#FF6369"));
  d.idle();
  // The first swatch starts at (108, 248) and ends at y 268, so a frame 3 px outside it runs from
  // (105, 245) down to 271. The 1.5 px tolerance leaves room for the line's own width.
  bool framed = false;
  for (const testing::Shape& r : testing::untextured_shapes(*d.h.menu->draw_list))
    framed |= std::abs(r.min.x - 105) < 1.5f && std::abs(r.min.y - 245) < 1.5f && std::abs(r.max.y - 271) < 1.5f;
  EXPECT_TRUE(framed) << "the first preset, 3 px outside its swatch";

  // The third preset while the hex field is being typed in.
  d.press(200, 290);
  // Presets are 36.33 px apart, so the third starts at 108 + 72.67 = 180.67, and 10 px further is
  // inside it. The press returns false: the picker stays open.
  EXPECT_FALSE(d.press(108 + 2 * 36.333336f + 10, 258));
  EXPECT_EQ(d.stored(), "#52a9ff");
  const Hsv want = hsv_from_rgb(parse_hex_color("#52a9ff"));
  EXPECT_FLOAT_EQ(d.picker().hue, want.hue);
  EXPECT_FLOAT_EQ(d.picker().val, want.val);
  // One more frame is needed to show this: six digits still held by the field would be written on
  // it and undo the preset.
  d.idle();
  EXPECT_EQ(d.stored(), "#52a9ff") << "the field's old digits do not write the old colour back";

  EXPECT_TRUE(d.press(99, 150)) << "a press outside closes it";
  EXPECT_EQ(d.stored(), "#52a9ff");
}

}  // namespace
}  // namespace plinq
