#pragma once
// _NET_WM_STATE of the backend's windows: what the window manager keeps about a window (above
// others).
struct _XDisplay;

namespace plinq::platform::x11 {

// Turns one state on or off: a mapped window asks the window manager, which owns the property
// then; an unmapped one gets its property changed for the next map.
void set_wm_state(_XDisplay* display, unsigned long window, const char* name, bool on);

}  // namespace plinq::platform::x11
