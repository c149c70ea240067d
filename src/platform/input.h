#pragma once
// Process-wide input values that the window backends push into and the frame loop, the menu and
// the calibration screen take once a frame. The core's vocabulary is the Windows one: virtual-key
// codes for keys, IDC_* numbers for cursor shapes; the backend translates its own events.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace plinq {

// A list of 32-bit values behind its own mutex, held only to append or to take the whole list.
class InputQueue {
 public:
  void push(uint32_t value);
  // The whole list in arrival order; the queue is left empty.
  std::vector<uint32_t> take();
  void clear();

 private:
  std::mutex mutex_;
  std::vector<uint32_t> values_;
};

// Presses of a window's left button as its window procedure counts them, and the frame side that
// hands them to frames one at a time, so that no press is lost between two frames: a press and
// its release that both arrive before a frame (a quick click, a touchpad's tap) are down in that
// frame and up in the next, and a release and a new press while a frame saw the button held are
// up in one frame and down in the next. The held state may be polled from the system, which runs
// ahead of the window's events: a press a frame already saw held is not a second one.
class ButtonPresses {
 public:
  // Window procedure: the button went down, or up.
  void pressed() { count_.fetch_add(1, std::memory_order_relaxed); }
  void released() { releases_.fetch_add(1, std::memory_order_relaxed); }
  // Frame: the button's state for this frame, from the state the previous frame saw and the
  // button held now as the window reports it.
  bool frame_state(bool was_down, bool held);
  // Forgets the presses counted so far and a release still owed.
  void clear();

 private:
  std::atomic<uint32_t> count_{0};
  std::atomic<uint32_t> releases_{0};  // since the last frame
  bool release_owed_ = false;  // frame side only
};

// Overlay window.
extern InputQueue OVERLAY_KEY_QUEUE;              // virtual-key codes of key presses
extern std::atomic<int32_t> OVERLAY_WHEEL_DELTA;  // sum of wheel deltas, 120 per notch, + away
extern std::atomic<uint32_t> OVERLAY_CURSOR;      // IDC_* shape asked for; 0 = default handling
extern std::atomic<bool> OVERLAY_TOGGLE_REQUEST;  // flip the setting "show"
extern ButtonPresses OVERLAY_MOUSE_PRESSES;       // left presses; the held state is polled

// Menu window, tray icon and hot keys.
extern InputQueue MENU_KEY_QUEUE;   // virtual-key codes, system keys included
extern InputQueue MENU_CHAR_QUEUE;  // Unicode scalar values typed
extern std::atomic<int32_t> MENU_WHEEL_DELTA;
extern std::atomic<bool> MENU_RIGHT_CLICK;
extern std::atomic<bool> MENU_CLOSE_REQUEST;
extern std::atomic<bool> MENU_HOTKEY_REQUEST;
extern std::atomic<bool> TRAY_SHOW_REQUEST;
extern std::atomic<bool> TRAY_QUIT_REQUEST;
extern std::atomic<bool> MENU_MOUSE_DOWN;  // left button held; read, never taken
extern ButtonPresses MENU_MOUSE_PRESSES;

// What the menu window's procedure does with a left-button press or release.
void menu_left_button(bool down);

// Wheel delta of one notch.
inline constexpr int32_t WHEEL_NOTCH = 120;

// Windows virtual-key codes.
namespace vk {
inline constexpr uint32_t LBUTTON = 0x01, RBUTTON = 0x02, CANCEL = 0x03, MBUTTON = 0x04;
inline constexpr uint32_t BACK = 0x08, TAB = 0x09, CLEAR = 0x0C, RETURN = 0x0D;
inline constexpr uint32_t SHIFT = 0x10, CONTROL = 0x11, MENU = 0x12, PAUSE = 0x13, CAPITAL = 0x14;
inline constexpr uint32_t ESCAPE = 0x1B, SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22, END = 0x23;
inline constexpr uint32_t HOME = 0x24, LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28;
inline constexpr uint32_t SELECT = 0x29, PRINT = 0x2A, EXECUTE = 0x2B, SNAPSHOT = 0x2C;
inline constexpr uint32_t INSERT = 0x2D, DELETE_ = 0x2E, HELP = 0x2F;
inline constexpr uint32_t KEY_0 = 0x30, KEY_A = 0x41;  // '0'..'9', 'A'..'Z'
inline constexpr uint32_t LWIN = 0x5B, RWIN = 0x5C, APPS = 0x5D;
inline constexpr uint32_t NUMPAD0 = 0x60, MULTIPLY = 0x6A, ADD = 0x6B, SEPARATOR = 0x6C;
inline constexpr uint32_t SUBTRACT = 0x6D, DECIMAL = 0x6E, DIVIDE = 0x6F;
inline constexpr uint32_t F1 = 0x70, F10 = 0x79, F24 = 0x87;
inline constexpr uint32_t NUMLOCK = 0x90, SCROLL = 0x91;
inline constexpr uint32_t OEM_1 = 0xBA, OEM_PLUS = 0xBB, OEM_COMMA = 0xBC, OEM_MINUS = 0xBD;
inline constexpr uint32_t OEM_PERIOD = 0xBE, OEM_2 = 0xBF, OEM_3 = 0xC0, OEM_4 = 0xDB;
inline constexpr uint32_t OEM_5 = 0xDC, OEM_6 = 0xDD, OEM_7 = 0xDE, OEM_102 = 0xE2;
}  // namespace vk

// Windows system cursor ids.
namespace idc {
inline constexpr uint32_t ARROW = 32512, IBEAM = 32513, WAIT = 32514, CROSS = 32515;
inline constexpr uint32_t UPARROW = 32516, SIZENWSE = 32642, SIZENESW = 32643, SIZEWE = 32644;
inline constexpr uint32_t SIZENS = 32645, SIZEALL = 32646, NO = 32648, HAND = 32649;
inline constexpr uint32_t APPSTARTING = 32650, HELP = 32651;
}  // namespace idc

}  // namespace plinq
