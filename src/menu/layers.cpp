// The menu frame's upper layers: the popup layer, the tooltip, the close dialog, the start-up
// cover and the whole-window fade.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "config/settings.h"
#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "text/text.h"

namespace plinq {

namespace {

// Popups slide down into place from 5 px above.
constexpr float POPUP_SLIDE = -5;

}  // namespace

// The replaced popup keeps its current fade value, so one that was half faded in fades out from
// there. There is a single closing slot: a popup still fading out in it is dropped at once.
void Menu::push_popup(Popup next) {
  if (popup) closing_popup = ClosingPopup{std::move(*popup), FadeRecord{popup_fade.value, popup_fade.duration, false}};
  popup = std::move(next);
  popup_fade = FadeRecord{0, 0.16f, true};
  // Pages run before popup_layer within a frame; without this the click that opened the popup
  // would also act on it.
  clicked = false;
}

void Menu::popup_layer(SettingsStore& settings, float dt) {
  const float a0 = alpha;
  if (closing_popup) {
    closing_popup->fade.advance(dt);
    if (closing_popup->fade.value <= 0) {
      closing_popup.reset();
    } else {
      const float e = closing_popup->fade.eased();
      alpha = a0 * e;
      // Half faded, e = 0.5 puts the popup 2.5 px above its place.
      popup_offset = (1 - e) * POPUP_SLIDE;
      // Drawn before the open popup so that it lies underneath; its result is ignored because it
      // is already closing.
      popup_draw(closing_popup->popup, settings, false, dt);
    }
  }
  if (popup) {
    popup_fade.advance(dt);
    const float e = popup_fade.eased();
    alpha = a0 * e;
    popup_offset = (1 - e) * POPUP_SLIDE;
    // A true result closes the popup: it moves to the closing slot with its present fade value and
    // is drawn from there from the next frame on.
    if (popup_draw(*popup, settings, true, dt)) {
      closing_popup = ClosingPopup{std::move(*popup), FadeRecord{popup_fade.value, popup_fade.duration, false}};
      popup.reset();
    }
  }
  alpha = a0;
  input_blocked = false;
}

// A caller has to ask again in every frame, since frame() clears the request before the pages run.
// The pending text times the wait, while the shown text is a separate copy, so an old tooltip can
// fade out in place as the next one waits.
void Menu::tooltip_step(Instant t, float dt) {
  // Shown once the same text has been asked for during 0.3 s; in over 0.12 s, out over 0.1 s.
  float rate = -0.1f;
  if (!tooltip_request.active) {
    tooltip_pending.active = false;
  } else if (tooltip_pending.active && tooltip_request.text == tooltip_pending.text) {
    if (seconds_between(tooltip_pending_since, t) >= 0.3f) {
      tooltip_shown.active = true;
      tooltip_shown.text = tooltip_request.text;
      tooltip_shown.x = tooltip_request.x;
      tooltip_shown.y = tooltip_request.y;
      rate = 0.12f;
    }
  } else {
    // A first or changed text starts the wait afresh; the rate stays negative meanwhile.
    tooltip_pending.active = true;
    tooltip_pending.text = tooltip_request.text;
    tooltip_pending_since = t;
  }
  // The sign of `rate` gives the direction: 0.03 s adds 0.25 at 0.12 and takes off 0.3 at -0.1.
  tooltip_fade = clampf(tooltip_fade + dt / rate, 0, 1);
  if (tooltip_fade <= 0 || !tooltip_shown.active) return;

  const std::string& text = tooltip_shown.text;
  const float w = text_width(FONT_TEXT, text, 12) + 18;
  // A text too wide for the window keeps its start in view.
  const float x = std::max(8.0f, std::min(tooltip_shown.x - w / 2, MENU_WIDTH - w - 8));
  const float y = tooltip_shown.y + (1 - tooltip_fade) * 3;
  const float saved = alpha;
  alpha *= tooltip_fade;
  shape(x, y - 34, w, 30, 8, 0xFF24201Eu, 0xFF36312Fu);
  label(FONT_TEXT, text, 12, 0xEDEAE9, 0, x + 9, y - 19);
  alpha = saved;
}

// Works on a copy that is stored back at the end; a change to the dialog made after that line
// would be lost.
void Menu::close_dialog_step(SettingsStore& settings, float dt) {
  if (!close_dialog) return;
  CloseDialog dialog = *close_dialog;
  dialog.fade.advance(dt);
  if (dialog.fade.gone()) {
    close_dialog.reset();
    return;
  }
  input_blocked = !dialog.fade.opening;  // a dialog fading out takes no input
  const float e = dialog.fade.eased();
  alpha = e;

  const float s = scale;
  draw_list->AddRectFilled(ImVec2(0, 0), ImVec2(MENU_WIDTH * s, MENU_HEIGHT * s),
                           rgba(0, static_cast<uint8_t>(std::round(153 * e))), 10 * s);
  // Slides up into place, from 229 to 221.
  const float top = round_half_away((1 - e) * 8 + 221);
  shape(310, top, 340, 158, 8, 0xFF24201Eu, 0xFF36312Fu);
  label(FONT_TEXT_SEMIBOLD, "Закрыть quorbel?", 15, 0xEDEAE9, 0, 326, top + 26);
  label(FONT_TEXT, "В трее оверлей продолжит работать в игре.", 13, 0xEDEAE9, 0, 326, top + 54);
  const bool ticked = checkbox("remember", dialog.choice, "Запомнить выбор", 326, top + 74, dt);
  const bool to_tray = button("Свернуть в трей", 326, top + 112, 150, false, true, dt);
  const bool to_quit = button("Выйти", 484, top + 112, 150, true, true, dt);
  alpha = 1;

  // While the dialog fades out any click counts as outside, which merely sets `opening` to false
  // again.
  const bool outside = clicked && (input_blocked || mouse_x < 310 || mouse_x >= 650 || mouse_y < top ||
                                   mouse_y >= top + 158);
  if (to_tray || to_quit) {
    // The box as it stands after this frame's click.
    if (dialog.choice != ticked) settings.set("onClose", Json(to_tray ? "tray" : "quit"));
    if (to_tray && visible) show_request = SHOW_HIDE;
    // A visible window fades out before quitting. A hidden one draws no frames to finish a fade,
    // so the request is made directly.
    if (to_quit) {
      if (visible)
        show_request = SHOW_QUIT;
      else
        quit_request = true;
    }
    dialog.fade.opening = false;
  } else if (outside) {
    dialog.fade.opening = false;
  }
  // `ticked` says the box was clicked in this frame, not that it is set, so "!=" flips the stored
  // state.
  dialog.choice = dialog.choice != ticked;
  close_dialog = dialog;
}

// Swings between 1 and 0.44 of `base` every 1.8 s. Leaves `alpha` changed, so callers set it again
// afterwards.
void Menu::pulsing_word(Instant t, float base) {
  const float period = seconds_between(created_at, t);
  alpha = (std::cos(2 * std::numbers::pi_v<float> * period / 1.8f) * 0.28f + 0.72f) * base;
  label(FONT_TEXT_SEMIBOLD, MENU_TITLE, 20, 0xEDEAE9, 1, 480, 294);
}

// load_map_sizes sets started_at; clearing it after 0.32 s ends the cover for good.
void Menu::startup_cover(Instant t) {
  // The loading screen's last look, fading into the menu; the title bar stays visible.
  if (!started_at) return;
  const float since = seconds_between(*started_at, t);
  const float p = std::min(1.0f, since / 0.32f), sp = (3 - 2 * p) * p * p;
  if (sp >= 1) {
    started_at.reset();
    return;
  }
  const float s = scale;
  draw_list->AddRectFilled(ImVec2(s, 36 * s),
                           ImVec2(round_half_away(MENU_WIDTH * s) - 1, round_half_away(MENU_HEIGHT * s) - 1),
                           rgba(0x171413, static_cast<uint8_t>(std::round(255 * (1 - sp)))), 10 * s - 1,
                           ImDrawFlags_RoundCornersBottom);
  // The word and the full bar go in the first 0.12 s, well before the cover itself.
  const float q = std::min(1.0f, since / 0.12f), w = 1 - (3 - 2 * q) * q * q;
  if (w > 0) {
    pulsing_word(t, w);
    // Replaces the pulsing alpha left by pulsing_word, so the bar fades evenly.
    alpha = w;
    rect(420, 318, 540, 320, 0xE07F4F, alpha_byte(255), 1);
  }
  alpha = 1;
}

void Menu::window_fade_step(float dt) {
  window_fade = clampf(window_fade + (show_request == SHOW_NONE ? dt : -dt) / 0.16f, 0, 1);
  // frame() keeps dt at 0.0001 or more, so a fade-in leaves zero on its first step and only a
  // fade-out ends here.
  if (window_fade <= 0) finish_fade_out();
  const float e = (3 - 2 * window_fade) * window_fade * window_fade;
  if (e >= 1) return;
  // The whole window fades as one: text and images included.
  for (ImDrawVert& v : draw_list->VtxBuffer) {
    // Scales alpha alone, 200 at e = 0.5 becoming 100. It reaches only vertices already in the
    // list, so this step has to follow all drawing and precede the render.
    const auto a = static_cast<uint32_t>(static_cast<float>(v.col >> IM_COL32_A_SHIFT) * e);
    v.col = (v.col & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
  }
}

}  // namespace plinq
