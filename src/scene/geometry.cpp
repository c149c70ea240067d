// Shared geometry: the minimap frame, world-to-minimap mapping, the panel placement rule and
// the slide tween.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {
namespace {

float r(float v) { return round_half_away(v); }

// "lay" → key → "s": a number (0 counting as 1), kept within 0.6..2; 1 otherwise.
float panel_scale(const Json& lay, std::string_view key) {
  auto s = json_f64(snap_member(lay, key), "s");
  float v = s ? static_cast<float>(*s) : 1.0f;
  if (v == 0.0f) v = 1.0f;
  return std::min(std::max(v, 0.6f), 2.0f);
}

}  // namespace

// World y grows upward and map y downward, so v is measured from the top edge: y = HALF lands on
// rect.y. Points beyond the world are not clamped and fall outside the rect.
ImVec2 world_to_minimap(const MinimapRect& rect, float x, float y) {
  constexpr float HALF = static_cast<float>(WORLD_HALF_SIZE), SIZE = static_cast<float>(WORLD_SIZE);
  float u = (x + HALF) / SIZE;
  float v = (HALF - y) / SIZE;
  return {rect.x + u * rect.w, rect.y + v * rect.h};
}

// A square in the bottom-left corner with the same margin left and below: height 1080 gives margin
// 5, side 262 and y = 1080 - 262 - 5 = 813.
MinimapRect default_minimap_rect(float height) {
  float x = r(0.005f * height);
  float side = r(0.243f * height);
  return {x, height - side - x, side, side};
}

MinimapRect minimap_rect_from(const Json& rect, float area_height) {
  if (!rect.is_object()) return default_minimap_rect(area_height);
  auto f = [&](std::string_view key) { return static_cast<float>(snap_number(rect, key)); };
  return {f("x"), f("y"), f("w"), f("h")};
}

MinimapRect minimap_rect_from_settings(const SettingsStore& settings, float area_height) {
  return minimap_rect_from(settings.get("rect"), area_height);
}

// Parts are rounded before they are multiplied, so cells and gaps stay whole pixels. For the last
// form at s = 1.1 the width is 3 * 20 + 2 * 7 + 2 * 4 = 82, where rounding 74 * 1.1 would give 81.
ImVec2 panel_size(std::string_view key, float s) {
  if (key == "T") return {r(300 * s), r(22 * s)};
  if (key == "N") return {r(260 * s), 3 * r(30 * s) + 2 * r(5 * s)};
  return {3 * r(18 * s) + 2 * r(6 * s) + 2 * r(4 * s), 4 * r(3 * s) + 5 * r(22 * s) + 2 * r(6 * s)};
}

PanelRect place_panel(const Json& lay, std::string_view key, const MinimapRect& rect, float width,
                      float height) {
  const float s = panel_scale(lay, key);
  PanelRect p{0, 0, 0, 0, s};
  if (key != "T" && key != "N" && key != "E") return p;
  const ImVec2 size = panel_size(key, s);
  p.w = size.x;
  p.h = size.y;
  if (key == "T") {
    p.x = rect.x;
    p.y = rect.y - r(28 * s);
  } else if (key == "N") {
    // The default spot clears "T" at its default spot, hence that panel's scale; a stored position
    // of "T" is not followed.
    const float st = panel_scale(lay, "T");
    p.x = rect.x;
    p.y = rect.y - r(28 * s) - r(34 * st) - p.h;
  } else {
    p.x = rect.x + rect.w + r(6 * s);
    p.y = rect.y + rect.h - p.h;
  }
  const Json& stored = snap_member(lay, key);
  auto x = json_f64(stored, "x");
  auto y = json_f64(stored, "y");
  // Half a stored position is ignored.
  if (x && y) {
    p.x = static_cast<float>(*x);
    p.y = static_cast<float>(*y);
  }
  // The lower bound is applied last, so a panel larger than the area starts at 0 and overflows
  // right or down.
  p.x = std::max(0.0f, std::min(p.x, width - p.w));
  p.y = std::max(0.0f, std::min(p.y, height - p.h));
  return p;
}

PanelRect Scene::panel_rect(const DrawCtx& ctx, std::string_view key, const MinimapRect& rect) {
  // The frame's reading serves only if it came from this context's own store.
  const Json& lay = ctx.read_settings != nullptr && ctx.read_settings->store == &ctx.settings ? *ctx.read_settings->lay
                                                                                             : ctx.settings.get("lay");
  return place_panel(lay, key, rect, ctx.width, ctx.height);
}

ImVec2 SlideTween::at(double now) const {
  float t = clampf(static_cast<float>((now - start) / 0.28), 0.0f, 1.0f);
  // Solve X(u) = t for the timing curve (0.4, 0, 0.2, 1) by bisection.
  auto bezier_x = [](float u) { return 3 * (1 - u) * (1 - u) * u * 0.4f + 3 * (1 - u) * u * u * 0.2f + u * u * u; };
  // X rises with u, so halving the interval closes in on the one solution.
  float lo = 0, hi = 1;
  for (int i = 0; i < 24; ++i) {
    float mid = (lo + hi) / 2;
    if (bezier_x(mid) < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  float u = (lo + hi) / 2;
  // With u = 0.5, X is 0.35 and e is 0.5: half the way is covered after 35% of the time.
  float e = 3 * (1 - u) * u * u + u * u * u;
  return {from_x + (to_x - from_x) * e, from_y + (to_y - from_y) * e};
}

ImVec2 SlideTween::update(float tx, float ty, double now) {
  // A new target restarts the slide from the point reached so far, so nothing jumps; smaller
  // changes leave it running.
  if (std::fabs(tx - to_x) > 0.01f || std::fabs(ty - to_y) > 0.01f) {
    ImVec2 p = at(now);
    *this = {p.x, p.y, tx, ty, now};
  }
  return at(now);
}

}  // namespace plinq
