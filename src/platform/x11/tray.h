#pragma once
// The notification-area icon as a StatusNotifierItem (libayatana-appindicator3) with its menu of
// three commands, exported over the session bus. GTK and GLib stay inside tray.cpp; their main
// context is iterated by pump, never blocking. Without a session bus, or with no host showing
// such items, the icon is simply absent and nothing is said.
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
  // A host (a StatusNotifierWatcher) has taken the icon.
  bool shown() const;
  // Handles what is pending on the bus and GTK's display, without waiting.
  void pump();

  // GTK's side, in tray.cpp.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace plinq::platform::x11
