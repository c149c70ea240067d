// The choice control and its option list, and the one entry point that draws whichever popup is
// open. A popup takes the menu's clicks while it is open: a press inside it acts, a press outside
// only closes it.
#include <charconv>
#include <cmath>
#include <numbers>

#include "config/settings.h"
#include "menu/menu.h"
#include "text/text.h"

namespace plinq {

namespace {

constexpr float LIST_W = 148, LIST_ROW = 28;
constexpr uint32_t GLYPH_CHECK = 0xF00C;

// An optional sign, then only digits; anything else, or a number past 64 bits, is 0.
int64_t option_integer(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return 0;
  }
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

}  // namespace

void Menu::choice_control(std::string_view key, std::string_view shown, float size,
                          std::span<const ChoiceOption> options, bool numeric, float x, float y, float w, float dt) {
  const bool hovered = inside(x, y, w, 30);
  hover_card(key, x, y, w, 30, hovered, dt);
  label(FONT_TEXT, shown, size, 0xEDEAE9, 0, x + 9, y + 15);

  const bool open = popup && popup->key == key && std::holds_alternative<ChoiceList>(popup->body);
  const float turn = anim(NameBuf("chevron:", key), open ? 1.0f : 0.0f, dt) * std::numbers::pi_v<float>;
  // Points down when closed, half a turn later up.
  const float s = scale, cx = x + w - 15, cy = y + 15, c = std::cos(turn), sn = std::sin(turn);
  const ImVec2 points[] = {{-4.5f, -2}, {0, 2.5f}, {4.5f, -2}};
  for (const ImVec2& p : points) draw_list->PathLineTo(ImVec2((cx + p.x * c - p.y * sn) * s, (cy + p.x * sn + p.y * c) * s));
  draw_list->PathStroke(rgba(0x9B928E, alpha_byte(255)), 0, 1.6f * s);

  // The list is right-aligned with the control, 2 px below it.
  if (hovered && clicked)
    push_popup(Popup{std::string(key), x + w - LIST_W, y + 32,
                     ChoiceList{std::vector<ChoiceOption>(options.begin(), options.end()), numeric}});
}

bool Menu::choice_list(const Popup& p, const ChoiceList& list, SettingsStore& settings, bool act, float px, float py,
                       float dt) {
  const float h = LIST_ROW * static_cast<float>(list.options.size()) + 8;
  shape(px, py, LIST_W, h, 8, 0xFF24201Eu, 0xFF36312Fu);
  const std::string current = list.numeric
                                  ? std::to_string(saturate<int64_t>(std::trunc(settings.get_number(p.key, 0))))
                                  : std::string(settings.get_str(p.key));
  bool close = act && !inside(px, py, LIST_W, h);
  for (size_t i = 0; i < list.options.size(); ++i) {
    const ChoiceOption& o = list.options[i];
    const float ry = py + 4 + LIST_ROW * static_cast<float>(i);
    const std::string row_id = "pop:" + p.key + ":" + std::to_string(i);
    const bool hovered = hover_bg(row_id, px + 4, ry, 140, LIST_ROW, 5, dt);
    label(FONT_TEXT, o.label, 13, 0xEDEAE9, 0, px + 12, ry + 14);
    if (o.value == current) draw_glyph(GLYPH_CHECK, 11, 0xEDEAE9, px + 132, ry + 14);
    if (act && hovered) {
      if (list.numeric)
        settings.set(p.key, Json(option_integer(o.value)));
      else
        settings.set(p.key, Json(o.value));
      close = true;
    }
  }
  return close;
}

bool Menu::popup_draw(Popup& p, SettingsStore& settings, bool interactive, float dt) {
  // Left so for the rest of the popup layer; the layer clears it afterwards.
  input_blocked = !interactive;
  const bool act = interactive && clicked;
  const float px = p.x, py = p.y + popup_offset;
  if (auto* list = std::get_if<ChoiceList>(&p.body)) return choice_list(p, *list, settings, act, px, py, dt);
  return color_picker(p, std::get<ColorPicker>(p.body), settings, act, px, py);
}

}  // namespace plinq
