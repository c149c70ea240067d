// The menu's command step, once per loop pass before its frame: hot keys and the tray icon when
// due, then what the hot keys, the tray, the updater, the close control and the pin asked for.
#include <chrono>

#include "config/settings.h"
#include "menu/menu.h"
#include "platform/input.h"

namespace plinq {

namespace {

// A press that only set a new binding must not also act on it.
constexpr std::chrono::milliseconds BIND_SETTLE{600};

}  // namespace

void Menu::pump(SettingsStore& settings) {
  // 1. Hot keys (both always attempted) and the tray icon.
  if (hotkeys_dirty) {
    hotkeys_dirty = false;
    const bool menu_ok = register_hotkey(*window, HOTKEY_MENU, settings.get_str("binds.menu"));
    const bool overlay_ok = register_hotkey(*window, HOTKEY_OVERLAY, settings.get_str("binds.overlay"));
    if (menu_ok && overlay_ok)
      hotkey_error.reset();
    else
      hotkey_error = std::string(HOTKEY_TAKEN);
    if (!tray_added) {
      tray_added = true;
      window->add_tray_icon();
    }
  }

  // 2. Within 600 ms of a binding change (an instant in the future counts as 0 ms).
  if (binds_changed_at) {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now() - *binds_changed_at);
    if (since < BIND_SETTLE) {
      MENU_HOTKEY_REQUEST = false;
      OVERLAY_TOGGLE_REQUEST = false;
    }
  }

  // 3. The menu hot key hides a window on screen and brings back a hidden or minimised one.
  if (MENU_HOTKEY_REQUEST.exchange(false)) {
    if (on_screen())
      show_request = SHOW_HIDE;
    else
      show_menu();
  }

  // 4. and 5. The tray.
  if (TRAY_SHOW_REQUEST.exchange(false)) show_menu();
  if (TRAY_QUIT_REQUEST.exchange(false)) quit();

  // 6. The installer has started: the program makes way for it.
  if (updater->status().kind == INSTALL_STARTED) quit();

  // 7. The close control and the system's close command.
  if (close_request) {
    close_request = false;
    const std::string_view on_close = settings.get_str("onClose");
    if (on_close == "tray") {
      if (on_screen())
        show_request = SHOW_HIDE;
      else if (visible)
        hide_now();  // minimised: nothing is drawn to fade, so it goes to the tray at once
    } else if (on_close == "quit") {
      quit();
    } else {
      // The question must be seen: a minimised window comes back for it.
      if (visible && window->iconic()) show_menu();
      close_dialog = CloseDialog{};
    }
  }

  // 8. The pin.
  if (pin_request) {
    pin_request = false;
    pinned = !pinned;
    window->set_topmost(pinned);
  }
}

}  // namespace plinq
