// The dodge page itself: header (title, badge, tabs, switch, report button), the hero chips with
// the dodger's status, and the three tabs' content.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "data/snapshot.h"
#include "menu/dodge/page.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {

namespace {

// Builds the page anew each frame: draw runs the header first, then the hero row, the dividers and
// one tab body, so a tab clicked in the header already decides the body of the same frame. Lasting
// choices go to SettingsStore under "dodge" keys, while the tab, selection, search text and scroll
// offsets stay in DodgePage. The two spell tabs take names from the snapshot's feed and hand one
// entry to escapes_column. Menu's alpha and input_blocked are shared drawing state that draw
// changes for the helpers it calls and then puts back.
constexpr std::array<std::string_view, 3> TAB_LABELS{{"Матч", "Все спеллы", "Предметы"}};
constexpr std::string_view REPORT_BUTTON = "Сообщить о проблеме";

// A one-pixel rule at whole device pixels, white at the faint alpha.
void hairline(Menu& m, float x0, float y0, float x1, float y1, bool vertical) {
  const float s = m.scale;
  // Only the start corner is rounded; one device pixel is then added across, which keeps the
  // thickness at any scale. At scale 1.25, y0 126 becomes 157.5 and rounds to 158, so the rule
  // covers 158 to 159.
  const float ax = round_half_away(x0 * s), ay = round_half_away(y0 * s);
  const ImVec2 b = vertical ? ImVec2(ax + 1, round_half_away(y1 * s)) : ImVec2(round_half_away(x1 * s), ay + 1);
  m.draw_list->AddRectFilled(ImVec2(ax, ay), b, rgba(0xFFFFFF, m.alpha_byte(15)));
}

// Blends from base at u 0 to base + span at u 1. The clamp comes before the cast because
// converting an out-of-range float to uint8_t is undefined. Base 142, span 91 and u 0.5 give
// 187.5, so 188.
uint8_t channel(float base, float span, float u) { return static_cast<uint8_t>(clampf(std::round(base + span * u), 0, 255)); }

}  // namespace

StatusLine dodge_status(std::string_view hero, bool busy, const Snapshot* snapshot) {
  if (hero.empty()) return {STATUS_CHOOSE_HERO, DODGE_GREY};
  if (busy) return {STATUS_BUSY, DODGE_RED};
  if (snapshot != nullptr) {
    const Json& v = dodger_value(*snapshot, hero);
    // The type test has to come first: Json compares numbers across types, so 1.0 == 1 would pass.
    // Other values fall through to the waiting line, as does a null snapshot.
    if (v.is_number_integer()) {
      if (v == 1) return {STATUS_WORKING, DODGE_GREY};
      if (v == 0) return {STATUS_NO_CONTROL, DODGE_RED};
    }
  }
  return {STATUS_WAITING, DODGE_GREY};
}

void request_tooltip(Menu& m, std::string_view text, float x, float y) {
  // There is one request slot, so a later call in the same frame replaces the text and position of
  // an earlier one.
  m.tooltip_request.active = true;
  m.tooltip_request.text.assign(limit_snapshot_name(text));
  m.tooltip_request.x = x;
  m.tooltip_request.y = y;
}

// tab_switched_at starts a second in the past, longer than the 0.16 s tab fade, so no fade runs
// for the initial tab.
DodgePage::DodgePage(Instant created, DodgeSync::Post post_dodge, PostReport post_report)
    : tab_switched_at(created - std::chrono::seconds(1)),
      sync(created, std::move(post_dodge)),
      post_report_(std::move(post_report)) {}

// Kept in double: past 16384 s a float could only step by about 2 ms, which would make tweens
// jerky in a long run.
double DodgePage::clock_seconds(const Menu& menu) {
  return std::chrono::duration<double>(menu.now() - menu.created_at).count();
}

