#pragma once
// X key symbols and Windows vocabulary: the one table from key symbols to virtual-key codes, and
// cursor ids to X cursor-font shapes. Plain numbers here, so callers need no X header.
#include <cstdint>

namespace plinq::platform::x11 {

// The virtual-key code of a key symbol; 0 for a key with none.
uint32_t vk_from_keysym(uint32_t keysym);

// Keypad symbols: they change meaning with Num Lock.
bool keysym_is_keypad(uint32_t keysym);

// The X cursor-font shape for a system cursor id; -1 for an id with no cursor.
int x_cursor_shape(uint32_t cursor_id);

}  // namespace plinq::platform::x11
