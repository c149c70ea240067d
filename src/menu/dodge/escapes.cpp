// The escapes column: one entry's header and switch, its escapes in the order the dodger tries
// them, rows that glide to their slots, the handle drag that reorders them, the skip switches and
// the saves popup of ally-castable escapes.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "menu/dodge/page.h"
#include "text/text.h"

namespace plinq {

namespace {

constexpr float ROW_H = 34, LIST_BOTTOM = 592;
constexpr float TWEEN_SECONDS = 0.24f;
constexpr uint32_t GLYPH_HANDLE = 0xF58E;

// The row's label: the feed's own name when it sent one, else the table's.
std::string escape_label(const Json& names, const std::string& id) {
  const Json& named = snap_member(names, id);
  if (named.is_string()) return std::string(limit_snapshot_name(named.get_ref<const std::string&>()));
  return std::string(limit_snapshot_name(display_name(id)));
}

}  // namespace

float escape_ease(float w) {
  auto bx = [](float t) { return 3 * (1 - t) * (1 - t) * t * 0.4f + 3 * (1 - t) * t * t * 0.2f + t * t * t; };
  float lo = 0, hi = 1;
  for (int i = 0; i < 24; ++i) {
    const float mid = (lo + hi) / 2;
    if (w > bx(mid))
      lo = mid;
    else
      hi = mid;
  }
  const float t = (lo + hi) / 2;
  return 3 * (1 - t) * t * t + t * t * t;
}

void sort_escape_rows(std::vector<EscapeRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const EscapeRow& a, const EscapeRow& b) { return !a.dragged && b.dragged; });
}

