// The wisdom-rune layer: a spot being captured shows its capturer on a dark disc, ringed amber
// for an enemy or unknown capturer and blue for an ally; an untouched rune shows a green check.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "scene/scene.h"
#include "text/text.h"

namespace plinq {
namespace {

constexpr uint32_t RING_ENEMY = 0x0024B2FFu;  // #ffb224
constexpr uint32_t RING_ALLY = 0x00FFA952u;   // #52a9ff
constexpr uint32_t CHECK_RGB = 0x8CD63Du;     // #3dd68c
constexpr std::string_view CHECK_GLYPH = "\xEF\x80\x8C";  // U+F00C

bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void Scene::draw_wis(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const SceneRecord& rec = scene_record(ctx, snap);
  const std::vector<SceneWisdom>& spots = rec.wisdom;
  if (spots.empty()) return;
  const NameRefs& enemies = rec.enemy_names;
  const float s = ctx.scale;
  const float r = 8.5f * f.size * f.map_scale;
  const float outer = (r + 1.5f) * s;
  // A disc no draw call can make (from a hand-edited size or scale) is left out; the icon and
  // the glyph have their own size guards.
  const bool disc = outer > 0 && std::isfinite(outer);
  const uint32_t disc_colour = with_alpha(0, byte_of(204 * ctx.alpha));
  const uint8_t ring_alpha = alpha_byte(ctx.alpha);
  const float half = ctx.snap(r * s) / s;
  const float glyph = std::max(ctx.preview ? 12 * f.size * f.map_scale : round_half_away(12 * f.size * f.map_scale), 11.0f);
  const float offset = ctx.preview ? 7 * f.size * f.map_scale : round_half_away(7 * f.size * f.map_scale);

  for (const SceneWisdom& spot : spots) {
    const std::string_view cap = spot.capturer;
    if (cap.empty() && spot.state != "yes") continue;
    ImVec2 p = world_to_minimap(f.rect, static_cast<float>(spot.x), static_cast<float>(spot.y));
    p = {ctx.snap(p.x * s) / s, ctx.snap(p.y * s) / s};
    if (!finite(p)) continue;

    if (cap.empty()) {
      ctx.text(FONT_ICONS, CHECK_GLYPH, glyph, CHECK_RGB, true, 204, 1, p.x + offset,
               ctx.baseline_centred(FONT_ICONS, glyph, p.y - offset));
      continue;
    }
    const bool unknown = cap == "?";
    const ImVec2 c(p.x * s, p.y * s);
    if (disc) add_circle_filled_64(ctx.draw_list, c, outer, disc_colour);
    const NameBuf name = unknown ? NameBuf("rn_8") : hero_icon_name(ctx, strip_hero_prefix(cap), r);
    ctx.icon(name, p.x - half, p.y - half, 2 * half, half);
    const uint32_t ring = unknown || enemies.contains(cap) ? RING_ENEMY : RING_ALLY;
    if (disc) add_circle_64(ctx.draw_list, c, outer, with_alpha(ring, ring_alpha), 2 * s);
  }
}

}  // namespace plinq
