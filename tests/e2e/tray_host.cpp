#include "e2e/tray_host.h"

// gtest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "e2e/xvfb.h"

namespace plinq::e2e {
namespace {

using namespace std::chrono_literals;

// The panel's settings: one panel along the top of the screen with the notification area alone.
constexpr const char* PANEL_XML = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
)";

// Where the panel, its settings store and the bus's services keep their files, and no
// accessibility bus (it would be started on demand and outlive the test).
std::vector<std::string> desktop_env(const std::string& home) {
  return {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache",
          "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home, "NO_AT_BRIDGE=1",
          "GTK_A11Y=none", "SESSION_MANAGER="};
}

// The icon's ring blue (#4f7fe0) as the panel draws it, scaled and blended over its background.
bool ring_blue(unsigned long pixel) {
  const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
  return b > r + 60 && b > g + 30;
}

// Blue pixels of the strip along the top of the screen: their count and centre.
struct BlueSpot {
  int count = 0;
  IconSpot centre;
};

BlueSpot blue_in_strip() {
  BlueSpot spot;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    ADD_FAILURE() << "no X display";
    return spot;
  }
  const int width = DisplayWidth(display, DefaultScreen(display));
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, width, TrayPanel::STRIP,
                            AllPlanes, ZPixmap);
  long sx = 0, sy = 0;
  if (image != nullptr) {
    for (int y = 0; y < TrayPanel::STRIP; ++y)
      for (int x = 0; x < width; ++x)
        if (ring_blue(XGetPixel(image, x, y))) {
          ++spot.count;
          sx += x;
          sy += y;
        }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  if (spot.count > 0) spot.centre = {static_cast<int>(sx / spot.count), static_cast<int>(sy / spot.count)};
  return spot;
}

// Enough of the ring to be the icon, even at 16 pixels.
constexpr int ICON_BLUE = 12;

// Windows come and go while the tree is walked.
int ignore_error(Display*, XErrorEvent*) { return 0; }

pid_t COMPOSITOR_PID = -1;

void stop_compositor() {
  if (COMPOSITOR_PID > 0) {
    ::kill(COMPOSITOR_PID, SIGTERM);
    wait_exit(COMPOSITOR_PID, std::chrono::seconds(10));
  }
}

}  // namespace

bool start_compositor() {
  if (COMPOSITOR_PID > 0) return true;
  if (::access("/usr/bin/xcompmgr", X_OK) != 0) return false;
  COMPOSITOR_PID = spawn("/usr/bin/xcompmgr", {}, "/dev/null");
  if (COMPOSITOR_PID <= 0) return false;
  // Registered after Xvfb's and the window manager's handlers, so it runs first.
  std::atexit(stop_compositor);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  const bool running = wait_until([&] { return XGetSelectionOwner(display, atom) != None; }, 20s);
  XCloseDisplay(display);
  if (!running) ADD_FAILURE() << "xcompmgr did not take the screen";
  return running;
}

std::vector<unsigned long> popups() {
  std::vector<unsigned long> out;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return out;
  auto previous = XSetErrorHandler(ignore_error);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a{};
      // Toolkits keep small helper windows mapped off the screen.
      if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
          a.map_state == IsViewable && a.width > 10 && a.height > 10 && a.x + a.width > 0 &&
          a.y + a.height > 0)
        out.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return out;
}

std::optional<Box> new_popup(const std::vector<unsigned long>& before, std::chrono::milliseconds limit) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  auto previous = XSetErrorHandler(ignore_error);
  // A new one, in the same place and size twice in a row: a menu may still be laid out when
  // it first shows.
  std::optional<Box> last, found;
  wait_until([&] {
    std::optional<Box> now;
    for (unsigned long w : popups()) {
      XWindowAttributes a{};
      if (std::find(before.begin(), before.end(), w) == before.end() && XGetWindowAttributes(display, w, &a))
        now = Box{a.x, a.y, a.width, a.height};
    }
    if (now && last && now->x == last->x && now->y == last->y && now->width == last->width &&
        now->height == last->height)
      found = now;
    last = now;
    return found.has_value();
  }, limit);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return found;
}

GDBusConnection* connect_to(const std::string& address, const char* who) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    ADD_FAILURE() << who << " connection: " << error->message;
    g_clear_error(&error);
  }
  return bus;
}

SessionBus::SessionBus(const std::string& home) {
  const std::string out = home + "/bus.txt";
  std::vector<std::string> env = desktop_env(home);
  // Its socket in the test's folder, which goes with the test.
  pid_ = spawn("dbus-daemon", env, out,
               {"--session", "--nofork", "--print-address=1", "--address=unix:path=" + home + "/bus"});
  if (pid_ <= 0) return;
  wait_until([&] { return read_file(out).find('\n') != std::string::npos; }, 20s);
  address = read_file(out);
  address = address.substr(0, address.find('\n'));
  if (address.empty()) {
    ADD_FAILURE() << "dbus-daemon did not start";
    return;
  }
  bus_ = connect_to(address, "test");
}

SessionBus::~SessionBus() {
  if (bus_ != nullptr) g_object_unref(bus_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    wait_exit(pid_, 10s);
  }
}

bool SessionBus::has_owner(const std::string& name) {
  if (bus_ == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

TrayPanel::TrayPanel(SessionBus& bus, const std::string& home)
    : bus_(bus), home_(home), output_(home + "/panel.txt") {
  const std::string folder = home + "/config/xfce4/xfconf/xfce-perchannel-xml";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/xfce4-panel.xml") << PANEL_XML;
}

TrayPanel::~TrayPanel() { stop(); }

bool TrayPanel::installed() { return ::access("/usr/bin/xfce4-panel", X_OK) == 0; }

bool TrayPanel::start() {
  std::vector<std::string> env = desktop_env(home_);
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_.address);
  std::ofstream(output_, std::ios::app);
  pid_ = spawn("/usr/bin/xfce4-panel", env, output_);
  if (pid_ <= 0) return false;
  return wait_until([&] { return bus_.has_owner("org.kde.StatusNotifierWatcher"); }, 60s);
}

void TrayPanel::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!wait_exit(pid_, 20s)) kill_child(pid_);
  pid_ = -1;
  // Its notification area runs in a process of its own, which goes with the panel.
  if (!wait_until([&] { return !bus_.has_owner("org.kde.StatusNotifierWatcher"); }, 20s))
    ADD_FAILURE() << "the panel's notification area outlived it";
}

std::optional<IconSpot> TrayPanel::find_icon(std::chrono::milliseconds limit) {
  BlueSpot spot;
  if (!wait_until([&] { return (spot = blue_in_strip()).count >= ICON_BLUE; }, limit)) return std::nullopt;
  // The panel may still be laying the icon out: the same place twice in a row.
  IconSpot last{-100, -100};
  wait_until([&] {
    spot = blue_in_strip();
    const bool still = std::abs(spot.centre.x - last.x) <= 1 && std::abs(spot.centre.y - last.y) <= 1;
    last = spot.centre;
    return still && spot.count >= ICON_BLUE;
  }, limit);
  return spot.centre;
}

bool TrayPanel::icon_absent() { return blue_in_strip().count == 0; }

std::string TrayPanel::said() { return read_file(output_); }

}  // namespace plinq::e2e
