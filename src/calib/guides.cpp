// Snapping guides: while a panel is moved with snapping on, its edges and centre are pulled onto
// the screen's centre and edges, the frame's edges and centre and the other panels' edges and
// centres; a guide that caught the box is drawn across the screen with its name and fades out
// where it was.
#include <algorithm>
#include <cmath>

#include "calib/calib.h"
#include "text/text.h"

namespace plinq {
namespace {

constexpr std::string_view SCREEN_CENTRE = "Центр экрана", SCREEN_EDGE = "Край экрана", MINIMAP = "Мини-карта",
                           MAP_CENTRE = "Центр карты";

}  // namespace

std::pair<SnapGuides, SnapGuides> build_snap_guides(const Calib& calib, size_t moved) {
  const float W = calib.screen_w, H = calib.screen_h;
  const MinimapRect& f = calib.target_rect;
  SnapGuides xs{{{W / 2, SCREEN_CENTRE}, {16, SCREEN_EDGE}, {W - 16, SCREEN_EDGE}, {f.x, MINIMAP},
                 {f.x + f.w, MINIMAP}, {f.x + f.w / 2, MAP_CENTRE}}};
  SnapGuides ys{{{H / 2, SCREEN_CENTRE}, {16, SCREEN_EDGE}, {H - 16, SCREEN_EDGE}, {f.y, MINIMAP},
                 {f.y + f.h, MINIMAP}, {f.y + f.h / 2, MAP_CENTRE}}};
  const std::array<PanelRect, 3> boxes = calib_panel_rects(calib);
  size_t n = 6;
  for (size_t j = 0; j < boxes.size(); ++j) {
    if (j == moved) continue;
    const PanelRect& b = boxes[j];
    const std::string_view label = CALIB_PANELS[j].label;
    xs[n] = {b.x, label};
    ys[n] = {b.y, label};
    xs[n + 1] = {b.x + b.w, label};
    ys[n + 1] = {b.y + b.h, label};
    xs[n + 2] = {b.x + b.w / 2, label};
    ys[n + 2] = {b.y + b.h / 2, label};
    n += 3;
  }
  return {xs, ys};
}

std::optional<SnapResult> snap_to_guides(float start, float size, std::span<const SnapGuide> guides) {
  std::optional<SnapResult> taken;
  float best = 0;
  // Start edge, then centre, then end edge: on equal distances the earlier pass and guide win.
  for (const float offset : {0.0f, size / 2, size}) {
    const float r = start + offset;
    for (const SnapGuide& g : guides) {
      const float d = std::fabs(r - g.position);
      if (!(d <= 8) || (taken && !(d < best))) continue;
      taken = SnapResult{g.position - offset, {g.position, g.label}};
      best = d;
    }
  }
  return taken;
}

void Calib::draw_guides(const CalibDrawCtx& ctx, float mx, float my) {
  const float s = ctx.scale, W = screen_w, H = screen_h;
  for (size_t a = 0; a < 2; ++a) {
    if (const auto& hit = snap_hits[a]) last_guides[a] = {hit->line, hit->label};
    const float g = anim(a == 0 ? "guide:0" : "guide:1", snap_hits[a] ? 1.0f : 0.0f);
    if (g <= 0) continue;
    const float p = last_guides[a].position;
    const std::string_view label = last_guides[a].label;
    const ImU32 colour = calib_colour(ctx, 79, 127, 224, 255 * g);
    float lx, ly;
    if (a == 0) {
      ctx.draw_list->AddRectFilled({p * s, 0}, {(p + 1) * s, H * s}, colour);
      lx = p + 6;
      ly = std::max(my - 26, 8.0f);
    } else {
      ctx.draw_list->AddRectFilled({0, p * s}, {W * s, (p + 1) * s}, colour);
      lx = std::min(mx + 16, W - 130);
      ly = p + 6;
    }
    const float tw = text_width(FONT_TEXT_SEMIBOLD, label, 11);
    ctx.draw_list->AddRectFilled({lx * s, ly * s}, {(lx + tw + 14) * s, (ly + 20) * s}, colour, 6 * s);
    calib_text(ctx, FONT_TEXT_SEMIBOLD, label, 11, 0xFFFFFF, 1, lx + (tw + 14) / 2, ly + 10,
               static_cast<uint8_t>(colour >> IM_COL32_A_SHIFT));
  }
}

}  // namespace plinq
