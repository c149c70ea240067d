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

LayerFrame scene_frame(const SettingsStore& settings, float area_height, double now) {
  LayerFrame f;
  f.rect = minimap_rect_from_settings(settings, area_height);
  f.now = now;
  f.map_scale = settings.get_number("scale", 100) * (f.rect.w / 260) / 100;
  f.scan_radius = world_to_minimap_distance(f.rect, 900);
  f.smoke_radius = world_to_minimap_distance(f.rect, 1200);
  f.target_radius = 8 * f.map_scale - 1;
  return f;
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
  // Read once for all layers when the caller has no record of it.
  const SceneRecord* const given = ctx.record;
  ctx.record = &scene_record(ctx, snap);
  const SettingsStore& settings = ctx.settings;
  LayerFrame f = scene_frame(settings, ctx.height, now);
  const float base_alpha = alpha * (settings.get_number("opacity", 100) / 100);
  ctx.scene.drawn_panels.clear();
  const Json& switches = settings.get("layers");
  const Json& styles = settings.get("style");
  for (const SceneLayer& layer : SCENE_LAYERS) {
    auto v = layer_values(settings, switches, styles, layer.name, base_alpha);
    if (!v) continue;
    ctx.alpha = v->x;
    f.size = v->y;
    layer.step(ctx, snap, f);
  }
  ctx.record = given;
}

}  // namespace plinq
