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
  // Asks the window manager to minimise the window, as a task bar does (ICCCM WM_CHANGE_STATE).
  void iconify(unsigned long window);
  // A key press and release, as the server would deliver it, for this key symbol.
  void send_key(unsigned long window, unsigned long keysym, unsigned int state = 0);
  // A wheel notch: button 4 away from the user, 5 toward.
  void send_wheel(unsigned long window, int button);
  // Xft.dpi in the resource database, for clients connecting after this call.
  void set_xft_dpi(int dpi);
  // How many times the window's contents were replaced within `seconds` (one per present).
  int count_presents(unsigned long window, double seconds);
  // Waits until the window has presented `n` times from now; false when `seconds` pass first or
  // the window goes away or off the screen. A program that reads its input once a frame has seen what came before
  // the call once two frames are presented.
  bool wait_presents(unsigned long window, int n, double seconds);
  void warp_pointer(int x, int y);
  unsigned long focused_window();
  void sync();

  // Through XTest, as a real keyboard and mouse would: the event goes where the server sends it
  // (the focus, the pointer's window, or a grab). A key symbol the keyboard lacks is put on a
  // spare key code first.
  void fake_key(unsigned long keysym, bool press);
  // Presses the modifiers, presses and releases the key, releases the modifiers.
  void tap_key(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
  void fake_button(unsigned int button, bool press);
  // A left click at a desktop point, paced as a hand moves and clicks (a window manager that
  // answers the pointer's arrival may otherwise take the press for itself).
  void click(int x, int y);
  std::string wm_class(unsigned long window);
  // Number of 32-bit items of a property (0 when absent).
  unsigned long property_items(unsigned long window, const std::string& name);
  // A plain mapped top-level window of the probe's own, to take the focus away.
  unsigned long create_window(const std::string& name, int x, int y, int width, int height);
  void focus(unsigned long window);
  // The windows the window manager lists for task bars and pagers (_NET_CLIENT_LIST).
  std::vector<unsigned long> client_list();
  // Whether `upper`'s top-level window (its frame under a window manager) is stacked above
  // `lower`'s.
  bool stacked_above(unsigned long upper, unsigned long lower);
  // As another client may: the program's next request on it fails.
  void destroy_window(unsigned long window);
  // A passive grab of a key with an X modifier mask on the root, as another program's hot key;
  // false when the server refuses it (someone else holds it).
  bool grab_key(unsigned long keysym, unsigned int modifiers);
  void ungrab_key(unsigned long keysym, unsigned int modifiers);

 private:
  // Presents until `seconds` pass, `enough` of them came (0: no limit) or the window is gone or
  // unmapped.
  int watch_presents(unsigned long window, double seconds, int enough);
  void* display_;
};

}  // namespace plinq::e2e
