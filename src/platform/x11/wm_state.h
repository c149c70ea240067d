#pragma once
// _NET_WM_STATE of the backend's windows: what the window manager keeps about a window (above
// others, out of the task bar and pager).
#include <initializer_list>

struct _XDisplay;

namespace plinq::platform::x11 {

// Adds states to a window not yet mapped (the window manager reads them when it maps the
// window); GLFW adds "above" itself only when a window manager announced it.
void add_wm_states(_XDisplay* display, unsigned long window, std::initializer_list<const char*> names);

// Turns one state on or off: a mapped window asks the window manager, which owns the property
// then; an unmapped one gets its property changed for the next map.
void set_wm_state(_XDisplay* display, unsigned long window, const char* name, bool on);

}  // namespace plinq::platform::x11
