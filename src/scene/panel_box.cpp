// The rounded background box the three panels draw under their content.
#include <cmath>

#include "base/num.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"

namespace plinq {

// The setting is a percentage of unit, with 100 as the fallback: unit 12 at 50 gives 6.
float panel_corner_radius(const SettingsStore& settings, float unit) {
  return round_half_away(unit * settings.get_number("panel.radius", 100) / 100);
}

float panel_corner_radius(const SceneSettings& cfg, float unit) { return round_half_away(unit * cfg.panel_radius / 100); }

// Only the fill takes base_alpha; the white border follows its own fade and has alpha 31 of 255
// when that is 1.
PanelLook panel_look(const SettingsStore& settings, float base_alpha) {
  return {panel_bg_color(settings, base_alpha),
          with_alpha(0x00FFFFFFu, byte_of(31 * settings.get_fade({"panel", "line"})))};
}

PanelLook panel_look(const SceneSettings& cfg, float base_alpha) {
  return {panel_bg_color(cfg.panel_rgb, cfg.panel_alpha, base_alpha), with_alpha(0x00FFFFFFu, byte_of(31 * cfg.panel_line))};
}

void draw_panel_box(DrawCtx& ctx, const PanelLook& look, const PanelBox& box, float radius) {
  const float s = ctx.scale;
  // Whole physical pixels in every mode: the shape cache is keyed by the pixel size.
  const ImVec2 tl(round_half_away(box.x * s), round_half_away(box.y * s));
  // The far edges are rounded from the sum, not from a rounded width: at scale 1, x 10.4 and w
  // 20.4 span 10 to 31, where a rounded width would end at 30.
  const ImVec2 br(round_half_away((box.x + box.w) * s), round_half_away((box.y + box.h) * s));
  if (!std::isfinite(tl.x) || !std::isfinite(tl.y) || !std::isfinite(br.x) || !std::isfinite(br.y)) return;
  auto tex = ctx.textures.round_rect_texture(ctx.renderer, saturate<uint32_t>(br.x - tl.x),
                                             saturate<uint32_t>(br.y - tl.y), radius * s, look.fill, look.border);
  // Fill and border are already in the texture, so only the tint is applied here.
  if (tex) ctx.draw_list->AddImage(*tex, tl, br, {0, 0}, {1, 1}, ctx.tint());
}

}  // namespace plinq
