// The calibration record: its creation, the per-frame time step and easing, the keyed
// animation values, and the per-frame entry that draws what both screens share (the dimming
// around the frame, the reference dots, the live heroes) before handing over to a screen.
#include "calib/calib.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "config/clock.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {
namespace {

MinimapRect rect_from_settings(const SettingsStore& settings, float screen_h) {
  const Json& rect = settings.get("rect");
  if (!rect.is_object()) return default_minimap_rect(screen_h);
  auto member = [&](std::string_view key) { return static_cast<float>(snap_number(rect, key)); };
  return {member("x"), member("y"), member("w"), member("h")};
}

// v eased toward t by k, landing on t once closer than `land`.
float ease(float v, float t, float k, float land) {
  // With t 100, k 0.3 and land 0.05, a v of 99.95 gives 99.965, which is 0.035 away, so 100 is
  // returned. Without the landing the value would creep on in ever smaller steps.
  float next = v + k * (t - v);
  return std::fabs(t - next) < land ? t : next;
}

bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A snapshot number as a 32-bit float; none beyond the float range, where the conversion
// itself would be undefined.
std::optional<float> finite_float(double v) {
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too.
  if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))) return std::nullopt;
  return static_cast<float>(v);
}

}  // namespace

// The shown rectangle and panels start on their targets, so nothing glides in on the first frame.
// A button already held at creation counts as down before, so it is not taken for a press.
Calib::Calib(const SettingsStore& settings, float screen_w, float screen_h, bool left_down,
             std::function<double()> clock_fn)
    : lay(settings.get("lay")),
      screen_w(screen_w),
      screen_h(screen_h),
      left_was_down(left_down),
      clock(clock_fn ? std::move(clock_fn) : std::function<double()>(program_seconds)) {
  target_rect = rect_from_settings(settings, screen_h);
  shown_rect = target_rect;
  const Json& stored_snap = settings.get("snap");
  snap = stored_snap.is_boolean() && stored_snap.get<bool>();
  last_tick = clock();
  for (size_t i = 0; i < CALIB_PANELS.size(); ++i) shown_panels[i] = panel_rect(CALIB_PANELS[i].key);
}

void Calib::tick() {
  const double now = clock();
  const double d = std::max(now - last_tick, 0.0);
  // The cap keeps a long stall from finishing every animation in one jump. A clock that steps back
  // gives a step of 0, and the next one is measured from the new time.
  dt = static_cast<float>(std::min(d, 0.1));
  last_tick = now;
  const float e = mode == CalibMode::Open ? dt : -dt;
  // A full fade takes 0.18 s either way, about 11 frames at 60 per second.
  fade = std::min(std::max(fade + e / 0.18f, 0.0f), 1.0f);
  // The exponential makes the easing independent of the frame rate: two half steps cover the same
  // distance as one whole step. At 1/60 s, k is about 0.31.
  ease_toward_targets(1 - std::exp(-dt / 0.045f));
}

void Calib::ease_toward_targets(float k) {
  shown_rect.x = ease(shown_rect.x, target_rect.x, k, 0.05f);
  shown_rect.y = ease(shown_rect.y, target_rect.y, k, 0.05f);
  shown_rect.w = ease(shown_rect.w, target_rect.w, k, 0.05f);
  shown_rect.h = ease(shown_rect.h, target_rect.h, k, 0.05f);
  for (size_t i = 0; i < CALIB_PANELS.size(); ++i) {
    const PanelRect p = panel_rect(CALIB_PANELS[i].key);
    PanelRect& s = shown_panels[i];
    s.x = ease(s.x, p.x, k, 0.05f);
    s.y = ease(s.y, p.y, k, 0.05f);
    s.s = ease(s.s, p.s, k, 0.002f);
    // Width and height follow from the eased s.s instead of being eased themselves, so they match
    // it on every frame.
    const ImVec2 size = panel_size(CALIB_PANELS[i].key, s.s);
    s.w = size.x;
    s.h = size.y;
  }
}

// Moves a stored value linearly, 0 to 1 in 0.16 s, and smooths only the returned copy; storing the
// smoothed value would distort the next step. An id seen for the first time starts at its target,
// so it does not animate. The map is shared with glide, so one id must not be used with both.
float Calib::anim(std::string_view id, float target) {
  auto it = anims.find(id);
  if (it == anims.end()) it = anims.emplace(std::string(id), target).first;
  float& v = it->second;
  const float step = dt / 0.16f;
  if (std::fabs(v - target) <= step) {
    v = target;
  } else {
    v += v < target ? step : -step;
  }
  return smoothstep01(v);
}