void DodgePage::draw(Menu& m, SettingsStore& settings, float dt) {
  // 1. The notice greets the first visit of each run.
  if (!beta_seen) {
    // A flag separate from beta_notice is needed because the notice is gone once acknowledged, and
    // the next frame would open it again.
    beta_seen = true;
    beta_notice = BetaNotice{};
  }
  // 2. and 3.
  const Instant now = m.now();
  // The page fade, tab fade and off dimming all multiply onto this value. 0.08 s after a page
  // switch the header has half of a0, and with the dodger off a settled tab body has 0.5 * 0.4 =
  // 0.2 of it.
  const float a0 = m.alpha;
  m.alpha = a0 * std::min(seconds_between(m.page_switched_at, now) / 0.16f, 1.0f);
  // Read before the header runs, so a click on the switch dims or revives the body from the next
  // frame.
  const bool on = settings.get_bool("dodge.on");

  // 4. to 8.
  header(m, settings, dt);

  // 9. The content fades in after a tab switch and, with the dodger off, is dimmed and inert;
  //    the header above stays usable.
  const bool saved = m.input_blocked;
  m.alpha *= std::min(seconds_between(tab_switched_at, now) / 0.16f, 1.0f);
  if (!on) {
    m.alpha *= 0.4f;
    m.input_blocked = true;
  }

  // 10. and 11. A stored hero that is not in this match shows as no choice.
  const std::vector<std::string> heroes = match_heroes(m.snapshot.get());
  // A string of its own, because hero_row can write "dodge.hero" on a click while the views of the
  // old text are still used by the tabs below. The new choice therefore shows from the next frame.
  const std::string stored(settings.get_str("dodge.hero"));
  const bool in_match = std::find(heroes.begin(), heroes.end(), stored) != heroes.end();
  const std::string_view hero = in_match ? std::string_view(stored) : std::string_view();
  hero_row(m, settings, heroes, stored, hero, dt);

  // 12.
  hairline(m, 252, 126, 940, 126, false);
  hairline(m, 640, 134, 640, 588, true);

  // 13.
  if (tab == 0)
    match_tab(m, settings, hero, dt);
  else if (tab == 1)
    spells_tab(m, settings, hero, dt);
  else
    items_tab(m, settings, dt);

  // 14.
  m.input_blocked = saved;
  m.alpha = a0;
}

void DodgePage::header(Menu& m, SettingsStore& settings, float dt) {
  m.label(FONT_TEXT_SEMIBOLD, "Доджер", 18, DODGE_LIGHT, 0, 252, 64);

  // Each piece is placed from the measured width of the one before: the title at 252, a gap of 8,
  // the badge with 6 of padding on both sides, then a gap of 16 before the tabs.
  const float bx = 252 + text_width(FONT_TEXT_SEMIBOLD, "Доджер", 18) + 8;
  const float bw = text_width(FONT_TEXT, "бета", 11) + 12;
  m.rect(bx, 56, bx + bw, 74, 0x24B2FF, m.alpha_byte(38), 4);
  m.label(FONT_TEXT, "бета", 11, 0x24B2FF, 1, bx + bw / 2, 65);

  // Tabs with a highlight that glides to the chosen one.
  std::array<float, 3> w{};
  for (size_t i = 0; i < w.size(); ++i) w[i] = text_width(FONT_TEXT_MEDIUM, TAB_LABELS[i], 12) + 20;
  const float x0 = bx + bw + 16;
  // The track is 4 wider than the tabs together, which leaves an inset of 2 at both ends; the
  // highlight and the hit boxes start at x0 + 2 to match.
  m.shape(x0, 50, w[0] + w[1] + w[2] + 4, 30, 15, 0xFF2D2826u, 0);
  float before = 0;
  for (size_t j = 0; j < tab; ++j) before += w[j];
  // As a share of the remaining distance this is independent of frame rate: two frames of 8 ms
  // leave the same remainder as one of 16 ms, where k is about 0.27.
  const float k = 1 - std::exp(-dt / 0.05f);
  const float hx = m.anim_exp("dodge-tabs:x", x0 + 2 + before, k);
  const float hw = m.anim_exp("dodge-tabs:w", w[tab], k);
  m.shape(round_half_away(hx), 52, round_half_away(hw), 26, 13, 0xFF463F3Cu, 0);

  // A click is only noted in the loop and applied after it, so all labels of this frame are drawn
  // against the same tab value.
  std::optional<size_t> chosen;
  float x = x0 + 2;
  for (size_t i = 0; i < w.size(); ++i) {
    const bool hovered = m.inside(x, 52, w[i], 26);
    char id[] = "dodge-tabs:0";
    // sizeof counts the terminating zero, so for these 12 characters it is 13 and index 11 is the
    // digit. One digit is enough for up to ten tabs.
    id[sizeof id - 2] = static_cast<char>('0' + i);
    const float u = m.anim(id, i == tab ? 1.0f : (hovered ? 0.5f : 0.0f), dt);
    // The spans are chosen so that u 0 gives DODGE_GREY and u 1 gives DODGE_LIGHT; a hovered tab
    // rests halfway. Red sits in the low byte.
    const uint32_t colour = channel(142, 91, u) | (channel(146, 88, u) << 8) | (channel(155, 82, u) << 16);
    m.label(FONT_TEXT_MEDIUM, TAB_LABELS[i], 12, colour, 1, x + w[i] / 2, 65);
    if (hovered && m.clicked && i != tab) chosen = i;
    x += w[i];
  }
  if (chosen) {
    tab = *chosen;
    // The offset is shared between tabs, so keeping it would open the next list partway down.
    // Focus is dropped because the field belongs to the tab being left.
    left_scroll = 0;
    focused_field.reset();
    tab_switched_at = m.now();
  }

  const bool on = settings.get_bool("dodge.on");
  if (m.toggle("dodge.on", on, 908, 57, dt)) settings.set("dodge.on", Json(!on));

  // Laid out from the right edge at 892, so a longer text grows to the left and the gap of 16
  // before the switch at 908 stays.
  const float tw = text_width(FONT_TEXT, REPORT_BUTTON, 12);
  if (m.text_button(REPORT_BUTTON, 12, 892 - (tw + 16), 52, tw + 16, 26, dt)) report = ReportDialog{};
}

