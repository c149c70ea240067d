// Face choice per character, runs by face, shaping on unscaled fonts and the width cache.
#include "text/layout.h"

#include <bit>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/lease_pool.h"

namespace plinq {

// Text becomes code points, code points become runs that share one face, and runs become placed
// glyphs whose summed advances are the line's width. The layout loop tries the primary face, then
// the secondary, then the system one, and flushes the pending run through shape_run whenever the
// choice changes. One pen position in pixels passes through all the flushes, so runs must be
// flushed in text order. Width queries run the same layout and remember its result under a mutex.
// The decoder needs i < text.size() on entry and moves i by at least one byte, which keeps the
// loop finite.
uint32_t next_utf8(std::string_view text, size_t& i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t n;
  uint32_t cp, min;
  if ((c & 0xE0) == 0xC0) {
    // min is the smallest value that needs this many bytes, so overlong forms can be refused: C0
    // 80 decodes to 0, below 0x80.
    n = 1, cp = c & 0x1Fu, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2, cp = c & 0x0Fu, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3, cp = c & 0x07u, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k <= n; ++k) {
    if (i + k >= text.size()) {
      // Only the lead byte is consumed on failure, so the next call examines the following byte
      // afresh and a valid character there survives.
      ++i;
      return 0xFFFD;
    }
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // E2 82 AC goes 0x2, 0x82, 0x20AC as each continuation byte adds six bits.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += n + 1;
  return cp;
}

namespace {

// None marks both an empty run and a character that no face covers.
enum class Kind : int8_t { None = -1, Primary = 0, Secondary = 1, System = 2 };

struct Run {
  Kind kind = Kind::None;
  std::vector<uint32_t> cps;
};

struct ShapeBuffer {
  hb_buffer_t* buf = hb_buffer_create();
  ~ShapeBuffer() { hb_buffer_destroy(buf); }
};

// Never destroyed: detached threads may still measure while the process ends.
LeasePool<ShapeBuffer>& shape_buffers() {
  static LeasePool<ShapeBuffer>* const POOL = new LeasePool<ShapeBuffer>;
  return *POOL;
}

// Appends the run's glyphs, advances pen past them and leaves the run empty for the next face.
// System runs are mapped one character at a time with nominal advances; the other two faces go
// through HarfBuzz shaping, which sees the whole run. system may be null unless the run is of kind
// System.
void shape_run(Run& run, const FontSet& set, const Face* system, float size,
               std::vector<PlacedGlyph>& glyphs, float& pen) {
  if (run.cps.empty()) return;
  if (run.kind == Kind::System) {
    const float s = size / static_cast<float>(system->upem);
    for (uint32_t cp : run.cps) {
      hb_codepoint_t g;
      if (!system->glyph_of(cp, &g)) continue;
      glyphs.push_back({system, pen, s, static_cast<uint16_t>(g)});
      pen += s * static_cast<float>(hb_font_get_glyph_h_advance(system->font, g));
    }
  } else {
    // Placed glyphs keep this pointer into the set, so the set must outlive the layout.
    const Face* face = run.kind == Kind::Primary ? &set.primary : &set.secondary;
    const float s = size / static_cast<float>(face->upem);
    const auto shape = shape_buffers().take();
    hb_buffer_t* buf = shape->buf;
    // A leased buffer may still hold an earlier run's glyphs.
    hb_buffer_clear_contents(buf);
    const auto n = static_cast<int>(run.cps.size());
    hb_buffer_add_codepoints(buf, run.cps.data(), n, 0, n);
    // The guess reads the buffer's characters, so it has to follow the add and precede shaping.
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face->font, buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    for (unsigned k = 0; k < count; ++k) {
      // The offset shifts this glyph alone, while the advance moves the pen for those after it.
      // After shaping, codepoint holds a glyph index. With size 20 and 1000 units per em, an
      // advance of 500 is 10 pixels.
      glyphs.push_back({face, pen + s * static_cast<float>(pos[k].x_offset), s,
                        static_cast<uint16_t>(info[k].codepoint)});
      pen += s * static_cast<float>(pos[k].x_advance);
    }
  }
  run.cps.clear();
  run.kind = Kind::None;
}

}  // namespace

void layout_text_with(TextLayout& out, const FontSet& set, const Face* (*system)(), std::string_view text,
                      float size) {
  out.glyphs.clear();
  float pen = 0;
  // Reused by every layout of the thread, so laying out a known text allocates nothing.
  thread_local Run run;
  run.cps.clear();
  run.kind = Kind::None;
  const Face* sys = nullptr;
  bool sys_asked = false;
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = next_utf8(text, i);
    hb_codepoint_t g;
    Kind kind = Kind::None;
    if (set.primary.glyph_of(cp, &g)) {
      kind = Kind::Primary;
    } else if (set.secondary.glyph_of(cp, &g)) {
      kind = Kind::Secondary;
    } else {
      // The flag remembers a null answer too, so the fallback is requested at most once per
      // layout.
      if (!sys_asked) sys = system(), sys_asked = true;
      if (sys != nullptr && sys->glyph_of(cp, &g)) kind = Kind::System;
    }
    // Flushing comes before the new character is stored, since a run's characters must all belong
    // to its kind. The first character also gets here, with an empty run that returns at once.
    if (kind != run.kind) shape_run(run, set, sys, size, out.glyphs, pen);
    if (kind == Kind::None) continue;  // dropped: no glyph, no advance, and it splits the run
    run.kind = kind;
    run.cps.push_back(cp);
  }
  shape_run(run, set, sys, size, out.glyphs, pen);
  out.width = pen;
}

TextLayout layout_text_with(const FontSet& set, const Face* (*system)(), std::string_view text, float size) {
  TextLayout out;
  layout_text_with(out, set, system, text, size);
  return out;
}

TextLayout layout_text(uint8_t font, std::string_view text, float size) {
  return layout_text_with(font_set(font), system_font, text, size);
}

void layout_text(TextLayout& out, uint8_t font, std::string_view text, float size) {
  layout_text_with(out, font_set(font), system_font, text, size);
}

// ---- width cache -----------------------------------------------------------------------------

namespace {

// size holds the float's bit pattern, so sizes match only when bit-identical.
struct KeyView {
  uint32_t size;
  uint8_t font;
  std::string_view text;
  bool operator==(const KeyView&) const = default;
};

struct WidthKey {
  uint32_t size;
  uint8_t font;
  std::string text;
};

KeyView view(const KeyView& k) { return k; }
// The result borrows the key's string and must not outlive it.
KeyView view(const WidthKey& k) { return {k.size, k.font, k.text}; }

// Lookups by a view of the key, so a hit allocates nothing.
struct KeyHash {
  using is_transparent = void;
  template <class K>
  size_t operator()(const K& key) const {
    // Both key forms are hashed through the same view, as transparent lookup requires equal keys
    // to hash equally. The font fills the low 8 bits below the size, so the two don't overlap
    // before mixing.
    const KeyView k = view(key);
    const size_t h = std::hash<std::string_view>{}(k.text);
    return h ^ ((static_cast<size_t>(k.size) << 8 | k.font) * 0x9E3779B97F4A7C15ull);
  }
};

struct KeyEq {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return view(a) == view(b);
  }
};

struct WidthCache {
  std::mutex mutex;
  std::unordered_map<WidthKey, float, KeyHash, KeyEq> map;
};

// Never destroyed: detached threads may still measure while the process ends.
WidthCache& width_cache() {
  static WidthCache* const CACHE = new WidthCache;
  return *CACHE;
}

}  // namespace

float text_width(uint8_t font, std::string_view text, float size) {
  WidthCache& cache = width_cache();
  const KeyView key{std::bit_cast<uint32_t>(size), font, text};
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.map.find(key); it != cache.map.end()) return it->second;
  }
  const float width = layout_text(font, text, size).width;  // outside the lock
  // Another thread may have measured the same text meanwhile; insert_or_assign then just replaces
  // its entry.
  std::lock_guard lock(cache.mutex);
  // Texts from a snapshot (hero names) could otherwise grow it without end; it refills on demand.
  if (cache.map.size() >= TEXT_WIDTH_CACHE_MAX) cache.map.clear();
  cache.map.insert_or_assign(WidthKey{key.size, font, std::string(text)}, width);
  return width;
}

size_t text_width_cache_size() {
  WidthCache& cache = width_cache();
  std::lock_guard lock(cache.mutex);
  return cache.map.size();
}

}  // namespace plinq