CalibMode Calib::draw(CalibDrawCtx ctx, const Json* snapshot, SettingsStore& settings, float mouse_x, float mouse_y,
                      bool left_down, std::vector<KeyPress> keys) {
  // Taken before a screen runs, so clicks, keys and the cursor go by the mode the frame began
  // with.
  const bool open = mode == CalibMode::Open;
  const bool press = left_down && !left_was_down;
  // Updated in every mode, so a button held down across frames gives a single press.
  left_was_down = left_down;
  const float a = smoothstep01(fade);
  ctx.alpha = a;
  uint32_t cursor = idc::ARROW;
  ImDrawList* list = ctx.draw_list;
  const float s = ctx.scale;

  // Everything outside the frame darkened, at most to 89/255.
  const MinimapRect& r = shown_rect;
  const ImU32 dim = calib_colour(ctx, 0, 0, 0, 89);
  const float W = screen_w, H = screen_h;
  // The top and bottom bands span the whole width and the side bands only the frame's height. They
  // must not overlap, or the translucent black would darken the corners twice.
  list->AddRectFilled({0, 0}, {W * s, r.y * s}, dim);
  list->AddRectFilled({0, (r.y + r.h) * s}, {W * s, H * s}, dim);
  list->AddRectFilled({0, r.y * s}, {r.x * s, (r.y + r.h) * s}, dim);
  list->AddRectFilled({(r.x + r.w) * s, r.y * s}, {W * s, (r.y + r.h) * s}, dim);

  // The reference buildings on the frame.
  const ImU32 black = calib_colour(ctx, 0, 0, 0, 255), blue = calib_colour(ctx, 79, 127, 224, 255);
  for (const Json& point : snap_array(calib_points(), "points")) {
    // Coordinates are percentages of the frame: 50 in a frame at x 10 with width 200 lands on 110
    // before scaling. A missing or non-numeric one counts as 0.
    const double px = point.is_array() && point.size() > 0 ? json_number(point[0]).value_or(0) : 0;
    const double py = point.is_array() && point.size() > 1 ? json_number(point[1]).value_or(0) : 0;
    const ImVec2 c((r.x + static_cast<float>(px) / 100 * r.w) * s, (r.y + static_cast<float>(py) / 100 * r.h) * s);
    calib_dot(list, c, 5 * s, black);
    calib_dot(list, c, 3.5f * s, blue);
  }

  // Live heroes: own team always, enemies only while visible. Team numbers saturate and a
  // position that is not finite as a 32-bit float draws nothing.
  if (snapshot != nullptr && snapshot->is_object()) {
    const int64_t me = snap_int(*snapshot, "me");
    for (const Json& hero : snap_array(*snapshot, "h")) {
      if (!hero.is_object() || !snap_flag(hero, "a")) continue;
      if (snap_int(hero, "tm") != me && !snap_flag(hero, "v")) continue;
      const std::optional<float> wx = finite_float(snap_number(hero, "x")), wy = finite_float(snap_number(hero, "y"));
      if (!wx || !wy) continue;
      const ImVec2 m = world_to_minimap(r, *wx, *wy);
      const ImVec2 c(m.x * s, m.y * s);
      // The wider black ring goes first and shows 0.75 units on each side of the blue one.
      calib_ring(list, c, 7 * s, black, 3 * s);
      calib_ring(list, c, 7 * s, blue, 1.5f * s);
    }
  }

  const bool clicked = open && press;
  // While fading out, the screen is still drawn but gets no clicks or keys.
  if (!open) keys.clear();
  if (!wizard) {
    frame_screen(ctx, settings, mouse_x, mouse_y, left_down, clicked, keys, cursor);
  } else {
    wizard_screen(ctx, mouse_x, mouse_y, clicked, keys, cursor);
  }

  OVERLAY_CURSOR.store(open ? cursor : 0u);
  // Open is reported until the fade has run down to 0, so the closing animation can finish; only
  // then does the real mode come out.
  if (mode == CalibMode::Open || fade > 0) return CalibMode::Open;
  // Needed when the mode left Open during this call with fade still at 0, since the store above
  // went by the earlier mode.
  OVERLAY_CURSOR.store(0);
  return mode;
}

// Exponential approach, covering about 63% of the distance in one time_constant, which must be
// positive. Unlike anim it takes values of any range and has no landing step.
float Calib::glide(std::string_view id, float target, float time_constant) {
  auto it = anims.find(id);
  if (it == anims.end()) it = anims.emplace(std::string(id), target).first;
  it->second += (target - it->second) * (1 - std::exp(-dt / time_constant));
  return it->second;
}

