// The scan layer: enemy scans with a known place, as pulsing area circles for 10 s.
#include <cmath>

#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {

void Scene::draw_scan(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const std::vector<SceneScan>& scans = scene_record(ctx, snap).scans;
  if (scans.empty()) return;
  const uint32_t colour = scene_settings(ctx).scan;
  // The pulse runs on the program clock, so every scan beats in step even while the service
  // clock stands still.
  const double pulse = 0.12 + 0.08 * std::sin(4 * ctx.scene.clock());
  const uint32_t fill = with_alpha(colour, byte_of(static_cast<float>(255 * pulse)));
  const uint32_t ring = with_alpha(colour, 255);
  for (const SceneScan& scan : scans) {
    if (!scan.placed) continue;  // known to have happened, but not where
    if (scan.allied) continue;
    if (f.now - scan.time > 10) continue;
    const ImVec2 p = world_to_minimap(f.rect, static_cast<float>(scan.x), static_cast<float>(scan.y));
    ctx.area_circle(p.x, p.y, f.scan_radius, fill, ring, RING_SOLID);
  }
}

}  // namespace plinq
