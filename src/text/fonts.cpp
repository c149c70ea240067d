// Font sets built from the embedded files, the system fallback face and font_metrics.
#include "text/fonts.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "base/fatal.h"

// Linked in by plinq_embed (assembler .incbin).
#define PLINQ_FONT(sym) extern "C" const unsigned char sym[], sym##_end[];
// Each use declares the first byte of a file and the symbol just past its last byte. The arrays
// have no size in C++, so sizes come from the distance between the two.
PLINQ_FONT(plinq_font_geist_mono_700_latin)
PLINQ_FONT(plinq_font_geist_mono_700_cyrillic)
PLINQ_FONT(plinq_font_geist_500_latin)
PLINQ_FONT(plinq_font_geist_500_cyrillic)
PLINQ_FONT(plinq_font_geist_600_latin)
PLINQ_FONT(plinq_font_geist_600_cyrillic)
PLINQ_FONT(plinq_font_geist_700_latin)
PLINQ_FONT(plinq_font_geist_700_cyrillic)
PLINQ_FONT(plinq_font_golos_text_400_latin)
PLINQ_FONT(plinq_font_golos_text_400_cyrillic)
PLINQ_FONT(plinq_font_golos_text_500_latin)
PLINQ_FONT(plinq_font_golos_text_500_cyrillic)
PLINQ_FONT(plinq_font_golos_text_600_latin)
PLINQ_FONT(plinq_font_golos_text_600_cyrillic)
PLINQ_FONT(plinq_font_fa_menu_solid)
#undef PLINQ_FONT

