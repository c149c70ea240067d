#pragma once
// The text engine: eight built-in font sets, one-line layout with a process-wide width cache,
// outlined text bitmaps and word wrap. Every call may come from any thread; the interface thread
// is the usual caller.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plinq {

// Font ids; any other id means FONT_MONO.
inline constexpr uint8_t FONT_MONO = 0, FONT_MEDIUM = 1, FONT_SEMIBOLD = 2, FONT_BOLD = 3,
                         FONT_TEXT = 4, FONT_TEXT_MEDIUM = 5, FONT_TEXT_SEMIBOLD = 6,
                         FONT_ICONS = 7;

// Whole pixels; descent is the positive distance below the baseline.
struct FontMetrics {
  float ascent;
  float descent;
};
FontMetrics font_metrics(uint8_t font, float size);

// Width in pixels of one line of text; cached per (size bits, font, text), the cache emptied
// once it passes TEXT_WIDTH_CACHE_MAX entries.
float text_width(uint8_t font, std::string_view text, float size);

// Breaks at single spaces and line feeds only; a word wider than max_width stands alone.
std::vector<std::string> wrap_lines(uint8_t font, std::string_view text, float size,
                                    float max_width);

// RGBA8 with straight alpha, rows top to bottom. anchor_x is the text's left end, middle or
// right end (by alignment); baseline_y is measured down from the top row.
struct TextBitmap {
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  float anchor_x = 0, baseline_y = 0;
};

// No bitmap is wider or taller than this by default: a texture beyond the device's limit would
// be fatal, and a long text at a large scale easily passes it.
inline constexpr uint32_t TEXT_BITMAP_MAX_WIDTH = 8192;

// colour: red in the low byte, then green, blue; the high byte is ignored. align: 0 left,
// 1 centre, anything else right. scale sets the padding and the outline width. A text too wide
// for max_width is cut, keeping the part around its anchor (left: its start, right: its end).
// max_width (at least 2) also bounds the height.
TextBitmap render_text(uint8_t font, std::string_view text, float size, uint32_t colour,
                       bool outline, uint8_t outline_alpha, uint8_t align, float scale,
                       uint32_t max_width = TEXT_BITMAP_MAX_WIDTH);
// The same into `out`, reusing its room: a text of glyphs drawn before allocates nothing.
void render_text(TextBitmap& out, uint8_t font, std::string_view text, float size, uint32_t colour,
                 bool outline, uint8_t outline_alpha, uint8_t align, float scale,
                 uint32_t max_width = TEXT_BITMAP_MAX_WIDTH);

}  // namespace plinq
