// The text field: its edits on the typed characters, the focus and the character queue.
#include <gtest/gtest.h>

#include "unit/menu/dodge/dodge_harness.h"

namespace plinq {
namespace {

using testing::DodgeHarness;

// Runs one batch of typed characters through the field's edit step. The clipboard is handed over
// as a callable, as the edit step expects, and the defaults describe a one-line field of 40
// characters.
std::string edit(std::string_view text, std::vector<uint32_t> chars, size_t max = 40, bool multi = false,
                 std::string clipboard = "") {
  return edit_field_text(text, chars, max, multi, [&] { return clipboard; });
}

TEST(TextFieldEdit, TypingBackspaceLineFeedsAndPaste) {
  const std::string forty(40, 'a');
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint32_t> chars;
    size_t max;
    bool multi;
    std::string clipboard;
    std::string result;
  };
  // Characters are applied in order, so a full field given a backspace and then 'b' drops to 39
  // and takes the letter. Pasted line feeds are dropped even in a multi-line field, where a typed
  // carriage return does add one. The paste literal is split so that its hex escapes do not
  // swallow the letters after them.
  const Case cases[] = {
      {"typed", "", {'l', 0x438, 'n'}, 40, false, "", "lиn"},
      {"at the limit nothing more", forty, {'b'}, 40, false, "", forty},
      {"backspace still works at the limit", forty, {8, 'b'}, 40, false, "", std::string(39, 'a') + "b"},
      {"backspace takes a whole Cyrillic letter", "дж", {8}, 40, false, "", "д"},
      {"backspace takes a whole four-byte character", "a\xF0\x9F\x98\x80", {8}, 40, false, "", "a"},
      {"backspace on nothing", "", {8, 8}, 40, false, "", ""},
      {"control characters do nothing", "x", {9, 27, 127, 0x85, 10}, 40, false, "", "x"},
      {"carriage return in one line", "x", {13}, 40, false, "", "x"},
      {"carriage return in many lines", "x", {13, 'y'}, 40, true, "", "x\ny"},
      {"line feeds keep the limit", std::string(39, 'a'), {13, 13, 'b'}, 40, true, "", std::string(39, 'a') + "\n"},
      {"paste keeps the printable characters", "", {22}, 40, true, "a\tb\nc\x7f" "d\xC2\x85" "e ж", "abcde ж"},
      {"paste stops at the limit", std::string(38, 'a'), {22}, 40, false, "xyz", std::string(38, 'a') + "xy"},
      {"not a scalar value", "", {0xD800, 0x110000, 'k'}, 40, false, "", "k"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(edit(c.text, c.chars, c.max, c.multi, c.clipboard), c.result) << c.what;
}

TEST(TextFieldEdit, LimitsCountCharactersNotBytes) {
  const std::string cyrillic = "ж";
  std::string thirty_nine;
  // Each of these letters takes two bytes in UTF-8, so the text is 78 bytes but 39 characters. Of
  // the two letters typed next, only the first fits under 40.
  for (int i = 0; i < 39; ++i) thirty_nine += cyrillic;
  EXPECT_EQ(scalar_count(edit(thirty_nine, {0x439, 0x439}, 40)), 40u);
  EXPECT_EQ(scalar_count("жж a"), 4u);
}

TEST(TextField, FocusComesWithAPressInsideAndTheQueueIsDrainedOnlyWhileFocused) {
  DodgeHarness h;
  DodgePage& p = h.page();
  // Each call is a new frame with the same field, spanning x 252 to 620 and y 134 to 162. The text
  // passed is "li" every time, so an edit shows only in the returned value.
  auto field = [&](float x, float y, bool press) {
    h.begin(x, y, press);
    return p.text_field(*h.menu, "find", 252, 134, 368, 28, "Найти спелл или героя", "li", 40, false);
  };
  MENU_CHAR_QUEUE.push('a');
  EXPECT_FALSE(field(0, 0, false));
  // Taking the queue here also empties it for the next step.
  EXPECT_EQ(MENU_CHAR_QUEUE.take().size(), 1u) << "left for other consumers while not focused";

  MENU_CHAR_QUEUE.push('z');
  EXPECT_FALSE(field(300, 140, true)) << "what was typed before the click is dropped";
  EXPECT_EQ(p.focused_field, "find");
  EXPECT_FALSE(field(300, 140, false)) << "nothing typed: no result";

  MENU_CHAR_QUEUE.push('n');
  MENU_CHAR_QUEUE.push('a');
  // The pointer is outside the field without a press, so this also shows that focus does not
  // depend on hovering.
  auto typed = field(0, 0, false);
  ASSERT_TRUE(typed);
  EXPECT_EQ(*typed, "lina");
  EXPECT_TRUE(h.text_at(FONT_TEXT, "lina", 13, DODGE_LIGHT)) << "the new text is drawn this frame";
  EXPECT_TRUE(MENU_CHAR_QUEUE.take().empty());

  field(700, 300, true);
  EXPECT_FALSE(p.focused_field) << "a press elsewhere takes the focus";
  field(300, 140, true);
  h.menu->input_blocked = true;
  h.begin(300, 140, true);
  // Set a second time because begin starts a new frame; the field must see the flag set whatever
  // begin does with it. The press is inside the field, so only the block can explain the lost
  // focus.
  h.menu->input_blocked = true;
  p.text_field(*h.menu, "find", 252, 134, 368, 28, "", "li", 40, false);
  EXPECT_FALSE(p.focused_field) << "so does any press while input is blocked";
}

TEST(TextField, CaretBlinksWithThePageSwitchAndFollowsTheText) {
  DodgeHarness h;
  DodgePage& p = h.page();
  p.focused_field = "rtext";
  std::string text;
  for (int i = 0; i < 7; ++i) text += "строка\n";
  // Removes the last line feed, which would otherwise open an empty eighth line and move the caret
  // there.
  text.pop_back();
  auto caret = [&](std::chrono::milliseconds since) -> std::optional<testing::Shape> {
    h.begin(0, 0);
    // Set after begin and counted back from the harness clock, so the age of the page switch is
    // exactly the one asked for.
    h.menu->page_switched_at = h.clock - since;
    p.text_field(*h.menu, "rtext", 16, 192, 388, 96, "", text, 1000, true);
    // Glyphs are drawn with a texture and the caret without one, so the last untextured shape is
    // the caret, and none at all means it is in its dark phase.
    auto plain = testing::untextured_shapes(*h.menu->draw_list);
    if (plain.empty()) return std::nullopt;
    return plain.back();
  };
  // The two ages are one millisecond apart and bracket the moment the caret goes out.
  auto on = caret(std::chrono::milliseconds(1549));
  ASSERT_TRUE(on);
  EXPECT_FALSE(caret(std::chrono::milliseconds(1550)));
  // Seven lines show five; the caret stands on the fifth row at the seventh line's end.
  EXPECT_NEAR(on->min.y, 192 + 7 + 18 * 4, 0.01);
  EXPECT_NEAR(on->min.x, 16 + 10 + text_width(FONT_TEXT, "строка", 13), 0.01);
  EXPECT_EQ(h.drawn_text(FONT_TEXT, "строка", 13, DODGE_LIGHT).size(), 5u);
}

}  // namespace
}  // namespace plinq
