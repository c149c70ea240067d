#pragma once
// The dodge page of the menu: the header with its tabs and switch, the hero chips and the dodger's
// status, the spell tiles, the escapes column, the text field, the saves popup, the beta notice
// and the problem-report dialog. DodgePage holds the page's state for the run (nothing of it is
// saved); everything the user chooses goes into the settings object "dodge" through the model.
//
// Interface thread only, inside Menu::frame; the posts run on their own threads.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "menu/dodge/model.h"
#include "menu/menu.h"

namespace plinq {

// ---- texts and colours the tests check

inline constexpr uint32_t DODGE_GREY = 0x9B928E, DODGE_LIGHT = 0xEDEAE9, DODGE_RED = 0x6963FF;

inline constexpr std::string_view STATUS_CHOOSE_HERO = "Выбери своего героя в этом матче";
inline constexpr std::string_view STATUS_BUSY = "Доджер занят другим союзником, он работает только для одного";
inline constexpr std::string_view STATUS_WORKING = "Всё работает, союзник доджит за тебя";
inline constexpr std::string_view STATUS_NO_CONTROL = "Нет контроля: открой «Настройки общего управления»";
inline constexpr std::string_view STATUS_WAITING = "Ждём союзника с включённым Skyglass";

struct StatusLine {
  std::string_view text;
  uint32_t colour;  // 0xBBGGRR
};
// The status line for the hero as shown (empty: none chosen in this match): the busy answer wins
// over "dg", which counts only as an integer 1 or 0 (1.0 is not 1).
StatusLine dodge_status(std::string_view hero, bool busy, const Snapshot* snapshot);

// The picture of an entry or escape id: the id itself for an item, else "spell_" + id.
inline NameBuf icon_name(std::string_view id) { return is_item_id(id) ? NameBuf(id) : NameBuf("spell_", id); }
// A tooltip whose text may come from the service, cut like every such text.
void request_tooltip(Menu& menu, std::string_view text, float x, float y);

// ---- report dialog

struct ReportKind {
  std::string_view value;  // sent
  std::string_view label;  // shown
};
inline constexpr std::array<ReportKind, 4> REPORT_KINDS{{
    {"miss", "Не задоджило"},
    {"wrong", "Нажало не то или не вовремя"},
    {"spell", "Не хватает спелла или предмета"},
    {"other", "Другое"},
}};

inline constexpr std::string_view BETA_TITLE = "Доджер в бете";
inline constexpr std::array<std::string_view, 3> BETA_PARAGRAPHS{{
    "Это очень ранняя бета. Доджер может работать нестабильно: опаздывать, нажимать не то или не "
    "нажимать вообще.",
    "Пока доджер работает только для одного союзника в лобби, добавить больше друзей не получится.",
    "Если что-то пошло не так, отправь отчёт кнопкой «Сообщить о проблеме». Спасибо, что помогаешь "
    "делать продукт лучше.",
}};

// Opened by the page's first frame of the run; gone once acknowledged.
struct BetaNotice {
  FadeRecord fade{0, 0.16f, true};
  bool read = false;  // "Я прочитал" ticked
};

struct ReportDialog {
  std::optional<Receiver<ReportOutcome>> reply;  // while a report is on its way
  std::string spell;                             // field "rspell"
  std::string text;                              // field "rtext"
  std::string status;                            // the last error message
  size_t kind = 0;                               // index into REPORT_KINDS
  FadeRecord fade{0, 0.16f, true};
  bool list_open = false;
  bool sent = false;  // accepted: the thanks view
};

// The text without leading and trailing Unicode White_Space.
std::string_view trim_white_space(std::string_view text);
// Unicode scalar values in UTF-8 text.
size_t scalar_count(std::string_view text);
// The compact report body: {"code", "hero", "kind", "spell", "text", "version"}.
std::string report_body(const SettingsStore& settings, const ReportDialog& dialog);
// Each paragraph wrapped at 13 px to the box width less 32.
std::vector<std::vector<std::string>> wrap_dialog_lines(std::span<const std::string_view> paragraphs, float box_width);

// ---- text field

// The text after the typed characters: backspace (8) takes the last character, carriage return
// (13) adds a line feed in a multi-line field, 22 pastes the printable characters of `clipboard`
// (read only then), other control characters do nothing; nothing grows past `max_chars`
// characters.
std::string edit_field_text(std::string_view text, std::span<const uint32_t> chars, size_t max_chars, bool multi_line,
                            const std::function<std::string()>& clipboard);

// ---- saves popup and escapes column

struct SavesPopup {
  std::string escape_id;
  FadeRecord fade{0, 0.14f, true};
  float x = 0, y = 0;
  bool fresh = true;  // its first step has not run yet
};
inline constexpr float SAVES_POPUP_W = 220;
// The popup box's height for n targets.
inline float saves_popup_height(size_t n) { return static_cast<float>(std::max<size_t>(n, 1)) * 30 + 34; }

struct EscapeTween {
  float from = 0, to = 0;
  double start = 0;  // seconds of the menu's clock
};
struct EscapeRow {
  std::string id;
  float y = 0;  // inside the list, 0 = first slot
  bool dragged = false;
};
// The curve (0.4, 0) (0.2, 1) at w in 0..1, solved for its x by 24 halvings.
float escape_ease(float w);
// Stable: the dragged row last, so it is drawn over the others.
void sort_escape_rows(std::vector<EscapeRow>& rows);

// ---- the page

class DodgePage {
 public:
  using Instant = Menu::Instant;
  using PostReport = std::function<void(ReportPostJob)>;

