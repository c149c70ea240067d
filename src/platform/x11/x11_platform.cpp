/*
 * Runs the GLFW side of the X11 backend: start-up, window creation, monitor queries and the
 * per-frame event drain. The caller owns the windows it gets; the platform keeps plain pointers to
 * them, which the drain uses and which the overlay's destructor has cleared through
 * overlay_destroyed. Errors and quit signals arrive through callbacks that only store what
 * happened, to be read later by the failing call's message or by the drain's result. Monitor data
 * is asked from GLFW anew on each call.
 */
#include "platform/x11/x11_platform.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "base/fatal.h"
#include "platform/x11/menu_window.h"
#include "platform/x11/overlay_window.h"
#include "platform/x11/x_errors.h"

namespace plinq::platform::x11 {
namespace {

// GLFW calls the error callback on the thread where the error occurred, so the text is written and
// copied under this lock.
std::mutex ERROR_MUTEX;
std::string LAST_ERROR;

void on_glfw_error(int code, const char* description) {
  std::lock_guard lock(ERROR_MUTEX);
  LAST_ERROR = std::string(description != nullptr ? description : "") + " (GLFW error " +
               std::to_string(code) + ")";
}

// Written from the signal handler: a lock-free atomic is async-signal-safe.
std::atomic<bool> QUIT_SIGNAL{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_quit_signal(int) { QUIT_SIGNAL.store(true, std::memory_order_relaxed); }

// Right and bottom are exclusive: a 1920 wide monitor at x = 1920 gives left 1920 and right 3840.
// An unreadable mode gives an empty rectangle, which monitors() skips and primary_monitor() treats
// as fatal.
MonitorRect rect_of(GLFWmonitor* monitor) {
  int x = 0, y = 0;
  glfwGetMonitorPos(monitor, &x, &y);
  const GLFWvidmode* mode = glfwGetVideoMode(monitor);
  int w = mode != nullptr ? mode->width : 0;
  int h = mode != nullptr ? mode->height : 0;
  return {x, y, x + w, y + h};
}

}  // namespace

std::string glfw_last_error() {
  std::lock_guard lock(ERROR_MUTEX);
  return LAST_ERROR.empty() ? std::string("no error text") : LAST_ERROR;
}

void set_window_hints(const char* class_name) {
  // Hints persist from one window to the next, so they are reset first. A caller's own hints must
  // therefore come after this call, as the overlay's do.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  // Created hidden, so the overlay can set override-redirect and its input region before the first
  // map.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, class_name);
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, class_name);
}

void install_quit_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  // System calls that can be restarted resume after the signal instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool quit_signal_received() { return QUIT_SIGNAL.load(std::memory_order_relaxed); }

X11Platform::X11Platform() {
  // GLFW accepts this before glfwInit, and needs it there for a failed init to leave a text for
  // fatal. The display asked for below exists only once init has succeeded.
  glfwSetErrorCallback(on_glfw_error);
  if (glfwInit() != GLFW_TRUE) fatal("glfwInit: " + glfw_last_error());
  install_x_error_handler();
  own_x_display(glfwGetX11Display());
  install_quit_signal_handlers();
}

// GLFW stays initialised until the process ends, like the windows: terminating it would unload
// the GL driver at exit for nothing (and hide the driver's own allocations from leak checks).
X11Platform::~X11Platform() = default;

std::unique_ptr<OverlayWindow> X11Platform::create_overlay_window(const MonitorRect& rect) {
  auto window = std::make_unique<X11OverlayWindow>(*this, rect);
  overlay_ = window.get();
  return window;
}

std::unique_ptr<MenuWindow> X11Platform::create_menu_window(const MonitorRect& rect,
                                                            const std::string& title) {
  auto window = std::make_unique<X11MenuWindow>(*this, rect, title);
  menu_ = window.get();
  return window;
}

void X11Platform::menu_destroyed(X11MenuWindow* window) {
  // The comparison keeps a newer window's pointer when an older one is destroyed after it was
  // created.
  if (menu_ == window) menu_ = nullptr;
}

void X11Platform::overlay_destroyed(X11OverlayWindow* window) {
  if (overlay_ == window) overlay_ = nullptr;
}

const std::vector<MonitorRect>& X11Platform::monitors() {
  int count = 0;
  GLFWmonitor** list = glfwGetMonitors(&count);
  // The returned reference is to this member, so the next call changes the list a caller still
  // holds.
  monitors_.clear();
  for (int i = 0; i < count; ++i) {
    MonitorRect r = rect_of(list[i]);
    // A monitor whose mode cannot be read takes no index.
    if (r.width() > 0 && r.height() > 0) monitors_.push_back(r);
  }
  return monitors_;
}

MonitorRect X11Platform::primary_monitor() {
  GLFWmonitor* primary = glfwGetPrimaryMonitor();
  if (primary == nullptr) fatal("glfwGetPrimaryMonitor: " + glfw_last_error());
  MonitorRect r = rect_of(primary);
  if (r.width() <= 0 || r.height() <= 0) fatal("glfwGetVideoMode: " + glfw_last_error());
  return r;
}

float X11Platform::ui_scale() {
  // GLFW derives the content scale from Xft.dpi (96 when unset).
  GLFWmonitor* primary = glfwGetPrimaryMonitor();
  if (primary == nullptr) return 1.0f;
  float sx = 1.0f, sy = 1.0f;
  glfwGetMonitorContentScale(primary, &sx, &sy);
  // The horizontal scale alone is used; a value that is not positive falls back to 1.
  return sx > 0.0f ? sx : 1.0f;
}

double X11Platform::refresh_rate_at(const MonitorRect& rect) {
  int count = 0;
  GLFWmonitor** list = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    MonitorRect m = rect_of(list[i]);
    // The rectangle's top left corner alone picks the monitor. With monitors at 0 to 1920 and 1920
    // to 3840, a left of 1920 matches only the second; a corner outside them all gives 0.
    if (rect.left >= m.left && rect.left < m.right && rect.top >= m.top && rect.top < m.bottom) {
      const GLFWvidmode* mode = glfwGetVideoMode(list[i]);
      return mode != nullptr ? mode->refreshRate : 0.0;
    }
  }
  return 0.0;
}

bool X11Platform::drain_messages() {
  install_x_error_handler();
  // The windows' callbacks run inside this call, so keys and clicks are handled before the
  // overlay's cursor and stacking are brought up to date.
  glfwPollEvents();
  if (overlay_ != nullptr) {
    overlay_->apply_cursor();
    overlay_->keep_on_top();
  }
  if (menu_ != nullptr) menu_->pump();
  // The quit flag is never cleared, so after a signal each later drain returns false as well.
  return !overlay_closed_ && !quit_signal_received() && !x_error_received();
}

void X11Platform::wait_for_compositor() {
  // With no overlay, or a monitor whose rate is unknown, the pacer is given a rate of 0.
  double hz = overlay_ != nullptr ? overlay_->refresh_hz() : 0.0;
  auto sleep = pacer_.wait(FramePacer::Clock::now(), hz);
  if (sleep > FramePacer::Clock::duration::zero()) std::this_thread::sleep_for(sleep);
}

}  // namespace plinq::platform::x11

namespace plinq::platform {

std::unique_ptr<Platform> create_platform() { return std::make_unique<x11::X11Platform>(); }

}  // namespace plinq::platform
