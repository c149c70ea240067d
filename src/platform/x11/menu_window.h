#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/x11/clipboard.h"
#include "platform/x11/hotkeys.h"
#include "platform/x11/tray.h"
#include "platform/x11/x11_platform.h"

namespace plinq::platform::x11 {

class X11MenuWindow final : public MenuWindow {
 public:
  X11MenuWindow(X11Platform& platform, const MonitorRect& rect, const std::string& title);
  ~X11MenuWindow() override;

  void make_current() override;
  void present() override;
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
  bool tray_icon_shown() const override;

  // Once per drain, after GLFW's events: what arrives outside GLFW (hot keys, the tray).
  void pump();

 private:
  static void on_key(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void on_char(GLFWwindow* window, unsigned int codepoint);
  static void on_button(GLFWwindow* window, int button, int action, int mods);
  static void on_scroll(GLFWwindow* window, double dx, double dy);
  static void on_focus(GLFWwindow* window, int focused);
  static void on_close(GLFWwindow* window);
  static void on_iconify(GLFWwindow* window, int iconified);
  static void on_cursor_pos(GLFWwindow* window, double x, double y);
  static void on_cursor_enter(GLFWwindow* window, int entered);

  X11Platform& platform_;
  GLFWwindow* window_ = nullptr;
  double wheel_rest_ = 0.0;
  // Where the window was when hidden, for showing it there again.
  std::optional<MonitorRect> hidden_at_;
  uint32_t key_modifiers_ = 0;  // hotkey_mod bits held at the last key press
  bool iconic_ = false;  // minimised by the window manager, as its last state change said
  // The pointer as the window's motion and crossing events last gave it, in client pixels.
  PixelPoint cursor_{};
  bool cursor_inside_ = false;
  uint32_t buttons_held_ = 0;  // bit per GLFW button: while any is down the window keeps the pointer
  HotkeyGrabs hotkeys_;
  Tray tray_;
  ClipboardReader clipboard_;
};

}  // namespace plinq::platform::x11
