#include "platform/x11/overlay_window.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <string>

#include "base/fatal.h"
#include "platform/input.h"
#include "platform/x11/keymap.h"

namespace plinq::platform::x11 {
namespace {

constexpr const char* TITLE = "plinq native";
constexpr const char* CLASS_NAME = "plinq_native";

X11OverlayWindow* self_of(GLFWwindow* window) {
  return static_cast<X11OverlayWindow*>(glfwGetWindowUserPointer(window));
}

}  // namespace

X11OverlayWindow::X11OverlayWindow(X11Platform& platform, const MonitorRect& rect)
    : platform_(platform), rect_(rect) {
  set_window_hints(CLASS_NAME);
  glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);

  window_ = glfwCreateWindow(rect.width(), rect.height(), TITLE, nullptr, nullptr);
  if (window_ == nullptr) fatal("glfwCreateWindow: " + glfw_last_error());
  glfwSetWindowUserPointer(window_, this);
  glfwSetWindowPos(window_, rect.left, rect.top);

  Display* dpy = glfwGetX11Display();
  Window win = glfwGetX11Window(window_);
  int shape_event = 0, shape_error = 0;
  if (!XShapeQueryExtension(dpy, &shape_event, &shape_error))
    fatal("XShapeQueryExtension: the X server has no SHAPE extension (needed for click-through)");
  // Unmanaged (overlay_stacking.h says why); set before the first map, when it takes effect.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(dpy, win, CWOverrideRedirect, &attributes);
  set_input_hint(false);
  set_input_region(false);
  stacking_ = std::make_unique<OverlayStacking>(win);

