#pragma once
#include "platform/win32/win32_platform.h"

namespace plinq::platform::win32 {

// The overlay: a pop-up over one monitor, topmost, click-through, a tool window (out of the
// task bar), layered with alpha 255 and without a redirection bitmap (its renderer's swap chain
// is all it shows), never activated.
class Win32OverlayWindow final : public OverlayWindow, public NativeWindow {
 public:
  static constexpr const wchar_t* CLASS_NAME = L"plinq_native";
  static constexpr const wchar_t* TITLE = L"plinq native";
  static constexpr DWORD EX_STYLE = WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW |
                                    WS_EX_LAYERED | WS_EX_NOREDIRECTIONBITMAP | WS_EX_NOACTIVATE;
  static_assert(EX_STYLE == 0x082800A8);

  Win32OverlayWindow(Win32Platform& platform, const MonitorRect& rect);
  ~Win32OverlayWindow() override;
  Win32OverlayWindow(const Win32OverlayWindow&) = delete;
  Win32OverlayWindow& operator=(const Win32OverlayWindow&) = delete;

  // Direct3D needs no current context.
  void make_current() override {}
  // The overlay alone waits for the display.
  void present() override { present_with(1); }
  void set_overlay_interactive(bool on) override;
  bool interactive() const override { return interactive_; }
  void bring_to_front() override;
  void move_to(const MonitorRect& rect) override;
  MonitorRect rect() const override { return rect_; }
  PointerState pointer() const override;
  HWND hwnd() const override { return hwnd_; }

  double refresh_hz() const { return refresh_hz_; }

 private:
  static LRESULT CALLBACK overlay_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  Win32Platform& platform_;
  HWND hwnd_ = nullptr;
  MonitorRect rect_;
  bool interactive_ = false;
  // Set while the program destroys the window itself: that ends no run.
  bool closing_ = false;
  double refresh_hz_ = 0.0;
};

}  // namespace plinq::platform::win32
