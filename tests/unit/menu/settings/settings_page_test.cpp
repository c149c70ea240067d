// The settings page's own parts: the monitor choice, the code rows, the note line, and the two
// hot-key fields with their capture.
#include <gtest/gtest.h>

#include "menu/settings/settings.h"
#include "text/text.h"
#include "unit/menu/pages/page_driver.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using namespace testing::set_page;
using platform::hotkey_mod::CONTROL;
using platform::hotkey_mod::SHIFT;
using testing::PageDriver;

TEST(MonitorChoices, OneOptionPerMonitorWithItsSize) {
  // Edges are left, top, right, bottom. The third gives 0 - (-1280) = 1280 by 824 - (-200) = 1024.
  const platform::MonitorRect rects[] = {{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}, {-1280, -200, 0, 824}};
  const std::vector<ChoiceOption> o = monitor_choices(rects);
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].value, "0");
  EXPECT_EQ(o[0].label, "1920×1080");
  EXPECT_EQ(o[1].value, "1");
  EXPECT_EQ(o[1].label, "2560×1440");
  EXPECT_EQ(o[2].label, "1280×1024") << "left of the primary one: only the differences count";
  EXPECT_TRUE(monitor_choices({}).empty());
}

TEST(SettingsPage, MonitorIndexOutOfRangeShowsTheFirst) {
  PageDriver d;
  d.h.platform.monitor_list = {{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}};
  d.open("set");
  // Too high, negative, a string and null. "1" is not converted to an index, or the second monitor
  // would be shown.
  for (Json v : {Json(5), Json(-1), Json("1"), Json(nullptr)}) {
    d.settings().set("monitor", v);
    d.h.pass();
    EXPECT_TRUE(d.drew(FONT_TEXT, "1920×1080", 14, 0xEDEAE9)) << v;
  }
  d.h.platform.monitor_list.clear();
  d.h.pass();  // no monitor: an empty card, and nothing breaks
  EXPECT_FALSE(d.drew(FONT_TEXT, "1920×1080", 14, 0xEDEAE9));
}

TEST(SettingsPage, CodeRowsVersionAndTheChangeButton) {
  PageDriver d;
  d.open("set");
  EXPECT_TRUE(d.drew(FONT_TEXT, "Версия 2.0.3", 13, 0xEDEAE9));
  // With no code stored the row shows this word in place of one.
  EXPECT_TRUE(d.drew(FONT_TEXT_SEMIBOLD, "Последняя", 13, 0xEDEAE9, 2));
  d.settings().set("code", Json("QW12ER"));
  d.h.pass();
  EXPECT_TRUE(d.drew(FONT_TEXT_SEMIBOLD, "QW12ER", 13, 0xEDEAE9, 2));
  d.settings().set("code", Json(42));
  d.h.pass();
  EXPECT_FALSE(d.drew(FONT_TEXT_SEMIBOLD, "42", 13, 0xEDEAE9, 2)) << "not a string: empty";

  d.click(CHANGE_CODE_X, CHANGE_CODE_Y);
  EXPECT_TRUE(d.menu().code_dialog) << "opens whether or not a code is stored";
}

TEST(SettingsPage, NoteShowsARegistrationFailureInRed) {
  PageDriver d;
  d.open("set");
  EXPECT_TRUE(d.drew(FONT_TEXT, "В Dota нужен режим «Окно без рамки»", 12, 0x9B928E));
  d.h.window->taken.insert({CONTROL, 'M'});
  d.settings().set("binds.menu", Json("ctrl+KeyM"));
  d.menu().hotkeys_dirty = true;
  // One pass is enough: its pump tries the registration and fails, then its frame draws the
  // message.
  d.h.pass();
  EXPECT_TRUE(d.drew(FONT_TEXT, "Клавиша занята другой программой", 12, 0x6963FF));
  // The failure takes the place of the usual note; the two are not shown together.
  EXPECT_FALSE(d.drew(FONT_TEXT, "В Dota нужен режим «Окно без рамки»", 12, 0x9B928E));
}

TEST(BindField, StoredCombinationAsCapsInItsOrder) {
  PageDriver d;
  d.settings().set("binds.overlay", Json("ctrl+shift+KeyM"));
  d.open("set");
  EXPECT_TRUE(d.drew(FONT_TEXT, "Нет бинда", 12, 0x9B928E, 2)) << "the menu field has none";
  // Returns the horizontal centre of the one cap with this text, or 0 if it is not drawn, so a
  // missing cap fails the test without reading an empty list.
  auto cap = [&](const char* t) {
    auto s = d.h.drawn_text(FONT_TEXT_MEDIUM, t, 12, 0xEDEAE9, 1);
    EXPECT_EQ(s.size(), 1u) << t;
    return s.empty() ? 0.0f : (s[0].min.x + s[0].max.x) / 2;
  };
  const float ctrl = cap("Ctrl"), shift = cap("Shift"), m = cap("M");
  EXPECT_LT(ctrl, shift);
  EXPECT_LT(shift, m);
  // The cap spans 556 to 580, so its text is centred at 568; the tolerance allows for the glyph's
  // own width.
  EXPECT_NEAR(m, 580 - 12, 1.5) << "the rightmost cap, 24 wide, ends at 580";
}

