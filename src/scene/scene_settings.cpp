// SceneSettings::read: the settings the layers use, read once.
#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {
namespace {

// The fallback stands in whenever json_number yields no value for the member, so one unusable
// entry leaves the other settings of its object in force.
float number_or(const Json& obj, std::string_view key, float fallback) {
  auto n = json_number(snap_member(obj, key));
  return n ? static_cast<float>(*n) : fallback;
}

}  // namespace

// Cheap to call often: the full read runs only when the store is another object or its version has
// moved on.
void SceneSettings::refresh(const SettingsStore& s) {
  if (store != &s || version_ != s.version()) read(s);
}

void SceneSettings::read(const SettingsStore& s) {
  store = &s;
  version_ = s.version();
  // These four are addresses of values inside the store, not copies. The store must outlive this
  // object, and a changed store needs a new read before they are used again.
  rect = &s.get("rect");
  lay = &s.get("lay");
  charge_off = &s.get("chargeOff");
  picks = &s.get("enemy.pick");
  scale = s.get_number("scale", 100);
  opacity = s.get_number("opacity", 100);
  const Json& switches = s.get("layers");
  const Json& styles = s.get("style");
  for (size_t i = 0; i < SCENE_LAYERS.size(); ++i) {
    const std::string_view name = SCENE_LAYERS[i].name;
    const Json& on = snap_member(switches, name);
    const Json& style = snap_member(styles, name);
    // Anything but a real boolean counts as off; the type is tested first because get<bool> throws
    // on other types. Alpha stays a percentage while size becomes a factor: a stored 150 gives
    // 1.5, a missing one 1.
    layers[i] = {on.is_boolean() && on.get<bool>(), number_or(style, "alpha", 100), number_or(style, "size", 100) / 100,
                 s.get_fade({"layers", name})};
  }
  charge_layer = s.get_bool("layers.charge");
  smoke = parse_hex_color(s.get_str("style.smoke.color"));
  scan = parse_hex_color(s.get_str("style.scan.color"));
  obs = parse_hex_color(s.get_str("style.wards.obs"));
  sentry = parse_hex_color(s.get_str("style.wards.sentry"));
  lotus = parse_hex_color(s.get_str("style.lotus.color"));
  tp = parse_hex_color(s.get_str("style.tp.color"));
  charge = parse_hex_color(s.get_str("style.charge.color"));
  ward_vision = s.get_fade({"layers", "wardr"});
  const Json& fog = s.get("style.fog");
  fog_style = snap_text(fog, "style");
  fog_ring_style = snap_text(fog, "ring");
  fog_ring = parse_hex_color(snap_text(fog, "color"));
  fog_max = s.get_number("style.fog.max", 90);
  fog_timer = s.get_fade({"style", "fog", "timer"});
  fog_fade = s.get_fade({"style", "fog", "fade"});
  tp_arrow = s.get_fade({"style", "tp", "arrow"});
  tp_timer = s.get_fade({"style", "tp", "timer"});
  charge_line = s.get_fade({"style", "charge", "line"});
  enemy_abilities = s.get_str("enemy.abil");
  enemy_bb = s.get_fade({"enemy", "bb"});
  timer_rosh = s.get_fade({"timers", "rosh"});
  timer_aegis = s.get_fade({"timers", "aegis"});
  timer_glyph = s.get_fade({"timers", "glyph"});
  timer_scan = s.get_fade({"timers", "scan"});
  // The mask clears the top byte and leaves the three colour bytes; the panel's opacity is read on
  // its own below.
  panel_rgb = parse_hex_color(s.get_str("panel.bg")) & 0x00FFFFFFu;
  panel_alpha = s.get_number("panel.alpha", 100);
  panel_line = s.get_fade({"panel", "line"});
  panel_radius = s.get_number("panel.radius", 100);
  const Json& switches_of_cards = s.get("notify");
  for (size_t i = 0; i < NOTIFY_KINDS.size(); ++i) {
    const Json& stored = snap_member(switches_of_cards, NOTIFY_KINDS[i]);
    // An empty entry means that nothing is stored for this kind, which a reader can tell apart
    // from a stored value that turns it off.
    notify[i] = stored.is_null() ? std::nullopt : std::optional<float>(s.get_fade({"notify", NOTIFY_KINDS[i]}));
  }
}

// Relies on read filling notify in the order of NOTIFY_KINDS. An unknown kind and a kind with
// nothing stored both give nullopt.
std::optional<float> SceneSettings::notify_switch(std::string_view kind) const {
  for (size_t i = 0; i < NOTIFY_KINDS.size(); ++i)
    if (NOTIFY_KINDS[i] == kind) return notify[i];
  return std::nullopt;
}

// Settings already read are used only if they came from this context's store. Their version is not
// compared here, so whoever sets read_settings must have refreshed them. Otherwise each call reads
// everything again into the scene's own copy, which the returned reference points at.
const SceneSettings& scene_settings(DrawCtx& ctx) {
  if (ctx.read_settings != nullptr && ctx.read_settings->store == &ctx.settings) return *ctx.read_settings;
  ctx.scene.own_settings.read(ctx.settings);
  return ctx.scene.own_settings;
}

}  // namespace plinq
