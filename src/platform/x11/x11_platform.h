#pragma once
// The Linux backend's private declarations: GLFW 3.3 plus the few Xlib calls GLFW lacks.
#include <string>

#include "platform/pacing.h"
#include "platform/platform.h"

struct GLFWwindow;
struct GLFWmonitor;

namespace plinq::platform::x11 {

class X11OverlayWindow;
class X11MenuWindow;

// The text of GLFW's latest error, for fatal messages.
std::string glfw_last_error();

// The hints both windows start from: a GL 3.3 core context with a premultiplied alpha channel
// (the overlay is see-through; the menu fades in and out through its alpha), no depth or
// stencil, undecorated (each draws what it shows), a fixed size, created hidden, with the X
// class `class_name`.
void set_window_hints(const char* class_name);

// SIGINT and SIGTERM end the run the way closing the overlay does.
void install_quit_signal_handlers();
bool quit_signal_received();

class X11Platform final : public Platform {
 public:
  X11Platform();
  ~X11Platform() override;

  std::unique_ptr<OverlayWindow> create_overlay_window(const MonitorRect& rect) override;
  std::unique_ptr<MenuWindow> create_menu_window(const MonitorRect& rect,
                                                 const std::string& title) override;
  const std::vector<MonitorRect>& monitors() override;
  MonitorRect primary_monitor() override;
  float ui_scale() override;
  bool drain_messages() override;
  void wait_for_compositor() override;

  // Called by the overlay window.
  void overlay_closed() { overlay_closed_ = true; }
  void overlay_destroyed(X11OverlayWindow* window);
  // Called by the menu window.
  void menu_destroyed(X11MenuWindow* window);
  // The refresh rate of the monitor whose rectangle holds `rect`'s top-left corner; 0 unknown.
  double refresh_rate_at(const MonitorRect& rect);

 private:
  X11OverlayWindow* overlay_ = nullptr;
  X11MenuWindow* menu_ = nullptr;
  std::vector<MonitorRect> monitors_;  // as the last monitors() read them
  bool overlay_closed_ = false;
  FramePacer pacer_;
};

}  // namespace plinq::platform::x11
