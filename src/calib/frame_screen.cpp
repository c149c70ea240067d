// The frame screen: the square minimap frame and its grips, the three panel boxes with their
// labels and grips, the guides and the side panel; presses become drags, held drags move and
// size the frame or a panel, the arrows nudge the frame, and Enter / Esc end the calibration.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/num.h"
#include "calib/calib.h"
#include "config/settings.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {
namespace {

// Text pieces for the animation ids below; panels use 0 to 2 and corners 0 to 3, so one table
// serves both.
constexpr std::array<std::string_view, 4> DIGITS = {"0", "1", "2", "3"};

// Corners: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; the opposite of c is 3 - c.
ImVec2 corner_of(float x, float y, float w, float h, int c) {
  return {c == 1 || c == 3 ? x + w : x, c >= 2 ? y + h : y};
}

// The grab zone is an 18 by 18 pixel square centred on each corner, so it also reaches 9 pixels
// outside the box. Where zones overlap, the lowest corner number wins.
std::optional<int> corner_hit(float x, float y, float w, float h, float mx, float my) {
  for (int c = 0; c < 4; ++c) {
    const ImVec2 p = corner_of(x, y, w, h, c);
    if (std::fabs(mx - p.x) <= 9 && std::fabs(my - p.y) <= 9) return c;
  }
  return std::nullopt;
}

uint32_t diagonal_cursor(int corner) { return corner == 0 || corner == 3 ? idc::SIZENWSE : idc::SIZENESW; }

// Left and top edges count as inside, right and bottom do not, so a point on the seam of two
// touching boxes belongs to one of them.
bool inside(float x, float y, float w, float h, float mx, float my) {
  return x <= mx && mx < x + w && y <= my && my < y + h;
}

struct FrameHover {
  std::optional<size_t> panel;
  std::optional<int> panel_corner;
  std::optional<int> frame_corner;
  uint32_t frame_corner_cursor = 0;
  bool frame_inside = false;
};

// Later boxes win over earlier ones, a box's corners over its inside; the frame is tested too.
FrameHover hit_test(const MinimapRect& frame, const std::array<PanelRect, 3>& boxes, float mx, float my) {
  FrameHover h;
  // The test comes before the decrement, so the body sees 2, 1, 0 and the unsigned index never
  // wraps inside it. The first box hit ends the search, which means the inside of a later box also
  // hides a corner of an earlier box beneath it.
  for (size_t i = boxes.size(); i-- > 0;) {
    const PanelRect& b = boxes[i];
    if (auto c = corner_hit(b.x, b.y, b.w, b.h, mx, my)) {
      h.panel = i;
      h.panel_corner = c;
      break;
    }
    if (inside(b.x, b.y, b.w, b.h, mx, my)) {
      h.panel = i;
      break;
    }
  }
  // Filled in even when a panel was hit; the users of the result must check the panel first, since
  // panels take precedence over the frame.
  h.frame_corner = corner_hit(frame.x, frame.y, frame.w, frame.h, mx, my);
  if (h.frame_corner) h.frame_corner_cursor = diagonal_cursor(*h.frame_corner);
  h.frame_inside = inside(frame.x, frame.y, frame.w, frame.h, mx, my);
  return h;
}

// The cursor for what lies under the pointer; none leaves it as it is.
std::optional<uint32_t> hover_cursor(const FrameHover& h) {
  if (h.panel) return h.panel_corner ? diagonal_cursor(*h.panel_corner) : idc::SIZEALL;
  if (h.frame_corner) return h.frame_corner_cursor;
  if (h.frame_inside) return idc::SIZEALL;
  return std::nullopt;
}

std::optional<uint32_t> drag_cursor(const CalibDrag& drag) {
  if (auto* f = std::get_if<FrameDrag>(&drag)) {
    if (f->part == 0) return idc::SIZEALL;
    // Parts are corner numbers plus one, so 1 and 4 are the top-left to bottom-right diagonal that
    // diagonal_cursor knows as 0 and 3.
    return f->part == 1 || f->part == 4 ? idc::SIZENWSE : idc::SIZENESW;
  }
  if (std::holds_alternative<PanelMoveDrag>(drag)) return idc::SIZEALL;
  if (auto* r = std::get_if<PanelResizeDrag>(&drag)) return diagonal_cursor(r->corner);
  return std::nullopt;
}

std::optional<size_t> dragged_panel(const CalibDrag& drag) {
  if (auto* m = std::get_if<PanelMoveDrag>(&drag)) return m->panel;
  if (auto* r = std::get_if<PanelResizeDrag>(&drag)) return r->panel;
  return std::nullopt;
}

// A 32-bit value rounded half away from zero, as a JSON floating-point number; not finite: null.
Json rounded_json(float v) {
  const float r = round_half_away(v);
  return std::isfinite(r) ? Json(static_cast<double>(r)) : Json(nullptr);
}

}  // namespace

