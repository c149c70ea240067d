#pragma once
// The desktops the end-to-end tests run on: Xvfb alone, or Xvfb with a real window manager and a
// compositor, as players run the program. A test binary registered once per desktop learns its
// own from PLINQ_TEST_WM; start_xvfb then starts that window manager itself, so every test of the
// binary runs on it.
#include <string>

namespace plinq::e2e {

// The window managers the helpers can start; each one composites: openbox with xcompmgr, xfwm4
// and mutter with their own compositors.
inline constexpr const char* WINDOW_MANAGERS[] = {"openbox", "xfwm4", "mutter"};

// The window manager PLINQ_TEST_WM names; empty when it is unset, empty or "none" (Xvfb alone).
std::string test_window_manager();

// Starts `name` (one of WINDOW_MANAGERS) on the display start_xvfb set, on a private session bus
// and with private configuration folders, and waits until it manages the screen and a compositor
// owns it; then shows a black desktop window (a wallpaper) under every other window, so that
// what shows through the overlay is black as on a bare X server. They end with the test process. False when it is not installed; one that is
// installed but does not take the screen fails the test. A second call with the same name does
// nothing; with another name it fails the test.
bool start_window_manager(const std::string& name);

// The test's window manager: PLINQ_TEST_WM's, or openbox when it names none.
bool start_window_manager();

}  // namespace plinq::e2e
