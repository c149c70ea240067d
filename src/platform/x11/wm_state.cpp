/*
 * Switches a single window state by one of two routes, picked from the window's map state: a
 * client message to the root window, or a read, edit and rewrite of the property's whole atom
 * list.
 */
#include "platform/x11/wm_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace plinq::platform::x11 {
namespace {

std::vector<Atom> read_states(Display* dpy, Window win, Atom state) {
  std::vector<Atom> have;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, win, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    // Xlib returns 32-bit items as an array of long, the size of an Atom, so the cast holds on
    // 64-bit too. A window without the property reports format 0 and gives an empty list.
    if (format == 32) {
      auto* atoms = reinterpret_cast<Atom*>(data);
      have.assign(atoms, atoms + count);
    }
    XFree(data);
  }
  return have;
}

void write_states(Display* dpy, Window win, Atom state, std::vector<Atom>& atoms) {
  XChangeProperty(dpy, win, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

}  // namespace

void set_wm_state(Display* dpy, unsigned long win, const char* name, bool on) {
  Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
  Atom value = XInternAtom(dpy, name, False);
  XWindowAttributes attributes{};
  // An unviewable window (mapped under an unmapped parent) counts as mapped; a failed query takes
  // the property route.
  bool mapped = XGetWindowAttributes(dpy, win, &attributes) && attributes.map_state != IsUnmapped;
  if (mapped) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
    e.xclient.data.l[1] = static_cast<long>(value);
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &e);
  } else {
    std::vector<Atom> have = read_states(dpy, win, state);
    // Erasing first keeps the atom single when it is already set: turning A on in {A, B} writes
    // {B, A}.
    std::erase(have, value);
    if (on) have.push_back(value);
    write_states(dpy, win, state, have);
  }
  XFlush(dpy);
}

}  // namespace plinq::platform::x11
