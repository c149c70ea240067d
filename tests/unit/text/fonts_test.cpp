/*
 * Checks the built-in font files against fixed character sets and metrics, then the font sets and
 * rounded metrics the program derives from them, and last the system fallback font. The file
 * checks go through FileFace, which opens the raw bytes with HarfBuzz directly, so they do not
 * depend on how the program loads its fonts. Expected coverage is written as hexadecimal ranges
 * that parse_ranges expands into a set. Replacing a font file means updating these ranges and the
 * metrics table with it.
 */
#include "text/fonts.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace plinq;

namespace {

// Ranges are inclusive. 2191 and 2193 are listed but 2190 and 2192 are not, which the last test in
// the file relies on.
const char* GEIST_LATIN =
    "0020-007E 00A0-00AC 00AE-00FF 0102 0131 0152-0153 02BC 02C6 02DA 02DC 0300-0301 0303-0304 "
    "0308-0309 0323 2013-2014 2018-201A 201C-201E 2022 2026 2032-2033 2039-203A 2044 20AC 2122 "
    "2191 2193 2212";
// Repeats a few characters of the Latin list, such as 0020 and 0041. Each file is compared on its
// own, so shared characters have to appear in both lists.
const char* GEIST_CYRILLIC = "0020 0041 00A0 00C1 0102 0301 0400-045F 0490-0491 04B0-04B1 2116";
const char* GOLOS_LATIN =
    "0000 000D 0020-007E 00A0-00FF 0102 0131 0152-0153 02BC 02C6 02DA 02DC 0300-0301 0303-0304 "
    "0308 2009 2013-2014 2018-201A 201C-201E 2022 2026 2039-203A 2044 20AC 2122 2191 2193 2212 "
    "2215 FEFF";
// Unlike the Geist list, this one leaves out 0400, 040D, 0450 and 045D.
const char* GOLOS_CYRILLIC =
    "0000 000D 0020 0041 00A0 00C1 0102 0301 0401-040C 040E-044F 0451-045C 045E-045F 0490-0491 "
    "04B0-04B1 2116";
// Private-use code points. Two tests share the list: one for coverage, one for glyph names.
const char* ICONS =
    "F002 F00C F00D F013 F059 F063 F068 F078 F08D F0DB F0F3 F2F2 F54C F58E F70C";

// Expands a blank-separated list: "0020-007E" adds 95 values, and an item without a dash adds
// itself, since hi then equals lo. Overlapping items merge in the set.
std::set<uint32_t> parse_ranges(const char* ranges) {
  std::set<uint32_t> out;
  std::istringstream in(ranges);
  std::string item;
  while (in >> item) {
    const auto dash = item.find('-');
    const uint32_t lo = std::stoul(item.substr(0, dash), nullptr, 16);
    const uint32_t hi = dash == std::string::npos ? lo : std::stoul(item.substr(dash + 1), nullptr, 16);
    for (uint32_t c = lo; c <= hi; ++c) out.insert(c);
  }
  return out;
}

// Opens a font file without copying it, so the bytes behind FontFile must outlive the object.
struct FileFace {
  hb_face_t* face;
  explicit FileFace(FontFile f) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(f.data),
                                     static_cast<unsigned>(f.size), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    face = hb_face_create(blob, 0);
    // Drops just this function's reference; the face holds its own and keeps the blob alive.
    hb_blob_destroy(blob);
  }
  ~FileFace() { hb_face_destroy(face); }
  // Returns the characters the file maps to glyphs. The loop starts from the invalid value, which
  // makes hb_set_next deliver the first member.
  std::set<uint32_t> coverage() const {
    hb_set_t* s = hb_set_create();
    hb_face_collect_unicodes(face, s);
    std::set<uint32_t> out;
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(s, &c);) out.insert(c);
    hb_set_destroy(s);
    return out;
  }
  // HarfBuzz hands back an empty blob for an absent table, so the length decides. The blob has to
  // be released in either case.
  bool has_table(hb_tag_t tag) const {
    hb_blob_t* b = hb_face_reference_table(face, tag);
    const bool has = hb_blob_get_length(b) > 0;
    hb_blob_destroy(b);
    return has;
  }
  // Big-endian 16-bit value at a byte offset of a table; 0x7FFFFFFF when the table is shorter.
  int field(hb_tag_t tag, unsigned at, bool is_signed) const {
    hb_blob_t* b = hb_face_reference_table(face, tag);
    unsigned len = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(hb_blob_get_data(b, &len));
    int v = 0x7FFFFFFF;
    // An absent table has length 0 and fails this test as well, leaving a result that no 16-bit
    // field can equal.
    if (at + 2 <= len) {
      v = (p[at] << 8) | p[at + 1];
      // Turns the unsigned reading into two's complement: 0xFED9 is 65241, and less 65536 that is
      // -295.
      if (is_signed && v >= 0x8000) v -= 0x10000;
    }
    hb_blob_destroy(b);
    return v;
  }
};

}  // namespace

