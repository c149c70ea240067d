#pragma once
// X key symbols and Windows vocabulary: the one table from key symbols to virtual-key codes, and
// cursor ids to X cursor-font shapes. Plain numbers here, so callers need no X header.
#include <cstdint>

struct _XDisplay;

namespace plinq::platform::x11 {

// The virtual-key code of a key symbol; 0 for a key with none.
uint32_t vk_from_keysym(uint32_t keysym);

// Keypad symbols: they change meaning with Num Lock.
bool keysym_is_keypad(uint32_t keysym);

// The key symbol a virtual-key code stands for (the unshifted one, lower-case letters); 0 for a
// code with none. Keypad digits give the keypad's numeric symbols.
uint32_t keysym_from_vk(uint32_t vk);

// The virtual-key code of an X key code on `display`, as the key's first level shows it (Windows
// key codes do not depend on Shift); keypad keys follow `num_lock`. 0 for a key with none.
uint32_t vk_of_keycode(_XDisplay* display, int keycode, bool num_lock);

// Wheel deltas in Windows units: `notches` (fractional with smooth scrolling) times 120, whole
// units only; the fraction left over is carried in `rest` to the next event.
int32_t wheel_delta(double notches, double& rest);

// The X cursor-font shape for a system cursor id; -1 for an id with no cursor.
int x_cursor_shape(uint32_t cursor_id);

}  // namespace plinq::platform::x11
