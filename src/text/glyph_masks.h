#pragma once
// One glyph's coverage as render_text lays it into a text's bitmap (inside the text module).
// The countdowns and labels of a frame recur with new digits every second: their glyphs recur at
// the same places, so each glyph's fill and outline coverage, as the rasteriser gives it for
// that place and bitmap size, is kept process-wide and a new text is only laid together from it.
// Laying spans is independent of order (raster.h), so the bitmap is the one the whole line's path
// gives.
#include <cstdint>
#include <memory>
#include <vector>

#include "text/layout.h"
#include "text/raster.h"

namespace plinq {

using GlyphSpans = std::vector<CoverageSpan>;

struct GlyphFill {
  GlyphSpans spans;
  bool has_outline = false;  // the glyph added anything to the path
  bool finite = true;        // every point of it is finite
};

// Adds the glyph's outline (from its glyf, CFF or CFF2 data) to the path, a point (x, y) in font
// units becoming (origin_x + x × unit_scale, baseline − y × unit_scale).
void glyph_outline(const PlacedGlyph& pg, float origin_x, float baseline, Path& path);

// The glyph filled with its pen at origin_x and its baseline at baseline, in a bitmap of
// width × height.
std::shared_ptr<const GlyphFill> glyph_fill(const PlacedGlyph& pg, float origin_x, float baseline,
                                            uint32_t width, uint32_t height);
// The glyph's outline stroke of stroke_width there.
std::shared_ptr<const GlyphSpans> glyph_stroke_spans(const PlacedGlyph& pg, float stroke_width, float origin_x,
                                                     float baseline, uint32_t width, uint32_t height);

}  // namespace plinq
