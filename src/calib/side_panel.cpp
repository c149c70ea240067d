// The frame screen's card of controls beside the frame: title, help, the snapping switch, the
// wizard and reset buttons, the key hint and Cancel / Done; also the calibration's button and
// the word wrapper both screens use.
#include <algorithm>
#include <cmath>

#include "calib/calib.h"
#include "config/settings.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {
namespace {

constexpr std::string_view TITLE = "Расположение";
constexpr std::string_view HELP =
    "Совместите рамку с мини-картой Dota: точки на вышки. Панели тянутся за любой угол или колесом, двигаются мышью.";
constexpr std::string_view SNAP_LABEL = "Прилипание";
constexpr std::string_view KEY_HINT = "Enter, Esc, стрелки";
constexpr float CARD_W = 340;

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t TEXT_LIGHT = rgb(233, 234, 237), TEXT_DIM = rgb(142, 146, 155);

}  // namespace

std::vector<std::string> wrap_words(std::string_view text, float max_width) {
  std::vector<std::string> lines;
  std::string cur, candidate;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    candidate = cur;
    if (!cur.empty()) candidate += ' ';
    candidate += piece;
    if (text_width(FONT_TEXT, candidate, 13) > max_width && !cur.empty()) {
      lines.push_back(std::move(cur));
      cur.assign(piece);
    } else {
      cur.swap(candidate);
    }
    start = end + 1;
  }
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

bool Calib::button(const CalibDrawCtx& ctx, std::string_view label, float x, float y, float w, bool primary, float mx,
                   float my, bool clicked, uint32_t& cursor) {
  const bool hovered = x <= mx && mx < x + w && y <= my && my < y + 30;
  if (hovered) cursor = idc::HAND;
  const float h = anim(NameBuf("btn:", label), hovered ? 1.0f : 0.0f);
  const uint32_t fill = primary ? IM_COL32(calib_trunc(79 + 16 * h), calib_trunc(127 + 12 * h), calib_trunc(224 + 6 * h), 255)
                                : IM_COL32(calib_trunc(38 + 8 * h), calib_trunc(40 + 8 * h), calib_trunc(45 + 9 * h), 255);
  const uint8_t tint = alpha_byte(ctx.alpha);
  calib_round_rect(ctx, x, y, w, 30, 6, fill, 0, tint);
  calib_text(ctx, FONT_TEXT, label, 13, primary ? 0xFFFFFF : TEXT_LIGHT, 1, x + w / 2, y + 15, tint);
  return clicked && hovered;
}

SidePanelResult Calib::side_panel(CalibDrawCtx& ctx, SettingsStore& settings, const std::array<PanelRect, 3>& boxes,
                                  float mx, float my, bool clicked, uint32_t& cursor) {
  // The help text never changes; its lines are worked out once.
  static const std::vector<std::string> HELP_LINES = wrap_words(HELP, 312);
  const float n = static_cast<float>(HELP_LINES.size());
  const float H = 160 + 18 * n;

  // Beside the frame with its bottom on the frame's bottom, right of the panels that share its
  // rows, or left of the frame when it does not fit on the right.
  const MinimapRect& f = target_rect;
  const float top = std::max(f.y + f.h - H, 16.0f);
  float right = f.x + f.w;
  for (const PanelRect& b : boxes)
    if (b.y < top + H && b.y + b.h > top) right = std::max(right, b.x + b.w);
  float x = right + 16;
  if (screen_w - 16 < x + CARD_W) x = f.x - 356;
  x = std::max(std::min(x, screen_w - 356), 16.0f);
  const float y = std::max(std::min(top, screen_h - H - 16), 16.0f);
  // The card glides after the frame.
  const float PX = glide("panel:x", x, 0.08f), PY = glide("panel:y", y, 0.08f);

  const uint8_t tint = alpha_byte(ctx.alpha);
  calib_round_rect(ctx, PX, PY, CARD_W, H, 16, IM_COL32(16, 17, 20, 255), IM_COL32(255, 255, 255, 20), tint);
  calib_text(ctx, FONT_TEXT_SEMIBOLD, TITLE, 14, TEXT_LIGHT, 0, PX + 14, PY + 24, tint);
  for (size_t k = 0; k < HELP_LINES.size(); ++k)
    calib_text(ctx, FONT_TEXT, HELP_LINES[k], 13, TEXT_DIM, 0, PX + 14, PY + 51 + 18 * static_cast<float>(k), tint);

  // The snapping switch, written to the settings at once.
  const float R = PY + 54 + 18 * n;
  calib_text(ctx, FONT_TEXT, SNAP_LABEL, 13, TEXT_LIGHT, 0, PX + 14, R + 9, tint);
  const float t = anim("snap", snap ? 1.0f : 0.0f);
  calib_round_rect(ctx, PX + 296, R, 30, 18, 9,
                   IM_COL32(calib_trunc(59 + 20 * t), calib_trunc(59 + 68 * t), calib_trunc(64 + 160 * t), 255), 0, tint);
  const float s = ctx.scale;
  const uint8_t knob = calib_trunc(169 + 86 * t);
  ctx.draw_list->AddRectFilled({(PX + 299 + 12 * t) * s, (R + 3) * s}, {(PX + 311 + 12 * t) * s, (R + 15) * s},
                               calib_colour(ctx, knob, knob, calib_trunc(175 + 80 * t), 255), 6 * s);
  if (PX + 294 <= mx && mx < PX + 328 && R - 2 <= my && my < R + 20) {
    cursor = idc::HAND;
    if (clicked) {
      snap = !snap;
      snap_hits = {};
      settings.set("snap", Json(snap));
    }
  }

  const float B = R + 26;
  if (button(ctx, "По тронам", PX + 14, B, 100, false, mx, my, clicked, cursor)) start_wizard(true);
  if (button(ctx, "По строениям", PX + 120, B, 100, false, mx, my, clicked, cursor)) start_wizard(false);
  if (button(ctx, "Сброс", PX + 226, B, 100, false, mx, my, clicked, cursor)) {
    // Back to the default frame and every panel at its default place; stored only by Done.
    target_rect = default_minimap_rect(screen_h);
    lay = Json::object();
  }

  const float E = B + 40;
  calib_text(ctx, FONT_TEXT, KEY_HINT, 12, TEXT_DIM, 0, PX + 14, E + 15, tint);
  const bool cancel = button(ctx, "Отмена", PX + 156, E, 84, false, mx, my, clicked, cursor);
  const bool done = button(ctx, "Готово", PX + 246, E, 80, true, mx, my, clicked, cursor);
  const CalibMode outcome = done ? CalibMode::Done : cancel ? CalibMode::Cancelled : CalibMode::Open;
  return {PX, PY, H, outcome};
}

}  // namespace plinq
