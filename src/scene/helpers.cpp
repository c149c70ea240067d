// The drawing helpers every layer and panel uses: logical pixels in, physical pixels out, tinted
// with the context's alpha.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {
namespace {

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
// A dash and its gap shorter than this share of the circle draw the ring solid: the dash loop
// stays bounded (at most 512 arcs) whatever radius a snapshot or a hand-edited frame gives.
constexpr float MIN_DASH_PERIOD = TWO_PI / 512;

bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A colour's own alpha byte scaled by a 0..1 factor.
uint32_t scaled_alpha(uint32_t abgr, float alpha) {
  return with_alpha(abgr, byte_of(static_cast<float>(abgr >> 24) * alpha));
}

}  // namespace

uint8_t byte_of(float v) {
  float r = round_half_away(v);
  if (std::isnan(r) || r <= 0) return 0;
  return r >= 255 ? 255 : static_cast<uint8_t>(r);
}

uint32_t DrawCtx::tint() const { return with_alpha(0x00FFFFFFu, alpha_byte(alpha)); }

float DrawCtx::snap(float physical) const { return preview ? physical : round_half_away(physical); }

void DrawCtx::area_circle(float cx, float cy, float r, uint32_t fill, uint32_t ring, RingStyle style) {
  const ImVec2 c(cx * scale, cy * scale);
  const float radius = r * scale;
  if (!(r > 0) || !std::isfinite(r) || !(radius > 0) || !std::isfinite(radius) || !finite(c)) return;
  draw_list->AddCircleFilled(c, radius, scaled_alpha(fill, alpha), 64);
  const uint32_t ring_colour = scaled_alpha(ring, alpha);
  const float thickness = 1.5f * scale;

  const float dash = style.dash / r, gap = style.gap / r;
  const bool dashed = style.kind == 1 && dash > 0 && gap >= 0 && std::isfinite(dash + gap) &&
                      dash + gap >= MIN_DASH_PERIOD;
  if (!dashed) {
    draw_list->AddCircle(c, radius, ring_colour, 64, thickness);
    return;
  }
  for (float a = 0; a < TWO_PI; ) {
    float b = std::min(a + dash, TWO_PI);
    int n = std::max(static_cast<int>(std::ceil(std::fabs(b - a) / TWO_PI * 96)), 4);
    draw_list->PathArcTo(c, radius, a, b, n);
    draw_list->PathStroke(ring_colour, ImDrawFlags_None, thickness);
    a = b + gap;
  }
}

uint32_t panel_bg_color(const SettingsStore& settings, float base_alpha) {
  uint32_t rgb = parse_hex_color(settings.get_str("panel.bg")) & 0x00FFFFFFu;
  // Clamped rather than cut to its low byte: 120 % must not make the panel nearly vanish.
  return with_alpha(rgb, byte_of(settings.get_number("panel.alpha", 100) * base_alpha / 100));
}

}  // namespace plinq
