#pragma once
#include <string>

#include "platform/win32/win32_platform.h"

namespace plinq::platform::win32 {

// The menu: a pop-up with a system menu and a minimize box (its title bar is drawn by the menu,
// so the whole window is client area), without a redirection bitmap. It owns the global hot keys
// and the notification-area icon.
class Win32MenuWindow final : public MenuWindow, public NativeWindow {
 public:
  static constexpr const wchar_t* CLASS_NAME = L"plinq_menu";
  static constexpr DWORD STYLE = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
  static_assert(STYLE == 0x800A0000);
  static constexpr DWORD EX_STYLE = WS_EX_NOREDIRECTIONBITMAP;

  Win32MenuWindow(const MonitorRect& rect, const std::string& title);
  ~Win32MenuWindow() override;
  Win32MenuWindow(const Win32MenuWindow&) = delete;
  Win32MenuWindow& operator=(const Win32MenuWindow&) = delete;

  void make_current() override {}
  // Only the overlay waits for the display; the menu presents at once.
  void present() override { present_with(0); }
  void show() override;
  void restore() override;
  void hide() override;
  void minimize() override;
  bool iconic() const override;
  void bring_to_front() override;
  void set_topmost(bool on) override;
  MonitorRect rect() const override;
  void set_rect(const MonitorRect& rect) override;
  void move_to(PixelPoint top_left) override;
  PixelPoint cursor_on_desktop() const override;
  PixelPoint cursor_in_client() const override;
  std::u16string clipboard_text() override;
  uint32_t held_modifiers() const override;
  bool register_hotkey(int32_t id, uint32_t modifiers, uint32_t key) override;
  void unregister_hotkey(int32_t id) override;
  void add_tray_icon() override;
  void remove_tray_icon() override;
  bool tray_icon_shown() const override { return tray_added_; }
  HWND hwnd() const override { return hwnd_; }

 private:
  static LRESULT CALLBACK menu_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
  std::wstring title_;
  bool tray_added_ = false;
};

// The notification-area icon: its id, the message it sends the menu window, and its commands.
inline constexpr UINT TRAY_ICON_ID = 1;
inline constexpr UINT WM_TRAY = 0x8001;
inline constexpr UINT TRAY_CMD_OPEN = 1, TRAY_CMD_OVERLAY = 2, TRAY_CMD_QUIT = 3;

// The popup of a right click on the icon, at the cursor; the chosen command or 0.
UINT track_tray_popup(HWND window);
// Sets the request of a tray command (0, a dismissed popup, sets none).
void apply_tray_command(UINT command);

}  // namespace plinq::platform::win32
