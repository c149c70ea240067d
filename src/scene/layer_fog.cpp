// The fog layer: enemies last seen, marked where they were seen.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/num.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"
#include "text/text.h"

namespace plinq {
namespace {

// One mark to draw. `name` is a view, so the text it points at must outlive the draw; `age` is in
// seconds, and 0 also stands for "no time known".
struct FogMark {
  std::string_view name;
  double x = 0, y = 0;
  double age = 0;
};

// What every mark of one call shares.
struct FogLook {
  // Views into the settings, good only while those stay in place during the call.
  std::string_view style, ring;
  uint32_t ring_rgb = 0;
  double max = 90;
  float timer = 0;
  float radius = 0;  // R, logical pixels
  float alpha = 0, dimmed = 0;
};

// Alive, not visible and of the enemy team.
template <class Unit>
bool hidden_enemy(const Unit& unit, int64_t enemy) {
  return unit.object && unit.team == enemy && unit.alive && !unit.shown;
}

// "0:05", "12:00", "60:00": whole minutes and two-digit seconds.
std::string_view age_text(double age, std::array<char, 32>& buf) {
  // Floors, so 65.9 gives 1:05; a negative age, from a sighting stamped ahead of the clock, reads
  // 0:00.
  const int64_t secs = std::max<int64_t>(saturate<int64_t>(std::floor(age)), 0);
  // Three bytes are held back for the colon and the two second digits written below.
  char* p = std::to_chars(buf.data(), buf.data() + buf.size() - 3, secs / 60).ptr;
  const int64_t rest = secs % 60;
  *p++ = ':';
  *p++ = static_cast<char>('0' + rest / 10);
  *p++ = static_cast<char>('0' + rest % 10);
  // The view points into the caller's `buf`, which must live until the text is drawn.
  return {buf.data(), static_cast<size_t>(p - buf.data())};
}

void draw_mark(DrawCtx& ctx, const FogLook& look, const LayerFrame& f, const FogMark& m) {
  if (m.age > look.max) return;
  const float s = ctx.scale, r = look.radius;
  const ImVec2 at = world_to_minimap(f.rect, static_cast<float>(m.x), static_cast<float>(m.y));
  ImVec2 p(ctx.snap(at.x * s), ctx.snap(at.y * s));
  // Must come before the position is stored: a kept NaN would fail both distance tests below on
  // every later frame and never be replaced.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;

  // A reported position wobbling by a pixel keeps the mark where it was drawn.
  const std::string_view key = limit_snapshot_name(m.name);
  auto kept = ctx.scene.fog_positions.find(key);
  if (kept == ctx.scene.fog_positions.end()) {
    ctx.scene.fog_positions.emplace(std::string(key), p);
  } else if (std::fabs(kept->second.x - p.x) >= 1.5f || std::fabs(kept->second.y - p.y) >= 1.5f) {
    // The distance is taken from the kept place, not from the last report, so slow drift still
    // adds up: kept at 100, a report of 101 stays at 100 and one of 102 moves the mark.
    kept->second = p;
  } else {
    p = kept->second;
  }
  const ImVec2 c(p.x / s, p.y / s);
  const std::string_view short_name = hero_short_name(m.name);
  // With a `max` of 90, a mark dims once it is older than 45 s.
  const float alpha = m.age > look.max / 2 ? look.dimmed : look.alpha;
  ctx.alpha = alpha;

  const float ring_r = r + 1.5f;
  const bool has_circle = ring_r > 0 && std::isfinite(ring_r * s);
  if (look.style == "mm") {
    ctx.icon(NameBuf("mm_", short_name), c.x - r, c.y - r, 2 * r, 0);
  } else {
    // The draw list takes physical pixels, hence `p` and the scaled radius, while the `ctx` calls
    // take logical ones.
    if (has_circle) add_circle_filled_64(ctx.draw_list, p, ring_r * s, with_alpha(0, byte_of(alpha * 204)));
    if (look.style == "portrait") {
      NameBuf image("portrait_", short_name);
      // Falls back to the minimap icon when the store has no size for the portrait.
      if (!ctx.textures.image_size(image)) image = NameBuf("mm_", short_name);
      const float ir = ctx.snap(r * s);
      ctx.icon(image, p.x / s - ir / s, p.y / s - ir / s, 2 * ir / s, ir / s);
    }
  }

  // The ring through the shared helper, whose dash loop is bounded; its disc is left transparent.
  if (look.ring != "none" && has_circle) {
    const RingStyle ring = look.ring == "dash" ? ring_dashed(3, 2) : RING_SOLID;
    ctx.area_circle(c.x, c.y, ring_r, 0, with_alpha(look.ring_rgb, 255), ring);
  }

  // Marks with age 0 never get a timer.
  if (look.timer > 0 && m.age >= 1) {
    ctx.alpha = alpha * look.timer;
    std::array<char, 32> buf;
    float size = std::max(r, 9.0f);
    if (!ctx.preview) size = round_half_away(size);
    ctx.text(FONT_SEMIBOLD, age_text(m.age, buf), size, 0xFFFFFF, true, 217, 1, c.x,
             ctx.baseline_below(FONT_SEMIBOLD, size, c.y + r + 2));
  }
  // Gives the next mark, and the caller, the layer's own alpha back; the early returns above leave
  // before it is changed.
  ctx.alpha = look.alpha;
}

}  // namespace

void Scene::draw_fog(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  if (!snap.is_object()) return;
  const SceneRecord& rec = scene_record(ctx, snap);
  const SceneSettings& cfg = scene_settings(ctx);
  const int64_t enemy = rec.enemy;
  FogLook look;
  look.style = cfg.fog_style;
  look.ring = cfg.fog_ring_style;
  look.ring_rgb = cfg.fog_ring;
  look.max = cfg.fog_max;
  look.timer = cfg.fog_timer;
  const float fade = cfg.fog_fade;
  look.radius = 8.5f * f.size * f.map_scale;
  look.alpha = ctx.alpha;
  // A full fade of 1 leaves 0.6 of the layer's alpha, 0.5 leaves 0.8.
  look.dimmed = ctx.alpha * (1 - 0.4f * fade);

  // While the charge layer is on, it draws the charging hero itself.
  std::optional<std::string_view> charger;
  if (cfg.charge_layer) {
    if (const Json* c = active_charge(snap, *cfg.charge_off)) charger = snap_text(*c, "n");
  }

  for (const SceneHero& h : rec.heroes) {
    if (!hidden_enemy(h, enemy)) continue;
    if (charger && h.name == *charger) continue;
    // A `seen` of 0 gives age 0, so such a mark neither dims nor expires while the hero stays
    // hidden.
    draw_mark(ctx, look, f, {h.name, h.x, h.y, h.seen != 0 ? f.now - h.seen : 0});
  }
  for (const SceneUnit& u : rec.units) {
    if (!hidden_enemy(u, enemy)) continue;
    draw_mark(ctx, look, f, {u.name, u.x, u.y, 0});
  }
}

}  // namespace plinq