  // DodgePage::new: the first tab shows at once; the sync counts its keep-alive from `created`.
  explicit DodgePage(Instant created, DodgeSync::Post post_dodge = spawn_post_dodge,
                     PostReport post_report = spawn_post_report);

  // Menu::dodge_page: the whole page body right of the navigation column; gives Menu::alpha and
  // Menu::input_blocked back as it found them.
  void draw(Menu& menu, SettingsStore& settings, float dt);

  // One tile: (left-clicked, right-clicked).
  std::pair<bool, bool> dodge_tile(Menu& menu, std::string_view id, std::string_view hint, float x, float y,
                                   bool active, bool selected, float dt);
  // The wrapping, scrolling grid of the left pane; the selected entry in spells mode.
  std::optional<Json> spell_tiles(Menu& menu, std::span<const Json> entries, SettingsStore& settings, float top,
                                  float bottom, bool items, float dt);
  // The right pane: one entry's header, switch and escapes in order, with the handle drag.
  void escapes_column(Menu& menu, const Json& entry, const Json& names, SettingsStore& settings, float dt);
  // Menu::text_field: the edited text when the focused field changed this frame.
  std::optional<std::string> text_field(Menu& menu, std::string_view id, float x, float y, float w, float h,
                                        std::string_view placeholder, std::string_view text, size_t max_chars,
                                        bool multi_line);

  void open_saves_popup(Menu& menu, std::string_view escape_id);
  void saves_popup(Menu& menu, std::string_view escape_id, float x, float y, SettingsStore& settings,
                   bool interactive, float dt);

  // ---- the frame's steps

  // Step 9 on this page: the wheel scrolls the escapes (pointer right of 655) or the tiles.
  void wheel(Menu& menu, int32_t delta);
  // Step 13: a dialog of this page holds the input.
  bool dialog_open() const { return beta_notice.has_value() || report.has_value(); }
  // Step 13: the pointer is over the open saves popup's box.
  bool pointer_over_saves_popup(const Menu& menu, const SettingsStore& settings) const;
  // Step 17, on every page.
  void sync_dodge(Menu& menu, SettingsStore& settings, Instant now);
  // Step 18: the saves popups, the beta notice and the report dialog, over the page.
  void dodge_dialogs(Menu& menu, SettingsStore& settings, float dt);

  // ---- the record

  std::optional<ReportDialog> report;
  std::string selected_id;  // shared by "Матч" and "Все спеллы"; empty: none chosen
  std::string search;
  std::vector<std::string> escape_order;
  std::string order_entry_id;
  std::optional<SavesPopup> saves_popup_open;
  std::optional<SavesPopup> saves_popup_closing;
  std::optional<std::string> drag_id;
  float drag_y = 0, drag_grab = 0;
  Instant tab_switched_at;
  std::optional<BetaNotice> beta_notice;
  TextMap<EscapeTween> escape_tweens;
  size_t tab = 0;  // 0 "Матч", 1 "Все спеллы", 2 "Предметы"
  std::optional<std::string> focused_field;
  float left_scroll = 0;
  float right_scroll = 0, right_scroll_max = 0;
  bool beta_seen = false;
  // The menu frame in which the escapes column was last drawn: a drag lives only while the column
  // showing its entry is drawn frame after frame.
  int column_frame = -1;
  // The synced state and the service's busy answer.
  DodgeSync sync;

 private:
  void header(Menu& menu, SettingsStore& settings, float dt);
  void hero_row(Menu& menu, SettingsStore& settings, const std::vector<std::string>& heroes,
                std::string_view stored, std::string_view hero, float dt);
  void match_tab(Menu& menu, SettingsStore& settings, std::string_view hero, float dt);
  void spells_tab(Menu& menu, SettingsStore& settings, std::string_view hero, float dt);
  void items_tab(Menu& menu, SettingsStore& settings, float dt);
  void saves_popup_step(Menu& menu, SettingsStore& settings, float dt);
  void beta_notice_step(Menu& menu, float dt);
  void report_step(Menu& menu, SettingsStore& settings, float dt);
  void report_form(Menu& menu, SettingsStore& settings, ReportDialog& dialog, float e, float dt);
  // Seconds of the menu's clock, for the row tweens.
  static double clock_seconds(const Menu& menu);

  PostReport post_report_;
};

}  // namespace plinq
