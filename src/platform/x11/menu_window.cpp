#include "platform/x11/menu_window.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>

#include <cmath>
#include <vector>

#include "base/fatal.h"
#include "platform/input.h"
#include "platform/x11/app_icon.h"
#include "platform/x11/keymap.h"
#include "platform/x11/wm_state.h"

namespace plinq::platform::x11 {
namespace {

constexpr const char* CLASS_NAME = "plinq_menu";
// Where a pointer that left the window is said to be: beyond any hover box, however scaled.
constexpr PixelPoint FAR_OUTSIDE{-1000000, -1000000};

X11MenuWindow* self_of(GLFWwindow* window) {
  return static_cast<X11MenuWindow*>(glfwGetWindowUserPointer(window));
}

// The characters the system makes of keys that GLFW delivers no character for (control
// characters), as a Windows keyboard gives them; 0 for none.
uint32_t control_char(uint32_t code, bool ctrl) {
  switch (code) {
    case vk::BACK: return ctrl ? 0x7F : 0x08;
    case vk::TAB: return ctrl ? 0 : 0x09;
    case vk::RETURN: return ctrl ? 0x0A : 0x0D;
    case vk::ESCAPE: return 0x1B;
    default: break;
  }
  if (ctrl && code >= vk::KEY_A && code < vk::KEY_A + 26) return code - vk::KEY_A + 1;
  return 0;
}

bool is_scalar_value(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

X11MenuWindow::X11MenuWindow(X11Platform& platform, const MonitorRect& rect,
                             const std::string& title)
    : platform_(platform) {
  set_window_hints(CLASS_NAME);
  glfwWindowHint(GLFW_FOCUSED, GLFW_TRUE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_TRUE);

  window_ = glfwCreateWindow(rect.width(), rect.height(), title.c_str(), nullptr, nullptr);
  if (window_ == nullptr) fatal("glfwCreateWindow: " + glfw_last_error());
  glfwSetWindowUserPointer(window_, this);
  glfwSetWindowPos(window_, rect.left, rect.top);

  std::vector<std::vector<uint8_t>> pixels;
  std::vector<GLFWimage> icons;
  for (int size : {16, 24, 32, 48, 64}) {
    pixels.push_back(app_icon_rgba(size));
    icons.push_back(GLFWimage{size, size, pixels.back().data()});
  }
  glfwSetWindowIcon(window_, static_cast<int>(icons.size()), icons.data());

  glfwSetInputMode(window_, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
  glfwSetKeyCallback(window_, on_key);
  glfwSetCharCallback(window_, on_char);
  glfwSetMouseButtonCallback(window_, on_button);
  glfwSetScrollCallback(window_, on_scroll);
  glfwSetWindowFocusCallback(window_, on_focus);
  glfwSetWindowCloseCallback(window_, on_close);
  glfwSetWindowIconifyCallback(window_, on_iconify);
  glfwSetCursorPosCallback(window_, on_cursor_pos);
  glfwSetCursorEnterCallback(window_, on_cursor_enter);

  // Only the overlay waits for the display; the menu's swap returns at once.
  GLFWwindow* previous = glfwGetCurrentContext();
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(0);
  glfwMakeContextCurrent(previous);

  glfwShowWindow(window_);
}

X11MenuWindow::~X11MenuWindow() {
  platform_.menu_destroyed(this);
  glfwDestroyWindow(window_);
}

void X11MenuWindow::make_current() {
  if (glfwGetCurrentContext() != window_) glfwMakeContextCurrent(window_);
}

void X11MenuWindow::present() { glfwSwapBuffers(window_); }

void X11MenuWindow::show() {
  // Mapped again, a window is placed anew by the window manager unless its position is asked for
  // before the map, as at its first.
  if (hidden_at_) {
    const MonitorRect r = *hidden_at_;
    hidden_at_.reset();
    set_rect(r);
  }
  glfwShowWindow(window_);
}

void X11MenuWindow::restore() {
  if (!iconic()) return;
  // Not glfwRestoreWindow: it maps the window and then waits for it to become visible, and spins
  // for good where the window manager keeps a minimised window mapped (mutter does), since no
  // visibility event comes then while other events wait in the queue.
  Display* dpy = glfwGetX11Display();
  const Window win = glfwGetX11Window(window_);
  // Mapping it again ends the minimised state (ICCCM); a manager that kept it mapped is asked to
  // activate it, which ends that state too (EWMH), as the system's restore activates a window.
  XMapWindow(dpy, win);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = win;
  e.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // from an application
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  XFlush(dpy);
}

void X11MenuWindow::hide() {
  // Withdrawn, not only unmapped: a minimised window is already unmapped, and the window manager
  // would keep it in the task bar.
  Display* dpy = glfwGetX11Display();
  if (!hidden_at_) hidden_at_ = rect();
  XWithdrawWindow(dpy, glfwGetX11Window(window_), DefaultScreen(dpy));
  XFlush(dpy);
  MENU_MOUSE_DOWN.store(false, std::memory_order_relaxed);
  // Withdrawn is not minimised; the window manager's withdrawn state brings no iconify event.
  iconic_ = false;
}

void X11MenuWindow::minimize() { glfwIconifyWindow(window_); }

// Asked every frame: kept from the window manager's WM_STATE changes (GLFW's iconify events)
// rather than read from the server, which would be a round trip a frame.
bool X11MenuWindow::iconic() const { return iconic_; }

void X11MenuWindow::bring_to_front() { glfwFocusWindow(window_); }

void X11MenuWindow::set_topmost(bool on) {
  set_wm_state(glfwGetX11Display(), glfwGetX11Window(window_), "_NET_WM_STATE_ABOVE", on);
}

MonitorRect X11MenuWindow::rect() const {
  // Undecorated: the outer rectangle is the client area.
  int x = 0, y = 0, w = 0, h = 0;
  glfwGetWindowPos(window_, &x, &y);
  glfwGetWindowSize(window_, &w, &h);
  return {x, y, x + w, y + h};
}

void X11MenuWindow::set_rect(const MonitorRect& rect) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  if (hidden_at_) hidden_at_ = rect;
  // The size first: GLFW's size hints replace the position hint that the move of an unmapped
  // window sets.
  glfwSetWindowSize(window_, rect.width(), rect.height());
  glfwSetWindowPos(window_, rect.left, rect.top);
}

void X11MenuWindow::move_to(PixelPoint top_left) {
  if (hidden_at_)
    *hidden_at_ = {top_left.x, top_left.y, top_left.x + hidden_at_->width(), top_left.y + hidden_at_->height()};
  glfwSetWindowPos(window_, top_left.x, top_left.y);
}

// Only a window drag asks for this, once a frame while it runs: the one round trip left.
PixelPoint X11MenuWindow::cursor_on_desktop() const {
  Display* dpy = glfwGetX11Display();
  Window root = None, child = None;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &root_x, &root_y, &x, &y, &mask);
  return {root_x, root_y};
}

// Asked every frame: kept from the window's own pointer events rather than read from the server.
// Outside the window with no button held no event says where the pointer went, so it is far
// away and nothing is hovered; with a button held the server sends the window every motion (its
// implicit grab), so a slider follows the pointer outside.
PixelPoint X11MenuWindow::cursor_in_client() const {
  if (cursor_inside_ || buttons_held_ != 0) return cursor_;
  return FAR_OUTSIDE;
}

std::u16string X11MenuWindow::clipboard_text() { return clipboard_.text(); }

uint32_t X11MenuWindow::held_modifiers() const { return key_modifiers_; }

bool X11MenuWindow::register_hotkey(int32_t id, uint32_t modifiers, uint32_t key) {
  return hotkeys_.register_hotkey(id, modifiers, key);
}

void X11MenuWindow::unregister_hotkey(int32_t id) { hotkeys_.unregister_hotkey(id); }

void X11MenuWindow::add_tray_icon() { tray_.add(); }

void X11MenuWindow::remove_tray_icon() { tray_.remove(); }

bool X11MenuWindow::tray_icon_shown() const { return tray_.shown(); }

void X11MenuWindow::pump() {
  hotkeys_.pump();
  tray_.pump();
}

void X11MenuWindow::on_key(GLFWwindow* window, int, int scancode, int action, int mods) {
  if (action == GLFW_RELEASE) return;
  // The modifiers as the server had them when this key went down (the event's own state), not
  // GLFW's key state: releases that went to a grab elsewhere (our own hot keys') never reach the
  // window and would leave Ctrl or Shift held there.
  self_of(window)->key_modifiers_ = ((mods & GLFW_MOD_CONTROL) != 0 ? hotkey_mod::CONTROL : 0) |
                                    ((mods & GLFW_MOD_SHIFT) != 0 ? hotkey_mod::SHIFT : 0) |
                                    ((mods & GLFW_MOD_ALT) != 0 ? hotkey_mod::ALT : 0);
  uint32_t code = vk_of_keycode(glfwGetX11Display(), scancode, (mods & GLFW_MOD_NUM_LOCK) != 0);
  if (code == 0) return;
  // System keys (with Alt, and F10) are queued too, repeats included.
  MENU_KEY_QUEUE.push(code);
  // Keys held with Alt make system characters, which the menu does not take.
  if ((mods & GLFW_MOD_ALT) != 0) return;
  if (uint32_t c = control_char(code, (mods & GLFW_MOD_CONTROL) != 0)) MENU_CHAR_QUEUE.push(c);
}

void X11MenuWindow::on_char(GLFWwindow*, unsigned int codepoint) {
  if (is_scalar_value(codepoint)) MENU_CHAR_QUEUE.push(codepoint);
}

void X11MenuWindow::on_button(GLFWwindow* window, int button, int action, int) {
  if (button >= 0 && button < 32) {
    uint32_t& held = self_of(window)->buttons_held_;
    held = action == GLFW_PRESS ? held | (1u << button) : held & ~(1u << button);
  }
  // The X server keeps the pointer on the window while a button is held (its implicit grab),
  // so the release arrives even outside it.
  if (button == GLFW_MOUSE_BUTTON_LEFT)
    menu_left_button(action == GLFW_PRESS);
  else if (button == GLFW_MOUSE_BUTTON_RIGHT && action == GLFW_PRESS)
    MENU_RIGHT_CLICK.store(true, std::memory_order_relaxed);
}

void X11MenuWindow::on_scroll(GLFWwindow* window, double, double dy) {
  if (int32_t delta = wheel_delta(dy, self_of(window)->wheel_rest_))
    MENU_WHEEL_DELTA.fetch_add(delta, std::memory_order_relaxed);
}

void X11MenuWindow::on_focus(GLFWwindow*, int focused) {
  // A release that happens elsewhere never reaches the window: without this a title-bar drag
  // would follow the pointer for good.
  if (!focused) MENU_MOUSE_DOWN.store(false, std::memory_order_relaxed);
}

void X11MenuWindow::on_iconify(GLFWwindow* window, int iconified) { self_of(window)->iconic_ = iconified != 0; }

void X11MenuWindow::on_cursor_pos(GLFWwindow* window, double x, double y) {
  self_of(window)->cursor_ = {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
}

// GLFW follows an entry with the entry point's position.
void X11MenuWindow::on_cursor_enter(GLFWwindow* window, int entered) { self_of(window)->cursor_inside_ = entered != 0; }

void X11MenuWindow::on_close(GLFWwindow* window) {
  // The window stays; the menu decides what closing means.
  glfwSetWindowShouldClose(window, GLFW_FALSE);
  MENU_CLOSE_REQUEST.store(true, std::memory_order_relaxed);
}

}  // namespace plinq::platform::x11
