// The charge layer: a hero charging at a target, moved between reports by dead reckoning.
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/num.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"

namespace plinq {
namespace {

bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The charge's speed: it only ever moves forward, so a negative or unreadable one stands still.
double charge_speed(const Json& c) {
  const double v = snap_number(c, "spd");
  return std::isfinite(v) && v > 0 ? v : 0;
}

// Moves `track` toward the target: by the speed over the program time passed, plus a new
// report's lead along the direction of travel; never backward and never past the target.
void advance(ChargeTrack& track, const Json& c, double v, double program_now) {
  if (!json_is_number(c, "tx")) return;  // nothing to steer by: the track stays as it is
  const double dx = snap_number(c, "tx") - track.x, dy = snap_number(c, "ty") - track.y;
  const double dist = std::hypot(dx, dy);
  if (!(dist > 0) || !std::isfinite(dist)) {
    track.last_step = program_now;
    return;
  }
  const double ux = dx / dist, uy = dy / dist;
  double step = v * std::max(program_now - track.last_step, 0.0);
  const double pt = snap_number(c, "pt");
  if (!(pt == track.position_time)) {
    const double lead = (snap_number(c, "x") - track.x) * ux + (snap_number(c, "y") - track.y) * uy;
    if (lead > 0) step += lead;
    track.position_time = pt;
  }
  const double move = step > dist ? dist : (step > 0 ? step : 0);
  track.x += ux * move;
  track.y += uy * move;
  track.last_step = program_now;
}

// A new track at the latest report carried forward by the time since it was taken, stopping at
// the target.
ChargeTrack fresh_track(const Json& c, double now, double v, double program_now) {
  ChargeTrack t{snap_number(c, "st"), snap_number(c, "x"), snap_number(c, "y"), snap_number(c, "pt"), program_now};
  if (!json_is_number(c, "tx")) return t;
  const double dx = snap_number(c, "tx") - t.x, dy = snap_number(c, "ty") - t.y;
  const double dist = std::hypot(dx, dy);
  if (!(dist > 0) || !std::isfinite(dist)) return t;
  const double run = std::max(now - t.position_time, 0.0) * v;
  const double move = std::isnan(run) ? dist : std::min(dist, run);
  t.x += dx / dist * move;
  t.y += dy / dist * move;
  return t;
}

bool charger_visible(const SceneRecord& rec, std::string_view charger) {
  for (const SceneHero& h : rec.heroes)
    if (h.name == charger && h.visible) return true;
  return false;
}

}  // namespace

void Scene::draw_charge(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const SceneSettings& cfg = scene_settings(ctx);
  const Json* charge = active_charge(snap, *cfg.charge_off);
  if (charge == nullptr) return;
  const Json& c = *charge;
  const float s = ctx.scale;
  const uint32_t rgb = cfg.charge;
  const float line = cfg.charge_line;

  std::optional<ImVec2> target;
  if (json_is_number(c, "tx")) {
    const ImVec2 t = world_to_minimap(f.rect, static_cast<float>(snap_number(c, "tx")),
                                      static_cast<float>(snap_number(c, "ty")));
    if (finite(t)) target = t;
  }

  // Sample snapshots show whom the charge is aimed at.
  if (target && c.contains("demo")) {
    const NameBuf icon = hero_icon_name(ctx, hero_short_name(snap_text(c, "tg")), f.target_radius);
    const float x = ctx.snap(target->x * s), y = ctx.snap(target->y * s), r = ctx.snap(f.target_radius * s);
    ctx.icon(icon, x / s - r / s, y / s - r / s, 2 * r / s, r / s);
  }

  if (!json_is_number(c, "x")) return;
  const double v = charge_speed(c), program_now = ctx.scene.clock();
  std::optional<ChargeTrack>& track = ctx.scene.charge_track;
  // A visible charger is drawn where it is reported, never held back by the old track.
  if (!track || !(track->charge_id == snap_number(c, "st")) || charger_visible(scene_record(ctx, snap), snap_text(c, "n"))) {
    track = fresh_track(c, f.now, v, program_now);
  } else {
    advance(*track, c, v, program_now);
  }

  const ImVec2 mark = world_to_minimap(f.rect, static_cast<float>(track->x), static_cast<float>(track->y));
  if (!finite(mark)) return;
  if (target && line > 0) {
    const uint32_t colour = with_alpha(rgb, alpha_byte(ctx.alpha * line));
    ctx.draw_list->AddLine({mark.x * s, mark.y * s}, {target->x * s, target->y * s}, colour, 2 * s);
  }

  // The minimap sprite is drawn at a whole multiple of its own width, so it stays sharp.
  const NameBuf name("mm_", hero_short_name(snap_text(c, "n")));
  ctx.textures.texture(ctx.renderer, name, 1, 1, true);  // starts the download
  const std::optional<ImVec2> image = ctx.textures.image_size(name);
  if (!image || !(image->x > 0)) return;
  const float base = 13 * f.map_scale * f.size;
  float times = round_half_away(2 * base / image->x);
  if (!(times >= 1)) times = 1;
  const float side = round_half_away(times * image->x * s);
  if (!(side <= static_cast<float>(ctx.renderer.max_texture_size()))) return;
  const uint32_t px = saturate<uint32_t>(side);
  const std::optional<ImTextureRef> tex = ctx.textures.texture(ctx.renderer, name, px, px, true);
  if (!tex) return;
  const ImVec2 tl(round_half_away(mark.x * s - side * 0.5f), round_half_away(mark.y * s - side * 0.5f));
  if (!finite(tl)) return;
  ctx.draw_list->AddImage(*tex, tl, {tl.x + side, tl.y + side}, {0, 0}, {1, 1}, ctx.tint());
}

}  // namespace plinq
