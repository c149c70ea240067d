#include "platform/x11/overlay_stacking.h"

#include <X11/Xlib.h>

#include "base/fatal.h"
#include "platform/x11/x_errors.h"

namespace plinq::platform::x11 {
namespace {

// Frames hold their client one or two levels down.
constexpr int CLIENT_DEPTH = 2;
// Times the calibration's focus is taken back from a window manager that handed it on.
constexpr int MAX_FOCUS_RETAKES = 4;

}  // namespace

OverlayStacking::OverlayStacking(unsigned long overlay) : display_(XOpenDisplay(nullptr)), overlay_(overlay) {
  if (display_ == nullptr) fatal("XOpenDisplay: a second connection for the overlay's stacking");
  // Other clients' windows come and go between a request and its answer.
  own_x_display(display_, true);
  root_ = DefaultRootWindow(display_);
  wm_state_ = XInternAtom(display_, "WM_STATE", False);
  XSelectInput(display_, root_, SubstructureNotifyMask);
  XFlush(display_);
}

OverlayStacking::~OverlayStacking() {
  forget_x_display(display_);
  XCloseDisplay(display_);
}

void OverlayStacking::keep_on_top() {
  bool restacked = false, focus_lost = false;
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    restacked |= e.type == ConfigureNotify || e.type == MapNotify || e.type == CirculateNotify;
    focus_lost |= e.type == FocusOut && e.xfocus.window == overlay_ && e.xfocus.mode == NotifyNormal &&
                  e.xfocus.detail != NotifyInferior;
  }
  // A window manager may hand the focus on after the overlay took it, when the window that had it
  // goes away (the menu hiding as the calibration opens): taken back, a few times at most, so
  // that a manager that insists is never fought.
  if (focus_lost && holding_focus_ && focus_retakes_ < MAX_FOCUS_RETAKES) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus != overlay_) {
      ++focus_retakes_;
      XSetInputFocus(display_, overlay_, RevertToPointerRoot, CurrentTime);
      XFlush(display_);
    }
  }
  if (!restacked) return;
  if (Window above = managed_window_above()) {
    XWindowChanges changes{};
    changes.sibling = above;
    changes.stack_mode = Above;
    XConfigureWindow(display_, overlay_, CWSibling | CWStackMode, &changes);
    XFlush(display_);
  }
}

unsigned long OverlayStacking::managed_window_above() {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, root_, &root, &parent, &children, &count)) return 0;
  // Bottom to top.
  unsigned int i = 0;
  while (i < count && children[i] != overlay_) ++i;
  Window highest = 0;
  for (unsigned int j = count; j-- > i + 1 && highest == 0;)
    if (managed(children[j])) highest = children[j];
  if (children != nullptr) XFree(children);
  return highest;
}

// A window the window manager manages: viewable, not override-redirect, and a client with
// WM_STATE (set by the manager) itself or inside it, as in a frame. Without a window manager no
// window has WM_STATE, and the overlay stays where it is among plain windows.
bool OverlayStacking::managed(unsigned long window) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable || a.override_redirect) return false;
  auto has_state = [&](auto& self, Window w, int depth) -> bool {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display_, w, wm_state_, 0, 0, False, AnyPropertyType, &type, &format,
                                          &items, &after, &data) == Success &&
                       type != None;
    if (data != nullptr) XFree(data);
    if (found) return true;
    if (depth == 0) return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return false;
    bool inside = false;
    for (unsigned int k = 0; k < count && !inside; ++k) inside = self(self, children[k], depth - 1);
    if (children != nullptr) XFree(children);
    return inside;
  };
  return has_state(has_state, window, CLIENT_DEPTH);
}

void OverlayStacking::raise_and_focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus != overlay_) focus_before_ = focus;
  holding_focus_ = true;
  focus_retakes_ = 0;
  XSelectInput(display_, overlay_, FocusChangeMask);
  XRaiseWindow(display_, overlay_);
  XSetInputFocus(display_, overlay_, RevertToPointerRoot, CurrentTime);
  XFlush(display_);
}

void OverlayStacking::give_focus_back() {
  holding_focus_ = false;
  XSelectInput(display_, overlay_, NoEventMask);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus != overlay_) return;
  XWindowAttributes a{};
  const bool back = focus_before_ > PointerRoot && XGetWindowAttributes(display_, focus_before_, &a) &&
                    a.map_state == IsViewable;
  XSetInputFocus(display_, back ? focus_before_ : PointerRoot, RevertToPointerRoot, CurrentTime);
  // A window that went away in between refuses it (an error ignored here): the pointer's then.
  XSync(display_, False);
  XGetInputFocus(display_, &focus, &revert);
  if (focus == overlay_) XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XFlush(display_);
  focus_before_ = 0;
}

}  // namespace plinq::platform::x11
