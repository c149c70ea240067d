// Scene::draw: the values all layers share, then the eleven layers in their fixed order.
#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {

void Scene::draw(DrawCtx& ctx, const Json& snap, double now, float alpha) {
  const SettingsStore& settings = ctx.settings;
  LayerFrame f;
  f.rect = minimap_rect_from_settings(settings, ctx.height);
  f.now = now;
  const float base_alpha = alpha * (settings.get_number("opacity", 100) / 100);
  ctx.scene.drawn_panels.clear();
  f.map_scale = settings.get_number("scale", 100) * (f.rect.w / 260) / 100;
  f.scan_radius = f.rect.w * 900 / WORLD_SIZE;
  f.smoke_radius = f.rect.w * 1200 / WORLD_SIZE;
  f.target_radius = 8 * f.map_scale - 1;

  for (const SceneLayer& layer : SCENE_LAYERS) {
    // Only the JSON value true shows a layer; nothing else is read for a hidden one.
    if (!settings.get_bool(layer.gate_path)) continue;
    ctx.alpha = settings.get_number(layer.alpha_path, 100) * base_alpha / 100 *
                settings.get_fade({"layers", layer.name});
    f.size = settings.get_number(layer.size_path, 100) / 100;
    layer.step(ctx, snap, f);
  }
}

}  // namespace plinq
