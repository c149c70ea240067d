/*
 * Looks at and drives the windows on an X display from a test, over one Xlib connection that the
 * probe opens when it is made and closes when it ends. Some methods read what the server and the
 * window manager record about a window; others feed it input, either as events sent straight to
 * one window or as XTest input that the server routes like a real keyboard and mouse. Xlib queues
 * requests and reports their errors later, so code that expects errors swaps in a handler, syncs
 * and only then puts the old one back. That handler is shared by the whole process.
 */
#include "e2e/x_probe.h"

// gtest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <thread>

namespace plinq::e2e {
namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// Xlib hands an error handler no pointer of the caller's, so the handler leaves its result in this
// global for grab_key, which clears it before each grab.
bool GRAB_REFUSED = false;
int note_grab_error(Display*, XErrorEvent*) {
  GRAB_REFUSED = true;
  return 0;
}

// Windows come and go while the tree is walked (wine makes and drops helper windows): a window
// gone in between is no error of the test.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// Depth first: a window's own title is compared before its children's, the whole name must match,
// and the first match ends the search. A window that can't be queried gives 0, the same as no
// match.
unsigned long find_in(Display* d, Window at, const std::string& name) {
  char* title = nullptr;
  if (XFetchName(d, at, &title) && title != nullptr) {
    bool match = name == title;
    XFree(title);
    if (match) return at;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, at, &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = find_in(d, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

// A null name means the display in DISPLAY, which must be set and running before a probe is made.
XProbe::XProbe() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) ADD_FAILURE() << "XOpenDisplay failed";
}

XProbe::~XProbe() {
  if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

// Looks at least once, even with `seconds` at 0, then every 50 ms. A match that is not viewable
// yet counts as not found, so a program may create its window long before it shows it. Gives 0 at
// the deadline.
unsigned long XProbe::find_window(const std::string& name, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    auto previous = XSetErrorHandler(ignore_error);
    unsigned long w = find_in(dpy(display_), DefaultRootWindow(dpy(display_)), name);
    const bool viewable = w != 0 && mapped_state(w) == IsViewable;
    // Any error still on its way has to arrive while ignore_error is installed.
    XSync(dpy(display_), False);
    XSetErrorHandler(previous);
    if (viewable) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

std::vector<std::string> XProbe::wm_states(unsigned long window) {
  Display* d = dpy(display_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> out;
  if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib returns format 32 items as longs, 8 bytes each on 64-bit Linux, so they are read as
    // Atom and not as 32-bit integers.
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* n = XGetAtomName(d, atoms[i]);
      out.emplace_back(n);
      XFree(n);
    }
    XFree(data);
  }
  return out;
}

// Only a window that sets the input hint to false refuses the focus; one with no hints, or with
// hints that leave the input flag out, accepts it.
bool XProbe::accepts_focus(unsigned long window) {
  XWMHints* hints = XGetWMHints(dpy(display_), window);
  if (hints == nullptr) return true;
  bool accepts = !(hints->flags & InputHint) || hints->input;
  XFree(hints);
  return accepts;
}

// Each entry is x, y, width, height, relative to the window. An empty list means that the pointer
// passes through everywhere; a window whose input shape was never set gives its default region
// instead.
std::vector<std::vector<int>> XProbe::input_region(unsigned long window) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(dpy(display_), window, ShapeInput, &count, &ordering);
  std::vector<std::vector<int>> out;
  for (int i = 0; i < count; ++i)
    out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  if (rects != nullptr) XFree(rects);
  return out;
}

std::vector<int> XProbe::geometry(unsigned long window) {
  Display* d = dpy(display_);
  XWindowAttributes a{};
  XGetWindowAttributes(d, window, &a);
  int x = 0, y = 0;
  Window child = 0;
  // The attributes place a window relative to its parent, which may be a window manager's frame.
  // With a frame at 100,50 and the window at 4,24 inside it, this gives 104,74 on the screen.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

unsigned int XProbe::mapped_state(unsigned long window) {
  XWindowAttributes a{};
  // A window that is gone counts as unmapped, but only under a handler like ignore_error, which
  // find_window installs first: Xlib's default one ends the process.
  if (!XGetWindowAttributes(dpy(display_), window, &a)) return IsUnmapped;
  return static_cast<unsigned int>(a.map_state);
}

void XProbe::send_close(unsigned long window) {
  Display* d = dpy(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window, which decides itself what closing means.
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
}

// This only asks: the request goes to the window manager through the root window, so nothing
// happens on a bare server.
void XProbe::iconify(unsigned long window) {
  Display* d = dpy(display_);
  XIconifyWindow(d, window, DefaultScreen(d));
  XFlush(d);
}

// The events go to `window` whatever has the focus, and set off no key grabs; fake_key is the way
// to test those. Modifiers exist only as bits in `state`, with no key events of their own.
void XProbe::send_key(unsigned long window, unsigned long keysym, unsigned int state) {
  Display* d = dpy(display_);
  for (int type : {KeyPress, KeyRelease}) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = d;
    e.xkey.window = window;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.time = CurrentTime;
    e.xkey.same_screen = True;
    e.xkey.state = state;
    e.xkey.keycode = XKeysymToKeycode(d, keysym);
    XSendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  }
  XFlush(d);
}

// X reports a wheel step as a button: 4 is up, 5 is down. Only the press is sent.
void XProbe::send_wheel(unsigned long window, int button) {
  Display* d = dpy(display_);
  XEvent e{};
  e.xbutton.type = ButtonPress;
  e.xbutton.display = d;
  e.xbutton.window = window;
  e.xbutton.root = DefaultRootWindow(d);
  e.xbutton.button = static_cast<unsigned int>(button);
  e.xbutton.same_screen = True;
  XSendEvent(d, window, True, ButtonPressMask, &e);
  XFlush(d);
}

void XProbe::set_xft_dpi(int dpi) {
  Display* d = dpy(display_);
  std::string db = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  // Replaces the whole resource string, so any other resource set on the root is lost.
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(db.data()), static_cast<int>(db.size()));
  XSync(d, False);
}

int XProbe::count_presents(unsigned long window, double seconds) { return watch_presents(window, seconds, 0); }

// For n = 3 the watch stops at 4 reports and 4 > 3 is true; 3 reports by the deadline give false,
// as does the -1 of a server without DAMAGE.
bool XProbe::wait_presents(unsigned long window, int n, double seconds) {
  // A new watch reports the window once as well: one more than asked for.
  return watch_presents(window, seconds, n + 1) > n;
}

// Counts reports until `enough` is reached, the time runs out or the window leaves the screen; 0
// for `enough` sets no limit. The result can pass `enough`, since all pending events are taken
// before the next test.
int XProbe::watch_presents(unsigned long window, double seconds, int enough) {
  Display* d = dpy(display_);
  int event_base = 0, error_base = 0;
  if (!XDamageQueryExtension(d, &event_base, &error_base)) {
    ADD_FAILURE() << "the X server has no DAMAGE extension";
    return -1;
  }
  // The window may end meanwhile (a click that quits the program): no error of the test.
  auto previous = XSetErrorHandler(ignore_error);
  // Non-empty reports: one event per present once the damage is subtracted each time.
  Damage damage = XDamageCreate(d, window, XDamageReportNonEmpty);
  XSync(d, False);
  int presents = 0;
  bool alive = true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto next_look = std::chrono::steady_clock::now();
  while ((enough == 0 || presents < enough) && alive && std::chrono::steady_clock::now() < deadline) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == event_base + XDamageNotify) {
        ++presents;
        // Until the damage is emptied the server sends no further report, so presents that land
        // before this request arrives merge into one. Flushing at once keeps that gap short.
        XDamageSubtract(d, damage, None, None);
        XFlush(d);
      }
    }
    if (std::chrono::steady_clock::now() >= next_look) {
      // A window taken off the screen presents nothing until it is back.
      XWindowAttributes attributes;
      alive = XGetWindowAttributes(d, window, &attributes) != 0 && attributes.map_state == IsViewable;
      next_look += std::chrono::milliseconds(200);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The server drops the damage along with a window that ended, so this request may fail; the sync
  // brings that error in before the old handler returns.
  XDamageDestroy(d, damage);
  XSync(d, False);
  XSetErrorHandler(previous);
  return presents;
}

void XProbe::warp_pointer(int x, int y) {
  Display* d = dpy(display_);
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  XSync(d, False);
}

// May also be None (0) or PointerRoot (1), which are no windows.
unsigned long XProbe::focused_window() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy(display_), &focus, &revert);
  return focus;
}