namespace plinq {
namespace {

struct SetSpec {
  const unsigned char *primary, *primary_end, *secondary, *secondary_end;
  float outline_exponent, outline_width;
};

#define PLINQ_FILES(a, b) a, a##_end, b, b##_end
// The position in this table is the font id used everywhere else, so entries can't be reordered
// alone: fill_gamma, for one, picks its second value for ids 4 to 6, the Golos Text sets here. The
// icon set names its one file twice.
const std::array<SetSpec, 8> SET_SPECS = {{
    {PLINQ_FILES(plinq_font_geist_mono_700_latin, plinq_font_geist_mono_700_cyrillic), 0.8f, 2.8f},
    {PLINQ_FILES(plinq_font_geist_500_latin, plinq_font_geist_500_cyrillic), 1.0f, 3.0f},
    {PLINQ_FILES(plinq_font_geist_600_latin, plinq_font_geist_600_cyrillic), 1.0f, 3.0f},
    {PLINQ_FILES(plinq_font_geist_700_latin, plinq_font_geist_700_cyrillic), 1.0f, 3.0f},
    {PLINQ_FILES(plinq_font_golos_text_400_latin, plinq_font_golos_text_400_cyrillic), 1.0f, 3.0f},
    {PLINQ_FILES(plinq_font_golos_text_500_latin, plinq_font_golos_text_500_cyrillic), 1.0f, 3.0f},
    {PLINQ_FILES(plinq_font_golos_text_600_latin, plinq_font_golos_text_600_cyrillic), 1.0f, 3.0f},
    {PLINQ_FILES(plinq_font_fa_menu_solid, plinq_font_fa_menu_solid), 1.0f, 3.0f},
}};
#undef PLINQ_FILES

// False when HarfBuzz finds no font in the bytes.
bool make_face(const unsigned char* data, size_t size, Face& out) {
  // In this mode HarfBuzz refers to the bytes without copying them, so they must live as long as
  // the face.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data),
                                   static_cast<unsigned>(size), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  // The face holds its own reference to the blob, so ours can go.
  hb_blob_destroy(blob);
  // Bytes that are no font still give a face object, not a null pointer, so the glyph count is
  // what tells a failed parse.
  if (hb_face_get_glyph_count(face) == 0) {
    hb_face_destroy(face);
    return false;
  }
  // Face and font are frozen before they are handed out, since several threads may shape and draw
  // with them.
  hb_face_make_immutable(face);
  out.face = face;
  out.font = hb_font_create(face);  // scale = units per em: everything in font units
  hb_font_make_immutable(out.font);
  out.upem = hb_face_get_upem(face);
  return true;
}

Face built_in(const unsigned char* begin, const unsigned char* end, uint8_t id) {
  Face f;
  if (!make_face(begin, static_cast<size_t>(end - begin), f))
    fatal("hb_face_create: built-in font of set " + std::to_string(id));
  return f;
}

// Sets live for the whole process (text may still be measured while it ends).
std::array<FontSet*, 8> SETS{};
// One flag per set: the first use of a set parses its two faces only, and threads asking for
// another set don't wait for it.
std::array<std::once_flag, 8> SET_ONCE;

}  // namespace

// An id out of range gives set 0, the same choice as in font_set. The result points at the
// embedded bytes, which nobody has to free.
FontFile font_file(uint8_t id, bool secondary) {
  const SetSpec& s = SET_SPECS[id < 8 ? id : 0];
  return secondary ? FontFile{s.secondary, static_cast<size_t>(s.secondary_end - s.secondary)}
                   : FontFile{s.primary, static_cast<size_t>(s.primary_end - s.primary)};
}

const FontSet& font_set(uint8_t id) {
  // Must come before call_once, since the corrected id picks the flag and is also what the lambda
  // captures.
  if (id > 7) id = 0;
  std::call_once(SET_ONCE[id], [id] {
    const SetSpec& s = SET_SPECS[id];
    SETS[id] = new FontSet{built_in(s.primary, s.primary_end, id),
                           built_in(s.secondary, s.secondary_end, id), s.outline_exponent,
                           s.outline_width};
  });
  return *SETS[id];
}

// Every successful call loads another copy that is never freed, so callers should keep the
// pointer, as system_font does.
const Face* load_face_file(const std::string& path) {
  // The face first, so the pointer handed out owns the bytes with it.
  struct Loaded {
    Face face;
    std::string bytes;
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  auto* loaded = new Loaded;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) loaded->bytes.append(buf, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // Taken only after the last append, since a growing string may move its bytes and the face keeps
  // pointing at them.
  const auto* data = reinterpret_cast<const unsigned char*>(loaded->bytes.data());
  // A read that broke off is dropped rather than parsed in part. After a failed make_face no face
  // refers to the bytes any more, so they can be deleted.
  if (failed || loaded->bytes.empty() || !make_face(data, loaded->bytes.size(), loaded->face)) {
    delete loaded;
    return nullptr;
  }
  return &loaded->face;  // kept until the process ends
}

const Face* system_font() {
  // A failure is remembered as well: a missing file gives nullptr for the rest of the process and
  // is not tried again.
  static const Face* const FACE = load_face_file(PLINQ_SYSTEM_FONT);
  return FACE;
}

namespace {

// Ascent and descent in font units, read once per set: reading the OS/2 table makes HarfBuzz
// allocate a blob, and every centred text asks for metrics in every frame.
struct UnitMetrics {
  float ascent = 0, descent = 0, upem = 1;
};

UnitMetrics read_unit_metrics(const Face& f) {
  float a = 0, d = 0;
  hb_blob_t* os2 = hb_face_reference_table(f.face, HB_TAG('O', 'S', '/', '2'));
  unsigned len = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(hb_blob_get_data(os2, &len));
  if (len > 0) {
    // Font tables are big-endian. The cast to 16 bits restores the sign: bytes FF 38 give -200, as
    // a descent below the baseline needs.
    auto s16 = [p](unsigned at) { return static_cast<int16_t>((p[at] << 8) | p[at + 1]); };
    // Each length test covers both bytes of its field: the one at 68 ends at byte 69, so the table
    // needs at least 70. In a shorter table the value stays 0.
    if (len >= 70) a = s16(68);  // sTypoAscender
    if (len >= 72) d = s16(70);  // sTypoDescender
    // Adds what a variable font's current instance changes in these values; for a static font this
    // is 0.
    a += hb_ot_metrics_get_variation(f.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
    d += hb_ot_metrics_get_variation(f.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
  } else {
    // Without an OS/2 table HarfBuzz's own extents are used; their descender is negative below the
    // baseline too.
    hb_font_extents_t ext{};
    hb_font_get_h_extents(f.font, &ext);
    a = static_cast<float>(ext.ascender);
    d = static_cast<float>(ext.descender);
  }
  hb_blob_destroy(os2);
  return {a, d, static_cast<float>(f.upem)};
}

std::array<UnitMetrics, 8> UNIT_METRICS{};
// Kept apart from SET_ONCE because reading the metrics calls font_set, which would wait forever on
// a flag already being run by the same thread.
std::array<std::once_flag, 8> UNIT_METRICS_ONCE;

}  // namespace

// Both values are rounded to whole pixels, and the descent is turned positive: at size 20 with
// 1000 units per em, 950 and -250 give 19 and 5. Only the primary face counts, so a line keeps its
// metrics whichever face its glyphs come from.
FontMetrics font_metrics(uint8_t font, float size) {
  if (font > 7) font = 0;
  std::call_once(UNIT_METRICS_ONCE[font], [font] { UNIT_METRICS[font] = read_unit_metrics(font_set(font).primary); });
  const UnitMetrics& m = UNIT_METRICS[font];
  return {std::round(size * m.ascent / m.upem), -std::round(size * m.descent / m.upem)};
}

}  // namespace plinq
