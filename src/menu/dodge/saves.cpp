// The saves popup: for an ally-castable escape, the teammates it may be cast on, each with a tick
// stored in "dodge.saves". It opens at the pointer on a right click and fades in and out.
#include <algorithm>

#include "menu/dodge/page.h"
#include "text/text.h"

namespace plinq {

namespace {

constexpr float SLIDE = -4;  // slides down 4 px into place

}  // namespace

void DodgePage::open_saves_popup(Menu& m, std::string_view escape_id) {
  // Kept inside the window.
  const float x = std::min(m.mouse_x, 730.0f), y = std::min(m.mouse_y, 400.0f);
  if (saves_popup_open) {
    saves_popup_closing = std::move(saves_popup_open);
    saves_popup_closing->fade.opening = false;
  }
  saves_popup_open = SavesPopup{std::string(escape_id), FadeRecord{0, 0.14f, true}, x, y, true};
}

bool DodgePage::pointer_over_saves_popup(const Menu& m, const SettingsStore& settings) const {
  if (!saves_popup_open) return false;
  const SavesPopup& p = *saves_popup_open;
  const size_t n = save_targets(m.snapshot.get(), p.escape_id, settings).size();
  return p.x <= m.mouse_x && m.mouse_x < p.x + SAVES_POPUP_W && p.y <= m.mouse_y &&
         m.mouse_y < p.y + saves_popup_height(n);
}

void DodgePage::saves_popup(Menu& m, std::string_view escape_id, float x, float y, SettingsStore& settings,
                            bool interactive, float dt) {
  const std::vector<std::string> targets = save_targets(m.snapshot.get(), escape_id, settings);
  m.shape(x, y, SAVES_POPUP_W, saves_popup_height(targets.size()), 8, 0xFF24201Eu, 0xFF36312Fu);
  std::string title = "На кого кидать ";
  title += limit_snapshot_name(display_name(escape_id));
  m.label(FONT_TEXT, title, 12, 0x9B928E, 0, x + 12, y + 17);
  if (targets.empty()) m.label(FONT_TEXT, "Герои появятся с началом матча", 12, 0x9B928E, 0, x + 12, y + 44);

  // A closing popup takes no input; the open one does, although the frame blocks the page under it.
  const bool saved = m.input_blocked;
  m.input_blocked = !interactive;
  float top = y + 30;
  for (const std::string& h : targets) {
    const bool hovered = m.hover_bg(NameBuf("save:", h), x + 6, top, 208, 30, 4, dt);
    m.draw_image(NameBuf("mm_", h), x + 12, top + 5, 20, 20, 0, 0xFFFFFFFFu);
    m.label(FONT_TEXT, limit_snapshot_name(humanize_id(limit_snapshot_name(h))), 13, 0xEDEAE9, 0, x + 40, top + 15);
    const bool on = dodge_save_allowed(settings, escape_id, h);
    NameBuf tick_id("save-tick:", escape_id, ":");
    const float v = m.anim(tick_id.append(h), on ? 1.0f : 0.0f, dt);
    if (v > 0) {
      const float a = m.alpha;
      m.alpha *= v;
      m.draw_glyph(0xF00C, 11, 0xE07F4F, x + 200, top + 15);
      m.alpha = a;
    }
    if (hovered && m.clicked) set_dodge_save_allowed(settings, escape_id, h, !on);
    top += 30;
  }
  m.input_blocked = saved;
}

void DodgePage::saves_popup_step(Menu& m, SettingsStore& settings, float dt) {
  if (saves_popup_closing) {
    SavesPopup& p = *saves_popup_closing;
    p.fade.advance(dt);
    if (p.fade.gone()) {
      saves_popup_closing.reset();
    } else {
      m.alpha = p.fade.eased();
      saves_popup(m, p.escape_id, p.x, p.y + (1 - m.alpha) * SLIDE, settings, false, dt);
    }
  }
  if (!saves_popup_open) return;
  SavesPopup& p = *saves_popup_open;
  p.fade.advance(dt);
  m.alpha = p.fade.eased();
  saves_popup(m, p.escape_id, p.x, p.y + (1 - m.alpha) * SLIDE, settings, true, dt);
  m.alpha = 1;

  // The press that opened it never closes it.
  const bool inside = pointer_over_saves_popup(m, settings);
  const bool fresh = p.fresh;
  p.fresh = false;
  if (!fresh && !inside && (m.clicked || m.right_clicked)) {
    saves_popup_closing = std::move(saves_popup_open);
    saves_popup_open.reset();
    saves_popup_closing->fade.opening = false;
  }
}

}  // namespace plinq