void DodgePage::hero_row(Menu& m, SettingsStore& settings, const std::vector<std::string>& heroes,
                         std::string_view stored, std::string_view hero, float dt) {
  if (heroes.empty()) {
    m.label(FONT_TEXT, "Герои появятся с началом матча", 12, DODGE_GREY, 0, 252, 103);
    return;
  }
  float x = 252;
  for (const std::string& h : heroes) {
    const NameBuf icon("mm_", h);
    // Keyed by hero name rather than position, so a fade stays with its portrait if the list
    // changes order.
    const float u = m.anim(NameBuf("ally:", h), h == stored ? 1.0f : 0.0f, dt);
    m.draw_image_gray(icon, x, 86, 34, 34, 4);
    if (u > 0) {
      // The chosen hero's portrait fades from grey to colour inside a blue frame.
      const float saved = m.alpha;
      m.alpha *= u;
      m.draw_image(icon, x, 86, 34, 34, 4, 0xFFFFFFFFu);
      const float s = m.scale;
      m.draw_list->AddRect(ImVec2((x - 2) * s, 84 * s), ImVec2((x + 36) * s, 122 * s), rgba(0xE07F4F, m.alpha_byte(255)),
                           6 * s, 0, 2 * s);
      m.alpha = saved;
    }
    if (m.inside(x, 86, 34, 34)) {
      request_tooltip(m, humanize_id(limit_snapshot_name(h)), x + 17, 86);
      if (m.clicked) settings.set("dodge.hero", Json(h));
    }
    x += 40;
  }
  // The busy flag is also handed to the post jobs, which run on other threads, hence the atomic
  // load.
  const StatusLine status = dodge_status(hero, sync.dodge_busy->load(), m.snapshot.get());
  // Portraits step by 40, so with five heroes the text starts at 252 + 200 + 8 = 460.
  m.label(FONT_TEXT, status.text, 12, status.colour, 0, 252 + 40 * static_cast<float>(heroes.size()) + 8, 103);
}

// Draws one 38-unit row per feed row and, on the way, remembers the first entry and the selected
// one. The right pane shows the selected entry or else the first, so a selection made on the other
// spell tab that is absent from this feed still leaves the pane filled.
void DodgePage::match_tab(Menu& m, SettingsStore& settings, std::string_view hero, float dt) {
  const DodgeFeed feed = dodge_feed(m.snapshot.get(), hero);
  float y = 134;
  const Json* first = nullptr;
  const Json* shown = nullptr;
  for (const Json& row : feed.rows) {
    std::string_view enemy = snap_text(row, "h");
    if (!enemy.empty()) m.draw_image(NameBuf("mm_", enemy), 252, y + 8, 22, 22, 0, 0xFFFFFFFFu);
    const Json& spells = snap_member(row, "s");
    float x = 282;
    if (spells.is_array()) {
      for (const Json& entry : spells) {
        std::string_view id = snap_text(entry, "id");
        std::string_view name = snap_text(entry, "n");
        if (first == nullptr) first = &entry;
        // An entry without an id is never the selection, also while nothing is chosen.
        const bool selected = !selected_id.empty() && id == selected_id;
        if (selected) shown = &entry;
        // The right click is not used here.
        if (dodge_tile(m, id, name, x, y + 3, spell_is_dodged(entry, settings), selected, dt).first) {
          // Changed at once, so the previously selected tile, if it comes later in the loop, no
          // longer matches and cannot take shown back.
          selected_id.assign(id);
          shown = &entry;
        }
        x += is_item_id(id) ? 49 : 37;
      }
    }
    y += 38;
  }
  if (!feed.rows.empty())
    m.label(FONT_TEXT, "Цветные доджатся, серые нет.", 12, DODGE_GREY, 0, 252, y + 14);
  else
    m.label(FONT_TEXT, hero.empty() ? "Здесь будут способности врагов" : "Ждём список от союзника", 13, DODGE_GREY, 0,
            252, 148);

  const Json* entry = shown != nullptr ? shown : first;
  if (!hero.empty() && entry != nullptr) escapes_column(m, *entry, feed.names, settings, dt);
}