// ---- drawing helpers

void calib_dot(ImDrawList* list, ImVec2 c, float r, uint32_t colour) {
  if (finite(c)) add_circle_filled_24(list, c, r, colour);
}

void calib_ring(ImDrawList* list, ImVec2 c, float r, uint32_t colour, float thickness) {
  if (finite(c)) add_circle_24(list, c, r, colour, thickness);
}

uint32_t calib_colour(const CalibDrawCtx& ctx, uint8_t r, uint8_t g, uint8_t b, float a) {
  return IM_COL32(r, g, b, byte_of(a * ctx.alpha));
}

void calib_text(const CalibDrawCtx& ctx, uint8_t font, std::string_view text, float size, uint32_t rgb, uint8_t align,
                float x, float yc, uint8_t tint_alpha) {
  const float s = ctx.scale;
  const float px = size * s;
  if (text.empty() || tint_alpha == 0 || !(px > 0)) return;
  const TextTexture tt = ctx.store.text_texture(ctx.renderer, font, text, px, rgb, false, 0, align, s);
  if (tt.tex.GetTexID() == ImTextureID_Invalid) return;
  const FontMetrics m = font_metrics(font, px);
  // yc is the vertical middle of the text. With ascent 12 and descent 4 the baseline goes 4 pixels
  // below it, so the text reaches 8 pixels up and 8 down. Rounding before the texture's own
  // offsets are taken off keeps the baseline on a whole pixel.
  const ImVec2 tl(round_half_away(x * s) - tt.anchor_x,
                  round_half_away(yc * s) + round_half_away((m.ascent - m.descent) / 2) - tt.baseline_y);
  if (!finite(tl)) return;
  ctx.draw_list->AddImage(tt.tex, tl, {tl.x + static_cast<float>(tt.width), tl.y + static_cast<float>(tt.height)},
                          {0, 0}, {1, 1}, IM_COL32(255, 255, 255, tint_alpha));
}

namespace {

// A texture side of max(round(v × s), 2) whole pixels; none for a size that cannot be asked for.
std::optional<uint32_t> texture_side(float v) {
  // The argument order matters: std::max returns its first argument when that is NaN, so the check
  // below still sees it. A side of 0.3 becomes 2.
  const float px = std::max(round_half_away(v), 2.0f);
  if (!std::isfinite(px) || px > 16384.0f) return std::nullopt;
  return static_cast<uint32_t>(px);
}

void round_rect_at(const CalibDrawCtx& ctx, ImVec2 tl, float w_px, float h_px, float radius_px, uint32_t fill,
                   uint32_t border, uint8_t tint_alpha) {
  if (tint_alpha == 0 || !finite(tl)) return;
  const std::optional<uint32_t> w = texture_side(w_px), h = texture_side(h_px);
  if (!w || !h) return;
  const auto tex = ctx.store.round_rect_texture(ctx.renderer, *w, *h, radius_px, fill, border);
  if (!tex) return;
  // Drawn at the texture's rounded size, not the requested one, so texels map one to one onto
  // pixels.
  ctx.draw_list->AddImage(*tex, tl, {tl.x + static_cast<float>(*w), tl.y + static_cast<float>(*h)}, {0, 0}, {1, 1},
                          IM_COL32(255, 255, 255, tint_alpha));
}

}  // namespace

void calib_round_rect(const CalibDrawCtx& ctx, float x, float y, float w, float h, float radius, uint32_t fill,
                      uint32_t border, uint8_t tint_alpha) {
  const float s = ctx.scale;
  round_rect_at(ctx, {round_half_away(x * s), round_half_away(y * s)}, w * s, h * s, radius * s, fill, border,
                tint_alpha);
}

void calib_grip(const CalibDrawCtx& ctx, float cx, float cy, float g, uint8_t tint_alpha) {
  const float s = ctx.scale;
  // g from 0 to 1 grows the side from 10 to 13 and the corner radius from 3 to 4, with the grip
  // kept centred on cx, cy.
  const float d = 10 + 3 * g;
  round_rect_at(ctx, {round_half_away((cx - d / 2) * s), round_half_away((cy - d / 2) * s)}, d * s, d * s,
                (3 + g) * s, IM_COL32(255, 255, 255, 255), IM_COL32(79, 127, 224, 255), tint_alpha);
}

}  // namespace plinq