// A capture on the overlay field with both hot keys registered first.
struct Capture : PageDriver {
  // The order matters. The bindings are stored and flagged before the page opens, so that they are
  // registered by the time the click turns them off. The 'Z' is queued ahead of the click to show
  // that starting a capture discards older keys.
  Capture() {
    settings().set("binds.menu", Json("ctrl+KeyK"));
    settings().set("binds.overlay", Json("F9"));
    menu().hotkeys_dirty = true;
    open("set");
    EXPECT_EQ(h.window->hotkeys.size(), 2u);
    MENU_KEY_QUEUE.push('Z');  // pressed before the click: not taken
    click(BIND_X, OVERLAY_BIND_Y);
  }
  bool capturing() const { return h.menu->bind_capture.has_value(); }
  // The capture is a pair: the field's name, "menu" for the menu one, then the message it shows.
  // Without a capture this gives an empty text.
  std::string message() const { return h.menu->bind_capture ? h.menu->bind_capture->second : ""; }
};

TEST(BindField, CaptureTurnsTheHotKeysOffAndTakesTheNextKey) {
  Capture c;
  ASSERT_TRUE(c.capturing());
  EXPECT_EQ(c.message(), "Нажмите клавишу");
  EXPECT_TRUE(c.h.window->hotkeys.empty()) << "both off, so the current combination reaches the field";
  EXPECT_TRUE(c.drew(FONT_TEXT, "Нажмите клавишу", 12, 0x9B928E, 2));
  // Starting a capture leaves the stored binding alone, so cancelling has nothing to undo.
  EXPECT_EQ(c.settings().get_str("binds.overlay"), "F9");

  // Ctrl alone stores nothing; K while Ctrl is held is taken.
  c.h.window->modifiers = CONTROL;
  c.keys({vk::CONTROL});
  EXPECT_TRUE(c.capturing());
  // L is free, whereas ctrl+KeyK belongs to the menu field here and would be refused.
  c.keys({'L'});
  EXPECT_FALSE(c.capturing());
  EXPECT_EQ(c.settings().get_str("binds.overlay"), "ctrl+KeyL");
  // This stamp starts the 600 ms in which the pump ignores hot keys.
  EXPECT_TRUE(c.menu().binds_changed_at);
  // The frame ended the capture after that pass's pump had run, so registering again takes another
  // pass.
  c.h.pass();
  EXPECT_EQ(c.h.window->hotkeys.at(HOTKEY_OVERLAY), std::make_pair(0x4002u, 0x4Cu)) << "registered again";
}

TEST(BindField, RejectedCombinationsOnlyChangeTheMessage) {
  Capture c;
  // No modifier is held, and a letter alone is refused: as a global hot key it would be lost to
  // typing.
  c.keys({'A'});
  EXPECT_EQ(c.message(), "Нужен Ctrl, Shift или Alt");
  c.h.pass();
  EXPECT_TRUE(c.drew(FONT_TEXT, "Нужен Ctrl, Shift или Alt", 12, 0x9B928E, 2));
  // The casts give the list a single element type, which a braced list in a range-based for needs.
  for (uint32_t code : {uint32_t{vk::SPACE}, uint32_t{vk::RETURN}, uint32_t{'5'}, uint32_t{vk::TAB}}) {
    c.keys({code});
    EXPECT_TRUE(c.capturing()) << code;
  }
  c.h.window->modifiers = CONTROL;
  c.keys({'K'});
  // Ctrl+K is well formed but already the menu's binding, so the message names the action that
  // holds it.
  EXPECT_EQ(c.message(), "Уже занято: Открыть меню");
  EXPECT_EQ(c.settings().get_str("binds.overlay"), "F9");
  c.keys({0x5B, 0xFF});  // the Windows key and a key without a name are skipped
  EXPECT_TRUE(c.capturing());

  // A key of its own may be bound alone.
  c.h.window->modifiers = 0;
  // F1 + 4 is F5. A function key needs no modifier, unlike the letter refused above.
  c.keys({vk::F1 + 4});
  EXPECT_EQ(c.settings().get_str("binds.overlay"), "F5");
}

