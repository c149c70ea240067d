// The lotus layer: the number of lotuses at each pool.
#include <charconv>

#include "base/num.h"
#include "config/settings.h"
#include "scene/scene.h"
#include "text/text.h"

namespace plinq {

void Scene::draw_lotus(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const std::vector<SceneLotus>& pools = scene_record(ctx, snap).lotus;
  if (pools.empty()) return;
  // The map scale in eighths: a few text sizes, each one cached bitmap, whatever the frame's width.
  const SceneSettings& cfg = scene_settings(ctx);
  const float eighths = round_half_away(8 * cfg.scale / 100 * f.rect.w / 260) / 8;
  float size = 13 * clampf(eighths, 0.85f, 1.6f) * f.size;
  if (!ctx.preview) size = round_half_away(size);
  const uint32_t rgb = cfg.lotus & 0x00FFFFFFu;

  for (const SceneLotus& pool : pools) {
    const double n = pool.count;
    if (n == 0) continue;  // also a missing or non-numeric "n"
    const ImVec2 p = world_to_minimap(f.rect, static_cast<float>(pool.x), static_cast<float>(pool.y));
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, saturate<int64_t>(n)).ptr;
    ctx.text(FONT_BOLD, std::string_view(digits, static_cast<size_t>(end - digits)), size, rgb, true, 230, 1, p.x,
             ctx.baseline_centred(FONT_BOLD, size, p.y));
  }
}

}  // namespace plinq
