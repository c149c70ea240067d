#include "platform/input.h"

namespace plinq {

InputQueue OVERLAY_KEY_QUEUE;
std::atomic<int32_t> OVERLAY_WHEEL_DELTA{0};
std::atomic<uint32_t> OVERLAY_CURSOR{0};
std::atomic<bool> OVERLAY_TOGGLE_REQUEST{false};

InputQueue MENU_KEY_QUEUE;
InputQueue MENU_CHAR_QUEUE;
std::atomic<int32_t> MENU_WHEEL_DELTA{0};
std::atomic<bool> MENU_RIGHT_CLICK{false};
std::atomic<bool> MENU_CLOSE_REQUEST{false};
std::atomic<bool> MENU_HOTKEY_REQUEST{false};
std::atomic<bool> TRAY_SHOW_REQUEST{false};
std::atomic<bool> TRAY_QUIT_REQUEST{false};
std::atomic<bool> MENU_MOUSE_DOWN{false};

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
