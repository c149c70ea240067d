/*
 * Runs wrap_lines over a table of texts and width limits and compares the complete list of lines.
 * Limits near a break are measured with text_width in the same font and size, so the cases hold
 * whatever the glyph widths are.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "text/text.h"

using namespace plinq;

TEST(WrapLines, BreaksAtSpacesAndLineFeedsOnly) {
  const float size = 13;
  auto w = [&](const char* s) { return text_width(FONT_TEXT, s, size); };
  struct Case {
    const char* name;
    std::string text;
    float max;
    std::vector<std::string> lines;
  };
  // The two cases built on the full width of "one two three" pin the comparison: a line exactly as
  // wide as the limit stays whole, and the next smaller float already breaks it.
  const Case cases[] = {
      {"empty text", "", 100, {""}},
      {"a line feed alone", "\n", 100, {"", ""}},
      {"a text ending in a line feed", "ab\n", 100, {"ab", ""}},
      {"a leading space disappears", " ab cd", 1000, {"ab cd"}},
      {"a trailing space stays when it fits", "ab cd ", 1000, {"ab cd "}},
      {"inner spaces stay as written", "ab  cd", 1000, {"ab  cd"}},
      {"an over-wide word stands alone", "a verylongword b", w("a") + 1, {"a", "verylongword", "b"}},
      {"an over-wide only word", "verylongword", 5, {"verylongword"}},
      {"an exact fit still fits", "one two three", w("one two three"), {"one two three"}},
      {"just short of a fit breaks", "one two three", std::nextafter(w("one two three"), 0.0f),
       {"one two", "three"}},
      {"the first two fit, the third not", "one two three", w("one two") + 1, {"one two", "three"}},
      {"an empty line between paragraphs", "ab\n\ncd", 1000, {"ab", "", "cd"}},
      {"a carriage return is a character", "ab\r\ncd", 1000, {"ab\r", "cd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_lines(FONT_TEXT, c.text, size, c.max), c.lines) << c.name;
}
