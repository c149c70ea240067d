/*
 * Puts real X windows beside the overlay, each object over its own X connection, so their events
 * and stacking are independent of the program's. Both constructors build their window with
 * make_window and finish with XSync, so the server has processed the requests before the
 * constructor returns. One kind counts button presses, read from its queue only when the test
 * asks. The other runs a thread that watches the root window's children and raises its window when
 * a visible one covers it; a process-wide error handler tolerates windows that vanish meanwhile.
 */
#include "e2e/stand_in.h"

// gtest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>

namespace plinq::e2e {
namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// Windows come and go while the keeper walks the tree: its connection's errors are expected. The
// handler is process-wide, so it is set once, on the test's thread, and passes on the others.
Display* KEEPER_DISPLAY = nullptr;
XErrorHandler BEFORE_KEEPER = nullptr;
// Xlib's default handler ends the process, so a window destroyed between the tree query and the
// attribute request would otherwise kill the test.
int keeper_error(Display* d, XErrorEvent* e) {
  if (d == KEEPER_DISPLAY) return 0;
  return BEFORE_KEEPER != nullptr ? BEFORE_KEEPER(d, e) : 0;
}

Window make_window(Display* d, int x, int y, int width, int height, unsigned long rgb, bool override_redirect) {
  XSetWindowAttributes a{};
  a.background_pixel = rgb;  // the default visual of Xvfb's 24-bit screen is 0xRRGGBB
  a.override_redirect = override_redirect ? True : False;
  a.event_mask = ButtonPressMask | StructureNotifyMask;
  Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
  // Placed where asked, as a game places itself.
  XSizeHints* size = XAllocSizeHints();
  size->flags = USPosition | USSize;
  size->x = x;
  size->y = y;
  size->width = width;
  size->height = height;
  XSetWMNormalHints(d, w, size);
  XFree(size);
  // Borderless, as games are: the window is where the clicks land, with no title bar over it.
  struct {
    // Xlib takes format 32 property data as an array of longs, even where a long has 64 bits, so
    // the fields are longs and the count passed is 5 elements, not bytes.
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } motif{2, 0, 0, 0, 0};  // MWM_HINTS_DECORATIONS, none
  Atom motif_hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  XChangeProperty(d, w, motif_hints, motif_hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&motif), 5);
  XWMHints* hints = XAllocWMHints();
  hints->flags = InputHint;
  hints->input = True;
  XSetWMHints(d, w, hints);
  XFree(hints);
  return w;
}

// Edges that only touch do not overlap: a window at x 0 with width 100 ends before a box at x 100,
// since 100 < 100 is false.
bool overlaps(const XWindowAttributes& a, int x, int y, int width, int height) {
  return a.x < x + width && x < a.x + a.width && a.y < y + height && y < a.y + a.height;
}

}  // namespace

StandIn::StandIn(const std::string& name, int x, int y, int width, int height, unsigned long rgb, bool fullscreen)
    : display_(XOpenDisplay(nullptr)) {
  Display* d = dpy(display_);
  if (d == nullptr) {
    ADD_FAILURE() << "XOpenDisplay failed";
    return;
  }
  window_ = make_window(d, x, y, width, height, rgb, false);
  XStoreName(d, window_, name.c_str());
  if (fullscreen) {
    // Set before the map: a window manager reads this property when the window is first mapped,
    // while later changes have to be requested by a message.
    Atom state = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&state), 1);
  }
  XMapWindow(d, window_);
  XSync(d, False);
}

StandIn::~StandIn() {
  if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

int StandIn::presses() {
  Display* d = dpy(display_);
  if (d == nullptr) return 0;
  // XPending keeps this from blocking, as XNextEvent would on an empty queue.
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ButtonPress && e.xbutton.window == window_) ++presses_;
  }
  return presses_;
}

int StandIn::wait_for_presses(int count, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (presses() < count && std::chrono::steady_clock::now() < deadline) {
    // presses() has just emptied Xlib's own queue, so waiting on the socket misses nothing already
    // read. The 50 ms slices let the deadline be checked again.
    pollfd p{ConnectionNumber(dpy(display_)), POLLIN, 0};
    ::poll(&p, 1, 50);
  }
  return presses();
}

void StandIn::activate() {
  Display* d = dpy(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_;
  e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager: window managers do not second-guess it
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
}

KeepsItselfOnTop::KeepsItselfOnTop(int x, int y, int width, int height, unsigned long rgb)
    : display_(XOpenDisplay(nullptr)) {
  Display* d = dpy(display_);
  if (d == nullptr) {
    ADD_FAILURE() << "XOpenDisplay failed";
    return;
  }
  KEEPER_DISPLAY = d;
  BEFORE_KEEPER = XSetErrorHandler(keeper_error);
  window_ = make_window(d, x, y, width, height, rgb, true);
  // Selected before the map, so the window's own MapNotify already triggers a first check.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XMapWindow(d, window_);
  XSync(d, False);
  thread_ = std::thread([this] { run(); });
}

KeepsItselfOnTop::~KeepsItselfOnTop() {
  // The thread uses the connection, so it must be joined before the close; it sees the flag within
  // about one 20 ms poll.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (display_ == nullptr) return;
  XCloseDisplay(dpy(display_));
  XSetErrorHandler(BEFORE_KEEPER);
  KEEPER_DISPLAY = nullptr;
}

void KeepsItselfOnTop::run() {
  Display* d = dpy(display_);
  XWindowAttributes own{};
  XGetWindowAttributes(d, window_, &own);
  while (!stop_) {
    bool restacked = false;
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      // A burst of events leads to a single walk of the tree.
      restacked |= e.type == ConfigureNotify || e.type == MapNotify || e.type == CirculateNotify;
    }
    if (!restacked) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      ::poll(&p, 1, 20);
      continue;
    }
    // Covered: a window that shows (InputOutput, mapped) over part of it is above it.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool covered = false, above = false;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      // XQueryTree lists children from bottom to top: with {A, own, B} only B is examined.
      for (unsigned int i = 0; i < count && !covered; ++i) {
        if (children[i] == window_) {
          above = true;
          continue;
        }
        XWindowAttributes a{};
        covered = above && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                  a.c_class == InputOutput && overlaps(a, own.x, own.y, own.width, own.height);
      }
      if (children != nullptr) XFree(children);
    }
    if (covered) {
      // The raise itself causes a ConfigureNotify and one more walk, which finds nothing above and
      // so ends the cycle.
      XRaiseWindow(d, window_);
      XFlush(d);
      ++raises_;
    }
  }
}

}  // namespace plinq::e2e