void XProbe::sync() { XSync(dpy(display_), False); }

void XProbe::fake_key(unsigned long keysym, bool press) {
  Display* d = dpy(display_);
  KeyCode code = XKeysymToKeycode(d, keysym);
  if (code == 0) {
    // The highest key code carries no symbol on the default keymap.
    int min_code = 0, max_code = 0;
    XDisplayKeycodes(d, &min_code, &max_code);
    // Both the plain and the shifted level get the symbol, so a held Shift does not change it. The
    // next symbol without a key takes over the same code.
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(d, max_code, 2, syms, 1);
    XSync(d, False);
    code = static_cast<KeyCode>(max_code);
  }
  XTestFakeKeyEvent(d, code, press ? True : False, CurrentTime);
  XSync(d, False);
  // GLFW drops a key press stamped with the same millisecond as the one before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
}

// Modifiers are released in reverse order. Ctrl+Shift+O gives Ctrl, Shift and O down, then O,
// Shift and Ctrl up: six events, at least 18 ms with the pause in fake_key.
void XProbe::tap_key(unsigned long keysym, const std::vector<unsigned long>& modifiers) {
  for (unsigned long m : modifiers) fake_key(m, true);
  fake_key(keysym, true);
  fake_key(keysym, false);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) fake_key(*m, false);
}

