/*
 * Creates and steers the overlay's window and passes its input on to shared state. The window's
 * user data holds the object, which the procedure needs only on WM_DESTROY, to tell the program's
 * own destruction of the window from any other. The pointer is polled from the system instead of
 * being gathered from messages. The refresh rate is read at creation and after each move, and
 * Win32Platform paces its wait by it.
 */
#include "platform/win32/overlay_window.h"

#include "base/fatal.h"
#include "platform/input.h"

namespace plinq::platform::win32 {

Win32OverlayWindow::Win32OverlayWindow(Win32Platform& platform, const MonitorRect& rect)
    : platform_(platform), rect_(rect) {
  HINSTANCE module = module_handle();
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = overlay_wnd_proc;
  window_class.hInstance = module;
  window_class.hCursor = arrow_cursor();
  window_class.lpszClassName = CLASS_NAME;
  // A failed registration shows as a failed creation.
  RegisterClassW(&window_class);

  hwnd_ = CreateWindowExW(EX_STYLE, CLASS_NAME, TITLE, WS_POPUP, rect.left, rect.top, rect.width(),
                          rect.height(), nullptr, nullptr, module, nullptr);
  if (hwnd_ == nullptr) fatal(last_error_text("CreateWindowExW (overlay)"));
  // Messages sent during creation come before this line and find null in the user data, which
  // WM_DESTROY allows for.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // A layered window stays invisible until its attributes are set; 255 is fully opaque.
  SetLayeredWindowAttributes(hwnd_, 0, 255, LWA_ALPHA);
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  refresh_hz_ = refresh_rate_of(hwnd_);
}

Win32OverlayWindow::~Win32OverlayWindow() {
  // The platform drops its pointer first, so that wait_for_compositor cannot ask a destroyed
  // window for its rate.
  platform_.overlay_destroyed(this);
  // Must come before DestroyWindow, which runs WM_DESTROY before it returns; otherwise that would
  // post WM_QUIT and drain_messages would end the run.
  closing_ = true;
  DestroyWindow(hwnd_);
}

void Win32OverlayWindow::set_overlay_interactive(bool on) {
  // Read, changed and written back, so that the other extended styles survive. With
  // WS_EX_TRANSPARENT set, clicks go to the windows below.
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  style = on ? (style & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT)) : (style | WS_EX_TRANSPARENT);
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, style);
  interactive_ = on;
}

void Win32OverlayWindow::bring_to_front() { SetForegroundWindow(hwnd_); }

void Win32OverlayWindow::move_to(const MonitorRect& rect) {
  // A failure leaves the window where it is; the caller follows the setting regardless.
  SetWindowPos(hwnd_, HWND_TOPMOST, rect.left, rect.top, rect.width(), rect.height(), SWP_NOACTIVATE);
  rect_ = rect;
  refresh_hz_ = refresh_rate_of(hwnd_);
}

PointerState Win32OverlayWindow::pointer() const {
  PointerState state;
  POINT p{};
  // A failed read leaves the pointer at the window's origin for this frame.
  if (GetCursorPos(&p) && ScreenToClient(hwnd_, &p)) {
    state.x = static_cast<int32_t>(p.x);
    state.y = static_cast<int32_t>(p.y);
  }
  // Asks for the state at this moment, not the one this thread's messages have brought: a
  // click-through window gets no button messages. The high bit means down.
  state.left_down = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  state.shift_down = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
  return state;
}

LRESULT CALLBACK Win32OverlayWindow::overlay_wnd_proc(HWND window, UINT message, WPARAM wparam,
                                                      LPARAM lparam) {
  return guarded("overlay_wnd_proc", [&]() -> LRESULT {
    switch (message) {
      case WM_DESTROY: {
        auto* self = reinterpret_cast<Win32OverlayWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // A null object means the window died before its constructor stored the pointer; that ends
        // the run too.
        if (self == nullptr || !self->closing_) PostQuitMessage(0);
        return 0;
      }
      case WM_SETCURSOR: {
        const uint32_t cursor = OVERLAY_CURSOR.load(std::memory_order_relaxed);
        // 0 leaves the choice to the default handling, which shows the class's arrow. Returning
        // TRUE below stops that handling from replacing the cursor just set.
        if (cursor == 0) break;
        // An id that loads no cursor shows none.
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor)));
        return TRUE;
      }
      case WM_KEYDOWN:
        OVERLAY_KEY_QUEUE.push(static_cast<uint32_t>(wparam));
        break;
      case WM_LBUTTONDOWN:
        // Counted, so that a click shorter than a frame still reaches the calibration.
        OVERLAY_MOUSE_PRESSES.pressed();
        break;
      case WM_LBUTTONUP:
        OVERLAY_MOUSE_PRESSES.released();
        break;
      case WM_MOUSEWHEEL:
        OVERLAY_WHEEL_DELTA.fetch_add(GET_WHEEL_DELTA_WPARAM(wparam), std::memory_order_relaxed);
        break;
      default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  });
}

}  // namespace plinq::platform::win32
