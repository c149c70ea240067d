#pragma once
// The overlay is not managed by the window manager (override-redirect): no frame keeps a full
// input region around it, no layer puts a focused full-screen window above it, and it never
// shows in a task bar or takes the focus, whatever the window manager. What a window manager
// would otherwise do for it is done here, on a connection of its own (GLFW drops the events of
// windows it did not make):
// - whenever a managed window comes above the overlay, the overlay goes back just above the
//   highest one. Unmanaged windows above it (menus, a screen locker, another overlay that keeps
//   itself on top) are left above it, so it never fights them;
// - the calibration's keyboard focus: taken on request (and again, a few times at most, when the
//   window manager hands it on meanwhile) and given back.
struct _XDisplay;

namespace plinq::platform::x11 {

class OverlayStacking {
 public:
  explicit OverlayStacking(unsigned long overlay);
  ~OverlayStacking();
  OverlayStacking(const OverlayStacking&) = delete;
  OverlayStacking& operator=(const OverlayStacking&) = delete;

  // Once per drain: when the root's stacking changed, restacks the overlay as above.
  void keep_on_top();
  // Above every window, with the keyboard focus; the window that had it is remembered.
  void raise_and_focus();
  // When the overlay still has the focus: back to the window that had it, or to the window
  // under the pointer when that one is gone.
  void give_focus_back();

 private:
  // The highest managed window above the overlay, or 0.
  unsigned long managed_window_above();
  bool managed(unsigned long window);

  _XDisplay* display_ = nullptr;
  unsigned long overlay_ = 0;
  unsigned long root_ = 0;
  unsigned long wm_state_ = 0;  // the WM_STATE atom
  unsigned long focus_before_ = 0;
  bool holding_focus_ = false;  // between raise_and_focus and give_focus_back
  int focus_retakes_ = 0;
};

}  // namespace plinq::platform::x11
