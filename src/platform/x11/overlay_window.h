#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/x11/overlay_stacking.h"
#include "platform/x11/x11_platform.h"

namespace plinq::platform::x11 {

class X11OverlayWindow final : public OverlayWindow {
 public:
  X11OverlayWindow(X11Platform& platform, const MonitorRect& rect);
  ~X11OverlayWindow() override;

  void make_current() override;
  void present() override;
  void set_overlay_interactive(bool on) override;
  bool interactive() const override { return interactive_; }
  void bring_to_front() override;
  void move_to(const MonitorRect& rect) override;
  MonitorRect rect() const override { return rect_; }
  PointerState pointer() const override;

  // Once per drain: shows the cursor shape OVERLAY_CURSOR asks for, when it changed.
  void apply_cursor();
  // Once per drain: back above a managed window that came above it.
  void keep_on_top();
  double refresh_hz() const { return refresh_hz_; }

 private:
  void clear_to_transparent();
  static void on_key(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void on_button(GLFWwindow* window, int button, int action, int mods);
  static void on_scroll(GLFWwindow* window, double dx, double dy);
  static void on_close(GLFWwindow* window);

  void set_input_region(bool whole);
  void set_input_hint(bool accepts);
  // X cursors are unsigned long XIDs.
  unsigned long cursor_for(uint32_t cursor_id);

  X11Platform& platform_;
  GLFWwindow* window_ = nullptr;
  MonitorRect rect_;
  bool interactive_ = false;
  double refresh_hz_ = 0.0;
  double wheel_rest_ = 0.0;
  uint32_t shown_cursor_ = UINT32_MAX;
  std::unordered_map<uint32_t, unsigned long> cursors_;
  std::unique_ptr<OverlayStacking> stacking_;
};

}  // namespace plinq::platform::x11
