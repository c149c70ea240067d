#pragma once
// What the tests look at on the X server, through a connection of their own.
#include <cstdint>
#include <string>
#include <vector>

namespace plinq::e2e {

class XProbe {
 public:
  XProbe();  // connects to DISPLAY; the test fails when it cannot
  ~XProbe();

  // The top-level window with this WM_NAME, waiting up to `seconds`; 0 when none appears.
  unsigned long find_window(const std::string& name, double seconds);
  std::vector<std::string> wm_states(unsigned long window);
  // The WM_HINTS input field (true when absent, as window managers read it).
  bool accepts_focus(unsigned long window);
  // Rectangles of the window's input region (none: click-through).
  std::vector<std::vector<int>> input_region(unsigned long window);
  // x, y, width, height relative to the root.
  std::vector<int> geometry(unsigned long window);
  unsigned int mapped_state(unsigned long window);

  void send_close(unsigned long window);
  // A key press and release, as the server would deliver it, for this key symbol.
  void send_key(unsigned long window, unsigned long keysym, unsigned int state = 0);
  // A wheel notch: button 4 away from the user, 5 toward.
  void send_wheel(unsigned long window, int button);
  // Xft.dpi in the resource database, for clients connecting after this call.
  void set_xft_dpi(int dpi);
  // How many times the window's contents were replaced within `seconds` (one per present).
  int count_presents(unsigned long window, double seconds);
  void warp_pointer(int x, int y);
  // Synthetic pointer input through XTest, as a real mouse gives it: the server's pointer moves
  // to a root point, and button 1 goes down or up there.
  void fake_motion(int x, int y);
  void fake_left_button(bool down);
  unsigned long focused_window();
  void sync();

 private:
  void* display_;
};

}  // namespace plinq::e2e