// Runs before this frame's press is handled, so the highlights follow the drag as the previous
// frame left it. While a drag runs, hover lights nothing here: just the dragged panel and, for a
// resize, its grabbed grip.
void Calib::draw_panel_boxes(const CalibDrawCtx& ctx, std::optional<size_t> hovered, std::optional<int> hovered_corner) {
  const bool no_drag = std::holds_alternative<std::monostate>(drag);
  const std::optional<size_t> dragged = dragged_panel(drag);
  const auto* resize = std::get_if<PanelResizeDrag>(&drag);
  for (size_t i = 0; i < CALIB_PANELS.size(); ++i) {
    const bool lit = dragged == i || (no_drag && hovered == i);
    // Called for unlit panels too, because an id has to be stepped each frame for its highlight to
    // fade back out.
    const float g = anim(NameBuf("box:", DIGITS[i]), lit ? 1.0f : 0.0f);
    const PanelRect& shown = shown_panels[i];
    // The measured box is preferred to the eased layout box, which stands in until a measurement
    // exists.
    const PanelBox box = measured[i] ? *measured[i] : PanelBox{shown.x, shown.y, shown.w, shown.h};
    const uint8_t tint = alpha_byte(ctx.alpha);

    // The border blends with g from faint white (255, 255, 255, alpha 51) to solid blue: at g = 1
    // it is 255 - 176 = 79, 255 - 128 = 127, 255 - 31 = 224, alpha 255.
    calib_round_rect(ctx, box.x - 1, box.y - 1, box.w + 2, box.h + 2, 8, IM_COL32(79, 127, 224, calib_trunc(10 + 20 * g)),
                     IM_COL32(calib_trunc(255 - 176 * g), calib_trunc(255 - 128 * g), calib_trunc(255 - 31 * g),
                              calib_trunc(51 + 204 * g)),
                     tint);

    char label[64];
    // The label is a string_view, so its length is passed explicitly instead of relying on a
    // terminator. A scale of 1.25 prints as 125%.
    const int n = std::snprintf(label, sizeof label, "%.*s  %.0f%%", static_cast<int>(CALIB_PANELS[i].label.size()),
                                CALIB_PANELS[i].label.data(), static_cast<double>(round_half_away(100 * shown.s)));
    // snprintf returns the length it wanted to write, or a negative value on error, so the view is
    // capped at the 63 bytes the buffer can hold and is empty on failure.
    const std::string_view text(label, n > 0 ? std::min(static_cast<size_t>(n), sizeof label - 1) : 0);
    const float tw = text_width(FONT_TEXT_MEDIUM, text, 11);
    // The tag is 20 high and sits 4 above the box. Below y = 26 there is no room for that, so it
    // moves under the box; at exactly 26 it starts at y = 2.
    const float py = box.y < 26 ? box.y + box.h + 4 : box.y - 24;
    const uint8_t label_tint = alpha_byte(ctx.alpha * (0.75f + 0.25f * g));
    calib_round_rect(ctx, box.x, py, tw + 14, 20, 6,
                     IM_COL32(calib_trunc(16 + 63 * g), calib_trunc(17 + 110 * g), calib_trunc(20 + 204 * g),
                              calib_trunc(230 + 25 * g)),
                     0, label_tint);
    calib_text(ctx, FONT_TEXT_MEDIUM, text, 11, 0xFFFFFF, 1, box.x + (tw + 14) / 2, py + 10, label_tint);

    const uint8_t grip_tint = alpha_byte(ctx.alpha * (0.35f + 0.65f * g));
    for (int c = 0; c < 4; ++c) {
      const bool grabbed = resize != nullptr && resize->panel == i && resize->corner == c;
      const bool over = no_drag && hovered == i && hovered_corner == c;
      // Gives each grip its own animation, such as "grip:1:3" for the bottom-right corner of the
      // second panel.
      NameBuf id("grip:", DIGITS[i], ":");
      const float k = anim(id.append(DIGITS[static_cast<size_t>(c)]), grabbed || over ? 1.0f : 0.0f);
      const ImVec2 p = corner_of(box.x, box.y, box.w, box.h, c);
      calib_grip(ctx, p.x, p.y, k, grip_tint);
    }
  }
}

