/*
 * Creates the menu's window, wraps the Win32 calls on its handle and turns its messages into
 * shared input state. The window procedure is static and uses no object: keys, characters, wheel
 * movement, button state and requests go into the queues and flags of platform/input.h. Posted
 * messages get here when Win32Platform::drain_messages dispatches them. Clicks on the
 * notification-area icon come through the same procedure as WM_TRAY, and the popup's chosen
 * command is also stored as a request rather than carried out here.
 */
#include "platform/win32/menu_window.h"

#include <shellapi.h>

#include <algorithm>

#include "base/fatal.h"
#include "base/wide.h"
#include "platform/input.h"

namespace plinq::platform::win32 {
namespace {

// The shell tells the record's layout by cbSize. 976 bytes is the 64-bit layout, so a 32-bit build
// stops here.
static_assert(sizeof(NOTIFYICONDATAW) == 976, "the full notify record of this system");

// A UTF-16 unit that is a whole character; each half of a surrogate pair is dropped.
bool is_scalar_value(WPARAM c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// Window and id together identify the icon, so adding and deleting both start from this record.
// The rest is zero; a caller that fills more fields must name them in uFlags.
NOTIFYICONDATAW tray_record(HWND window) {
  NOTIFYICONDATAW record{};
  record.cbSize = sizeof record;
  record.hWnd = window;
  record.uID = TRAY_ICON_ID;
  return record;
}

}  // namespace

Win32MenuWindow::Win32MenuWindow(const MonitorRect& rect, const std::string& title) : title_(widen(title)) {
  HINSTANCE module = module_handle();
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = menu_wnd_proc;
  window_class.hInstance = module;
  window_class.hIcon = app_icon();
  window_class.hCursor = arrow_cursor();
  window_class.lpszClassName = CLASS_NAME;
  // A failed registration shows as a failed creation.
  RegisterClassW(&window_class);
  // The system sends messages to the procedure before this call returns, while hwnd_ is still
  // null, so the procedure must work with its own window argument.
  hwnd_ = CreateWindowExW(EX_STYLE, CLASS_NAME, title_.c_str(), STYLE, rect.left, rect.top, rect.width(),
                          rect.height(), nullptr, nullptr, module, nullptr);
  if (hwnd_ == nullptr) fatal(last_error_text("CreateWindowExW (menu)"));
  // STYLE has no WS_VISIBLE, so the window stays hidden until this call.
  ShowWindow(hwnd_, SW_SHOW);
}

Win32MenuWindow::~Win32MenuWindow() {
  // The icon goes first, because its record names the window by a handle that must still be valid.
  // The destructor must run on the thread that created the window, as no other can destroy it.
  remove_tray_icon();
  DestroyWindow(hwnd_);
}

void Win32MenuWindow::show() { ShowWindow(hwnd_, SW_SHOW); }
void Win32MenuWindow::restore() { ShowWindow(hwnd_, SW_RESTORE); }
void Win32MenuWindow::hide() { ShowWindow(hwnd_, SW_HIDE); }
void Win32MenuWindow::minimize() { ShowWindow(hwnd_, SW_MINIMIZE); }
bool Win32MenuWindow::iconic() const { return IsIconic(hwnd_) != 0; }
void Win32MenuWindow::bring_to_front() { SetForegroundWindow(hwnd_); }

void Win32MenuWindow::set_topmost(bool on) {
  SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

MonitorRect Win32MenuWindow::rect() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);  // a failure leaves it all zero
  return rect_of(r);
}

void Win32MenuWindow::set_rect(const MonitorRect& rect) {
  SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.width(), rect.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32MenuWindow::move_to(PixelPoint top_left) {
  SetWindowPos(hwnd_, nullptr, top_left.x, top_left.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

PixelPoint Win32MenuWindow::cursor_on_desktop() const {
  POINT p{};
  GetCursorPos(&p);  // a failure leaves (0, 0)
  return {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
}

PixelPoint Win32MenuWindow::cursor_in_client() const {
  POINT p{};
  // Client coordinates are negative when the cursor is left of or above the window.
  if (!GetCursorPos(&p) || !ScreenToClient(hwnd_, &p)) return {};
  return {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
}

std::u16string Win32MenuWindow::clipboard_text() {
  std::u16string text;
  if (!OpenClipboard(hwnd_)) return text;
  // The block belongs to the clipboard: it is locked and unlocked here but must not be freed.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Up to the first NUL, and never past the block, whatever it holds.
      const size_t limit = GlobalSize(data) / sizeof(wchar_t);
      // Without a NUL the search ends at the limit: an 8-byte block has a limit of 4, so "ab",
      // NUL, "c" gives 2 units and "abcd" gives 4.
      const size_t n = static_cast<size_t>(std::find(units, units + limit, L'\0') - units);
      text.assign(units, units + n);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

uint32_t Win32MenuWindow::held_modifiers() const {
  // The key state as this thread's messages have brought it, not the keyboard's at this moment.
  auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
  // Only the high bit means held; the low one is the toggle state. Each of these codes covers both
  // the left and the right key.
  return (held(VK_CONTROL) ? hotkey_mod::CONTROL : 0) | (held(VK_SHIFT) ? hotkey_mod::SHIFT : 0) |
         (held(VK_MENU) ? hotkey_mod::ALT : 0);
}

// Frees the id first, so that a new combination replaces the old one. If the system refuses the
// new one, say because another program holds it, the result is false and the id has no hot key at
// all.
bool Win32MenuWindow::register_hotkey(int32_t id, uint32_t modifiers, uint32_t key) {
  UnregisterHotKey(hwnd_, id);  // nothing registered under the id is no failure
  return RegisterHotKey(hwnd_, id, modifiers, key) != 0;
}

void Win32MenuWindow::unregister_hotkey(int32_t id) { UnregisterHotKey(hwnd_, id); }

void Win32MenuWindow::add_tray_icon() {
  // The shell refuses a second add of the same icon, which would clear tray_added_ below while the
  // icon is still shown.
  if (tray_added_) return;
  NOTIFYICONDATAW record = tray_record(hwnd_);
  record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record.uCallbackMessage = WM_TRAY;
  record.hIcon = app_icon();
  // szTip holds 128 units: a title of 200 is cut to 127, and the zeroed record supplies the final
  // NUL.
  const size_t n = std::min(title_.size(), std::size(record.szTip) - 1);
  std::copy_n(title_.begin(), n, record.szTip);
  tray_added_ = Shell_NotifyIconW(NIM_ADD, &record) != 0;
}

void Win32MenuWindow::remove_tray_icon() {
  // Sent whether or not the icon was added.
  NOTIFYICONDATAW record = tray_record(hwnd_);
  Shell_NotifyIconW(NIM_DELETE, &record);
  tray_added_ = false;
}

LRESULT CALLBACK Win32MenuWindow::menu_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return guarded("menu_wnd_proc", [&]() -> LRESULT {
    switch (message) {
      // Returning here keeps the window alive, since the default handling would destroy it.
      case WM_CLOSE:
        MENU_CLOSE_REQUEST.store(true);
        return 0;
      case WM_NCHITTEST:
        return HTCLIENT;
      // Going on to DefWindowProcW matters for system keys: it is what turns Alt+F4 into a close.
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        MENU_KEY_QUEUE.push(static_cast<uint32_t>(wparam));
        break;
      case WM_CHAR:
        if (is_scalar_value(wparam)) MENU_CHAR_QUEUE.push(static_cast<uint32_t>(wparam));
        break;
      case WM_LBUTTONDOWN:
        menu_left_button(true);
        // With the capture, the release reaches this window even when the cursor has left it by
        // then.
        SetCapture(window);
        break;
      case WM_LBUTTONUP:
        menu_left_button(false);
        ReleaseCapture();
        break;
      case WM_KILLFOCUS:
        // A release that happens elsewhere (after Alt+Tab) would never reach the window.
        MENU_MOUSE_DOWN.store(false);
        break;
      case WM_RBUTTONDOWN:
        MENU_RIGHT_CLICK.store(true);
        break;
      case WM_MOUSEWHEEL:
        // Deltas are signed and add up: two notches forward and one back, 120 + 120 - 120, leave
        // 120.
        MENU_WHEEL_DELTA.fetch_add(GET_WHEEL_DELTA_WPARAM(wparam));
        break;
      // wparam is the id given to register_hotkey; any id but 1 toggles the overlay.
      case WM_HOTKEY:
        (wparam == 1 ? MENU_HOTKEY_REQUEST : OVERLAY_TOGGLE_REQUEST).store(true);
        break;
      case WM_TRAY:
        // The low word of lparam is the mouse message on the icon. The popup runs its own message
        // loop until it closes, so this procedure is entered again meanwhile.
        if (LOWORD(lparam) == WM_RBUTTONUP) apply_tray_command(track_tray_popup(window));
        if (LOWORD(lparam) == WM_LBUTTONUP) TRAY_SHOW_REQUEST.store(true);
        break;
      default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  });
}

}  // namespace plinq::platform::win32
