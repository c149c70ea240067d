#pragma once
// Global hot keys: passive grabs of a key with its modifiers on the root window, made over a
// display connection of their own so that the grabs' events never mix with GLFW's. Nothing else
// of the keyboard is seen.
#include <cstdint>
#include <map>
#include <vector>

struct _XDisplay;

namespace plinq::platform::x11 {

class HotkeyGrabs {
 public:
  // Without a connection every registration fails.
  HotkeyGrabs();
  ~HotkeyGrabs();
  HotkeyGrabs(const HotkeyGrabs&) = delete;
  HotkeyGrabs& operator=(const HotkeyGrabs&) = delete;

  // Drops what `id` held first. False when the key has no key code on this keyboard or another
  // client holds the combination (no grab of it is left behind then).
  bool register_hotkey(int32_t id, uint32_t modifiers, uint32_t key);
  void unregister_hotkey(int32_t id);
  // Handles the grabs' key events that have arrived, without waiting: a press of id 1 sets
  // MENU_HOTKEY_REQUEST, of any other id OVERLAY_TOGGLE_REQUEST.
  void pump();

 private:
  struct Grab {
    int keycode = 0;
    unsigned int modifiers = 0;  // X modifier mask
    bool no_repeat = false;
    bool down = false;
    // The masks grabbed: `modifiers` with each combination of the lock modifiers.
    std::vector<unsigned int> masks;
  };

  std::vector<unsigned int> lock_combinations(bool num_lock_only);
  void ungrab(const Grab& grab);

  _XDisplay* display_ = nullptr;
  unsigned long root_ = 0;
  bool detectable_repeat_ = false;
  std::map<int32_t, Grab> grabs_;
};

}  // namespace plinq::platform::x11