void DodgePage::spells_tab(Menu& m, SettingsStore& settings, std::string_view hero, float dt) {
  // Only the names are used here; the tiles come from the built-in table, so the tab also works
  // with no hero chosen.
  const DodgeFeed feed = dodge_feed(m.snapshot.get(), hero);
  if (std::optional<std::string> typed =
          text_field(m, "find", 252, 134, 368, 28, "Найти спелл или героя", search, 40, false)) {
    search = std::move(*typed);
    left_scroll = 0;
  }
  // search_match lowers only the entry's text, so the query must arrive in lower case. An empty
  // query keeps the whole table.
  const std::vector<Json> matches = collect_search_matches(DODGE_TABLES->spells, lower_case(search));
  if (std::optional<Json> entry = spell_tiles(m, matches, settings, 168, 588, false, dt))
    escapes_column(m, *entry, feed.names, settings, dt);
  else
    m.label(FONT_TEXT, "Выбери спелл слева", 13, DODGE_GREY, 0, 661, 148);
}

void DodgePage::items_tab(Menu& m, SettingsStore& settings, float dt) {
  const std::vector<Json> items = collect_items(DODGE_TABLES->escapes);
  // The returned entry is ignored, as a selection exists only in spells mode.
  spell_tiles(m, items, settings, 134, 560, true, dt);
  m.label(FONT_TEXT, "ЛКМ: включить или выключить. ПКМ по предмету на", 12, DODGE_GREY, 0, 252, 566);
  m.label(FONT_TEXT, "союзника: на кого кидать.", 12, DODGE_GREY, 0, 252, 582);

  m.label(FONT_TEXT, "Куда нажимать блинк", 13, DODGE_LIGHT, 0, 661, 153);
  // Truncation makes a stored 1.9 count as 1. Values other than 1, including a missing one, show
  // the first option.
  const int64_t blink = saturate<int64_t>(std::trunc(static_cast<double>(settings.get_number("dodge.blink", 0))));
  static const ChoiceOption BLINK[] = {{"0", "К фонтану"}, {"1", "Как можно дальше"}};
  m.choice_control("dodge.blink", blink == 1 ? "Как можно дальше" : "К фонтану", 13, BLINK, true, 816, 138, 124, dt);
  hairline(m, 661, 172, 940, 172, false);

  struct Switch {
    std::string_view label, key, hint;
  };
  constexpr Switch SWITCHES[] = {
      {"Сначала союзники", "dodge.first", "Если спелл попадает в нескольких, предмет сначала уйдёт союзнику"},
      {"Использовать в Linken's Sphere", "dodge.linken", "Нажимать додж-спеллы, когда активна Linken's Sphere"},
  };
  for (size_t i = 0; i < std::size(SWITCHES); ++i) {
    const Switch& sw = SWITCHES[i];
    // The rows start at 172 and 210, putting the switches at 183 and 221 with the rule at 209
    // between them.
    const float y = 172 + 38 * static_cast<float>(i);
    m.help_label(sw.label, sw.hint, 661, y - 1);
    const bool v = settings.get_bool(sw.key);
    if (m.toggle(sw.key, v, 908, y + 11, dt)) settings.set(sw.key, Json(!v));
    if (i == 0) hairline(m, 661, 209, 940, 209, false);
  }
}

void DodgePage::wheel(Menu& m, int32_t delta) {
  // One notch is 48 units and a positive delta moves towards the top: from offset 100 one notch
  // gives 52, and the third stops at 0.
  const float moved = static_cast<float>(delta) / static_cast<float>(WHEEL_NOTCH) * 48;
  if (m.mouse_x >= 655)
    right_scroll = std::min(right_scroll_max, std::max(0.0f, right_scroll - moved));
  else
    left_scroll = std::min(m.scroll_max, std::max(0.0f, left_scroll - moved));
}

void DodgePage::sync_dodge(Menu& m, SettingsStore& settings, Instant now) {
  sync.sync_dodge(settings, m.snapshot.get(), m.served_base, now);
}

}  // namespace plinq