// Hit testing uses the target frame and settled boxes, while the frame is drawn from its eased
// copy. Drawing comes before input is applied, so what a drag or key changes here shows from the
// next frame on.
void Calib::frame_screen(CalibDrawCtx& ctx, SettingsStore& settings, float mx, float my, bool left_down, bool clicked,
                         std::span<const KeyPress> keys, uint32_t& cursor) {
  const float s = ctx.scale;
  const std::array<PanelRect, 3> boxes = calib_panel_rects(*this);
  const FrameHover hover = hit_test(target_rect, boxes, mx, my);
  // Points into the drag variant, so it may be used only until a press or release below replaces
  // the value.
  const auto* frame_drag = std::get_if<FrameDrag>(&drag);

  // The frame outline lights up while hovered or dragged, unless a panel is hovered.
  const bool frame_lit = frame_drag != nullptr || (!hover.panel && (hover.frame_inside || hover.frame_corner));
  const float h = anim("frame", frame_lit ? 1.0f : 0.0f);
  const MinimapRect& r = shown_rect;
  ctx.draw_list->AddRect({r.x * s, r.y * s}, {(r.x + r.w) * s, (r.y + r.h) * s},
                         calib_colour(ctx, 79, 127, 224, 179 + 76 * h), 6 * s, ImDrawFlags_None, (1.5f + 0.5f * h) * s);
  for (int c = 0; c < 4; ++c) {
    const bool over = hover.frame_corner == c && !hover.panel;
    const bool grabbed = frame_drag != nullptr && frame_drag->part == c + 1;
    const float g = anim(NameBuf("frame:", DIGITS[static_cast<size_t>(c)]), over || grabbed ? 1.0f : 0.0f);
    const ImVec2 p = corner_of(r.x, r.y, r.w, r.h, c);
    calib_grip(ctx, p.x, p.y, g, alpha_byte(ctx.alpha));
  }

  draw_panel_boxes(ctx, hover.panel, hover.panel_corner);
  draw_guides(ctx, mx, my);
  const SidePanelResult side = side_panel(ctx, settings, boxes, mx, my, clicked, cursor);
  const bool over_side = inside(side.x, side.y, 340, side.height, mx, my);

  // A press starts a drag on what it hits; presses on the card or while a wizard runs do not.
  if (clicked && !over_side && !wizard) {
    if (hover.panel && hover.panel_corner) {
      const size_t i = *hover.panel;
      const int c = *hover.panel_corner;
      const PanelRect& box = boxes[i];
      const PanelRect place = panel_rect(CALIB_PANELS[i].key);
      // Corner 3 - c is diagonally opposite c, so grabbing top-left (0) anchors bottom-right (3).
      const ImVec2 anchor = corner_of(box.x, box.y, box.w, box.h, 3 - c);
      const ImVec2 grab = corner_of(box.x, box.y, box.w, box.h, c);
      // The offset between drawn box and stored place is captured with the scale it belongs to;
      // apply_drag rescales it later.
      drag = PanelResizeDrag{i, static_cast<uint8_t>(c), box.s, anchor.x, anchor.y, grab.x, grab.y, box.w, box.h,
                             box.x - place.x, box.y - place.y};
    } else if (hover.panel) {
      drag = PanelMoveDrag{*hover.panel, mx, my, boxes[*hover.panel]};
    } else if (hover.frame_corner) {
      // Shifted by one because part 0 means moving the whole frame.
      drag = FrameDrag{static_cast<uint8_t>(*hover.frame_corner + 1), mx, my, target_rect};
    } else if (hover.frame_inside) {
      drag = FrameDrag{0, mx, my, target_rect};
    } else {
      drag = std::monostate{};
    }
  }

  if (left_down) {
    if (!over_side) {
      // A running drag decides the cursor ahead of hover, so it stays steady when the pointer
      // leaves a box that has hit a size or screen limit.
      if (auto c = drag_cursor(drag)) {
        cursor = *c;
      } else if (auto hc = hover_cursor(hover)) {
        cursor = *hc;
      }
    }
    apply_drag(mx, my);
  } else {
    drag = std::monostate{};
    // Clearing the hits lets draw_guides fade the lines out after release.
    snap_hits = {};
    if (!over_side)
      if (auto hc = hover_cursor(hover)) cursor = *hc;
  }

  CalibMode outcome = side.outcome;
  // Keys are applied in queue order after the card's outcome, so the last Enter or Esc wins over
  // both. Arrows queued with Enter still count, since saving happens after the loop.
  for (const KeyPress& key : keys) {
    const float step = key.shift ? 10.0f : 1.0f;
    switch (key.vk) {
      case vk::RETURN: outcome = CalibMode::Done; break;
      case vk::ESCAPE: outcome = CalibMode::Cancelled; break;
      case vk::LEFT: target_rect.x -= step; break;
      case vk::UP: target_rect.y -= step; break;
      case vk::RIGHT: target_rect.x += step; break;
      case vk::DOWN: target_rect.y += step; break;
      default: break;
    }
  }

  if (outcome == CalibMode::Done) {
    // Only the saved copy is rounded to whole pixels, so 100.5 is stored as 101; target_rect keeps
    // its fraction.
    settings.set("rect", Json{{"x", rounded_json(target_rect.x)},
                              {"y", rounded_json(target_rect.y)},
                              {"w", rounded_json(target_rect.w)},
                              {"h", rounded_json(target_rect.h)}});
    settings.set("lay", lay);
    settings.set("calDone", Json(true));
  }
  if (outcome != CalibMode::Open) {
    mode = outcome;
    drag = std::monostate{};
  }
}