void XProbe::fake_button(unsigned int button, bool press) {
  XTestFakeButtonEvent(dpy(display_), button, press ? True : False, CurrentTime);
  XSync(dpy(display_), False);
}

void XProbe::click(int x, int y) {
  warp_pointer(x, y);
  // Gives the program time to handle the pointer's arrival before the press.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fake_button(1, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  fake_button(1, false);
}

std::string XProbe::wm_class(unsigned long window) {
  XClassHint hint{};
  std::string out;
  if (XGetClassHint(dpy(display_), window, &hint)) {
    if (hint.res_class != nullptr) out = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return out;
}

// Counts in the property's own units: three characters of format 8 give 3, two atoms of format 32
// give 2. A property that is not set gives 0.
unsigned long XProbe::property_items(unsigned long window, const std::string& name) {
  Display* d = dpy(display_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, XInternAtom(d, name.c_str(), False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success)
    return 0;
  if (data != nullptr) XFree(data);
  return count;
}

// The window belongs to this probe's connection, so it goes away with the probe at the latest.
unsigned long XProbe::create_window(const std::string& name, int x, int y, int width, int height) {
  Display* d = dpy(display_);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, 0);
  XStoreName(d, w, name.c_str());
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

// The window must be viewable, or the server answers with an error.
void XProbe::focus(unsigned long window) {
  XSetInputFocus(dpy(display_), window, RevertToParent, CurrentTime);
  XSync(dpy(display_), False);
}

// The window manager keeps this list on the root, so it is empty when none runs.
std::vector<unsigned long> XProbe::client_list() {
  Display* d = dpy(display_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 1 << 16, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) out.assign(reinterpret_cast<Window*>(data), reinterpret_cast<Window*>(data) + count);
    XFree(data);
  }
  return out;
}

// Only children of the root share one stacking order, and a window manager may wrap a window in a
// frame, so the top-level ancestors are compared. At positions 2 and 0 the result is true; windows
// under the same ancestor, or one that is gone, give false.
bool XProbe::stacked_above(unsigned long upper, unsigned long lower) {
  Display* d = dpy(display_);
  auto previous = XSetErrorHandler(ignore_error);
  // The root's child that holds the window.
  auto top_level = [&](Window w) -> Window {
    // The root itself has no parent, so the climb ends at 0 there.
    while (w != 0) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
      if (children != nullptr) XFree(children);
      if (parent == root) return w;
      w = parent;
    }
    return 0;
  };
  const Window up = top_level(upper), low = top_level(lower);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  int up_at = -1, low_at = -1;
  if (up != 0 && low != 0 && XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    // Bottom to top.
    for (unsigned int i = 0; i < count; ++i) {
      if (children[i] == up) up_at = static_cast<int>(i);
      if (children[i] == low) low_at = static_cast<int>(i);
    }
    if (children != nullptr) XFree(children);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  return up_at >= 0 && low_at >= 0 && up_at > low_at;
}

void XProbe::destroy_window(unsigned long window) {
  XDestroyWindow(dpy(display_), window);
  XSync(dpy(display_), False);
}

}  // namespace plinq::e2e

namespace plinq::e2e {

bool XProbe::grab_key(unsigned long keysym, unsigned int modifiers) {
  Display* d = dpy(display_);
  // Errors of earlier requests must reach the old handler first, or they would count as a refused
  // grab.
  XSync(d, False);
  GRAB_REFUSED = false;
  auto previous = XSetErrorHandler(note_grab_error);
  XGrabKey(d, XKeysymToKeycode(d, keysym), modifiers, DefaultRootWindow(d), False, GrabModeAsync,
           GrabModeAsync);
  // XGrabKey returns before the server has answered; a combination held by another client shows up
  // as an error only by the end of this sync.
  XSync(d, False);
  XSetErrorHandler(previous);
  return !GRAB_REFUSED;
}

// Frees only a grab of this connection, made with the same key and modifiers.
void XProbe::ungrab_key(unsigned long keysym, unsigned int modifiers) {
  Display* d = dpy(display_);
  XUngrabKey(d, XKeysymToKeycode(d, keysym), modifiers, DefaultRootWindow(d));
  XSync(d, False);
}

}  // namespace plinq::e2e
