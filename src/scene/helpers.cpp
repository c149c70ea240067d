// The drawing helpers every layer and panel uses: logical pixels in, physical pixels out, tinted
// with the context's alpha.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"
#include "text/text.h"

namespace plinq {
namespace {

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
// A dash and its gap shorter than this share of the circle draw the ring solid: the dash loop
// stays bounded (at most 512 arcs) whatever radius a snapshot or a hand-edited frame gives.
constexpr float MIN_DASH_PERIOD = TWO_PI / 512;

bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A texture size that can be asked for: finite and within the device's limit. Anything else (a
// hand-edited size, an overflowing product) draws nothing.
bool drawable(const TextureDevice& device, float w, float h) {
  const float limit = static_cast<float>(device.max_texture_size());
  return std::isfinite(w) && std::isfinite(h) && w <= limit && h <= limit;
}

uint32_t whole_pixels(float v) { return saturate<uint32_t>(v); }

// A colour's own alpha byte scaled by a 0..1 factor.
uint32_t scaled_alpha(uint32_t abgr, float alpha) {
  return with_alpha(abgr, byte_of(static_cast<float>(abgr >> 24) * alpha));
}

// Area circles are the bulk of a busy frame (every ward has one), and Dear ImGui works out two
// sines and cosines per point of a circle. These give the very points of AddCircleFilled and
// AddCircle with N segments from directions worked out once.
template <int N>
const std::array<ImVec2, N>& circle_directions() {
  static const std::array<ImVec2, N> table = [] {
    std::array<ImVec2, N> t;
    const float a_max = TWO_PI * (N - 1.0f) / N;
    for (int i = 0; i < N; ++i) {
      const float a = (static_cast<float>(i) / (N - 1.0f)) * a_max;
      t[static_cast<size_t>(i)] = {std::cos(a), std::sin(a)};
    }
    return t;
  }();
  return table;
}

template <int N>
void circle_path(ImDrawList* list, ImVec2 c, float r) {
  list->_Path.reserve(list->_Path.Size + N);
  for (const ImVec2& d : circle_directions<N>()) list->_Path.push_back(ImVec2(c.x + d.x * r, c.y + d.y * r));
}

template <int N>
void add_circle_filled_n(ImDrawList* list, ImVec2 c, float r, ImU32 colour) {
  if ((colour & IM_COL32_A_MASK) == 0 || r < 0.5f) return;
  circle_path<N>(list, c, r);
  list->PathFillConvex(colour);
}

// AddCircle strokes half a pixel inside the radius, and nothing once that is under half a pixel.
template <int N>
void add_circle_n(ImDrawList* list, ImVec2 c, float r, ImU32 colour, float thickness) {
  if ((colour & IM_COL32_A_MASK) == 0 || r < 1.0f) return;
  circle_path<N>(list, c, r - 0.5f);
  list->PathStroke(colour, ImDrawFlags_Closed, thickness);
}

// The arcs of a dashed ring as PathArcTo(c, r, a, b, n) would make them, n + 1 points each from
// a + (i / n) × (b − a). Patterns are few (a style's dash over a layer's radius); a scene whose
// radii keep changing (a preview's animation) empties its cache now and then.
const DashPattern& dash_pattern(Scene& scene, float dash, float gap) {
  const uint64_t key = (uint64_t{std::bit_cast<uint32_t>(dash)} << 32) | std::bit_cast<uint32_t>(gap);
  if (auto it = scene.dash_patterns.find(key); it != scene.dash_patterns.end()) return it->second;
  if (scene.dash_patterns.size() >= 64) scene.dash_patterns.clear();
  DashPattern& p = scene.dash_patterns[key];
  for (float a = 0; a < TWO_PI; ) {
    const float b = std::min(a + dash, TWO_PI);
    const int n = std::max(static_cast<int>(std::ceil(std::fabs(b - a) / TWO_PI * 96)), 4);
    for (int i = 0; i <= n; ++i) {
      const float t = a + (static_cast<float>(i) / static_cast<float>(n)) * (b - a);
      p.directions.push_back({std::cos(t), std::sin(t)});
    }
    p.points.push_back(static_cast<uint32_t>(n + 1));
    a = b + gap;
  }
  return p;
}

}  // namespace

void add_circle_filled_64(ImDrawList* list, ImVec2 c, float r, ImU32 colour) {
  add_circle_filled_n<64>(list, c, r, colour);
}
void add_circle_64(ImDrawList* list, ImVec2 c, float r, ImU32 colour, float thickness) {
  add_circle_n<64>(list, c, r, colour, thickness);
}
void add_circle_filled_24(ImDrawList* list, ImVec2 c, float r, ImU32 colour) {
  add_circle_filled_n<24>(list, c, r, colour);
}
void add_circle_24(ImDrawList* list, ImVec2 c, float r, ImU32 colour, float thickness) {
  add_circle_n<24>(list, c, r, colour, thickness);
}

uint8_t byte_of(float v) {
  float r = round_half_away(v);
  if (std::isnan(r) || r <= 0) return 0;
  return r >= 255 ? 255 : static_cast<uint8_t>(r);
}

uint32_t DrawCtx::tint() const { return with_alpha(0x00FFFFFFu, alpha_byte(alpha)); }

float DrawCtx::snap(float physical) const { return preview ? physical : round_half_away(physical); }

float DrawCtx::image(std::string_view name, float x, float y, float h) {
  const std::optional<ImVec2> size = textures.image_size(name);
  const float w = size ? round_half_away(h * size->x / size->y) : round_half_away(h);
  ImVec2 tl, extent;
  std::optional<ImTextureRef> tex;
  if (exact()) {
    extent = {std::max(w * scale, 1.0f), std::max(h * scale, 1.0f)};
    tl = {x * scale, y * scale};
    if (!drawable(renderer, extent.x, extent.y) || !finite(tl)) return w;
    tex = textures.texture_linear(renderer, name, extent.x, extent.y);
  } else {
    extent = {std::max(round_half_away(w * scale), 1.0f), std::max(round_half_away(h * scale), 1.0f)};
    tl = {round_half_away(x * scale), round_half_away(y * scale)};
    if (!drawable(renderer, extent.x, extent.y) || !finite(tl)) return w;
    tex = textures.texture(renderer, name, whole_pixels(extent.x), whole_pixels(extent.y), false);
  }
  if (tex) draw_list->AddImage(*tex, tl, {tl.x + extent.x, tl.y + extent.y}, {0, 0}, {1, 1}, tint());
  return w;
}

void DrawCtx::text(uint8_t font, std::string_view str, float size, uint32_t rgb, bool outline,
                   uint8_t outline_alpha, uint8_t align, float x, float baseline_y) {
  const float px = size * scale;
  // A text taller than a texture can be is as undrawable as an oversized image.
  if (str.empty() || !(px > 0) || !drawable(renderer, px, px) || !std::isfinite(x) || !std::isfinite(baseline_y)) return;
  ImVec2 tl, br;
  TextTexture tt;
  if (exact()) {
    const float whole = std::ceil(px);
    const float k = px / whole;
    tt = textures.text_texture(renderer, font, str, whole, rgb, outline, outline_alpha, align, scale);
    if (tt.tex.GetTexID() == ImTextureID_Invalid) return;
    renderer.mark_linear(tt.tex.GetTexID());
    tl = {x * scale - tt.anchor_x * k, baseline_y - tt.baseline_y * k};
    br = {tl.x + static_cast<float>(tt.width) * k, tl.y + static_cast<float>(tt.height) * k};
  } else {
    tt = textures.text_texture(renderer, font, str, px, rgb, outline, outline_alpha, align, scale);
    if (tt.tex.GetTexID() == ImTextureID_Invalid) return;
    tl = {round_half_away(x * scale) - tt.anchor_x, baseline_y - tt.baseline_y};
    br = {tl.x + static_cast<float>(tt.width), tl.y + static_cast<float>(tt.height)};
  }
  draw_list->AddImage(tt.tex, tl, br, {0, 0}, {1, 1}, tint());
}

float DrawCtx::baseline_centred(uint8_t font, float size, float y) const {
  FontMetrics m = font_metrics(font, size * scale);
  return snap(y * scale) + round_half_away((m.ascent - m.descent) / 2);
}

float DrawCtx::baseline_below(uint8_t font, float size, float top) const {
  return snap(top * scale) + font_metrics(font, size * scale).ascent;
}

void DrawCtx::icon(std::string_view name, float x, float y, float side, float rounding) {
  ImVec2 tl;
  float s;
  std::optional<ImTextureRef> tex;
  if (exact()) {
    s = std::max(side * scale, 1.0f);
    tl = {x * scale, y * scale};
    if (!drawable(renderer, s, s) || !finite(tl)) return;
    tex = textures.texture_linear(renderer, name, s, s);
  } else {
    s = std::max(round_half_away(side * scale), 1.0f);
    tl = {round_half_away(x * scale), round_half_away(y * scale)};
    if (!drawable(renderer, s, s) || !finite(tl)) return;
    tex = textures.texture(renderer, name, whole_pixels(s), whole_pixels(s), false);
  }
  if (!tex) return;
  const float r = std::isfinite(rounding) ? rounding * scale : 0.0f;
  draw_list->AddImageRounded(*tex, tl, {tl.x + s, tl.y + s}, {0, 0}, {1, 1}, tint(), r, ImDrawFlags_None);
}

NameBuf hero_icon_name(const DrawCtx& ctx, std::string_view short_name, float size) {
  if (ctx.preview == 0 && 2 * size * ctx.scale <= 30) return NameBuf("mm_", short_name);
  NameBuf portrait("portrait_", short_name);
  if (ctx.textures.image_size(portrait)) return portrait;
  return NameBuf("mm_", short_name);
}

void DrawCtx::area_circle(float cx, float cy, float r, uint32_t fill, uint32_t ring, RingStyle style) {
  const ImVec2 c(cx * scale, cy * scale);
  const float radius = r * scale;
  if (!(r > 0) || !std::isfinite(r) || !(radius > 0) || !std::isfinite(radius) || !finite(c)) return;
  // Wholly outside the drawing area it would only be clipped away: a zoomed menu preview has
  // marks far off its box, and their dashed rings are the dearest thing it draws.
  const float reach = radius + 1.5f * scale;
  if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > width * scale || c.y - reach > height * scale) return;
  add_circle_filled_64(draw_list, c, radius, scaled_alpha(fill, alpha));
  const uint32_t ring_colour = scaled_alpha(ring, alpha);
  const float thickness = 1.5f * scale;

