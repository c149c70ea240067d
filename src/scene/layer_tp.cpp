// The teleport layer: each destination with its hero, a ring emptying as the time runs out, an
// arrow from the start and a countdown.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "config/settings.h"
#include "scene/scene.h"
#include "text/text.h"

namespace plinq {
namespace {

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
// Angles run from the right and screen y grows downward, so minus a quarter turn is twelve
// o'clock, where the ring begins.
constexpr float UP = -std::numbers::pi_v<float> / 2;

bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

ImVec2 physical(ImVec2 p, float s) { return {p.x * s, p.y * s}; }

// What every teleport of one call shares.
struct TpLook {
  uint32_t rgb = 0;
  float arrow = 0, timer = 0;  // the switches' fades
  float q = 0;
  float text_size = 0;
  uint32_t disc = 0, ring = 0, arrow_colour = 0;
};

// Seconds with one decimal, the decimal point written as a comma: "2,3", "12,0".
std::string_view countdown_text(double remaining, std::array<char, 400>& buf) {
  // The largest double has 309 digits before the point, so 400 chars hold any finite value with
  // one decimal.
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), remaining, std::chars_format::fixed, 1);
  if (res.ec != std::errc()) return {};
  std::replace(buf.data(), res.ptr, '.', ',');
  return {buf.data(), static_cast<size_t>(res.ptr - buf.data())};
}

void draw_arrow(DrawCtx& ctx, const TpLook& look, const LayerFrame& f, const SceneTeleport& tp, ImVec2 to) {
  const ImVec2 from = world_to_minimap(f.rect, static_cast<float>(tp.fx), static_cast<float>(tp.fy));
  // Without a usable start only the arrow is dropped; the caller goes on to draw the destination.
  if (!finite(from)) return;
  const float s = ctx.scale, q = look.q;
  const float a = std::atan2(to.y - from.y, to.x - from.x);
  // The tip stops one unit outside the disc: with q 1 it lies 11 units from the destination, while
  // the disc's radius is 10.
  const ImVec2 end(to.x - (8 * q + 3) * std::cos(a), to.y - (8 * q + 3) * std::sin(a));
  const ImVec2 left(end.x - 6 * q * std::cos(a - 0.5f), end.y - 6 * q * std::sin(a - 0.5f));
  const ImVec2 right(end.x - 6 * q * std::cos(a + 0.5f), end.y - 6 * q * std::sin(a + 0.5f));
  ctx.draw_list->AddLine(physical(from, s), physical(end, s), look.arrow_colour, 2 * s);
  ctx.draw_list->AddTriangleFilled(physical(end, s), physical(left, s), physical(right, s), look.arrow_colour);
}

void draw_teleport(DrawCtx& ctx, const TpLook& look, const LayerFrame& f, const SceneTeleport& tp) {
  const double st = tp.start, duration = tp.duration;
  const std::optional<double> end = tp.end;
  // An explicit end wins over the planned one, and either way the mark lingers 0.2 s. Start 100,
  // duration 3 and end 101.5 hide it after 101.7, while the countdown still runs toward 103.
  if (f.now > (end ? *end : st + duration) + 0.2) return;
  // Held at 0 so that the lingering 0.2 s shows no negative time.
  const double remaining = std::max(st + duration - f.now, 0.0);
  const ImVec2 to = world_to_minimap(f.rect, static_cast<float>(tp.tx), static_cast<float>(tp.ty));
  if (!finite(to)) return;
  const float s = ctx.scale, q = look.q, a = ctx.alpha;

  if (look.arrow > 0 && tp.has_from) draw_arrow(ctx, look, f, tp, to);

  const ImVec2 centre = physical(to, s);
  const float radius = (8 * q + 2) * s;
  const bool has_circle = radius > 0 && std::isfinite(radius);
  if (has_circle) add_circle_filled_64(ctx.draw_list, centre, radius, look.disc);

  const float icon_r = 8 * q - 1;
  const NameBuf icon = hero_icon_name(ctx, hero_short_name(tp.name), icon_r);
  // Size and centre are snapped in physical pixels, then divided by the scale because ctx.icon
  // takes logical units.
  const float half = ctx.snap(icon_r * s), cx = ctx.snap(centre.x), cy = ctx.snap(centre.y);
  ctx.icon(icon, (cx - half) / s, (cy - half) / s, 2 * half / s, half / s);

  if (has_circle) {
    // A start a little ahead of the clock must not draw more than the full circle.
    const double left = remaining / duration;
    // A zero duration with nothing remaining gives NaN, which fails both comparisons and so leaves
    // the ring empty.
    const float sweep = TWO_PI * static_cast<float>(left > 1 ? 1 : (left > 0 ? left : 0));
    int segments = static_cast<int>(std::ceil(96 * sweep / TWO_PI));
    // ImGui picks its own count when given 0, so an empty sweep must not pass it on. A quarter
    // left uses about 24 segments.
    if (segments < 5) segments = 4;
    ctx.draw_list->PathArcTo(centre, radius, UP, UP + sweep, segments);
    ctx.draw_list->PathStroke(look.ring, ImDrawFlags_None, 2.5f * s);
  }

  if (look.timer > 0) {
    ctx.alpha = a * look.timer;
    std::array<char, 400> buf;
    const float baseline = ctx.baseline_below(FONT_SEMIBOLD, look.text_size, to.y + 8 * q + 3);
    ctx.text(FONT_SEMIBOLD, countdown_text(remaining, buf), look.text_size, look.rgb & 0x00FFFFFFu, true, 217, 1,
             to.x, baseline);
    // The next teleport takes ctx.alpha as its starting value, so the timer's fade must not stay
    // in it.
    ctx.alpha = a;
  }
}

}  // namespace

void Scene::draw_tp(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const SceneSettings& cfg = scene_settings(ctx);
  TpLook look;
  look.rgb = cfg.tp;
  look.arrow = cfg.tp_arrow;
  look.timer = cfg.tp_timer;
  look.q = f.size * f.map_scale;
  look.text_size = std::max(8.5f * look.q, 9.0f);
  if (!ctx.preview) look.text_size = round_half_away(look.text_size);
  // Draw-list calls know nothing of ctx.alpha, so it is folded into these colours once, before the
  // loop.
  look.disc = with_alpha(0, byte_of(204 * ctx.alpha));
  look.ring = with_alpha(look.rgb, byte_of(255 * ctx.alpha));
  look.arrow_colour = with_alpha(look.rgb, byte_of(255 * look.arrow * ctx.alpha));

  for (const SceneTeleport& tp : scene_record(ctx, snap).teleports) {
    if (tp.drawn) draw_teleport(ctx, look, f, tp);
  }
}

}  // namespace plinq
