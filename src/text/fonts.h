#pragma once
// The built-in font sets and the system fallback face (inside the text module).
#include <hb-ot.h>
#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/text.h"

namespace plinq {

// One parsed font file: the face for reading and an unscaled font (font units) for shaping,
// advances and outlines. Built once and never destroyed.
struct Face {
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned upem = 1000;

  bool glyph_of(uint32_t cp, hb_codepoint_t* glyph) const {
    return hb_font_get_nominal_glyph(font, cp, glyph) != 0;
  }
};

struct FontSet {
  Face primary;
  Face secondary;
  float outline_exponent;
  float outline_width;  // pixels at scale 1
};

// Ids 1 to 7 give their own set, any other id set 0. Built on first use, thread-safe.
const FontSet& font_set(uint8_t id);

inline constexpr float FILL_GAMMA[2] = {0.45f, 0.5f};
inline float fill_gamma(uint8_t id) { return FILL_GAMMA[id >= 4 && id <= 6 ? 1 : 0]; }

// The system fallback face, loaded on first call; nullptr when the file is missing or unreadable.
const Face* system_font();
// Reads and parses a font file for the fallback; nullptr on failure. The bytes stay in memory.
const Face* load_face_file(const std::string& path);

// The embedded bytes of a set's file (the icon set's secondary file is its primary file).
struct FontFile {
  const unsigned char* data;
  size_t size;
};
FontFile font_file(uint8_t id, bool secondary);

}  // namespace plinq
