#include "platform/input.h"

namespace plinq {

InputQueue OVERLAY_KEY_QUEUE;
std::atomic<int32_t> OVERLAY_WHEEL_DELTA{0};
std::atomic<uint32_t> OVERLAY_CURSOR{0};
std::atomic<bool> OVERLAY_TOGGLE_REQUEST{false};
ButtonPresses OVERLAY_MOUSE_PRESSES;

InputQueue MENU_KEY_QUEUE;
InputQueue MENU_CHAR_QUEUE;
std::atomic<int32_t> MENU_WHEEL_DELTA{0};
std::atomic<bool> MENU_RIGHT_CLICK{false};
std::atomic<bool> MENU_CLOSE_REQUEST{false};
std::atomic<bool> MENU_HOTKEY_REQUEST{false};
std::atomic<bool> TRAY_SHOW_REQUEST{false};
std::atomic<bool> TRAY_QUIT_REQUEST{false};
std::atomic<bool> MENU_MOUSE_DOWN{false};
ButtonPresses MENU_MOUSE_PRESSES;

void menu_left_button(bool down) {
  MENU_MOUSE_DOWN.store(down, std::memory_order_relaxed);
  if (down)
    MENU_MOUSE_PRESSES.pressed();
  else
    MENU_MOUSE_PRESSES.released();
}

bool ButtonPresses::frame_state(bool was_down, bool held) {
  if (release_owed_) {
    release_owed_ = false;
    return false;
  }
  const uint32_t n = count_.load(std::memory_order_relaxed);
  const bool went_up = releases_.exchange(0, std::memory_order_relaxed) != 0;
  if (n == 0) return held;
  if (was_down) {
    // A press counted while the last frame saw the button down: it went up in between, unless no
    // release came, when the last frame's poll saw this press before its event arrived.
    if (went_up) return false;
    count_.store(n - 1, std::memory_order_relaxed);
    return held;
  }
  // One press for this frame; of a burst at most one more waits, so clicks never play back late.
  count_.store(n > 1 ? 1 : 0, std::memory_order_relaxed);
  release_owed_ = !held;
  return true;
}

void ButtonPresses::clear() {
  count_.store(0, std::memory_order_relaxed);
  releases_.store(0, std::memory_order_relaxed);
  release_owed_ = false;
}

void InputQueue::push(uint32_t value) {
  std::lock_guard lock(mutex_);
  values_.push_back(value);
}

std::vector<uint32_t> InputQueue::take() {
  std::vector<uint32_t> out;
  std::lock_guard lock(mutex_);
  out.swap(values_);
  return out;
}

void InputQueue::clear() {
  std::lock_guard lock(mutex_);
  values_.clear();
}

}  // namespace plinq
