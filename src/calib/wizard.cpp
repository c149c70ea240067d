// The click wizard: it names one reference building after another, marks it on a picture of
// the minimap and records where the user clicks it on the game's minimap; a least-squares fit of
// the clicks against the buildings' known places then gives the frame.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/fatal.h"
#include "calib/calib.h"
#include "gfx/texture_store.h"
#include "platform/input.h"
#include "text/text.h"

// Linked in by plinq_embed.
extern "C" const unsigned char plinq_calib_points_json[], plinq_calib_points_json_end[];

namespace plinq {
namespace {

constexpr std::string_view INSTRUCTION = "Кликните по этому строению на мини-карте Dota";
constexpr float WINDOW_W = 450;
constexpr uint32_t TEXT_DIM = 142 | (146 << 8) | (155 << 16), TEXT_LIGHT = 233 | (234 << 8) | (237 << 16);

// The view points into the row's own string, so it lasts only as long as that row. A row that is
// too short, or holds something else in that place, gives empty text.
std::string_view row_text(const Json& row, size_t i) {
  if (!row.is_array() || row.size() <= i || !row[i].is_string()) return {};
  return row[i].get_ref<const std::string&>();
}
float row_number(const Json& row, size_t i) {
  if (!row.is_array() || row.size() <= i) return 0;
  return static_cast<float>(json_number(row[i]).value_or(0));
}

// Builds a key such as "wiz:7" without a heap allocation. A 64-bit number has at most 20 digits,
// so holding back 21 bytes of the 32 cuts the prefix at 11 characters and the digits still fit.
// `view` points into `buf` of the same object, so a copy's view would still refer to the first
// object.
struct IndexId {
  char buf[32];
  std::string_view view;
  IndexId(std::string_view prefix, uint64_t i) {
    const size_t n = std::min(prefix.size(), sizeof buf - 21);
    std::copy_n(prefix.data(), n, buf);
    auto end = std::to_chars(buf + n, buf + sizeof buf, i).ptr;
    view = std::string_view(buf, static_cast<size_t>(end - buf));
  }
};

}  // namespace

// The table is parsed on the first call and shared by later ones, so references into it stay valid
// while the program runs.
const Json& calib_points() {
  static const Json table = [] {
    const auto* begin = reinterpret_cast<const char*>(plinq_calib_points_json);
    const auto* end = reinterpret_cast<const char*>(plinq_calib_points_json_end);
    std::optional<Json> parsed = parse_json(std::string_view(begin, static_cast<size_t>(end - begin)));
    if (!parsed || !parsed->is_object()) fatal("the built-in calibration table does not parse");
    return std::move(*parsed);
  }();
  return table;
}

void Calib::start_wizard(bool thrones_only) {
  const Json& seq = snap_member(calib_points(), "seq");
  std::vector<Json> rows = seq.is_array() ? seq.get<std::vector<Json>>() : std::vector<Json>{};
  // The thrones are taken to be the first and last rows of "seq", so the order of that table
  // matters.
  if (thrones_only && !rows.empty()) rows = {rows.front(), rows.back()};
  // One clock reading serves both fades, so the window and its first text start together. An empty
  // list is accepted here and closed by wizard_screen on its next call.
  const double now = clock();
  wizard = CalibWizard{std::move(rows), {}, now, now, 0};
}

void Calib::wizard_back() {
  CalibWizard& w = *wizard;
  if (w.step == 0) {
    wizard.reset();
    return;
  }
  --w.step;
  w.step_changed = clock();
  // Clicks are matched by step, not popped from the end, because a skipped step has none. After a
  // click on step 0 and a skip of step 1, going back from step 2 must keep the click of step 0.
  std::erase_if(w.clicks, [&](const WizardClick& c) { return c.step == w.step; });
}

void Calib::wizard_skip() {
  CalibWizard& w = *wizard;
  ++w.step;
  w.step_changed = clock();
  if (w.step >= w.refs.size()) finish_wizard();
}

void Calib::wizard_screen(CalibDrawCtx& ctx, float mx, float my, bool clicked, std::span<const KeyPress> keys,
                          uint32_t& cursor) {
  CalibWizard& w = *wizard;
  if (w.refs.empty()) {
    wizard.reset();
    return;
  }
  const float s = ctx.scale;
  const float x0 = (screen_w - WINDOW_W) / 2;
  const float a0 = ctx.alpha;
  const size_t n = w.refs.size();
  const Json& row = w.refs[std::min<size_t>(w.step, n - 1)];
  const double now = clock();
  // `u` fades the whole window in over 0.18 s, while `v` fades the building's texts in again over
  // 0.16 s after each change of step.
  const float u = std::clamp(static_cast<float>((now - w.started) / 0.18), 0.0f, 1.0f);
  const float v = std::clamp(static_cast<float>((now - w.step_changed) / 0.16), 0.0f, 1.0f);
  const float A = a0 * smoothstep01(u), B = A * smoothstep01(v);
  // The drawing helpers take their opacity from ctx, so it is lowered for the window and put back
  // after the buttons, ahead of the returns that follow.
  ctx.alpha = A;
  const uint8_t tint_a = alpha_byte(A);

  calib_round_rect(ctx, x0, 24, WINDOW_W, 200, 16, IM_COL32(16, 17, 20, 255), IM_COL32(255, 255, 255, 20), tint_a);
  const auto side_px = static_cast<uint32_t>(std::max(std::trunc(176 * s), 0.0f));
  if (auto map = ctx.store.texture(ctx.renderer, "map.jpg", side_px, side_px, false)) {
    ctx.draw_list->AddImageRounded(*map, {(x0 + 12) * s, 36 * s}, {(x0 + 188) * s, 212 * s}, {0, 0}, {1, 1},
                                   IM_COL32(255, 255, 255, alpha_byte(0.55f * A)), 10 * s, ImDrawFlags_None);
  }
  // Table places run from 0 to 100 across the picture, which is 176 units wide, hence 1.76. A
  // value of 50 lands 88 units in, and 100 lands on the right edge at x0 + 188.
  auto picture_point = [&](float px, float py) { return ImVec2((x0 + 12 + 1.76f * px) * s, (36 + 1.76f * py) * s); };

  // Every building of this run: grey until clicked, then blue.
  const uint32_t black = calib_colour(ctx, 0, 0, 0, 255);
  for (size_t i = 0; i < n; ++i) {
    const bool done = std::any_of(w.clicks.begin(), w.clicks.end(), [&](const WizardClick& c) { return c.step == i; });
    const float k = anim(IndexId("wiz:", i).view, done ? 1.0f : 0.0f);
    const ImVec2 p = picture_point(row_number(w.refs[i], 1), row_number(w.refs[i], 2));
    calib_dot(ctx.draw_list, p, 5 * s, black);
    calib_dot(ctx.draw_list, p, 3.5f * s,
              calib_colour(ctx, calib_trunc(216 - 137 * k), calib_trunc(216 - 89 * k), calib_trunc(216 + 8 * k), 255));
  }
  // The marker slides from one building to the next.
  const float rx = glide("ring:x", row_number(row, 1), 0.06f), ry = glide("ring:y", row_number(row, 2), 0.06f);
  ctx.draw_list->AddCircle(picture_point(rx, ry), 9 * s, calib_colour(ctx, 79, 127, 224, 255), 32, 2.5f * s);

  const float tx = x0 + 202;
  const uint8_t tint_b = alpha_byte(B);
  char counter[48];
  const int len = std::snprintf(counter, sizeof counter, "%llu из %llu", static_cast<unsigned long long>(w.step + 1),
                                static_cast<unsigned long long>(n));
  calib_text(ctx, FONT_MONO, std::string_view(counter, static_cast<size_t>(std::max(len, 0))), 12, TEXT_DIM, 0, tx, 46,
             tint_b);
  calib_text(ctx, FONT_TEXT, row_text(row, 3), 12, TEXT_DIM, 0, tx, 68, tint_b);
  calib_text(ctx, FONT_TEXT_SEMIBOLD, row_text(row, 0), 18, TEXT_LIGHT, 0, tx, 90, tint_b);
  static const std::vector<std::string> INSTRUCTION_LINES = wrap_words(INSTRUCTION, 236);
  for (size_t j = 0; j < INSTRUCTION_LINES.size(); ++j)
    calib_text(ctx, FONT_TEXT, INSTRUCTION_LINES[j], 13, TEXT_DIM, 0, tx, 116 + 18 * static_cast<float>(j), tint_a);

  const bool back = button(ctx, "Назад", x0 + 202, 182, 66, false, mx, my, clicked, cursor);
  // A fit needs two clicks, so a run of two buildings gets no skip button.
  const bool skip = n >= 3 && button(ctx, "Пропустить", x0 + 274, 182, 92, false, mx, my, clicked, cursor);
  const bool finish = button(ctx, "Готово", x0 + 372, 182, 66, true, mx, my, clicked, cursor);
  ctx.alpha = a0;

  if (back) {
    wizard_back();
    return;
  }
  if (finish) {
    finish_wizard();
    return;
  }
  for (const KeyPress& key : keys) {
    switch (key.vk) {
      case vk::BACK: wizard_back(); break;
      case vk::RETURN: finish_wizard(); break;
      case vk::ESCAPE: wizard.reset(); break;
      case vk::SPACE: wizard_skip(); break;
      default: break;
    }
    // A key can close the wizard, and the handlers for the next key dereference it, so this test
    // must follow each key.
    if (!wizard) return;
  }
  if (skip) {
    wizard_skip();
    return;
  }
  const bool over_window = x0 <= mx && mx < x0 + WINDOW_W && 24 <= my && my < 224;
  // Clicks on the wizard's own window are never taken as places on the minimap.
  if (over_window) return;
  cursor = idc::HAND;
  if (!clicked) return;
  // The step is read again because a key handled above may have moved it since `row` was chosen.
  const Json& asked = wizard->refs[wizard->step];
  wizard->clicks.push_back({wizard->step, mx, my, row_number(asked, 1), row_number(asked, 2)});
  ++wizard->step;
  wizard->step_changed = clock();
  if (wizard->step >= wizard->refs.size()) finish_wizard();
}

// Fits and closes. With fewer than two clicks, or a fit that is turned down, target_rect keeps its
// old value.
void Calib::finish_wizard() {
  if (!wizard) return;
  const std::vector<WizardClick>& clicks = wizard->clicks;
  if (clicks.size() >= 2) {
    // One straight line per axis, screen = offset + size × fraction, in 32-bit sums.
    const float m = static_cast<float>(clicks.size());
    float su = 0, sx = 0, suu = 0, sux = 0, sv = 0, sy = 0, svv = 0, svy = 0;
    for (const WizardClick& c : clicks) {
      const float u = c.ref_x / 100, v = c.ref_y / 100;
      su += u;
      sx += c.x;
      suu += u * u;
      sux += u * c.x;
      sv += v;
      sy += c.y;
      svv += v * v;
      svy += v * c.y;
    }
    // These are zero when all clicked buildings share one column or one row, since no size can
    // then be worked out. The test below keeps such a case, and nearly equal places, out of the
    // divisions.
    const float dx = m * suu - su * su, dy = m * svv - sv * sv;
    if (std::fabs(dx) >= 1e-6f && std::fabs(dy) >= 1e-6f) {
      // For example, fractions 0.2 and 0.8 clicked at x 70 and 250 give su = 1, suu = 0.68, sx =
      // 320 and sux = 214. Then dx = 0.36, w = (428 - 320) / 0.36 = 300 and x = (320 - 300) / 2 =
      // 10.
      const float w = (m * sux - sx * su) / dx, x = (sx - w * su) / m;
      const float h = (m * svy - sy * sv) / dy, y = (sy - h * sv) / m;
      // The lower limit also turns down negative sizes, which come from clicks in mirrored order.
      if (w >= 60 && h >= 60) target_rect = {x, y, w, h};
    }
  }
  // This comes last because `clicks` refers into the wizard.
  wizard.reset();
}

}  // namespace plinq
