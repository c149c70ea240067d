#pragma once
// The real program with its menu under Xvfb, for the menu's end-to-end tests: a settings folder
// of its own, the program started against loopback places (or the test's devserver), screenshots
// read back in the menu window's logical pixels, clicks and keys through XTest.
// The including test defines PLINQ_PROGRAM and PLINQ_SHOT_DIR.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"

namespace plinq::testing {

using namespace std::chrono_literals;

inline constexpr int W = 1920, H = 1080;

// A part of the screen as 8-bit RGB, with the menu window's logical pixels (scale 1) for places.
struct MenuShot {
  int left = 0, top = 0;
  std::vector<uint8_t> rgb;  // the whole screen

  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(top + y) * W + left + x) * 3]; }
  // Pixels of the window's box (x, y, w, h) that `pick` takes.
  int count(int x, int y, int w, int h, const std::function<bool(const uint8_t*)>& pick) const {
    int n = 0;
    if (rgb.size() != static_cast<size_t>(W) * H * 3) return 0;  // no screenshot: nothing seen
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += pick(at(i, j)) ? 1 : 0;
    return n;
  }
};

// The menu's light text over its dark background (even at the pulse's faintest).
inline bool light(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 90; }
// The accent blue (#4f7fe0), however faint.
inline bool blue(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 30; }

class MenuProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
    xp = std::make_unique<e2e::XProbe>();
    home = e2e::make_temp_dir();
    folder = home + "/quorbel plinq";
    output = home + "/output.txt";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    if (HasFailure() && !output.empty()) std::fprintf(stderr, "program said:\n%s\n", e2e::read_file(output).c_str());
    if (pid > 0) e2e::kill_child(pid);
    if (!home.empty()) std::filesystem::remove_all(home);
  }

  // Starts the program with these settings (none: a fresh settings folder), talking to nothing
  // unless `env` says otherwise.
  void start(const std::string& settings, std::vector<std::string> env = {}) {
    if (!settings.empty()) std::ofstream(folder + "/settings.json") << settings;
    env.push_back("APPDATA=" + home);
    // Later entries win: loopback places where nothing answers unless the test gave its own.
    const std::vector<std::string> quiet = {"PLINQ_ASSET_BASE=http://127.0.0.1:9/assets/",
                                            "PLINQ_SERVICE_BASE=http://127.0.0.1:9/api/plinq",
                                            "PLINQ_UPDATE_MIRRORS=http://127.0.0.1:9/app http://127.0.0.1:9/app"};
    for (const std::string& q : quiet) {
      const std::string name = q.substr(0, q.find('=') + 1);
      if (std::none_of(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(name); }))
        env.push_back(q);
    }
    pid = e2e::spawn(PLINQ_PROGRAM, env, output);
    ASSERT_GT(pid, 0);
    menu = xp->find_window("quorbel", 30.0);
    ASSERT_NE(menu, 0u) << e2e::read_file(output);
    overlay = xp->find_window("plinq native", 30.0);
    ASSERT_NE(overlay, 0u);
  }
  // The frame loop runs once the loading screen is over: the empty overlay is presented once a
  // second (a new damage watch counts the window once as well; nothing presents it before).
  // Counted over more than a second: the software GL shares a busy machine.
  bool loop_running() { return xp->count_presents(overlay, 1.5) >= 2; }
  void wait_for_loop() {
    bool running = false;
    for (int i = 0; i < 30 && !running; ++i) running = loop_running();
    ASSERT_TRUE(running) << "the loading screen never ended";
  }
  // The screen once the menu has presented a frame begun after this call, also kept as a picture
  // under this name in the build folder to look at.
  MenuShot shot(const std::string& name = "e2e-menu") {
    xp->wait_presents(menu, 2, 10.0);
    MenuShot s;
    std::vector<int> g = xp->geometry(menu);
    if (g.size() == 4) {
      s.left = g[0];
      s.top = g[1];
    }
    const std::string png = e2e::shot_path(PLINQ_SHOT_DIR, name), raw = home + "/shot.rgb";
    const std::string bytes = e2e::screenshot_rgb(png, raw);
    s.rgb.assign(bytes.begin(), bytes.end());
    if (s.rgb.size() != static_cast<size_t>(W) * H * 3) ADD_FAILURE() << "no screenshot";
    return s;
  }
  bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return e2e::wait_until(done, limit);
  }
  // The exit code after a normal end, -1 otherwise.
  int exit_code(std::chrono::milliseconds limit) {
    std::optional<int> status = e2e::wait_exit(pid, limit);
    if (!status) return -1;
    pid = -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  Json saved() {
    std::optional<Json> s = parse_json(e2e::read_file(folder + "/settings.json"));
    return s ? *s : Json();
  }
  // Until the menu has drawn two more frames: it reads the pointer and its button once a frame,
  // so a press let go before a frame saw it is lost, however busy the machine. False when the
  // window went away (the program ended) or stopped drawing.
  bool next_frames() { return xp->wait_presents(menu, 2, 30.0); }
  // The pointer to the menu window's logical (x, y), seen by the menu.
  void point(int x, int y) {
    std::vector<int> g = xp->geometry(menu);
    xp->warp_pointer(g[0] + x, g[1] + y);
    xp->sync();
    next_frames();
  }
  // The left button pressed or let go, seen by the menu.
  void button(bool press) {
    xp->fake_button(1, press);
    xp->sync();
    next_frames();
  }
  // A click at the menu window's logical (x, y).
  void click(int x, int y) {
    point(x, y);
    button(true);
    button(false);
  }

  // A click at the menu window's logical (x, y) whose press and release go out together, as
  // `xdotool click` and a touchpad's tap send them: both reach the program between two frames.
  void quick_click(int x, int y) {
    std::vector<int> g = xp->geometry(menu);
    xp->warp_pointer(g[0] + x, g[1] + y);
    xp->fake_button(1, true);
    xp->fake_button(1, false);
    xp->sync();
  }

  // Letters, digits and blanks typed on the keyboard into the focused window (capitals with
  // Shift); '\b' is Backspace.
  void type(std::string_view text) {
    for (char c : text) {
      const bool capital = c >= 'A' && c <= 'Z';
      unsigned long sym = c == '\b'                ? XK_BackSpace
                          : c == ' '                ? XK_space
                          : (c >= '0' && c <= '9') ? XK_0 + (c - '0')
                          : capital                 ? XK_a + (c - 'A')
                                                    : XK_a + (c - 'a');
      if (capital)
        xp->tap_key(sym, {XK_Shift_L});
      else
        xp->tap_key(sym);
      xp->sync();
      std::this_thread::sleep_for(30ms);
    }
    next_frames();
  }

  std::unique_ptr<e2e::XProbe> xp;  // made once the display is up
  std::string home, folder, output;
  pid_t pid = -1;
  unsigned long menu = 0, overlay = 0;
};

}  // namespace plinq::testing