TEST(BindField, EscapeClearsAndTwoKeysInOneFrameTakeTheFirst) {
  Capture c;
  c.keys({vk::ESCAPE});
  EXPECT_FALSE(c.capturing());
  // Escape stores an empty binding; it does not cancel and keep F9, as a press outside the field
  // does.
  EXPECT_EQ(c.settings().get("binds.overlay"), Json(""));
  c.h.pass();
  EXPECT_TRUE(c.drew(FONT_TEXT, "Нет бинда", 12, 0x9B928E, 2));

  c.click(BIND_X, MENU_BIND_Y);
  // Shift makes Q an acceptable combination; with no modifier it would be refused and the capture
  // would go on.
  c.h.window->modifiers = SHIFT;
  c.keys({'Q', vk::F1 + 1});
  EXPECT_FALSE(c.capturing());
  EXPECT_EQ(c.settings().get_str("binds.menu"), "shift+KeyQ") << "the F2 pressed with it was dropped";
}

TEST(BindField, APressOutsideCancelsAndOnTheFieldKeepsCapturing) {
  Capture c;
  // 40 pixels to the side is still within the field.
  c.click(BIND_X + 40, OVERLAY_BIND_Y);
  EXPECT_TRUE(c.capturing());
  c.click(700, 560);
  EXPECT_FALSE(c.capturing());
  EXPECT_EQ(c.settings().get_str("binds.overlay"), "F9");
  // The press ends the capture in the frame; the next pump registers the stored bindings again.
  c.h.pass();
  EXPECT_EQ(c.h.window->hotkeys.size(), 2u) << "the old bindings are back";
}

TEST(BindField, TheOtherFieldTakesOverWithTheHotKeysStillOff) {
  Capture c;  // the overlay field captures
  // This press is outside the overlay field but on the menu one, so the capture changes hands
  // instead of ending.
  c.click(BIND_X, MENU_BIND_Y);
  ASSERT_TRUE(c.capturing());
  EXPECT_EQ(c.menu().bind_capture->first, "menu");
  // Several passes, so that a registration made late by the change of field would show up too.
  c.h.passes(3);
  EXPECT_TRUE(c.h.window->hotkeys.empty());
}

TEST(BindField, LeavingThePageEndsTheCaptureAndStaleKeysNeverReplay) {
  Capture c;
  c.click(100, 69 + 14);  // "Враги в тумане" in the navigation
  EXPECT_EQ(c.menu().page, 0u);
  EXPECT_FALSE(c.capturing()) << "ends as a click outside would";
  // The capture ended in the last frame, so this pass's pump is the one that turns the hot keys
  // back on.
  c.h.pass();
  EXPECT_EQ(c.h.window->hotkeys.size(), 2u);

  // Keys pressed meanwhile are not kept for a later capture.
  c.keys({vk::DELETE_, vk::F1 + 4});
  // take() empties the queue itself, so an empty result means the frame had already drained it
  // with no capture running.
  EXPECT_TRUE(MENU_KEY_QUEUE.take().empty());
  c.open("set");
  c.click(BIND_X, OVERLAY_BIND_Y);
  c.h.pass();
  EXPECT_TRUE(c.capturing());
  // F5 was among the stale keys and can be bound alone, so a replay would have replaced F9.
  EXPECT_EQ(c.settings().get_str("binds.overlay"), "F9");
}

TEST(BindField, HidingTheWindowEndsTheCaptureSoTheHotKeysComeBack) {
  Capture c;
  // Set directly, this skips the pump's handling of the close and begins the fade-out at once.
  c.menu().show_request = SHOW_HIDE;  // the close button with "onClose" = "tray"
  c.h.pass();
  // The capture ends as the fade-out starts, not when the window is finally hidden.
  EXPECT_FALSE(c.capturing());
  // The fade-out takes 160 ms, about ten passes of 16 ms, so twelve see it through.
  c.h.passes(12);
  ASSERT_FALSE(c.menu().visible);
  EXPECT_EQ(c.h.window->hotkeys.size(), 2u) << "the menu hot key can bring the window back";
}

TEST(BindField, HotKeysPressedRightAfterANewBindingDoNothing) {
  Capture c;
  // F1 + 6 is F7, accepted alone; storing it stamps the time of the change.
  c.keys({vk::F1 + 6});
  OVERLAY_TOGGLE_REQUEST = true;  // the F7 just pressed, reaching the new hot key
  // One pass later is far inside the 600 ms, so the pump drops the toggle. Otherwise the key press
  // that chose the binding would also switch the overlay.
  c.h.pass();
  EXPECT_FALSE(OVERLAY_TOGGLE_REQUEST);
}

}  // namespace
}  // namespace plinq
