// The smoke layer: smokes on the map as dashed area circles with the smoke icon, for 15 s.
#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {

void Scene::draw_smoke(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const uint32_t colour = scene_settings(ctx).smoke;
  const uint32_t fill = with_alpha(colour, 46), ring = with_alpha(colour, 204);
  const float s = ctx.scale;
  const float half = ctx.snap(5 * f.size * f.map_scale * s);
  for (const SceneSmoke& smoke : scene_record(ctx, snap).smokes) {
    if (smoke.broken) continue;
    // No lower bound: a smoke stamped slightly ahead of our clock still shows.
    if (f.now - smoke.start > 15) continue;
    const ImVec2 p = world_to_minimap(f.rect, static_cast<float>(smoke.x), static_cast<float>(smoke.y));
    ctx.area_circle(p.x, p.y, f.smoke_radius, fill, ring, ring_dashed(4, 3));
    const float cx = ctx.snap(p.x * s), cy = ctx.snap(p.y * s);
    ctx.icon("item_smoke_of_deceit", (cx - half) / s, (cy - half) / s, 2 * half / s, half / s);
  }
}

}  // namespace plinq
