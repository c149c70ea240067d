// The code dialog: how the user pairs the program with the service. Six slots take the watch code
// typed or pasted; a full code is checked with the service on the default base, and only a code
// the service accepted is stored and handed to main. It cannot be closed any other way.
#include <chrono>
#include <cmath>

#include "config/clock.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "menu/settings/settings.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {

namespace {

constexpr uint32_t CHAR_BACKSPACE = 8, CHAR_PASTE = 22;  // Ctrl+V arrives as 22
constexpr float SLOT_X = 328, SLOT_STEP = 52, SLOT_Y = 314, SLOT_W = 44, SLOT_H = 52;
constexpr float SHAKE_TIME = 0.32f, CHAR_FADE = 0.16f;

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One typed character into the dialog: backspace, the paste, or a letter or digit.
void type_code_char(CodeDialog& d, uint32_t c, Menu& menu) {
  if (c == CHAR_BACKSPACE) {
    if (!d.code.empty()) d.code.pop_back();
    d.error.clear();
  } else if (c == CHAR_PASTE) {
    // Letters and digits only, so a code pasted with spaces or dashes still fills the slots.
    size_t kept = 0;
    for (char ch : menu.clipboard_text()) {
      if (!ascii_alnum(ch) || kept == CODE_LENGTH) continue;
      ++kept;
      if (d.code.size() < CODE_LENGTH) d.code.push_back(upper(ch));
    }
  } else if (c < 0x80 && ascii_alnum(static_cast<char>(c))) {
    if (d.code.size() < CODE_LENGTH) {
      d.code.push_back(upper(static_cast<char>(c)));
      d.error.clear();
    }
  }
}

}  // namespace

bool is_watch_code(std::string_view text) {
  if (text.size() != CODE_LENGTH) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

bool CodeDialog::covers() const {
  // While it opens its fade only grows, so what was opaque last frame is opaque now.
  return fade.opening && round_half_away(255.0f * fade.eased()) >= 255;
}

void open_code_dialog(Menu& menu, SettingsStore& settings) {
  // Keys typed before the dialog opened are not code characters.
  MENU_CHAR_QUEUE.clear();
  CodeDialog d;
  // Only a well-formed code is offered again: the settings file may hold anything.
  const std::string_view last = settings.get_str("last");
  if (is_watch_code(last)) d.last_code = last;
  d.error_at = menu.now();
  menu.code_dialog = std::move(d);
}

void Menu::code_dialog_step(SettingsStore& settings, float dt) {
  if (!code_dialog) return;
  CodeDialog d = std::move(*code_dialog);
  code_dialog.reset();

  // 1. Fade.
  d.fade.advance(dt);
  if (d.fade.gone()) return;
  const float e = d.fade.eased();
  alpha = e;
  const Instant t = now();
  const float s = scale;

  // 2. and 3. The cover below the title bar, the contours, the titles.
  draw_list->AddRectFilled(ImVec2(s, 36 * s),
                           ImVec2(round_half_away(MENU_WIDTH * s) - 1, round_half_away(MENU_HEIGHT * s) - 1),
                           rgba(0x171413, alpha_byte(255)), 10 * s - 1, ImDrawFlags_RoundCornersBottom);
  code_contours(e);
  label(FONT_TEXT_SEMIBOLD, "Введи код", 18, 0xEDEAE9, 1, 480, 260);
  label(FONT_TEXT, "Он есть в меню Skyglass в Vextorin.", 13, 0x9B928E, 1, 480, 284);

  // 4. to 6. A dialog fading out takes no characters, starts no check and reads no answer.
  if (d.fade.opening) {
    for (uint32_t c : MENU_CHAR_QUEUE.take()) type_code_char(d, c, *this);

    if (d.code.size() == CODE_LENGTH && !d.reply && d.error.empty()) {
      auto [tx, rx] = make_channel<CodeCheckOutcome>();
      d.checking = d.code;
      d.reply.emplace(std::move(rx));
      start_code_check(CodeCheckJob{std::move(tx), default_base, d.code});
    }

    CodeCheckOutcome outcome;
    if (d.reply && d.reply->try_recv(outcome) == RecvStatus::Ok) {
      d.reply.reset();
      // The answer is about the code that was asked for. When the slots changed meanwhile it says
      // nothing about them: dropped, and a full code is checked anew.
      if (d.checking == d.code) {
        if (!outcome) {
          settings.set("code", Json(d.code));
          settings.set("last", Json(d.code));
          new_code = d.code;
          d.fade.opening = false;
        } else {
          d.error = std::move(*outcome);
          d.error_at = t;
        }
      }
    }
  }

  // 7. A 4 px shake that dies out in 0.32 s.
  float dx = 0;
  if (!d.error.empty()) {
    const float since = seconds_between(d.error_at, t);
    dx = std::max(0.0f, 1 - since / SHAKE_TIME) * std::sin(38 * since) * 4;
  }

  // 8. Slots.
  const float pulse_clock = static_cast<float>(program_seconds());
  for (size_t i = 0; i < CODE_LENGTH; ++i) {
    const float x = SLOT_X + SLOT_STEP * static_cast<float>(i) + dx;
    shape(x, SLOT_Y, SLOT_W, SLOT_H, 6, 0xFF24201Eu, 0x14FFFFFFu);
    const bool focus = d.fade.opening && !d.reply && d.code.size() == i;
    const float a = anim(NameBuf("slot:", std::to_string(i)), focus ? 1.0f : 0.0f, dt);
    if (a > 0) {
      const float saved = alpha;
      alpha *= a;
      shape(x, SLOT_Y, SLOT_W, SLOT_H, 6, 0, 0xFFE07F4Fu);
      alpha = saved;
    }
    if (!d.error.empty()) shape(x, SLOT_Y, SLOT_W, SLOT_H, 6, 0, 0xFF6963FFu);
    if (i < d.code.size()) {
      if (!d.slot_shown_at[i]) d.slot_shown_at[i] = t;
      const float u = std::min(1.0f, seconds_between(*d.slot_shown_at[i], t) / CHAR_FADE);
      const float k = 1 - (1 - u) * (1 - u) * (1 - u);
      const float saved = alpha;
      alpha *= k;
      label(FONT_TEXT_MEDIUM, std::string_view(&d.code[i], 1), 20, 0xEDEAE9, 1, x + 22, 340 + 6 * (1 - k));
      alpha = saved;
    } else {
      d.slot_shown_at[i].reset();  // a character typed again here animates again
    }
    if (d.reply) {
      // A wave running left to right while the service is asked.
      const float saved = alpha;
      alpha *= (std::sin(9 * pulse_clock - 0.7f * static_cast<float>(i)) * 0.5f + 0.5f) * 0.6f;
      shape(x, SLOT_Y, SLOT_W, SLOT_H, 6, 0, 0xFFE07F4Fu);
      alpha = saved;
    }
  }

  // 9. The error line.
  if (!d.error.empty()) label(FONT_TEXT, d.error, 12, 0x6963FF, 1, 480, 385);

  // 10. The last accepted code, offered again.
  if (!d.last_code.empty()) {
    const std::string text = "Последний " + d.last_code;
    const float w = text_width(FONT_TEXT, text, 13) + 24;
    const bool blocked = input_blocked;
    if (!d.fade.opening) input_blocked = true;  // a closing dialog takes no click
    if (text_button(text, 13, (MENU_WIDTH - w) / 2, 402, w, 30, dt)) {
      d.code = d.last_code;
      d.error.clear();
    }
    input_blocked = blocked;
  }

  // 11.
  alpha = 1;
  code_dialog = std::move(d);
}

}  // namespace plinq