  const float dash = style.dash / r, gap = style.gap / r;
  const bool dashed = style.kind == 1 && dash > 0 && gap >= 0 && std::isfinite(dash + gap) &&
                      dash + gap >= MIN_DASH_PERIOD;
  if (!dashed) {
    add_circle_64(draw_list, c, radius, ring_colour, thickness);
    return;
  }
  // PathArcTo draws a single point, which strokes to nothing, under half a pixel.
  if (radius < 0.5f) return;
  const DashPattern& pattern = dash_pattern(scene, dash, gap);
  const ImVec2* d = pattern.directions.data();
  for (uint32_t n : pattern.points) {
    ImVector<ImVec2>& path = draw_list->_Path;
    path.reserve(path.Size + static_cast<int>(n));
    for (uint32_t i = 0; i < n; ++i, ++d) path.push_back(ImVec2(c.x + d->x * radius, c.y + d->y * radius));
    draw_list->PathStroke(ring_colour, ImDrawFlags_None, thickness);
  }
}

uint32_t panel_bg_color(uint32_t rgb, float alpha_setting, float base_alpha) {
  // Clamped rather than cut to its low byte: 120 % must not make the panel nearly vanish.
  return with_alpha(rgb, byte_of(alpha_setting * base_alpha / 100));
}

uint32_t panel_bg_color(const SettingsStore& settings, float base_alpha) {
  return panel_bg_color(parse_hex_color(settings.get_str("panel.bg")) & 0x00FFFFFFu,
                        settings.get_number("panel.alpha", 100), base_alpha);
}

}  // namespace plinq
