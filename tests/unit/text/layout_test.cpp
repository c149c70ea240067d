/*
 * Checks how a string becomes placed glyphs and how its width is measured and cached. Layouts come
 * from layout_text, or from layout_text_with where a test must choose the source of the system
 * font, and are compared with layouts of their parts, so few expectations depend on a font's real
 * advances. The width tests share one cache that outlives each test, so they count growth from a
 * starting size and need texts that no earlier call has measured.
 */
#include "text/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace plinq;

namespace {

// Stands in for system_font as the callback of layout_text_with; returning null plays a machine
// without a fallback font.
const Face* no_system_font() { return nullptr; }

// The faces of a layout's glyphs, one letter each: p primary, s secondary, y system.
std::string faces(const TextLayout& l, const FontSet& set) {
  // Faces are matched by address, so set must be the one the layout was made from. No expected
  // string contains '?', so a glyph from any other face fails the comparison.
  std::string out;
  for (const PlacedGlyph& g : l.glyphs)
    out += g.face == &set.primary ? 'p' : g.face == &set.secondary ? 's'
                                          : g.face == system_font() ? 'y' : '?';
  return out;
}

const char* NOBODY = "\xF4\x8F\xBF\xBD";  // U+10FFFD, in no font

}  // namespace

TEST(LayoutText, EmptyTextHasNoGlyphsAndNoWidth) {
  const TextLayout l = layout_text(FONT_MEDIUM, "", 13);
  EXPECT_TRUE(l.glyphs.empty());
  EXPECT_EQ(l.width, 0.0f);
  EXPECT_EQ(text_width(FONT_MEDIUM, "", 13), 0.0f);
}

TEST(LayoutText, PicksAFacePerCharacter) {
  if (system_font() == nullptr) GTEST_SKIP() << "no system fallback font installed";
  struct Case {
    uint8_t font;
    const char* text;
    const char* faces;
  };
  // The expected letters are written in groups that the compiler joins: "sssp" "ppp" is seven
  // letters for the seven characters of its text.
  const Case cases[] = {
      {FONT_MEDIUM, "Рош 123", "sssp" "ppp"},  // the space belongs to the primary file
      {FONT_TEXT, "Ctrl+←", "ppppp" "y"},
      {FONT_SEMIBOLD, "Рошан ≤1:30", "sssss" "p" "y" "ppp" "p"},
      {FONT_ICONS, "\uF002Ж", "p" "y"},  // the icon set's second file adds nothing
      {FONT_MONO, "a→b", "p" "y" "p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FontSet& set = font_set(c.font);
    EXPECT_EQ(faces(layout_text(c.font, c.text, 13), set), c.faces);
  }
}

TEST(LayoutText, RunsShareOnePenAndScalePerFace) {
  const FontSet& set = font_set(FONT_MEDIUM);
  const TextLayout l = layout_text(FONT_MEDIUM, "Рош 123", 13);
  ASSERT_EQ(l.glyphs.size(), 7u);
  for (size_t i = 1; i < l.glyphs.size(); ++i) EXPECT_GT(l.glyphs[i].pen_x, l.glyphs[i - 1].pen_x);
  // Font units become pixels by size over the face's own upem, so glyphs of one line may carry
  // different scales. Glyph 0 is Cyrillic and comes from the secondary face.
  EXPECT_FLOAT_EQ(l.glyphs[0].unit_scale, 13.0f / static_cast<float>(set.secondary.upem));
  // The second run starts where the first ended.
  const float first_run = layout_text(FONT_MEDIUM, "Рош", 13).width;
  // Glyphs 0 to 2 are the Cyrillic letters, so glyph 3 is the space that opens the primary run.
  EXPECT_FLOAT_EQ(l.glyphs[3].pen_x, first_run);
  EXPECT_FLOAT_EQ(l.width, first_run + layout_text(FONT_MEDIUM, " 123", 13).width);
}

TEST(LayoutText, CharacterNobodyHasIsDroppedAndSplitsItsRun) {
  const std::string split = std::string("AV") + NOBODY + "AV";
  for (const Face* (*system)() : {&system_font, &no_system_font}) {
    // The result must not depend on whether a fallback font exists, as neither source has the
    // character.
    const TextLayout l = layout_text_with(font_set(FONT_BOLD), system, split, 20);
    EXPECT_EQ(l.glyphs.size(), 4u);
    EXPECT_FLOAT_EQ(l.width, 2 * layout_text(FONT_BOLD, "AV", 20).width);
  }
  // The split also stops kerning across the gap: "V" then "A" shaped apart.
  const std::string apart = std::string("V") + NOBODY + "A";
  EXPECT_FLOAT_EQ(layout_text(FONT_BOLD, apart, 20).width,
                  layout_text(FONT_BOLD, "V", 20).width + layout_text(FONT_BOLD, "A", 20).width);
}

TEST(LayoutText, WithoutTheSystemFontFallbackCharactersLeaveNoTrace) {
  const FontSet& set = font_set(FONT_TEXT);
  const TextLayout only = layout_text_with(set, no_system_font, "←→≤", 13);
  EXPECT_TRUE(only.glyphs.empty());
  EXPECT_EQ(only.width, 0.0f);
  // The arrow is lost but the five characters before it keep their glyphs and width.
  const TextLayout mixed = layout_text_with(set, no_system_font, "Ctrl+←", 13);
  EXPECT_EQ(mixed.glyphs.size(), 5u);
  EXPECT_FLOAT_EQ(mixed.width, layout_text(FONT_TEXT, "Ctrl+", 13).width);
}

TEST(NextUtf8, DecodesAndReplacesMalformedBytes) {
  struct Case {
    std::string text;
    uint32_t cp;
    size_t advance;
  };
  // A malformed sequence yields U+FFFD and advances by one byte only, so decoding resumes at the
  // very next byte: after E2 86 'A' fails at E2, the 'A' can still be read. The literal is split
  // before 'A' because a hex escape would otherwise swallow it as a digit.
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x86\x90", 0x2190, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC3", 0xFFFD, 1},              // cut short
      {"\xE2\x86" "A", 0xFFFD, 1},      // continuation missing
      {"\xC0\x80", 0xFFFD, 1},          // overlong
      {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1},  // beyond U+10FFFF
      {"\xFF", 0xFFFD, 1},
      {"\x80", 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    size_t i = 0;
    EXPECT_EQ(next_utf8(c.text, i), c.cp) << c.text;
    EXPECT_EQ(i, c.advance) << c.text;
  }
}