// Coverage is compared as whole sets, so an extra character fails just as a missing one does. The
// vertical metrics must agree in both tables that carry them.
TEST(EmbeddedFonts, CoverageAndVerticalMetricsMatchTheirSets) {
  // A weight of 0 means the weight is not checked. The cff flag says which of the two outline
  // tables the file must have; the other must be absent.
  struct Case {
    uint8_t id;
    bool secondary;
    const char* coverage;
    int weight, ascender, descender, upem;
    bool cff;
  };
  const Case cases[] = {
      {0, false, GEIST_LATIN, 700, 1005, -295, 1000, false},
      {0, true, GEIST_CYRILLIC, 700, 1005, -295, 1000, false},
      {1, false, GEIST_LATIN, 500, 1005, -295, 1000, false},
      {1, true, GEIST_CYRILLIC, 500, 1005, -295, 1000, false},
      {2, false, GEIST_LATIN, 600, 1005, -295, 1000, false},
      {2, true, GEIST_CYRILLIC, 600, 1005, -295, 1000, false},
      {3, false, GEIST_LATIN, 700, 1005, -295, 1000, false},
      {3, true, GEIST_CYRILLIC, 700, 1005, -295, 1000, false},
      {4, false, GOLOS_LATIN, 400, 980, -220, 1000, false},
      {4, true, GOLOS_CYRILLIC, 400, 980, -220, 1000, false},
      {5, false, GOLOS_LATIN, 500, 980, -220, 1000, false},
      {5, true, GOLOS_CYRILLIC, 500, 980, -220, 1000, false},
      {6, false, GOLOS_LATIN, 600, 980, -220, 1000, false},
      {6, true, GOLOS_CYRILLIC, 600, 980, -220, 1000, false},
      {7, false, ICONS, 0, 448, -64, 512, true},
  };
  const hb_tag_t OS2 = HB_TAG('O', 'S', '/', '2'), HHEA = HB_TAG('h', 'h', 'e', 'a');
  for (const Case& c : cases) {
    SCOPED_TRACE("set " + std::to_string(c.id) + (c.secondary ? " secondary" : " primary"));
    FileFace f(font_file(c.id, c.secondary));
    EXPECT_EQ(f.coverage(), parse_ranges(c.coverage));
    EXPECT_EQ(hb_face_get_upem(f.face), static_cast<unsigned>(c.upem));
    EXPECT_EQ(f.field(OS2, 68, true), c.ascender) << "typographic ascender";
    EXPECT_EQ(f.field(OS2, 70, true), c.descender) << "typographic descender";
    EXPECT_EQ(f.field(HHEA, 4, true), c.ascender) << "horizontal-header ascender";
    EXPECT_EQ(f.field(HHEA, 6, true), c.descender) << "horizontal-header descender";
    if (c.weight != 0) {
      EXPECT_EQ(f.field(OS2, 4, false), c.weight);
    }
    EXPECT_FALSE(f.has_table(HB_TAG('f', 'v', 'a', 'r'))) << "static instances only";
    EXPECT_EQ(f.has_table(HB_TAG('C', 'F', 'F', ' ')), c.cff);
    EXPECT_EQ(f.has_table(HB_TAG('g', 'l', 'y', 'f')), !c.cff);
  }
}

