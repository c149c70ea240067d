// The menu's fourteen pages as data: what each one switches, says and offers. Built once when
// the menu is made and never changed.
#include <utility>

#include "menu/menu.h"
#include "menu/pages/pages.h"

namespace plinq {

namespace {

// Every "Размер" slider and every "Видимость" slider has the same bounds.
SettingRow size_row(std::string key) { return slider_row(60, 180, "Размер", std::move(key)); }
// Both ways of changing a slider end inside its row's bounds, so this row cannot write a value
// under 30: typing 5 stores 30, and typing 250 stores 100.
SettingRow visibility_row(std::string key) { return slider_row(30, 100, "Видимость", std::move(key)); }
// No settings key is involved: action_row leaves it empty, and setting_row answers a click by
// raising calib_request. The row itself says nothing about which panel it was pressed for.
SettingRow panel_place_row() {
  return action_row("На экране", "Настроить", "Двигать панель и менять её размер прямо в игре");
}

// Builds a page whose entry has an image and whose switch lives under "layers.". The id does
// double duty: "fog" names the page, seeds its animation names in the navigation ("nav:fog") and
// yields the key "layers.fog". Changing an id therefore also moves the page to another stored
// switch.
SettingsPage map_page(std::string id, std::string title, std::string icon, std::string description,
                      std::vector<SettingRow> look, std::vector<SettingRow> size) {
  SettingsPage p;
  p.group1_rows = std::move(look);
  p.group2_rows = std::move(size);
  // Has to come before the id is moved from on the next line; afterwards the string's content is
  // unspecified, and the key could lose its second half.
  p.layer_key = "layers." + id;
  p.id = std::move(id);
  p.title = std::move(title);
  p.description = std::move(description);
  p.group1_title = "Вид";
  p.group2_title = "Размер и видимость";
  // A non-empty name makes nav_row draw an image and ignore the glyph. When the layer is off it
  // asks for the same name with GRAY_SUFFIX added, so a new icon is requested under two names.
  p.icon_image = std::move(icon);
  return p;
}

// Builds a page whose entry shows a font glyph. The layer key is passed in full because it need
// not follow the id: the "dodge" page is switched by "dodge.on", and an empty key means the page
// has no switch of its own.
SettingsPage glyph_page(std::string id, std::string title, std::string layer_key, uint32_t glyph,
                        std::string description, std::string group1, std::vector<SettingRow> rows1,
                        std::string group2, std::vector<SettingRow> rows2) {
  SettingsPage p;
  p.group1_rows = std::move(rows1);
  p.group2_rows = std::move(rows2);
  p.id = std::move(id);
  p.title = std::move(title);
  p.layer_key = std::move(layer_key);
  p.description = std::move(description);
  p.group1_title = std::move(group1);
  p.group2_title = std::move(group2);
  // icon_image stays empty here, and that is what sends nav_row to its glyph branch.
  p.glyph = glyph;
  return p;
}

}  // namespace

namespace {

// Fills what the row kinds share and leaves the rest at SettingRow's defaults. The makers below
// add options, bounds or button text; none of them sets missing_choice or missing_number, so a row
// that needs such a fallback gets it on the returned value.
SettingRow row(RowKind kind, std::string label, std::string key, std::string hint) {
  SettingRow r;
  r.kind = kind;
  r.label = std::move(label);
  r.key = std::move(key);
  r.hint = std::move(hint);
  return r;
}

}  // namespace

// A click stores the opposite of what get_bool returned, as a JSON boolean, so the key must be one
// that is read as a boolean.
SettingRow toggle_row(std::string label, std::string key, std::string hint) {
  return row(RowKind::Toggle, std::move(label), std::move(key), std::move(hint));
}

// Each option pairs the string that is stored with the text that is shown: picking "Пунктир"
// stores "dash". Renaming a value orphans settings already saved with it, while a label can be
// changed freely.
SettingRow choice_row(std::string label, std::string key, std::vector<ChoiceOption> options) {
  SettingRow r = row(RowKind::Choice, std::move(label), std::move(key), {});
  r.options = std::move(options);
  return r;
}

// The bounds come first, unlike in the other makers. max must be greater than min, since
// setting_row divides by their difference to place the knob. Stored values are whole numbers
// whatever the bounds.
SettingRow slider_row(float min, float max, std::string label, std::string key, std::string hint) {
  SettingRow r = row(RowKind::Slider, std::move(label), std::move(key), std::move(hint));
  r.min = min;
  r.max = max;
  return r;
}

// The key holds colour text such as "#80ff00", not a number. There is no hint parameter because
// the colour row draws a plain label.
SettingRow color_row(std::string label, std::string key) {
  return row(RowKind::Color, std::move(label), std::move(key), {});
}

// With no key to go by, setting_row uses the label as the name of the button's hover animation, so
// two action rows shown together need different labels.
SettingRow action_row(std::string label, std::string button, std::string hint) {
  SettingRow r = row(RowKind::Action, std::move(label), {}, std::move(hint));
  r.button = std::move(button);
  return r;
}

// The order is a contract with the navigation, which finds pages by index: 0 to 7 are the first
// group, 8 to 11 the second, 12 the third, and 13 the settings entry. Inserting or removing a page
// shifts all later ones, so NAV_GROUPS and NAV_SETTINGS_ROW must change with it. An index past the
// end is fatal in nav_row.
std::vector<SettingsPage> settings_pages() {
  std::vector<SettingsPage> pages;
  pages.reserve(14);

  // Only the layer key is derived from the id; the row keys are written out in full, so a renamed
  // id would leave the rows on "style.fog." keys.
  pages.push_back(map_page(
      "fog", "Враги в тумане", "mm_axe", "Где врага видели в последний раз и сколько времени прошло.",
      {color_row("Цвет метки", "style.fog.color"),
       choice_row("Метка", "style.fog.style", {{"portrait", "Портрет"}, {"mm", "Значок"}}),
       choice_row("Обводка", "style.fog.ring", {{"dash", "Пунктир"}, {"solid", "Сплошная"}, {"none", "Нет"}}),
       toggle_row("Сколько прошло", "style.fog.timer", "Время под меткой с момента, когда врага видели"),
       toggle_row("Бледнеть", "style.fog.fade",
                  "После половины срока метка становится прозрачнее: сведения устарели")},
      {size_row("style.fog.size"), visibility_row("style.fog.alpha"),
       slider_row(15, 180, "Показывать", "style.fog.max", "Сколько секунд держать метку после пропажи врага")}));

  pages.push_back(map_page("tp", "Телепорты", "item_tpscroll",
                           "Куда телепортируется враг, откуда и сколько секунд осталось.",
                           {color_row("Цвет", "style.tp.color"),
                            toggle_row("Откуда летит", "style.tp.arrow", "Линия от героя до точки телепорта"),
                            toggle_row("Отсчёт", "style.tp.timer")},
                           {size_row("style.tp.size"), visibility_row("style.tp.alpha")}));

  pages.push_back(map_page("charge", "Разгон Бары", "mm_spirit_breaker",
                           "Куда бежит вражеский Бара. Позиция в тумане видна, когда он ломает деревья.",
                           {color_row("Цвет", "style.charge.color"), toggle_row("Линия к цели", "style.charge.line")},
                           {size_row("style.charge.size"), visibility_row("style.charge.alpha")}));

  // The wards' sight radius is a layer of its own, not a style.
  pages.push_back(map_page("wards", "Варды", "eye_obs", "Варды врага на карте и их радиус обзора.",
                           {color_row("Обсервер", "style.wards.obs"), color_row("Сентри", "style.wards.sentry"),
                            toggle_row("Радиус обзора", "layers.wardr")},
                           {size_row("style.wards.size"), visibility_row("style.wards.alpha")}));

  pages.push_back(map_page("smoke", "Смок", "item_smoke_of_deceit", "Область, где враги использовали смок.",
                           {color_row("Цвет", "style.smoke.color")},
                           {size_row("style.smoke.size"), visibility_row("style.smoke.alpha")}));

  pages.push_back(map_page("scan", "Скан", "scan", "Область, которую сейчас сканирует враг.",
                           {color_row("Цвет", "style.scan.color")}, {visibility_row("style.scan.alpha")}));

  pages.push_back(map_page("lotus", "Лотосы", "t_lotus", "Сколько лотосов сейчас в пруду.",
                           {color_row("Цвет", "style.lotus.color")},
                           {size_row("style.lotus.size"), visibility_row("style.lotus.alpha")}));

  // Index 7, the last of the first navigation group. The first row list is empty, so size and
  // visibility are the only settings offered.
  pages.push_back(map_page("wis", "Мудрость", "rn_8", "Руна мудрости: доступна или её уже забрали.", {},
                           {size_row("style.wis.size"), visibility_row("style.wis.alpha")}));

  // Index 8 opens the second navigation group. The "timers." toggles choose the parts of the
  // panel, while "layers.timers" is the key that dims the entry when false.
  pages.push_back(glyph_page("timers", "Таймеры", "layers.timers", 0xF2F2, "Рошан, аегис, глиф и скан в одной панели.",
                             "Что показывать",
                             {toggle_row("Рошан", "timers.rosh"), toggle_row("Аегис", "timers.aegis"),
                              toggle_row("Глиф", "timers.glyph"), toggle_row("Скан", "timers.scan")},
                             "Панель", {visibility_row("style.timers.alpha"), panel_place_row()}));

  pages.push_back(glyph_page(
      "enemy", "Панель врагов", "layers.enemy", 0xF54C, "Байбек и ульты каждого врага.", "Что показывать",
      {toggle_row("Байбек", "enemy.bb", "Монеты: выкуп готов. Число: сколько ждать"),
       choice_row("Способности", "enemy.abil", {{"ult", "Ульты"}, {"custom", "Выбрать"}, {"none", "Нет"}})},
      "Панель", {visibility_row("style.enemy.alpha"), panel_place_row()}));

  pages.push_back(glyph_page("toasts", "Уведомления", "layers.toasts", 0xF0F3, "Всплывают при важных событиях в матче.",
                             "Какие события",
                             {toggle_row("Телепорт", "notify.tp"), toggle_row("Разгон Бары", "notify.charge"),
                              toggle_row("Смок", "notify.smoke"), toggle_row("Скан", "notify.scan"),
                              toggle_row("Мудрость", "notify.wis"), toggle_row("Рошан под атакой", "notify.roshHit"),
                              toggle_row("Рошан убит", "notify.roshKill"), toggle_row("Аегис", "notify.aegis")},
                             "Панель", {visibility_row("style.toasts.alpha"), panel_place_row()}));

  // The empty layer key makes nav_row use a null value in place of a setting. Null is not an
  // explicit false, so this entry is never dimmed.
  pages.push_back(glyph_page(
      "look", "Вид панелей", "", 0xF0DB, "Общий фон и форма всех панелей на экране.", "Цвет",
      {color_row("Фон", "panel.bg"), toggle_row("Обводка", "panel.line")}, "Форма",
      {slider_row(0, 100, "Плотность", "panel.alpha", "Насколько фон панелей закрывает игру"),
       slider_row(0, 150, "Скругление", "panel.radius")}));

  // Drawn by their own code; neither has rows.
  pages.push_back(glyph_page("dodge", "Доджер", "dodge.on", 0xF70C, "Союзник с Vextorin жмёт додж за твоего героя.", "",
                             {}, "", {}));
  // Must stay at index 13, where the navigation draws it apart from the groups. Its id has to
  // match PAGE_SET, as "dodge" and "look" have to match their constants in pages.h.
  pages.push_back(
      glyph_page("set", "Настройки", "", 0xF013, "Подключение, оверлей, клавиши и окно меню.", "", {}, "", {}));
  return pages;
}

}  // namespace plinq