TEST(TextWidth, CachesPerExactSizeFontAndText) {
  const std::string text = "cache probe: Рошан 1:30";
  // Other tests have filled the cache already, so only differences from this count mean anything.
  const size_t before = text_width_cache_size();
  const float w13 = text_width(FONT_TEXT, text, 13);
  EXPECT_EQ(w13, layout_text(FONT_TEXT, text, 13).width);
  EXPECT_EQ(text_width(FONT_TEXT, text, 13), w13);
  EXPECT_EQ(text_width_cache_size(), before + 1) << "a hit adds nothing";
  // nextafter gives the closest float above 13, which a key rounded to some step would merge with
  // 13.
  text_width(FONT_TEXT, text, std::nextafter(13.0f, 14.0f));
  EXPECT_EQ(text_width_cache_size(), before + 2) << "the next float is another size";
  const float other = text_width(FONT_MEDIUM, text, 13);
  EXPECT_EQ(text_width_cache_size(), before + 3);
  EXPECT_NE(other, w13);
  text_width(FONT_TEXT, text + " ", 13);
  EXPECT_EQ(text_width_cache_size(), before + 4);
}

TEST(TextWidth, ConcurrentCallersAgree) {
  const size_t before = text_width_cache_size();
  std::vector<float> results[4];
  std::vector<std::thread> threads;
  // All four threads ask for the same 40 texts, so they race to measure and insert the same keys.
  // Each writes to its own vector, which needs no lock.
  for (auto& r : results)
    threads.emplace_back([&r] {
      for (int i = 0; i < 40; ++i) {
        std::string text = std::to_string(i);
        text += " concurrent";
        r.push_back(text_width(FONT_SEMIBOLD, text, 12));
      }
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
  // Threads that miss on the same text together must still leave one entry for it: 40, not up to
  // 160.
  EXPECT_EQ(text_width_cache_size(), before + 40);
}
