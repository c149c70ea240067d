#pragma once
// One-line text layout (inside the text module; text.h has the public calls).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/fonts.h"

namespace plinq {

struct PlacedGlyph {
  const Face* face;
  float pen_x;       // pixels from the line's start, offset included
  float unit_scale;  // pixels per font unit
  uint16_t glyph;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;  // the final pen position
};

TextLayout layout_text(uint8_t font, std::string_view text, float size);
// The same into `out`, reusing its room.
void layout_text(TextLayout& out, uint8_t font, std::string_view text, float size);
// The same with the fallback face given by a call, made only when a character needs it
// (tests pass one that has none).
TextLayout layout_text_with(const FontSet& set, const Face* (*system)(), std::string_view text,
                            float size);
void layout_text_with(TextLayout& out, const FontSet& set, const Face* (*system)(), std::string_view text,
                      float size);

// Entries in the process-wide width cache; it is emptied when it would pass the limit.
inline constexpr size_t TEXT_WIDTH_CACHE_MAX = 16384;
size_t text_width_cache_size();

// Decodes one UTF-8 character at text[i] and advances i; a malformed byte gives U+FFFD.
uint32_t next_utf8(std::string_view text, size_t& i);

}  // namespace plinq