  glfwSetInputMode(window_, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
  glfwSetKeyCallback(window_, on_key);
  glfwSetMouseButtonCallback(window_, on_button);
  glfwSetScrollCallback(window_, on_scroll);
  glfwSetWindowCloseCallback(window_, on_close);

  glfwMakeContextCurrent(window_);
  // The overlay alone swaps with vsync; it paces the loop.
  glfwSwapInterval(1);
  refresh_hz_ = platform_.refresh_rate_at(rect_);
  glfwShowWindow(window_);
  clear_to_transparent();
  apply_cursor();
}

void X11OverlayWindow::clear_to_transparent() {
  // Until the first frame (the menu's loading screen may take a while), a compositor may show a
  // window never drawn as opaque black over the whole monitor (mutter does). Through GLFW's
  // loader: the tests' programs that open this window link no GL library.
  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned int);
  auto clear_color = reinterpret_cast<ClearColor>(glfwGetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<Clear>(glfwGetProcAddress("glClear"));
  if (clear_color == nullptr || clear == nullptr) return;
  clear_color(0.0F, 0.0F, 0.0F, 0.0F);
  clear(GL_COLOR_BUFFER_BIT);
  glfwSwapBuffers(window_);
}

X11OverlayWindow::~X11OverlayWindow() {
  platform_.overlay_destroyed(this);
  stacking_.reset();
  Display* dpy = glfwGetX11Display();
  for (auto& [id, cursor] : cursors_)
    if (cursor != None) XFreeCursor(dpy, cursor);
  glfwDestroyWindow(window_);
}

void X11OverlayWindow::make_current() {
  if (glfwGetCurrentContext() != window_) glfwMakeContextCurrent(window_);
}

void X11OverlayWindow::present() { glfwSwapBuffers(window_); }

void X11OverlayWindow::set_input_region(bool whole) {
  Display* dpy = glfwGetX11Display();
  Window win = glfwGetX11Window(window_);
  if (whole) {
    // No mask: the input region is the whole window again.
    XShapeCombineMask(dpy, win, ShapeInput, 0, 0, None, ShapeSet);
  } else {
    // An empty input region: pointer events go to whatever lies beneath.
    XShapeCombineRectangles(dpy, win, ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
  }
  XFlush(dpy);
}

void X11OverlayWindow::set_input_hint(bool accepts) {
  Display* dpy = glfwGetX11Display();
  Window win = glfwGetX11Window(window_);
  XWMHints* hints = XGetWMHints(dpy, win);
  XWMHints fresh{};
  XWMHints* h = hints != nullptr ? hints : &fresh;
  h->flags |= InputHint;
  h->input = accepts ? True : False;
  XSetWMHints(dpy, win, h);
  if (hints != nullptr) XFree(hints);
}

void X11OverlayWindow::set_overlay_interactive(bool on) {
  if (on == interactive_) return;
  interactive_ = on;
  set_input_hint(on);
  set_input_region(on);
  if (!on) stacking_->give_focus_back();
}

// No window manager hands an unmanaged window the focus: it takes it itself.
void X11OverlayWindow::bring_to_front() { stacking_->raise_and_focus(); }

void X11OverlayWindow::keep_on_top() { stacking_->keep_on_top(); }

void X11OverlayWindow::move_to(const MonitorRect& rect) {
  rect_ = rect;
  glfwSetWindowPos(window_, rect.left, rect.top);
  glfwSetWindowSize(window_, rect.width(), rect.height());
  refresh_hz_ = platform_.refresh_rate_at(rect_);
}

PointerState X11OverlayWindow::pointer() const {
  Display* dpy = glfwGetX11Display();
  Window win = glfwGetX11Window(window_);
  Window root = None, child = None;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  PointerState state;
  // False when the pointer is on another screen: the position stays at the origin.
  if (XQueryPointer(dpy, win, &root, &child, &root_x, &root_y, &x, &y, &mask)) {
    state.x = x;
    state.y = y;
  }
  state.left_down = (mask & Button1Mask) != 0;
  state.shift_down = (mask & ShiftMask) != 0;
  return state;
}

unsigned long X11OverlayWindow::cursor_for(uint32_t cursor_id) {
  auto it = cursors_.find(cursor_id);
  if (it != cursors_.end()) return it->second;
  Display* dpy = glfwGetX11Display();
  Cursor cursor = None;
  int shape = x_cursor_shape(cursor_id);
  if (shape >= 0) {
    cursor = XCreateFontCursor(dpy, static_cast<unsigned int>(shape));
  } else {
    // An id with no cursor shows none: a blank 1 x 1 cursor.
    Window win = glfwGetX11Window(window_);
    char bits = 0;
    Pixmap blank = XCreateBitmapFromData(dpy, win, &bits, 1, 1);
    XColor black{};
    cursor = XCreatePixmapCursor(dpy, blank, blank, &black, &black, 0, 0);
    XFreePixmap(dpy, blank);
  }
  cursors_.emplace(cursor_id, cursor);
  return cursor;
}

void X11OverlayWindow::apply_cursor() {
  uint32_t wanted = OVERLAY_CURSOR.load(std::memory_order_relaxed);
  if (wanted == shown_cursor_) return;
  shown_cursor_ = wanted;
  // 0 is the window's own cursor, the arrow.
  XDefineCursor(glfwGetX11Display(), glfwGetX11Window(window_),
                cursor_for(wanted != 0 ? wanted : idc::ARROW));
  XFlush(glfwGetX11Display());
}

void X11OverlayWindow::on_key(GLFWwindow*, int, int scancode, int action, int mods) {
  if (action == GLFW_RELEASE) return;
  uint32_t code = vk_of_keycode(glfwGetX11Display(), scancode, (mods & GLFW_MOD_NUM_LOCK) != 0);
  if (code == 0) return;
  // System keys (Alt, F10 and anything pressed with Alt) are not queued on the overlay.
  if (code == vk::MENU || code == vk::F10 || (mods & GLFW_MOD_ALT) != 0) return;
  OVERLAY_KEY_QUEUE.push(code);
}

void X11OverlayWindow::on_button(GLFWwindow*, int button, int action, int) {
  // Counted, so that a click shorter than a frame still reaches the calibration; whether the
  // button is held is read from the server each frame.
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  if (action == GLFW_PRESS)
    OVERLAY_MOUSE_PRESSES.pressed();
  else
    OVERLAY_MOUSE_PRESSES.released();
}

void X11OverlayWindow::on_scroll(GLFWwindow* window, double, double dy) {
  if (int32_t delta = wheel_delta(dy, self_of(window)->wheel_rest_))
    OVERLAY_WHEEL_DELTA.fetch_add(delta, std::memory_order_relaxed);
}

void X11OverlayWindow::on_close(GLFWwindow* window) {
  // The window stays until the program ends; the run ends at the next drain.
  self_of(window)->platform_.overlay_closed();
}

}  // namespace plinq::platform::x11