TEST(EmbeddedFonts, IconGlyphsAreNamedAfterTheirCodePointsAndBothFilesAreOne) {
  const FontSet& icons = font_set(FONT_ICONS);
  for (uint32_t cp : parse_ranges(ICONS)) {
    hb_codepoint_t g;
    // Fatal, because g has no value when the lookup fails.
    ASSERT_TRUE(icons.primary.glyph_of(cp, &g));
    char name[32];
    ASSERT_TRUE(hb_font_get_glyph_name(icons.primary.font, g, name, sizeof name));
    char want[16];
    std::snprintf(want, sizeof want, "uni%04X", cp);
    EXPECT_STREQ(name, want);
  }
  // Compares addresses, not contents: both roles of the icon set share one file, which is why set
  // 7 has a single row in the table above.
  EXPECT_EQ(font_file(FONT_ICONS, false).data, font_file(FONT_ICONS, true).data);
}

// Addresses are compared, so an unknown id must give the very same object as id 0, while 1 to 7
// each give a different one.
TEST(FontSet, UnknownIdsGiveTheMonoSet) {
  for (uint8_t id : {uint8_t{8}, uint8_t{9}, uint8_t{255}}) EXPECT_EQ(&font_set(id), &font_set(0));
  for (uint8_t id = 1; id < 8; ++id) EXPECT_NE(&font_set(id), &font_set(0));
}

// Each value is the file's metric times the size over the units per em. For icons at 16 that is
// 448 × 16 / 512 = 14 and 64 × 16 / 512 = 2, with the descent reported as positive. The 0.5 at
// size 4 tells this rounding from half-to-even, which would give 0.
TEST(FontMetrics, RoundsTypographicValuesHalfAwayFromZero) {
  struct Case {
    uint8_t id;
    float size, ascent, descent;
  };
  const Case cases[] = {
      {FONT_ICONS, 16, 14, 2},
      {FONT_TEXT, 13, 13, 3},     // 12.74 and 2.86
      {FONT_MONO, 13, 13, 4},     // 13.065 and 3.835
      {9, 13, 13, 4},             // unknown ids measure as set 0
      {255, 13, 13, 4},
      {FONT_ICONS, 4, 4, 1},      // 3.5 and 0.5: halves go up
      {FONT_BOLD, 20, 20, 6},     // 20.1 and 5.9
      {FONT_TEXT_SEMIBOLD, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " size " + std::to_string(c.size));
    const FontMetrics m = font_metrics(c.id, c.size);
    EXPECT_EQ(m.ascent, c.ascent);
    EXPECT_EQ(m.descent, c.descent);
  }
}

// Each failure must come back as a null pointer, whether the path is missing, cannot be read as a
// file or holds something other than a font.
TEST(SystemFont, MissingOrUnreadableFileIsAbsent) {
  EXPECT_EQ(load_face_file("/nonexistent/font.ttf"), nullptr);
  EXPECT_EQ(load_face_file("/"), nullptr) << "a folder";
  EXPECT_EQ(load_face_file(PLINQ_SOURCE_DIR "/CMakeLists.txt"), nullptr) << "not a font";
}

// Looks up three characters that neither file of any built-in set has, so they can be drawn only
// through the fallback.
TEST(SystemFont, CarriesTheCharactersTheBuiltInFontsLack) {
  const Face* sys = system_font();
  // A null result is legitimate on a machine without such a font, so the test is skipped there
  // instead of failing.
  if (sys == nullptr) GTEST_SKIP() << "no system fallback font installed";
  EXPECT_EQ(system_font(), sys) << "loaded once";
  for (uint32_t cp : {0x2190u, 0x2192u, 0x2264u}) {
    hb_codepoint_t g;
    EXPECT_TRUE(sys->glyph_of(cp, &g)) << std::hex << cp;
    for (uint8_t id = 0; id < 8; ++id) {
      EXPECT_FALSE(font_set(id).primary.glyph_of(cp, &g));
      EXPECT_FALSE(font_set(id).secondary.glyph_of(cp, &g));
    }
  }
}
