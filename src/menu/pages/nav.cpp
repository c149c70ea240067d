// The navigation column left of the pages: the group labels and the fourteen entries under a
// gliding highlight, the unsafe-features warning, and the footer with the code and the status.
#include <cmath>

#include "base/fatal.h"
#include "config/settings.h"
#include "menu/menu.h"
#include "text/text.h"

namespace plinq {

namespace {

struct NavGroup {
  std::string_view title;
  float title_y;
  size_t first, count;
  float first_row_y;
};
constexpr NavGroup NAV_GROUPS[] = {{"На карте", 57, 0, 8, 69}, {"На экране", 310, 8, 4, 322}, {"В бою", 451, 12, 1, 463}};
constexpr size_t NAV_SETTINGS_ROW = 13;
constexpr float NAV_SETTINGS_Y = 528, NAV_ROW_STEP = 28;

constexpr std::string_view UNSAFE_TEXT = "Unsafe Features выключены";
constexpr std::string_view UNSAFE_HINT = "Не будет ХП Рошана, уведомлений об атаке на него и части меток врагов";

// Grey 0x9B928E unlit to 0xEDEAE9 lit.
uint32_t lit_colour(float l) {
  auto channel = [](float from, float span, float l) {
    return static_cast<uint32_t>(clampf(std::round(from + span * l), 0, 255));
  };
  return channel(142, 91, l) | (channel(146, 88, l) << 8) | (channel(155, 82, l) << 16);
}

bool unsafe_features_off(const SnapshotRef& snapshot) {
  if (!snapshot || !snapshot->is_object()) return false;
  auto it = snapshot->find("us");
  if (it == snapshot->end()) return false;
  const std::optional<double> us = json_number(*it);
  return us && *us == 1;
}

}  // namespace

void Menu::nav_row(size_t index, const SettingsStore& settings, float y, float dt) {
  if (index >= pages.size()) fatal("nav_row: page index out of range");
  const SettingsPage& p = pages[index];
  const bool current = index == page;
  // Only an explicit false switches a page off; a missing value counts as on.
  const Json& layer = p.layer_key.empty() ? json_null() : settings.get(p.layer_key);
  const bool enabled = !(layer.is_boolean() && !layer.get<bool>());
  const bool hovered = inside(8, y, 216, 28);

  const float h = anim(NameBuf("nav:", p.id), hovered && !current ? 1.0f : 0.0f, dt);
  if (h > 0) rect(8, y, 224, y + 28, 0xFFFFFF, alpha_byte(std::trunc(13 * h)), 6);
  const float l = anim(NameBuf("nav-lit:", p.id), current ? 1.0f : 0.0f, dt);

  if (!p.icon_image.empty()) {
    if (enabled)
      draw_image(p.icon_image, 16, y + 3, 22, 22, 3, 0xFFFFFFFFu);
    else
      draw_image(NameBuf(p.icon_image, GRAY_SUFFIX), 16, y + 3, 22, 22, 3, 0x73FFFFFFu);
  } else {
    const float saved = alpha;
    alpha *= enabled ? 1.0f : 0.45f;
    draw_glyph(p.glyph, 15, lit_colour(l), 27, y + 14);
    alpha = saved;
  }
  // The label is not lit by the current page; only the glyph is.
  label(FONT_TEXT, p.title, 13, enabled ? 0xEDEAE9 : 0x9B928E, 0, 47, y + 14);

  if (current)
    nav_highlight_target = y;
  else if (hovered && clicked)
    switch_page(index);
}

void Menu::switch_page(size_t index) {
  prev_page = page;
  switch_preview_scenes();
  page = index;
  scroll = 0;
  page_switched_at = now();
  // A value being typed is dropped, and a hot-key capture ends as a click outside it would:
  // the field is no longer on screen to take keys.
  slider_edit.reset();
  if (bind_capture) cancel_bind_capture();
}

void Menu::navigation_column(SettingsStore& settings, std::string_view status, float dt) {
  const float s = scale;
  // 1. The column's edge, one device pixel wide.
  draw_list->AddRectFilled(ImVec2(round_half_away(231 * s), round_half_away(36 * s)),
                           ImVec2(round_half_away(231 * s) + 1, round_half_away(600 * s)),
                           rgba(0xFFFFFF, alpha_byte(15)));

  // 2. The highlight glides to the current entry; the first frame puts it there.
  if (nav_highlight_y == 0) nav_highlight_y = nav_highlight_target;
  nav_highlight_y += (1 - std::exp(-dt / 0.045f)) * (nav_highlight_target - nav_highlight_y);
  if (nav_highlight_y > 0) {
    const float y = nav_highlight_y;
    draw_list->AddRectFilled(ImVec2(8 * s, y * s), ImVec2(224 * s, (y + 28) * s), rgba(0x2D2826, alpha_byte(255)),
                             6 * s);
  }

  // 3. The groups and their entries.
  for (const NavGroup& g : NAV_GROUPS) {
    label(FONT_TEXT, g.title, 12, 0x9B928E, 0, 16, g.title_y);
    for (size_t i = 0; i < g.count; ++i)
      nav_row(g.first + i, settings, g.first_row_y + NAV_ROW_STEP * static_cast<float>(i), dt);
  }

  // 4. The in-game script's unsafe features are off: some of the overlay has nothing to show.
  const bool unsafe_off = unsafe_features_off(snapshot);
  const float a = anim("unsafe", unsafe_off ? 1.0f : 0.0f, dt);
  if (a > 0) {
    const float saved = alpha;
    alpha *= a;
    label(FONT_TEXT, UNSAFE_TEXT, 12, 0x24B2FF, 0, 16, 510);
    alpha = saved;
    const float w = text_width(FONT_TEXT, UNSAFE_TEXT, 12);
    if (unsafe_off && inside(16, 502, w, 16)) {
      tooltip_request.active = true;
      tooltip_request.text.assign(UNSAFE_HINT);
      tooltip_request.x = 16 + w / 2;
      tooltip_request.y = 502;
    }
  }

  // 5. The settings entry below its own rule.
  draw_list->AddRectFilled(ImVec2(round_half_away(16 * s), round_half_away(564 * s)),
                           ImVec2(round_half_away(216 * s), round_half_away(564 * s) + 1),
                           rgba(0xFFFFFF, alpha_byte(15)));
  nav_row(NAV_SETTINGS_ROW, settings, NAV_SETTINGS_Y, dt);

  // 6. Footer.
  label(FONT_TEXT, settings.get_str("code"), 12, 0x9B928E, 0, 16, 581);
  label(FONT_TEXT, status, 12, 0x9B928E, 2, 216, 581);
}

}  // namespace plinq
