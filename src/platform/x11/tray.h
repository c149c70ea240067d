#pragma once
// The notification-area icon as a StatusNotifierItem of its own on the session bus (GDBus), with
// its popup of three commands exported through libdbusmenu for the host to draw. A host's left
// click (Activate) asks for the window. The item registers with every StatusNotifierWatcher that
// appears, so a panel started later or restarted shows it again. GLib stays inside tray.cpp; its
// main context is iterated by pump, never blocking. Without a session bus, or with no host
// showing such items, the icon is simply absent and nothing is said.
#include <memory>

namespace plinq::platform::x11 {

class Tray {
 public:
  Tray();
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Adding twice adds one icon. The commands set TRAY_SHOW_REQUEST ("Открыть"),
  // OVERLAY_TOGGLE_REQUEST ("Оверлей вкл/выкл") and TRAY_QUIT_REQUEST ("Выход").
  void add();
  void remove();
  // A watcher has taken the icon and has a host that shows it.
  bool shown() const;
  // Handles what is pending on the bus, without waiting.
  void pump();

  // The bus's side, in tray.cpp.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace plinq::platform::x11
