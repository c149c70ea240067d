// The rounded background box of the timers, enemies and notifications panels.
#include "base/num.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"

namespace plinq {

PanelLook panel_look(const SettingsStore& settings, float base_alpha) {
  PanelLook look;
  look.fill = panel_bg_color(settings, base_alpha);
  look.border = with_alpha(0x00FFFFFFu, byte_of(31 * settings.get_fade({"panel", "line"})));
  look.radius = settings.get_number("panel.radius", 100);
  return look;
}

void draw_panel_box(DrawCtx& ctx, const PanelLook& look, float x, float y, float w, float h, float radius_unit) {
  // Whole pixels in every mode, so boxes of one size share one cached texture.
  const float x0 = round_half_away(x * ctx.scale), y0 = round_half_away(y * ctx.scale);
  const float x1 = round_half_away((x + w) * ctx.scale), y1 = round_half_away((y + h) * ctx.scale);
  if (!(x1 - x0 >= 1) || !(y1 - y0 >= 1)) return;  // empty or not a number; the store refuses oversizes
  const float radius = round_half_away(radius_unit * look.radius / 100) * ctx.scale;
  auto tex = ctx.textures.round_rect_texture(ctx.renderer, saturate<uint32_t>(x1 - x0), saturate<uint32_t>(y1 - y0),
                                             radius, look.fill, look.border);
  if (tex) ctx.draw_list->AddImage(*tex, {x0, y0}, {x1, y1}, {0, 0}, {1, 1}, ctx.tint());
}

}  // namespace plinq
