#pragma once
// The Windows backend's private declarations: the platform, and what its two windows share.
#include <exception>
#include <string>

#include "platform/pacing.h"
#include "platform/platform.h"
#include "platform/win32/native_window.h"

namespace plinq::platform::win32 {

class Win32OverlayWindow;

// The program's module handle; none is fatal.
HINSTANCE module_handle();
// The system arrow cursor; none is fatal.
HCURSOR arrow_cursor();
// The program's icon (icon group 1 of its resources), or none.
HICON app_icon();

// A failed call with the system's error code, for fatal messages.
std::string last_error_text(const char* call);

MonitorRect rect_of(const RECT& r);

[[noreturn]] void fatal_in_procedure(const char* procedure, const char* what) noexcept;

// Runs a window procedure's body: an exception never passes back into the system; it ends the
// program at once, naming the procedure.
template <class F>
LRESULT guarded(const char* procedure, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    fatal_in_procedure(procedure, e.what());
  } catch (...) {
    fatal_in_procedure(procedure, "unknown exception");
  }
}

class Win32Platform final : public Platform {
 public:
  // Declares the process per-monitor DPI aware (version 2); a refusal is ignored.
  Win32Platform();

  std::unique_ptr<OverlayWindow> create_overlay_window(const MonitorRect& rect) override;
  std::unique_ptr<MenuWindow> create_menu_window(const MonitorRect& rect,
                                                 const std::string& title) override;
  // In the system's enumeration order; a monitor whose information cannot be read is left out.
  const std::vector<MonitorRect>& monitors() override;
  // The primary screen's size at the desktop's origin.
  MonitorRect primary_monitor() override;
  float ui_scale() override;
  bool drain_messages() override;
  // DwmFlush, then the pacer's sleep when neither it nor the present waited.
  void wait_for_compositor() override;

  void overlay_destroyed(Win32OverlayWindow* window);

 private:
  Win32OverlayWindow* overlay_ = nullptr;
  std::vector<MonitorRect> monitors_;  // as the last monitors() read them
  bool quit_ = false;
  FramePacer pacer_;
};

// The refresh rate of the monitor that shows most of `window`; 0 when unknown.
double refresh_rate_of(HWND window);

}  // namespace plinq::platform::win32
