// Scene::draw: the values all layers share, then the eleven layers in their fixed order.
#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {
namespace {

float setting_number(const Json& obj, std::string_view key, float fallback) {
  auto n = json_number(snap_member(obj, key));
  return n ? static_cast<float>(*n) : fallback;
}

// The alpha and size factor of a shown layer, none for a hidden one. The "layers" and "style"
// objects are looked up once per frame by the caller.
std::optional<ImVec2> layer_values(const SettingsStore& settings, const Json& switches, const Json& styles,
                                   std::string_view name, float base_alpha) {
  // Only the JSON value true shows a layer; nothing else is read for a hidden one.
  const Json& on = snap_member(switches, name);
  if (!on.is_boolean() || !on.get<bool>()) return std::nullopt;
  const Json& style = snap_member(styles, name);
  float alpha = setting_number(style, "alpha", 100) * base_alpha / 100 * settings.get_fade({"layers", name});
  return ImVec2(alpha, setting_number(style, "size", 100) / 100);
}

}  // namespace

LayerFrame scene_frame(const MinimapRect& rect, float scale_setting, double now) {
  LayerFrame f;
  f.rect = rect;
  f.now = now;
  f.map_scale = scale_setting * (f.rect.w / 260) / 100;
  f.scan_radius = world_to_minimap_distance(f.rect, 900);
  f.smoke_radius = world_to_minimap_distance(f.rect, 1200);
  f.target_radius = 8 * f.map_scale - 1;
  return f;
}

LayerFrame scene_frame(const SettingsStore& settings, float area_height, double now) {
  return scene_frame(minimap_rect_from_settings(settings, area_height), settings.get_number("scale", 100), now);
}

std::optional<float> layer_alpha(const SettingsStore& settings, std::string_view layer, float base_alpha) {
  auto v = layer_values(settings, settings.get("layers"), settings.get("style"), layer, base_alpha);
  return v ? std::optional<float>(v->x) : std::nullopt;
}

const SceneRecord& scene_record(DrawCtx& ctx, const Json& snap) {
  if (ctx.record != nullptr && ctx.record->snapshot == &snap) return *ctx.record;
  ctx.scene.own_record.read(snap);
  return ctx.scene.own_record;
}

void Scene::draw(DrawCtx& ctx, const Json& snap, double now, float alpha) {
  // Read once for all layers when the caller has no reading of them.
  const SceneRecord* const given_record = ctx.record;
  const SceneSettings* const given_settings = ctx.read_settings;
  ctx.record = &scene_record(ctx, snap);
  const SceneSettings& cfg = scene_settings(ctx);
  ctx.read_settings = &cfg;
  LayerFrame f = scene_frame(minimap_rect_from(*cfg.rect, ctx.height), cfg.scale, now);
  const float base_alpha = alpha * (cfg.opacity / 100);
  ctx.scene.drawn_panels.clear();
  for (size_t i = 0; i < SCENE_LAYERS.size(); ++i) {
    // Only the JSON value true shows a layer.
    const SceneSettings::Layer& layer = cfg.layers[i];
    if (!layer.shown) continue;
    ctx.alpha = layer.alpha * base_alpha / 100 * layer.fade;
    f.size = layer.size;
    SCENE_LAYERS[i].step(ctx, snap, f);
  }
  ctx.record = given_record;
  ctx.read_settings = given_settings;
}

}  // namespace plinq