void DodgePage::escapes_column(Menu& m, const Json& entry, const Json& names, SettingsStore& settings, float dt) {
  const std::string id(snap_text(entry, "id"));
  const std::string_view name = limit_snapshot_name(snap_text(entry, "n"));

  // A drag belongs to the column that showed its entry in the previous frame; anything else
  // (another entry shown, or no column drawn for a while) ends it without a write, so a release
  // that this column never saw cannot reorder some other list.
  const int frame = ImGui::GetFrameCount();
  if (drag_id && (order_entry_id != id || column_frame != frame - 1)) drag_id.reset();
  column_frame = frame;

  // Header.
  const float icon_w = is_item_id(id) ? 39 : 28;
  m.draw_image(icon_name(id), 661, 136, icon_w, 28, 4, 0xFFFFFFFFu);
  m.label(FONT_TEXT_MEDIUM, name, 13, 0xEDEAE9, 0, 661 + icon_w + 8, 150);
  const bool off = dodge_is_off(settings, id);
  if (m.toggle(NameBuf("spell:", id), !off, 908, 142, dt)) set_dodge_off(settings, id, !off);

  const std::vector<std::string> escapes = string_items(snap_member(entry, "e"));
  const char* description = off                ? "Этот спелл не доджится"
                            : !escapes.empty() ? "Жмётся первое сверху. ПКМ по предмету: на кого кидать."
                                               : "Пока нечем. Варианты появятся, когда купишь подходящий предмет.";
  const std::vector<std::string> lines = wrap_lines(FONT_TEXT, description, 12, 263);
  for (size_t i = 0; i < lines.size(); ++i)
    m.label(FONT_TEXT, lines[i], 12, 0x9B928E, 0, 661, 180 + 16 * static_cast<float>(i));
  if (off || escapes.empty()) return;

  // List.
  const float top = 178 + 16 * static_cast<float>(lines.size());
  if (!(order_entry_id == id && drag_id)) {
    if (order_entry_id != id) right_scroll = 0;
    std::optional<std::string> path = dodge_prio_path(id);
    const std::vector<std::string> stored = path ? string_items(settings.get(*path)) : std::vector<std::string>{};
    escape_order = merge_escape_order(stored, escapes);
    order_entry_id = id;
  }
  const size_t n = escape_order.size();
  const double now = clock_seconds(m);
  right_scroll_max = std::max(ROW_H * static_cast<float>(n) - (LIST_BOTTOM - top), 0.0f);
  right_scroll = clampf(right_scroll, 0, right_scroll_max);

  std::vector<EscapeRow> rows;
  rows.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string& e = escape_order[i];
    auto it = escape_tweens.find(e);
    if (drag_id && e == *drag_id) {
      const EscapeTween still{drag_y, drag_y, now};
      if (it == escape_tweens.end())
        escape_tweens.emplace(e, still);
      else
        it->second = still;
      rows.push_back({e, drag_y, true});
      continue;
    }
    const float slot = ROW_H * static_cast<float>(i);
    if (it == escape_tweens.end()) it = escape_tweens.emplace(e, EscapeTween{slot, slot, now}).first;
    EscapeTween& tw = it->second;
    auto at = [&](const EscapeTween& t) {
      const float w = clampf(static_cast<float>((now - t.start) / TWEEN_SECONDS), 0, 1);
      return t.from + (t.to - t.from) * escape_ease(w);
    };
    if (std::fabs(tw.to - slot) > 0.01f) tw = {at(tw), slot, now};
    rows.push_back({e, at(tw), false});
  }
  sort_escape_rows(rows);

  const float s = m.scale;
  m.draw_list->PushClipRect(ImVec2(657 * s, top * s), ImVec2(948 * s, LIST_BOTTOM * s), true);
  std::vector<std::pair<std::string, bool>> skip_writes;
  for (const EscapeRow& row : rows) {
    const std::string& e = row.id;
    const float r = top + row.y - right_scroll;
    if (row.dragged) m.rect(661, r, 940, r + ROW_H, 0x171413, m.alpha_byte(255));
    const bool skipped = dodge_is_skipped(settings, id, e);
    m.draw_glyph(GLYPH_HANDLE, 12, 0x9B928E, 667, r + 17);
    if (m.inside(659, r + 6, 16, 22) && m.clicked) {
      drag_id = e;
      drag_y = row.y;
      drag_grab = m.mouse_y - top + right_scroll - row.y;
    }
    const float icon = is_item_id(e) ? 33 : 24;
    if (skipped)
      m.draw_image_gray(icon_name(e), 681, r + 5, icon, 24, 3);
    else
      m.draw_image(icon_name(e), 681, r + 5, icon, 24, 3, 0xFFFFFFFFu);
    m.label(FONT_TEXT, escape_label(names, e), 13, skipped ? 0x9B928E : 0xEDEAE9, 0, 722, r + 17);
    NameBuf line_id("line:", id, ":");
    if (m.toggle(line_id.append(e), !skipped, 908, r + 9, dt)) skip_writes.emplace_back(e, !skipped);
    if (m.right_clicked && m.inside(661, r, 279, ROW_H) && is_ally(e))
      open_saves_popup(m, e);
    if (!row.dragged && row.y < ROW_H * static_cast<float>(n - 1) - 1) {
      const float line = round_half_away((r + 33) * s);
      m.draw_list->AddRectFilled(ImVec2(661 * s, line), ImVec2(940 * s, line + 1), rgba(0xFFFFFF, m.alpha_byte(15)));
    }
  }
  for (const auto& [e, skip] : skip_writes) set_dodge_skipped(settings, id, e, skip);
  m.draw_list->PopClipRect();
  if (right_scroll_max > 0)
    right_scroll = m.scroll_pane("escapes", 943, top, LIST_BOTTOM - top, ROW_H * static_cast<float>(n), right_scroll, dt);

  // Drag step: the row follows the pointer between the first and the last slot and takes the
  // nearest slot as it goes; the order is stored on release only.
  if (!drag_id) return;
  drag_y = std::min(std::max(right_scroll + m.mouse_y - top - drag_grab, 0.0f),
                    ROW_H * static_cast<float>(n > 0 ? n - 1 : 0));
  const auto k = static_cast<size_t>(std::max(0.0f, std::round(drag_y / ROW_H)));
  auto found = std::find(escape_order.begin(), escape_order.end(), *drag_id);
  if (found != escape_order.end() && static_cast<size_t>(found - escape_order.begin()) != k) {
    std::string moved = std::move(*found);
    escape_order.erase(found);
    escape_order.insert(escape_order.begin() + static_cast<ptrdiff_t>(std::min(k, escape_order.size())),
                        std::move(moved));
  }
  if (!m.mouse_was_down) {
    drag_id.reset();
    set_dodge_prio(settings, id, escape_order);
  }
}

}  // namespace plinq
