// The popup of the notification-area icon and what its commands ask for.
#include "base/fatal.h"
#include "platform/input.h"
#include "platform/win32/menu_window.h"

namespace plinq::platform::win32 {

UINT track_tray_popup(HWND window) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) fatal(last_error_text("CreatePopupMenu"));
  // A failed append only leaves an item out.
  AppendMenuW(popup, MF_STRING, TRAY_CMD_OPEN, L"Открыть");
  AppendMenuW(popup, MF_STRING, TRAY_CMD_OVERLAY, L"Оверлей вкл/выкл");
  AppendMenuW(popup, MF_STRING, TRAY_CMD_QUIT, L"Выход");
  POINT at{};
  GetCursorPos(&at);  // a failure leaves (0, 0)
  // Without the foreground the popup would not close when the user clicks elsewhere.
  SetForegroundWindow(window);
  const BOOL command = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  DestroyMenu(popup);
  return static_cast<UINT>(command);
}

void apply_tray_command(UINT command) {
  switch (command) {
    case TRAY_CMD_OPEN:
      TRAY_SHOW_REQUEST.store(true);
      break;
    case TRAY_CMD_OVERLAY:
      OVERLAY_TOGGLE_REQUEST.store(true);
      break;
    case TRAY_CMD_QUIT:
      TRAY_QUIT_REQUEST.store(true);
      break;
    default:
      break;
  }
}

}  // namespace plinq::platform::win32
