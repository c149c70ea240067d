#pragma once
// The layer in place of the operating system's windowing calls. The core talks to these
// interfaces only; each backend (x11/ for Linux, a null one for tests) implements them and pushes
// input into the process-wide values of input.h. Native handles never leave the backend.
//
// Every call is made on the interface thread (the thread that runs main) unless it says
// otherwise.
#include <cstdint>
#include <memory>
#include <vector>

namespace plinq::platform {

// A monitor's rectangle on the desktop in physical pixels (right and bottom exclusive).
struct MonitorRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const MonitorRect&) const = default;
};

// The pointer as the calibration screen polls it: position in the window's client pixels and
// the state of the left button and Shift anywhere on the desktop.
struct PointerState {
  int32_t x = 0;
  int32_t y = 0;
  bool left_down = false;
  bool shift_down = false;
};

// A window with its own OpenGL 3.3 core context; its renderer makes the context current before
// every call, since each window of the program has one.
class GlSurface {
 public:
  virtual ~GlSurface() = default;
  virtual void make_current() = 0;
  // Shows the frame drawn since the last call (swap with the window's interval).
  virtual void present() = 0;
};

// The overlay: undecorated, over one whole monitor, above other windows, left out of the task
// bar and pager, never focused when shown, with a transparent (premultiplied) framebuffer, and
// click-through until made interactive.
class OverlayWindow : public GlSurface {
 public:
  // Interactive: takes the mouse over its whole area (and the keyboard once in front);
  // otherwise every click goes through to what lies beneath.
  virtual void set_overlay_interactive(bool on) = 0;
  virtual bool interactive() const = 0;
  // Raises it and gives it the keyboard focus (only sensible while interactive).
  virtual void bring_to_front() = 0;
  // Moves and resizes it onto a monitor's rectangle; it stays above other windows.
  virtual void move_to(const MonitorRect& rect) = 0;
  virtual MonitorRect rect() const = 0;
  virtual PointerState pointer() const = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The one overlay window over `rect`, shown without taking the focus. Failure is fatal.
  virtual std::unique_ptr<OverlayWindow> create_overlay_window(const MonitorRect& rect) = 0;

  // Every monitor in the system's order; the primary one comes first.
  virtual std::vector<MonitorRect> monitors() = 0;
  virtual MonitorRect primary_monitor() = 0;
  // The primary monitor's horizontal pixels per inch / 96.
  virtual float ui_scale() = 0;

  // Handles every pending window event, pushing input into the process-wide values. False once
  // the run must end: the overlay window was closed or the process was asked to stop.
  virtual bool drain_messages() = 0;
  // Paces the frame loop to the overlay monitor's refresh: sleeps to the next frame boundary
  // when the last present did not wait for the display.
  virtual void wait_for_compositor() = 0;
};

// The backend the build links in (x11/ on Linux). Failure to reach the display is fatal.
std::unique_ptr<Platform> create_platform();

}  // namespace plinq::platform