// Each drag kind is worked out from the values captured at the press, not from the previous frame.
// Rounding therefore does not build up, and a box held at a limit follows the pointer again once
// it returns. Without a drag nothing happens.
void Calib::apply_drag(float mx, float my) {
  if (auto* f = std::get_if<FrameDrag>(&drag)) {
    const float dx = mx - f->press_x, dy = my - f->press_y;
    const MinimapRect& st = f->start;
    // Square, at least 80, the corner opposite the grabbed one fixed.
    const float left = std::max(st.w - dx, 80.0f), right = std::max(st.w + dx, 80.0f);
    const float up = std::max(st.h - dy, 80.0f), down = std::max(st.h + dy, 80.0f);
    float side = 0;
    switch (f->part) {
      // A plain move keeps the size and is not limited to the screen, unlike panel moves.
      case 0: target_rect = {st.x + dx, st.y + dy, st.w, st.h}; return;
      case 1: side = std::max(left, up); target_rect = {st.x + st.w - side, st.y + st.h - side, side, side}; return;
      case 2: side = std::max(right, up); target_rect = {st.x, st.y + st.h - side, side, side}; return;
      case 3: side = std::max(left, down); target_rect = {st.x + st.w - side, st.y, side, side}; return;
      default: side = std::max(right, down); target_rect = {st.x, st.y, side, side}; return;
    }
  }
  if (auto* m = std::get_if<PanelMoveDrag>(&drag)) {
    const PanelRect& box = m->box;
    float nx = box.x + mx - m->press_x, ny = box.y + my - m->press_y;
    // Hits are rebuilt on every move, so a guide the box has left starts fading at once.
    snap_hits = {};
    if (snap) {
      const auto [xs, ys] = build_snap_guides(*this, m->panel);
      // The axes snap independently, so a box can catch a vertical guide, a horizontal one, both
      // or neither.
      if (auto hx = snap_to_guides(nx, box.w, xs)) {
        nx = hx->start;
        snap_hits[0] = hx->hit;
      }
      if (auto hy = snap_to_guides(ny, box.h, ys)) {
        ny = hy->start;
        snap_hits[1] = hy->hit;
      }
    }
    // The outer max comes last, so a box larger than the screen lands at 0 rather than at a
    // negative position. On a 1920 wide screen a 300 wide box stays within 0 to 1620.
    nx = std::max(std::min(nx, screen_w - box.w), 0.0f);
    ny = std::max(std::min(ny, screen_h - box.h), 0.0f);
    // The place that puts the drawn box at (nx, ny), by the box's offset from its place now rather
    // than at the press: the timers and notifications grow leftwards once their place is in the
    // right half, so that offset changes as a panel crosses the middle of the screen.
    const std::string_view key = CALIB_PANELS[m->panel].key;
    const PanelRect place = panel_rect(key), now = calib_panel_rects(*this)[m->panel];
    // With the place at 1000, the box drawn at 900 and a wanted position of 950, the stored place
    // becomes 1000 + 950 - 900 = 1050, which keeps the offset of -100.
    store_panel(key, place.x + nx - now.x, place.y + ny - now.y, box.s);
    return;
  }
  if (auto* z = std::get_if<PanelResizeDrag>(&drag)) {
    // Pointer distance from the anchor relative to the grabbed corner's distance; the floor of 1
    // avoids dividing by zero on a degenerate box. Being absolute, the ratio grows again if the
    // pointer crosses the anchor instead of flipping the box.
    const float rx = std::fabs(mx - z->anchor_x) / std::max(std::fabs(z->grab_x - z->anchor_x), 1.0f);
    const float ry = std::fabs(my - z->anchor_y) / std::max(std::fabs(z->grab_y - z->anchor_y), 1.0f);
    // The axis pulled further decides. A 200 by 100 box at scale 1 with the pointer 300 and 120
    // from the anchor gives ratios 1.5 and 1.2, hence scale 1.5 and a 300 by 150 box.
    const float s2 = std::min(std::max(z->scale0 * std::max(rx, ry), 0.6f), 2.0f);
    // Taken from the limited scale, so the computed size agrees with the scale that is stored.
    const float k = s2 / z->scale0;
    const float w = z->box_w * k, h = z->box_h * k;
    float x = z->corner == 0 || z->corner == 2 ? z->anchor_x - w : z->anchor_x;
    float y = z->corner == 0 || z->corner == 1 ? z->anchor_y - h : z->anchor_y;
    // Staying on the screen takes priority over the anchor: a box that would cross an edge is
    // pushed back, and the anchored corner then moves.
    x = std::max(std::min(x, screen_w - w), 0.0f);
    y = std::max(std::min(y, screen_h - h), 0.0f);
    // The offset grows with the panel, so it is scaled too: -100 at the press becomes -150 at k =
    // 1.5, and the place is stored 150 to the right of the box.
    store_panel(CALIB_PANELS[z->panel].key, x - z->offset_x * k, y - z->offset_y * k, s2);
  }
}

}  // namespace plinq
