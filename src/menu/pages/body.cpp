// The frame's page step: the navigation column, then the current page right of it: its preview
// box, header (title, reset, description, layer switch), its groups of rows or the settings
// page's own layout, and the scroll bar when it is taller than the window.
#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "menu/dodge/page.h"
#include "menu/menu.h"
#include "menu/pages/pages.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {

namespace {

constexpr float BODY_LEFT = 232, BODY_TOP = 36, BODY_VISIBLE = 564;
constexpr float CONTENT_X = 252;
constexpr float PAGE_FADE = 0.16f;

// The settings page spans both columns; the others leave the right part to their preview.
struct BodyGeometry {
  float clip_right, width, bar_x;
};
constexpr BodyGeometry SET_GEOMETRY{960, 688, 953}, PAGE_GEOMETRY{612, 340, 605};

}  // namespace

void Menu::page_body(SettingsStore& settings, std::string_view status, float dt) {
  // A window on its way out leaves the page too: a capture there would keep both hot keys off
  // while nothing shows it.
  if (bind_capture && show_request != SHOW_NONE) cancel_bind_capture();
  // Key presses matter only to a running hot-key capture; left queued they would replay into
  // the next one.
  if (!bind_capture) MENU_KEY_QUEUE.clear();
  // Under the code dialog's opaque cover nothing of the column or the page would show; their
  // animations wait, as the preview's copy does on a page without one.
  if (code_dialog && code_dialog->covers()) return;
  navigation_column(settings, status, dt);
  page_content(settings, dt);
}

void Menu::page_content(SettingsStore& settings, float dt) {
  const SettingsPage& p = pages.at(page);
  const bool is_set = p.id == PAGE_SET, is_dodge = p.id == PAGE_DODGE;
  const float s = scale;

  // 1. The preview box right of the page: the previous page's preview cross-fading under the
  //    current one's, both drawn with the eased copy of the settings, and the layer-off cover.
  page_preview(settings, p.id, pages.at(prev_page).id, p.layer_key, dt);

  // 2. The dodge page draws its whole body here.
  if (is_dodge) {
    dodge->draw(*this, settings, dt);
    return;
  }

  // 3. Clip and page fade.
  const BodyGeometry geo = is_set ? SET_GEOMETRY : PAGE_GEOMETRY;
  const float W = geo.width;
  draw_list->PushClipRect(ImVec2(BODY_LEFT * s, BODY_TOP * s), ImVec2(geo.clip_right * s, MENU_HEIGHT * s));
  const float g = std::min(1.0f, seconds_between(page_switched_at, now()) / PAGE_FADE);
  const float a1 = alpha;
  alpha = a1 * g;

  // 4. The header slides up 6 px as the page fades in.
  const float y0 = (1 - g) * (1 - g) * 6 + 54 - scroll;
  label(FONT_TEXT_SEMIBOLD, p.title, 18, 0xEDEAE9, 0, CONTENT_X, y0 + 12);

  // 5. Reset.
  if (!is_set) {
    const float w = text_width(FONT_TEXT, "Сбросить", 12) + 16;
    if (text_button("Сбросить", 12, CONTENT_X + W - w, y0, w, 24, dt)) settings.reset_section(p.id);
  }

  // 6. Description.
  float y = y0 + 27;
  if (description_lines.size() != pages.size()) description_lines.resize(pages.size());
  if (!description_lines[page]) description_lines[page] = wrap_lines(FONT_TEXT, p.description, 13, W);
  for (const std::string& line : *description_lines[page]) {
    label(FONT_TEXT, line, 13, 0x9B928E, 0, CONTENT_X, y + 9);
    y += 18;
  }

  // 7. The layer switch; a page without one counts as on.
  bool layer_on = true;
  if (!p.layer_key.empty()) {
    y += 10;
    layer_on = settings.get_bool(p.layer_key);
    label(FONT_TEXT, "Включить", 13, 0xEDEAE9, 0, CONTENT_X, y + 20);
    if (toggle(p.layer_key, layer_on, CONTENT_X + W - 32, y + 12, dt)) settings.set(p.layer_key, Json(!layer_on));
    const float line = round_half_away((y + 39) * s);
    draw_list->AddRectFilled(ImVec2(round_half_away(CONTENT_X * s), line),
                             ImVec2(round_half_away((CONTENT_X + W) * s), line + 1), rgba(0xFFFFFF, alpha_byte(15)));
    y += 40;
  }

  // 8. A switched-off page shows its rows dimmed and inert.
  const bool blocked_before = input_blocked;
  if (!is_set && !layer_on) {
    alpha *= 0.4f;
    input_blocked = true;
  }

  // 9. and 10.
  if (is_set) {
    settings_page(settings, y, dt);
    y += 346;
  }
  const std::pair<const std::string*, const std::vector<SettingRow>*> groups[] = {{&p.group1_title, &p.group1_rows},
                                                                                  {&p.group2_title, &p.group2_rows}};
  for (const auto& [title, rows] : groups) {
    if (rows->empty()) continue;
    y += 18;
    label(FONT_TEXT, *title, 12, 0x9B928E, 0, CONTENT_X, y + 9);
    y += 20;
    for (size_t i = 0; i < rows->size(); ++i) {
      setting_row((*rows)[i], settings, CONTENT_X, y, W, i + 1 == rows->size(), dt);
      y += 40;
    }
  }

  // 11. Scroll range and bar.
  input_blocked = blocked_before;
  alpha = a1;
  const float content = y + scroll + 10 - BODY_TOP;
  scroll_max = std::max(content - BODY_VISIBLE, 0.0f);
  draw_list->PopClipRect();
  if (scroll_max > 0) scroll = scroll_pane("pane", geo.bar_x, BODY_TOP, BODY_VISIBLE, content, scroll, dt);
}

}  // namespace plinq
