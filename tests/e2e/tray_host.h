#pragma once
// A desktop's notification area for the tray tests: a private session bus, and xfce4-panel with
// one panel along the top holding its notification area, the StatusNotifierItem host (it owns
// the bus's StatusNotifierWatcher too), on the display start_xvfb set.
#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plinq::e2e {

// A connection of its own to the bus at `address`; null (and the test failed) when none.
GDBusConnection* connect_to(const std::string& address, const char* who);

// A dbus-daemon of this test, ended with it. Services it starts on demand (the panel's settings
// store) see `home` as their home and settings folder.
class SessionBus {
 public:
  explicit SessionBus(const std::string& home);
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // Whether some client owns `name` now.
  bool has_owner(const std::string& name);

  std::string address;

 private:
  pid_t pid_ = -1;
  GDBusConnection* bus_ = nullptr;
};

// The icon's place on the screen, in root pixels.
struct IconSpot {
  int x = 0, y = 0;
};

// A window's box on the screen.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// Starts xcompmgr on the display and waits until it composites the screen; it ends with the
// process. False when it is not installed.
bool start_compositor();

// The override-redirect windows on the screen now (popup menus, tooltips).
std::vector<unsigned long> popups();
// One that is on the screen now and not in `before`, waiting up to `limit`.
std::optional<Box> new_popup(const std::vector<unsigned long>& before, std::chrono::milliseconds limit);

class TrayPanel {
 public:
  TrayPanel(SessionBus& bus, const std::string& home);
  ~TrayPanel();
  TrayPanel(const TrayPanel&) = delete;
  TrayPanel& operator=(const TrayPanel&) = delete;

  static bool installed();
  // Starts the panel and waits until its notification area has taken the watcher's name.
  bool start();
  // Ends the panel (and with it the watcher), as a panel restart does.
  void stop();
  // The centre of the program's icon (its blue ring) in the panel's strip, once it shows there.
  std::optional<IconSpot> find_icon(std::chrono::milliseconds limit);
  // Whether no pixel of the program's icon is in the strip.
  bool icon_absent();
  // Its output so far, for a failure's message.
  std::string said();

  // The height of the strip along the top of the screen.
  static constexpr int STRIP = 40;

 private:
  SessionBus& bus_;
  std::string home_, output_;
  pid_t pid_ = -1;
};

}  // namespace plinq::e2e
