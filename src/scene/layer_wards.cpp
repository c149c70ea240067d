// The wards layer: enemy ward icons with their vision circles; flagged wards get a dashed ring
// and a dimmed icon.
#include "base/num.h"
#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {
namespace {

struct WardKind {
  std::string_view icon;
  uint32_t fill, ring;
};

}  // namespace

void Scene::draw_wards(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const float layer_alpha = ctx.alpha;
  const SceneSettings& cfg = scene_settings(ctx);
  const uint32_t obs = cfg.obs;
  const uint32_t sentry = cfg.sentry;
  const WardKind observer_kind{"eye_obs", with_alpha(obs, 20), with_alpha(obs, 153)};
  const WardKind sentry_kind{"eye_sentry", with_alpha(sentry, 18), with_alpha(sentry, 170)};
  const float vision = cfg.ward_vision;
  float side = 9 * f.size * f.map_scale;
  if (!ctx.preview) side = round_half_away(side);

  for (const SceneWard& ward : scene_record(ctx, snap).wards) {
    if (ward.allied) continue;
    const ImVec2 p = world_to_minimap(f.rect, static_cast<float>(ward.x), static_cast<float>(ward.y));
    const WardKind& kind = ward.observer ? observer_kind : sentry_kind;
    const bool flagged = ward.flagged;
    if (vision > 0) {
      ctx.alpha = vision * layer_alpha;
      // A huge "r" becomes an infinite radius here, which area_circle refuses like a negative one.
      const float r = world_to_minimap_distance(f.rect, static_cast<float>(ward.radius));
      ctx.area_circle(p.x, p.y, r, kind.fill, kind.ring, flagged ? ring_dashed(4, 3) : RING_SOLID);
    }
    ctx.alpha = flagged ? 0.75f * layer_alpha : layer_alpha;
    ctx.icon(kind.icon, p.x - side / 2, p.y - side / 2, side, 0);
    ctx.alpha = layer_alpha;
  }
}

}  // namespace plinq
