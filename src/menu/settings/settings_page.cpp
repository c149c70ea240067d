// The settings page, laid out by hand in two columns: the connection and the overlay, then the
// global hot keys and the menu window. It keeps no state: every frame it reads the settings and
// the monitors again.
#include <cmath>

#include "config/settings.h"
#include "menu/menu.h"
#include "menu/pages/pages.h"
#include "menu/settings/settings.h"
#include "text/text.h"
#include "update/version.h"

namespace plinq {

namespace {

// Rows of this page alone, on no page's lists. The window's own size and closing are not in the
// defaults, so they read as what the program goes by without them.
struct SettingsPageRows {
  SettingRow show = toggle_row("Показывать", "show");
  SettingRow placement = action_row("Расположение", "Настроить", "Подогнать оверлей под мини-карту и расставить панели");
  SettingRow opacity = slider_row(30, 100, "Видимость", "opacity", "Прозрачность всего оверлея сразу");
  SettingRow closing = [] {
    SettingRow r = choice_row("При закрытии", "onClose", {{"ask", "Спрашивать"}, {"tray", "В трей"}, {"quit", "Выйти"}});
    r.missing_choice = "ask";
    return r;
  }();
  SettingRow window_size = [] {
    SettingRow r = slider_row(80, 150, "Размер окна", "uiScale");
    r.missing_number = 100;
    return r;
  }();
};

const SettingsPageRows& page_rows() {
  static const SettingsPageRows rows;
  return rows;
}

constexpr float LEFT = 252, LEFT_END = 580, RIGHT = 612, RIGHT_END = 940, RIGHT_W = 328;

}  // namespace

std::vector<ChoiceOption> monitor_choices(std::span<const platform::MonitorRect> rects) {
  std::vector<ChoiceOption> options;
  options.reserve(rects.size());
  for (size_t k = 0; k < rects.size(); ++k)
    options.push_back({std::to_string(k), std::to_string(rects[k].width()) + "×" + std::to_string(rects[k].height())});
  return options;
}

void Menu::settings_page(SettingsStore& settings, float Y, float dt) {
  const SettingsPageRows& rows = page_rows();
  const float s = scale;
  auto separator = [&](float x1, float x2, float y) {
    const float top = round_half_away(y * s);
    draw_list->AddRectFilled(ImVec2(round_half_away(x1 * s), top), ImVec2(round_half_away(x2 * s), top + 1),
                             rgba(0xFFFFFF, alpha_byte(15)));
  };

  // Block 1: the connection, left; the overlay, right.
  const float Y1 = Y + 38;
  label(FONT_TEXT, "Подключение", 12, 0x9B928E, 0, LEFT, Y + 27);
  value_row("Код", settings.get_str("code"), Y1, false);
  label(FONT_TEXT, "Другой код", 13, 0xEDEAE9, 0, LEFT, Y1 + 60);
  const bool change_hovered = inside(432, Y1 + 45, 148, 30);
  hover_card("Другой код", 432, Y1 + 45, 148, 30, change_hovered, dt);
  label(FONT_TEXT, "Сменить код", 13, 0xEDEAE9, 1, 506, Y1 + 60);
  separator(LEFT, LEFT_END, Y1 + 79);
  if (clicked && change_hovered) open_code_dialog(*this, settings);
  value_row("Версия " + std::string(APP_VERSION), "Последняя", Y1 + 80, true);

  label(FONT_TEXT, "Оверлей", 12, 0x9B928E, 0, RIGHT, Y + 27);
  setting_row(rows.show, settings, RIGHT, Y1, RIGHT_W, false, dt);
  label(FONT_TEXT, "Монитор", 13, 0xEDEAE9, 0, RIGHT, Y1 + 60);
  const std::vector<platform::MonitorRect> monitors = collect_monitor(*platform);
  const std::vector<ChoiceOption> options = monitor_choices(monitors);
  size_t index = saturate<size_t>(std::trunc(settings.get_number("monitor", 0)));
  if (index >= options.size()) index = 0;
  const std::string shown = options.empty() ? std::string() : options[index].label;
  choice_control("monitor", shown, 14, options, true, 792, Y1 + 45, 148, dt);
  separator(RIGHT, RIGHT_END, Y1 + 79);
  setting_row(rows.placement, settings, RIGHT, Y1 + 80, RIGHT_W, false, dt);
  setting_row(rows.opacity, settings, RIGHT, Y1 + 120, RIGHT_W, true, dt);

  // Block 2: the hot keys, left; the menu window, right.
  const float Y2 = Y1 + 160, Y3 = Y2 + 38;
  label(FONT_TEXT, "Клавиши", 12, 0x9B928E, 0, LEFT, Y2 + 27);
  // Both read before either field runs, so each refuses what the other held this frame.
  const std::string menu_bind(settings.get_str("binds.menu"));
  const std::string overlay_bind(settings.get_str("binds.overlay"));
  bind_field("Показать оверлей", "overlay", menu_bind, "Открыть меню", settings, Y3, false);
  bind_field("Открыть меню", "menu", overlay_bind, "Показать оверлей", settings, Y3 + 40, true);
  if (hotkey_error)
    label(FONT_TEXT, *hotkey_error, 12, 0x6963FF, 0, LEFT, Y3 + 92);
  else
    label(FONT_TEXT, "В Dota нужен режим «Окно без рамки»", 12, 0x9B928E, 0, LEFT, Y3 + 92);

  label(FONT_TEXT, "Окно", 12, 0x9B928E, 0, RIGHT, Y2 + 27);
  setting_row(rows.closing, settings, RIGHT, Y3, RIGHT_W, false, dt);
  setting_row(rows.window_size, settings, RIGHT, Y3 + 40, RIGHT_W, true, dt);
}

}  // namespace plinq
