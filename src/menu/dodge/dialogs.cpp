// The dodge page's two dialogs over the page (the beta notice once a run, the problem report with
// its post) and the step that draws them after the saves popups.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "menu/dodge/page.h"
#include "text/text.h"
#include "update/version.h"

namespace plinq {

namespace {

// The 388-wide fields in the form are this width less a 16 margin on each side.
constexpr float REPORT_W = 420;
constexpr std::string_view SEND = "Отправить", SENDING = "Отправка";

}  // namespace

// Decodes one code point at a time from each end, so multi-byte white space such as a no-break
// space goes too. A malformed sequence decodes to a negative value and stops the trim there. The
// result is a view into `text`, which must outlive it.
std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(bytes, 0, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// `dialog.kind` must be a valid index into REPORT_KINDS. Only the copies in the body are trimmed;
// the dialog keeps the text as typed.
std::string report_body(const SettingsStore& settings, const ReportDialog& dialog) {
  const Json body = {
      {"code", std::string(settings.get_str("code"))},
      {"hero", std::string(settings.get_str("dodge.hero"))},
      {"kind", std::string(REPORT_KINDS[dialog.kind].value)},
      {"spell", std::string(trim_white_space(dialog.spell))},
      {"text", std::string(trim_white_space(dialog.text))},
      {"version", std::string(APP_VERSION)},
  };
  return dump_json(body);
}

// The 32 is the 16 margin on both sides, so a box of 340 wraps at 308. The font and size 13 must
// match those the lines are drawn with.
std::vector<std::vector<std::string>> wrap_dialog_lines(std::span<const std::string_view> paragraphs, float box_width) {
  std::vector<std::vector<std::string>> out;
  out.reserve(paragraphs.size());
  for (std::string_view p : paragraphs) out.push_back(wrap_lines(FONT_TEXT, p, 13, box_width - 32));
  return out;
}

void DodgePage::dodge_dialogs(Menu& m, SettingsStore& settings, float dt) {
  m.input_blocked = false;
  saves_popup_step(m, settings, dt);
  beta_notice_step(m, dt);
  report_step(m, settings, dt);
  m.input_blocked = false;
  m.alpha = 1;
}

void DodgePage::beta_notice_step(Menu& m, float dt) {
  if (!beta_notice) return;
  BetaNotice& notice = *beta_notice;
  notice.fade.advance(dt);
  if (notice.fade.gone()) {
    beta_notice.reset();
    // `notice` refers into the optional just reset, so nothing may touch it after this point.
    return;
  }
  m.input_blocked = !notice.fade.opening;

  const auto lines = wrap_dialog_lines(BETA_PARAGRAPHS, 340);
  size_t count = 0;
  for (const auto& p : lines) count += p.size();
  // Text starts at 50, takes 18 a line and 8 after each paragraph, so 66 covers two paragraph
  // gaps. Ten lines put the checkbox at 246 in a box 324 high, with the button at 278.
  const float body_end = 66 + 18 * static_cast<float>(count);
  const float h = 144 + 18 * static_cast<float>(count);
  const ImVec2 box = m.modal_box(notice.fade.eased(), 340, h);

  m.label(FONT_TEXT_SEMIBOLD, BETA_TITLE, 15, DODGE_LIGHT, 0, box.x + 16, box.y + 26);
  float y = box.y + 50;
  for (const auto& paragraph : lines) {
    for (const std::string& line : paragraph) {
      m.label(FONT_TEXT, line, 13, DODGE_LIGHT, 0, box.x + 16, y);
      y += 18;
    }
    y += 8;
  }
  // The checkbox runs before the button, so a tick enables the button in the same frame.
  if (m.checkbox("beta", notice.read, "Я прочитал", box.x + 16, box.y + body_end, dt)) notice.read = !notice.read;
  if (m.button("Понятно", box.x + 16, box.y + h - 46, 308, true, notice.read, dt)) notice.fade.opening = false;
  m.alpha = 1;
  m.input_blocked = false;
}

void DodgePage::report_step(Menu& m, SettingsStore& settings, float dt) {
  if (!report) return;
  // The dialog is worked on as a local and moved back into `report` at the end. Any new early
  // return in between closes the dialog unless it puts `d` back.
  ReportDialog d = std::move(*report);
  report.reset();
  d.fade.advance(dt);
  if (d.fade.gone()) return;  // freed; a late answer dies with its channel

  if (d.reply) {
    ReportOutcome outcome;
    if (d.reply->try_recv(outcome) == RecvStatus::Ok) {
      // Dropping the channel lets the user send again after an error. An outcome that holds a
      // value is the error text; an empty one means success.
      d.reply.reset();
      if (outcome)
        d.status = std::move(*outcome);
      else
        d.sent = true;
    }
  }
  const bool saved = m.input_blocked;
  m.input_blocked = !d.fade.opening;
  const float e = d.fade.eased();
  if (d.sent) {
    const ImVec2 box = m.modal_box(e, REPORT_W, 120);
    m.label(FONT_TEXT_SEMIBOLD, "Спасибо!", 15, DODGE_LIGHT, 0, box.x + 16, box.y + 26);
    m.label(FONT_TEXT, "Отчёт отправлен. Ты помогаешь делать продукт лучше.", 13, DODGE_LIGHT, 0, box.x + 16,
            box.y + 54);
    if (m.button("Закрыть", box.x + 16, box.y + 74, 388, true, true, dt)) d.fade.opening = false;
  } else {
    report_form(m, settings, d, e, dt);
  }
  m.alpha = 1;
  m.input_blocked = saved;
  report = std::move(d);
}

void DodgePage::report_form(Menu& m, SettingsStore& settings, ReportDialog& d, float e, float dt) {
  // A status line adds 24: the buttons move from 348 to 372 and the message sits at 356, above
  // them.
  const float h = d.status.empty() ? 394 : 418;
  const ImVec2 box = m.modal_box(e, REPORT_W, h);
  const float X = box.x, Y = box.y;

  m.label(FONT_TEXT_SEMIBOLD, "Сообщить о проблеме", 15, DODGE_LIGHT, 0, X + 16, Y + 26);
  m.label(FONT_TEXT, "Что случилось", 12, DODGE_GREY, 0, X + 16, Y + 56);
  m.shape(X + 16, Y + 68, 388, 32, 6, 0xFF1D1918u, 0x14FFFFFFu);
  const bool kind_hovered = m.hover_bg("report:kind", X + 17, Y + 69, 386, 30, 5, dt);
  m.label(FONT_TEXT, REPORT_KINDS[d.kind].label, 13, DODGE_LIGHT, 0, X + 25, Y + 84);

  // The kind list: a press outside it (or on a blocked dialog) closes it.
  const bool was_open = d.list_open;
  if (d.list_open) {
    const bool in_list = X + 16 <= m.mouse_x && m.mouse_x < X + 404 && Y + 102 <= m.mouse_y && m.mouse_y < Y + 222;
    if (m.clicked && (m.input_blocked || !in_list)) d.list_open = false;
  } else if (kind_hovered && m.clicked) {
    d.list_open = true;
  }
  {
    const float v = m.anim("chevron:report", d.list_open ? 1.0f : 0.0f, dt);
    // Turns the arrow half a circle as the list opens: at v = 1 the tip (0, 2.5) lands at (0,
    // -2.5). These points go straight to the draw list, so they are scaled here by hand.
    const float a = v * std::numbers::pi_v<float>, c = std::cos(a), sn = std::sin(a), s = m.scale;
    const float cx = X + 389, cy = Y + 84;
    for (ImVec2 p : {ImVec2(-4.5f, -2), ImVec2(0, 2.5f), ImVec2(4.5f, -2)})
      m.draw_list->PathLineTo(ImVec2((cx + p.x * c - p.y * sn) * s, (cy + p.x * sn + p.y * c) * s));
    m.draw_list->PathStroke(rgba(DODGE_GREY, m.alpha_byte(255)), 0, 1.6f * s);
  }
  // A press on the open list, or one that closed it, reaches nothing under it.
  const bool clicked = m.clicked;
  if (d.list_open || (was_open && m.clicked)) m.clicked = false;

  m.label(FONT_TEXT, "Спелл или предмет", 12, DODGE_GREY, 0, X + 16, Y + 118);
  if (auto typed = text_field(m, "rspell", X + 16, Y + 130, 388, 32, "Например, Finger of Death", d.spell, 80, false))
    d.spell = std::move(*typed);
  m.label(FONT_TEXT, "Что произошло", 12, DODGE_GREY, 0, X + 16, Y + 180);
  if (auto typed = text_field(m, "rtext", X + 16, Y + 192, 388, 96,
                              "Кто кастовал, чем должно было доджить, что нажалось", d.text, 1000, true))
    d.text = std::move(*typed);
  m.label(FONT_TEXT, "Лог, ключ владельца plinq, код и время приложатся", 12, DODGE_GREY, 0, X + 16, Y + 306);
  m.label(FONT_TEXT, "автоматически. За спам и мусор ключ блокируется.", 12, DODGE_GREY, 0, X + 16, Y + 322);
  if (!d.status.empty()) m.label(FONT_TEXT, d.status, 12, DODGE_RED, 0, X + 16, Y + h - 62);

  if (m.button("Отмена", X + 16, Y + h - 46, 190, false, true, dt)) d.fade.opening = false;
  // One post at a time, and padding doesn't count: nine letters among blanks still can't be sent.
  const bool can_send = !d.reply && scalar_count(trim_white_space(d.text)) >= 10;
  if (m.button(d.reply ? SENDING : SEND, X + 214, Y + h - 46, 190, true, can_send, dt)) {
    auto [tx, rx] = make_channel<ReportOutcome>();
    // The body is built at the press, so later edits don't change a report already on its way.
    post_report_(ReportPostJob{std::move(tx), m.served_base + "/report", report_body(settings, d)});
    d.status.clear();
    d.reply = std::move(rx);
  }
  // Gives the press back for the list rows. The press that opens the list can't also pick a row,
  // as the kind box ends at Y + 99 and the rows start no higher than Y + 102.
  m.clicked = clicked;

  // The list last, over the fields.
  const float u = m.anim("report:list", d.list_open ? 1.0f : 0.0f, dt);
  // A closed list is still drawn until its fade reaches zero, with input blocked meanwhile.
  if (u <= 0) return;
  const float alpha = m.alpha;
  const bool blocked = m.input_blocked;
  m.alpha *= u;
  m.input_blocked = !d.list_open || blocked;
  m.shape(X + 16, Y + 102 - 4 * (1 - u), 388, 120, 8, 0xFF1D1918u, 0xFF36312Fu);
  for (size_t i = 0; i < REPORT_KINDS.size(); ++i) {
    const float top = Y + 106 - 4 * (1 - u) + 28 * static_cast<float>(i);
    char id[] = "report:0";
    // `sizeof` counts the terminator, so this overwrites the final '0'. One digit gives distinct
    // ids for up to ten kinds.
    id[sizeof id - 2] = static_cast<char>('0' + i);
    const bool hovered = m.hover_bg(id, X + 20, top, 380, 28, 5, dt);
    m.label(FONT_TEXT, REPORT_KINDS[i].label, 13, DODGE_LIGHT, 0, X + 28, top + 14);
    if (i == d.kind) m.draw_glyph(0xF00C, 11, DODGE_LIGHT, X + 386, top + 14);
    // `list_open` is tested again for each row, so one press picks at most one.
    if (hovered && m.clicked && d.list_open) {
      d.kind = i;
      d.list_open = false;
    }
  }
  m.alpha = alpha;
  m.input_blocked = blocked;
}

}  // namespace plinq
