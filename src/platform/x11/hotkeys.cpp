#include "platform/x11/hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/input.h"
#include "platform/platform.h"
#include "platform/x11/keymap.h"
#include "platform/x11/x_errors.h"

namespace plinq::platform::x11 {
namespace {

constexpr unsigned int MODIFIER_MASK = ShiftMask | ControlMask | Mod1Mask;

// The error handler is process-wide: while a registration is being checked, errors of the
// hot-key connection are noted here and every other connection's go to the handler before.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler PREVIOUS_HANDLER = nullptr;
Display* TRAPPED_DISPLAY = nullptr;
bool GRAB_FAILED = false;

int on_grab_error(Display* display, XErrorEvent* error) {
  if (display == TRAPPED_DISPLAY) {
    // BadAccess: another client grabs the combination; anything else fails it as well.
    GRAB_FAILED = true;
    return 0;
  }
  return PREVIOUS_HANDLER != nullptr ? PREVIOUS_HANDLER(display, error) : 0;
}

unsigned int x_modifiers(uint32_t modifiers) {
  unsigned int mask = 0;
  if (modifiers & hotkey_mod::ALT) mask |= Mod1Mask;
  if (modifiers & hotkey_mod::CONTROL) mask |= ControlMask;
  if (modifiers & hotkey_mod::SHIFT) mask |= ShiftMask;
  return mask;
}

// The modifier bit a key symbol (Num Lock, Scroll Lock) sits on; 0 when on none.
unsigned int modifier_of(Display* display, KeySym sym) {
  KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return 0;
  unsigned int mask = 0;
  for (int mod = 0; mod < 8 && mask == 0; ++mod)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[mod * map->max_keypermod + k] == code) mask = 1u << mod;
  XFreeModifiermap(map);
  return mask;
}

}  // namespace

HotkeyGrabs::HotkeyGrabs() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) return;
  own_x_display(display_);
  root_ = DefaultRootWindow(display_);
  // A held key then repeats its presses without releases in between, so a repeat is told from a
  // new press.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  detectable_repeat_ = supported == True;
}

HotkeyGrabs::~HotkeyGrabs() {
  if (display_ == nullptr) return;
  forget_x_display(display_);
  XCloseDisplay(display_);
}

std::vector<unsigned int> HotkeyGrabs::lock_combinations(bool num_lock_only) {
  unsigned int num = modifier_of(display_, XK_Num_Lock);
  unsigned int scroll = modifier_of(display_, XK_Scroll_Lock);
  std::vector<unsigned int> locks;
  for (unsigned int caps : {0u, static_cast<unsigned int>(LockMask)})
    for (unsigned int n : {0u, num})
      for (unsigned int s : {0u, scroll}) {
        unsigned int combination = caps | n | s;
        // A keypad digit is a digit only while Num Lock is on.
        if (num_lock_only && (num == 0 || (combination & num) == 0)) continue;
        if (std::find(locks.begin(), locks.end(), combination) == locks.end())
          locks.push_back(combination);
      }
  return locks;
}

void HotkeyGrabs::ungrab(const Grab& grab) {
  for (unsigned int mask : grab.masks) XUngrabKey(display_, grab.keycode, mask, root_);
}

bool HotkeyGrabs::register_hotkey(int32_t id, uint32_t modifiers, uint32_t key) {
  unregister_hotkey(id);
  if (display_ == nullptr) return false;
  uint32_t keysym = keysym_from_vk(key);
  KeyCode keycode = keysym != 0 ? XKeysymToKeycode(display_, keysym) : 0;
  if (keycode == 0) return false;

  Grab grab;
  grab.keycode = keycode;
  grab.modifiers = x_modifiers(modifiers);
  grab.no_repeat = (modifiers & hotkey_mod::NOREPEAT) != 0;
  bool keypad_digit = key >= vk::NUMPAD0 && key <= vk::NUMPAD0 + 9;
  for (unsigned int locks : lock_combinations(keypad_digit)) grab.masks.push_back(grab.modifiers | locks);
  if (grab.masks.empty()) return false;

  XSync(display_, False);
  TRAPPED_DISPLAY = display_;
  GRAB_FAILED = false;
  PREVIOUS_HANDLER = XSetErrorHandler(on_grab_error);
  for (unsigned int mask : grab.masks)
    XGrabKey(display_, keycode, mask, root_, False, GrabModeAsync, GrabModeAsync);
  XSync(display_, False);
  bool failed = GRAB_FAILED;
  if (failed) {
    // Some combinations may have been granted before one was refused.
    ungrab(grab);
    XSync(display_, False);
  }
  XSetErrorHandler(PREVIOUS_HANDLER);
  TRAPPED_DISPLAY = nullptr;
  if (failed) return false;
  grabs_[id] = grab;
  return true;
}

void HotkeyGrabs::unregister_hotkey(int32_t id) {
  auto it = grabs_.find(id);
  if (it == grabs_.end()) return;
  ungrab(it->second);
  XFlush(display_);
  grabs_.erase(it);
}

void HotkeyGrabs::pump() {
  if (display_ == nullptr) return;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    const XKeyEvent& key = event.xkey;
    for (auto& [id, grab] : grabs_) {
      if (static_cast<int>(key.keycode) != grab.keycode) continue;
      if (event.type == KeyRelease) {
        grab.down = false;
        continue;
      }
      if ((key.state & MODIFIER_MASK) != grab.modifiers) continue;
      bool repeat = grab.down;
      grab.down = true;
      if (repeat && grab.no_repeat && detectable_repeat_) continue;
      (id == 1 ? MENU_HOTKEY_REQUEST : OVERLAY_TOGGLE_REQUEST).store(true, std::memory_order_relaxed);
    }
  }
}

}  // namespace plinq::platform::x11
