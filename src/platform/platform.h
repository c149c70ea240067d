#pragma once
// The layer in place of the operating system's windowing calls. The core talks to these
// interfaces only; each backend (x11/ for Linux, a null one for tests) implements them and pushes
// input into the process-wide values of input.h. Native handles never leave the backend.
//
// Every call is made on the interface thread (the thread that runs main) unless it says
// otherwise.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plinq::platform {

// A monitor's rectangle on the desktop in physical pixels (right and bottom exclusive).
struct MonitorRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const MonitorRect&) const = default;
};

// The pointer as the calibration screen polls it: position in the window's client pixels and
// the state of the left button and Shift anywhere on the desktop.
struct PointerState {
  int32_t x = 0;
  int32_t y = 0;
  bool left_down = false;
  bool shift_down = false;
};

// A window with its own OpenGL 3.3 core context; its renderer makes the context current before
// every call, since each window of the program has one.
class GlSurface {
 public:
  virtual ~GlSurface() = default;
  virtual void make_current() = 0;
  // Shows the frame drawn since the last call (swap with the window's interval).
  virtual void present() = 0;
};

// The overlay: undecorated, over one whole monitor, above other windows, left out of the task
// bar and pager, never focused when shown, with a transparent (premultiplied) framebuffer, and
// click-through until made interactive. What input reaches it goes into the OVERLAY_* values of
// input.h: key presses, wheel notches, and a count of left presses (the button itself is polled).
class OverlayWindow : public GlSurface {
 public:
  // Interactive: takes the mouse over its whole area (and the keyboard once in front);
  // otherwise every click goes through to what lies beneath.
  virtual void set_overlay_interactive(bool on) = 0;
  virtual bool interactive() const = 0;
  // Raises it and gives it the keyboard focus (only sensible while interactive).
  virtual void bring_to_front() = 0;
  // Moves and resizes it onto a monitor's rectangle; it stays above other windows.
  virtual void move_to(const MonitorRect& rect) = 0;
  virtual MonitorRect rect() const = 0;
  virtual PointerState pointer() const = 0;
};

// A point in pixels: client pixels of a window, or desktop pixels where a call says so.
struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// Modifier bits of a global hot key (the Windows MOD_* values).
namespace hotkey_mod {
inline constexpr uint32_t ALT = 0x0001, CONTROL = 0x0002, SHIFT = 0x0004, NOREPEAT = 0x4000;
}

// The menu: an undecorated window (its title bar is drawn by the menu itself) that takes the
// focus and input, appears in the task bar, and owns the program's global hot keys and its tray
// icon. It pushes its input into the MENU_* values of input.h: key presses (with auto-repeat)
// into MENU_KEY_QUEUE as virtual-key codes, typed Unicode scalar values into MENU_CHAR_QUEUE (the
// control characters 8, 9, 13, 27 and Ctrl+letter as 1..26 included), wheel notches of 120 into
// MENU_WHEEL_DELTA, the left button into MENU_MOUSE_DOWN (cleared too when the window loses the
// focus) with each press counted in MENU_MOUSE_PRESSES (menu_left_button), a right press into
// MENU_RIGHT_CLICK and the system's close command into MENU_CLOSE_REQUEST; a hot-key press sets
// MENU_HOTKEY_REQUEST (id 1) or OVERLAY_TOGGLE_REQUEST (any other id); the tray's commands set
// TRAY_SHOW_REQUEST (1, and a left click on the icon), OVERLAY_TOGGLE_REQUEST (2) and
// TRAY_QUIT_REQUEST (3).
class MenuWindow : public GlSurface {
 public:
  virtual void show() = 0;
  // Un-minimises a minimised window.
  virtual void restore() = 0;
  virtual void hide() = 0;
  virtual void minimize() = 0;
  // Minimised (or withdrawn by the desktop into its task bar).
  virtual bool iconic() const = 0;
  // Raises it and gives it the keyboard focus.
  virtual void bring_to_front() = 0;
  // Kept above other windows, or not (the pin).
  virtual void set_topmost(bool on) = 0;
  // Outer rectangle on the desktop in physical pixels.
  virtual MonitorRect rect() const = 0;
  // Moves and resizes it; a failure is ignored.
  virtual void set_rect(const MonitorRect& rect) = 0;
  // Moves its top-left corner to a desktop point, keeping its size; a failure is ignored.
  virtual void move_to(PixelPoint top_left) = 0;
  // The pointer in desktop pixels, and in the window's client pixels.
  virtual PixelPoint cursor_on_desktop() const = 0;
  virtual PixelPoint cursor_in_client() const = 0;
  // The clipboard's text as UTF-16 code units up to its first NUL, as the system holds it;
  // empty when there is none or it cannot be read. Callers cut and decode it.
  virtual std::u16string clipboard_text() = 0;
  // The hotkey_mod bits (ALT, CONTROL, SHIFT) of the modifier keys held down, as the window's
  // keyboard input has seen them: when the last key press arrived (X11), or as of the last
  // message taken (Windows).
  virtual uint32_t held_modifiers() const = 0;

  // Global hot keys, id 1 and 2. register_hotkey first drops what `id` held; it is false when
  // the system refuses the combination (another program holds it). `modifiers` are hotkey_mod
  // bits, `key` a virtual-key code.
  virtual bool register_hotkey(int32_t id, uint32_t modifiers, uint32_t key) = 0;
  virtual void unregister_hotkey(int32_t id) = 0;

  // The notification-area icon with its three commands ("Открыть", "Оверлей вкл/выкл",
  // "Выход"). Adding twice adds one icon; removing without one is harmless. Where the desktop
  // has no notification area the icon is simply absent.
  virtual void add_tray_icon() = 0;
  virtual void remove_tray_icon() = 0;
  // Whether an added icon is shown by the desktop right now.
  virtual bool tray_icon_shown() const = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The one overlay window over `rect`, shown without taking the focus. Failure is fatal.
  virtual std::unique_ptr<OverlayWindow> create_overlay_window(const MonitorRect& rect) = 0;

  // The one menu window titled `title` at `rect` (desktop physical pixels), shown and focused.
  // Failure is fatal.
  virtual std::unique_ptr<MenuWindow> create_menu_window(const MonitorRect& rect,
                                                         const std::string& title) = 0;

  // Every monitor in the system's order; the primary one comes first. The list is the
  // platform's own, refilled by the next call (so a caller that asks every frame allocates
  // nothing).
  virtual const std::vector<MonitorRect>& monitors() = 0;
  virtual MonitorRect primary_monitor() = 0;
  // The primary monitor's horizontal pixels per inch / 96.
  virtual float ui_scale() = 0;

  // Handles every pending window event of both windows (and the tray), pushing input into the
  // process-wide values. False once the run must end: the overlay window was closed, the
  // process was asked to stop, or the display reported an error (closing the menu window only
  // sets MENU_CLOSE_REQUEST).
  virtual bool drain_messages() = 0;
  // Paces the frame loop to the overlay monitor's refresh: sleeps to the next frame boundary
  // when the last present did not wait for the display.
  virtual void wait_for_compositor() = 0;
};

// The backend the build links in (x11/ on Linux). Failure to reach the display is fatal.
std::unique_ptr<Platform> create_platform();

}  // namespace plinq::platform
