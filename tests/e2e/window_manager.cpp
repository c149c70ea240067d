#include "e2e/window_manager.h"

// gtest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "e2e/xvfb.h"

namespace plinq::e2e {
namespace {

using namespace std::chrono_literals;

std::string STARTED;        // the window manager running on this process's display
std::string SESSION_DIR;    // its bus, runtime and configuration folders
std::vector<pid_t> CHILDREN;  // in the order started: the bus, the window manager, a compositor
Display* WALLPAPER = nullptr;  // the connection that keeps the desktop's black wallpaper window

void stop_desktop() {
  if (WALLPAPER != nullptr) XCloseDisplay(WALLPAPER);
  WALLPAPER = nullptr;
  for (auto pid = CHILDREN.rbegin(); pid != CHILDREN.rend(); ++pid) {
    ::kill(*pid, SIGTERM);
    if (!wait_exit(*pid, 5s)) kill_child(*pid);
  }
  // The bus leads a process group of its own with the services it started, which write their
  // files into the session folder as they end.
  if (!CHILDREN.empty()) {
    const pid_t group = CHILDREN.front();
    ::kill(-group, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (::kill(-group, 0) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ::kill(-group, SIGKILL);
  }
  CHILDREN.clear();
  std::error_code ignored;
  if (!SESSION_DIR.empty()) std::filesystem::remove_all(SESSION_DIR, ignored);
}

bool running(pid_t pid) { return !wait_exit(pid, 0ms).has_value(); }

int ignore_error(Display*, XErrorEvent*) { return 0; }

// The EWMH check: the root names a window that names itself.
bool wm_checked_in(Display* d) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  auto window_of = [&](Window w) -> Window {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window out = None;
    if (XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      if (count == 1 && format == 32) out = *reinterpret_cast<Window*>(data);
      XFree(data);
    }
    return out;
  };
  auto previous = XSetErrorHandler(ignore_error);
  const Window w = window_of(DefaultRootWindow(d));
  const bool ok = w != None && window_of(w) == w;
  XSync(d, False);
  XSetErrorHandler(previous);
  return ok;
}

bool composited(Display* d) {
  return XGetSelectionOwner(d, XInternAtom(d, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(d))).c_str(), False)) !=
         None;
}

// Waits for `ready` on a connection of its own while the child keeps running.
bool wait_until(pid_t child, const std::function<bool(Display*)>& ready) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  bool ok = false;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (!ok && running(child) && std::chrono::steady_clock::now() < deadline) {
    ok = ready(d);
    if (!ok) std::this_thread::sleep_for(50ms);
  }
  XCloseDisplay(d);
  return ok;
}

pid_t start_child(const std::vector<std::string>& command, const std::vector<std::string>& env,
                  const std::string& log) {
  std::vector<std::string> args(command.begin() + 1, command.end());
  pid_t pid = spawn(command[0], env, log, args);
  if (pid > 0) CHILDREN.push_back(pid);
  return pid;
}

// A private session bus: the window managers talk to their settings services over it, and none
// of it reaches the user's own session. Its address, or empty.
std::string start_bus(const std::vector<std::string>& env) {
  const std::string log = SESSION_DIR + "/bus.txt";
  // setsid makes it the leader of a new process group, in place (the spawned child leads none).
  pid_t pid = start_child({"setsid", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--address=unix:path=" + SESSION_DIR + "/bus", "--print-address"},
                          env, log);
  if (pid <= 0) return {};
  // The address is printed once the bus listens.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (running(pid) && std::chrono::steady_clock::now() < deadline) {
    const std::string out = read_file(log);
    if (const auto end = out.find('\n'); end != std::string::npos) return out.substr(0, end);
    std::this_thread::sleep_for(20ms);
  }
  return {};
}

// A black desktop window under every other, as a desktop's wallpaper is: what shows through the
// overlay where it draws nothing is then black, as on a bare X server, whatever the window
// manager or compositor paints on the root (xcompmgr grey, mutter a coloured gradient).
bool show_black_wallpaper() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  const int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                                 static_cast<unsigned>(DisplayHeight(d, screen)), 0, 0, BlackPixel(d, screen));
  Atom desktop = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&desktop), 1);
  XStoreName(d, w, "desktop");
  WALLPAPER = d;
  // A window manager still starting up may drop a map request (openbox does on a busy machine),
  // so it is asked again until the window shows: then the manager handles the windows of the
  // test and the program.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  XWindowAttributes a{};
  for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
    if (i % 50 == 0) XMapWindow(d, w);
    XSync(d, False);
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

}  // namespace

std::string test_window_manager() {
  const char* name = std::getenv("PLINQ_TEST_WM");
  if (name == nullptr || std::string(name) == "none") return {};
  return name;
}

bool start_window_manager(const std::string& name) {
  if (!STARTED.empty()) {
    if (STARTED != name) ADD_FAILURE() << name << " asked for while " << STARTED << " runs";
    return STARTED == name;
  }
  const std::string program = "/usr/bin/" + name;
  if (std::find(std::begin(WINDOW_MANAGERS), std::end(WINDOW_MANAGERS), name) == std::end(WINDOW_MANAGERS)) {
    ADD_FAILURE() << "no window manager called " << name;
    return false;
  }
  if (::access(program.c_str(), X_OK) != 0) return false;

  SESSION_DIR = make_temp_dir();
  // Registered after Xvfb's handler, so it runs first.
  std::atexit(stop_desktop);
  for (const char* sub : {"/config", "/cache", "/data"}) std::filesystem::create_directory(SESSION_DIR + sub);
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + SESSION_DIR, "XDG_CONFIG_HOME=" + SESSION_DIR + "/config",
                               "XDG_CACHE_HOME=" + SESSION_DIR + "/cache", "XDG_DATA_HOME=" + SESSION_DIR + "/data",
                               // No accessibility bus or settings daemon to start on the side.
                               "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"};
  const std::string bus = start_bus(env);
  if (bus.empty()) {
    ADD_FAILURE() << "the private session bus did not start: " << read_file(SESSION_DIR + "/bus.txt");
    return false;
  }
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);

  std::vector<std::string> command{program};
  if (name == "xfwm4") command.push_back("--compositor=on");
  if (name == "mutter") command.insert(command.end(), {"--x11", "--replace", "--sm-disable"});
  const std::string log = SESSION_DIR + "/wm.txt";
  const pid_t wm = start_child(command, env, log);
  if (wm <= 0 || !wait_until(wm, wm_checked_in)) {
    ADD_FAILURE() << name << " did not take the screen: " << read_file(log);
    return false;
  }
  pid_t compositor = wm;
  if (name == "openbox") {
    // Openbox composites nothing itself.
    compositor = start_child({"/usr/bin/xcompmgr"}, env, SESSION_DIR + "/compositor.txt");
    if (compositor <= 0) return false;
  }
  if (!wait_until(compositor, composited)) {
    ADD_FAILURE() << "no compositor runs with " << name << ": " << read_file(log)
                  << read_file(SESSION_DIR + "/compositor.txt");
    return false;
  }
  if (!show_black_wallpaper()) {
    ADD_FAILURE() << "the desktop window did not show under " << name << ": " << read_file(log);
    return false;
  }
  STARTED = name;
  return true;
}

bool start_window_manager() {
  const std::string named = test_window_manager();
  return start_window_manager(named.empty() ? std::string("openbox") : named);
}

}  // namespace plinq::e2e
