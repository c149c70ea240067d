// Spell and item tiles: one tile with its selection frame, and the wrapping, scrolling grid of the
// dodge page's left pane.
#include "base/num.h"
#include "menu/dodge/page.h"

namespace plinq {

namespace {

// Logical pixels; the frame code multiplies by m.scale where it draws directly.
constexpr float TILE_H = 32;
// ROW_STEP is the 32 px tile plus the 5 px gap. Nine spell tiles fit in a row: the ninth ends at
// 255 + 8 * 37 + 32 = 583, a tenth would end at 620, past 617.
constexpr float GRID_LEFT = 255, GRID_RIGHT = 617, GRID_GAP = 5, ROW_STEP = 37;

float tile_width(std::string_view id) { return is_item_id(id) ? 44 : 32; }

}  // namespace

std::pair<bool, bool> DodgePage::dodge_tile(Menu& m, std::string_view id, std::string_view hint, float x, float y,
                                            bool active, bool selected, float dt) {
  const float w = tile_width(id);
  const bool hovered = m.inside(x, y, w, TILE_H);  // 32 high for items too
  const NameBuf icon = icon_name(id);
  if (active)
    m.draw_image(icon, x, y, w, TILE_H, 4, 0xFFFFFFFFu);
  else
    m.draw_image_gray(icon, x, y, w, TILE_H, 4);

  // The frame follows this eased value and not `selected` itself, so it can still show on a tile
  // that has just lost the selection.
  const float v = m.anim(NameBuf("tile:", id), selected ? 1.0f : 0.0f, dt);
  if (v > 0) {
    const float s = m.scale;
    m.draw_list->AddRect(ImVec2((x - 2) * s, (y - 2) * s), ImVec2((x + w + 2) * s, (y + 34) * s),
                         rgba(0xE07F4F, m.alpha_byte(255 * v)), 6 * s, 0, 2 * s);
  }
  if (hovered) request_tooltip(m, hint, x + w / 2, y);
  return {hovered && m.clicked, hovered && m.right_clicked};
}

std::optional<Json> DodgePage::spell_tiles(Menu& m, std::span<const Json> entries, SettingsStore& settings, float top,
                                           float bottom, bool items, float dt) {
  const float s = m.scale;
  // Tiles start 3 px below `top` because the selection frame reaches that far out: 2 px of offset
  // plus half its 2 px line.
  m.draw_list->PushClipRect(ImVec2(249 * s, top * s), ImVec2(620 * s, bottom * s), true);
  float x = GRID_LEFT, row_y = top + 3 - left_scroll;
  std::optional<Json> result;
  for (const Json& entry : entries) {
    std::string_view id = snap_text(entry, "id");
    std::string_view name = snap_text(entry, "n");
    const float w = tile_width(id);
    if (x + w > GRID_RIGHT) {
      row_y += ROW_STEP;
      x = GRID_LEFT;
    }
    if (items) {
      const bool banned = dodge_is_banned(settings, id);
      auto [left, right] = dodge_tile(m, id, name, x, row_y, !banned, false, dt);
      if (left) set_dodge_banned(settings, id, !banned);
      if (right && is_ally(id)) open_saves_popup(m, id);
    } else {
      // While nothing is chosen the first tile shows as the selection, without being stored.
      const bool selected = id == selected_id || (selected_id.empty() && !result);
      if (selected) result = entry;
      // A click wins whatever the order: a match found earlier is overwritten here, and later
      // entries compare with the new selected_id.
      if (dodge_tile(m, id, name, x, row_y, spell_is_dodged(entry, settings), selected, dt).first) {
        selected_id.assign(id);
        result = entry;
      }
    }
    x += w + GRID_GAP;
  }
  m.draw_list->PopClipRect();

  // Adding left_scroll back cancels the offset in row_y, so the height does not depend on the
  // scroll position. One row gives 3 + 40 = 43, three rows 77 + 40 = 117.
  const float content = (row_y + left_scroll - top) + 40;
  const float visible = bottom - top;
  const float overflow = std::max(content - visible, 0.0f);
  m.scroll_max = overflow;
  // The tiles are already drawn, so the new offset shows from the next frame.
  if (overflow > 0) left_scroll = m.scroll_pane("tiles", 624, top, visible, content, left_scroll, dt);
  return items ? std::nullopt : result;
}

}  // namespace plinq
