// The real program's menu under Xvfb: the loading screen, then the menu;
// its hot key pressed through XTest; a hot key another program holds first; closing it to quit;
// the update pill against the devserver's mirrors. Keys and clicks go through the X server as a
// user's would. No window manager: one would keep the always-on-top overlay above the menu, and
// without a compositor the overlay's transparent pixels show black over it.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int W = 1920, H = 1080;

// A part of the screen as 8-bit RGB, with the menu window's logical pixels (scale 1) for places.
struct MenuShot {
  int left = 0, top = 0;
  std::vector<uint8_t> rgb;  // the whole screen

  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(top + y) * W + left + x) * 3]; }
  // Pixels of the window's box (x, y, w, h) that `pick` takes.
  int count(int x, int y, int w, int h, const std::function<bool(const uint8_t*)>& pick) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += pick(at(i, j)) ? 1 : 0;
    return n;
  }
};

// The menu's light text over its dark background (even at the pulse's faintest).
bool light(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 90; }
// The accent blue (#4f7fe0), however faint.
bool blue(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 30; }

// A port that takes connections and never answers: pictures asked for there stay pending until
// their time-out, so the loading screen stays up.
class SilentPort {
 public:
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 512) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      ADD_FAILURE() << "no silent port";
    port_ = ntohs(addr.sin_port);
  }
  ~SilentPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/assets/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class MenuProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
    xp = std::make_unique<e2e::XProbe>();
    home = e2e::make_temp_dir();
    folder = home + "/quorbel plinq";
    output = home + "/output.txt";
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (HasFailure() && !output.empty()) std::fprintf(stderr, "program said:\n%s\n", e2e::read_file(output).c_str());
    if (pid > 0) e2e::kill_child(pid);
    if (!home.empty()) fs::remove_all(home);
  }

  // Starts the program with these settings, talking to nothing unless `env` says otherwise.
  void start(const std::string& settings, std::vector<std::string> env = {}) {
    std::ofstream(folder + "/settings.json") << settings;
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
  bool loop_running() { return xp->count_presents(overlay, 1.2) >= 2; }
  void wait_for_loop() {
    for (int i = 0; i < 80 && !loop_running(); ++i) {
    }
    ASSERT_TRUE(loop_running()) << "the loading screen never ended";
  }
  MenuShot shot() {
    MenuShot s;
    std::vector<int> g = xp->geometry(menu);
    if (g.size() == 4) {
      s.left = g[0];
      s.top = g[1];
    }
    const std::string png = std::string(PLINQ_SHOT_DIR) + "/e2e-menu.png", raw = home + "/shot.rgb";
    if (e2e::run_command("import -window root '" + png + "' && convert '" + png + "' -depth 8 'rgb:" + raw + "'") == 0) {
      std::string bytes = e2e::read_file(raw);
      s.rgb.assign(bytes.begin(), bytes.end());
    }
    if (s.rgb.size() != static_cast<size_t>(W) * H * 3) ADD_FAILURE() << "no screenshot";
    return s;
  }
  bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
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
  // A click at the menu window's logical (x, y).
  void click(int x, int y) {
    std::vector<int> g = xp->geometry(menu);
    xp->warp_pointer(g[0] + x, g[1] + y);
    xp->sync();
    std::this_thread::sleep_for(100ms);
    xp->fake_button(1, true);
    xp->sync();
    std::this_thread::sleep_for(100ms);
    xp->fake_button(1, false);
    xp->sync();
  }

  std::unique_ptr<e2e::XProbe> xp;  // made once the display is up
  std::string home, folder, output;
  pid_t pid = -1;
  unsigned long menu = 0, overlay = 0;
};

TEST_F(MenuProgramTest, ShowsTheLoadingScreenThenTheMenu) {
  SilentPort assets;
  start("{}", {"PLINQ_ASSET_BASE=" + assets.base()});
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(loop_running()) << "the frame loop waits for the loading screen";
  MenuShot loading = shot();
  EXPECT_GT(loading.count(440, 284, 80, 20, light), 40) << "the pulsing word in the middle";
  EXPECT_GT(loading.count(14, 10, 60, 16, light), 40) << "the title bar's word";

  wait_for_loop();  // the pictures' 20 s are up
  std::this_thread::sleep_for(1s);
  MenuShot running = shot();
  EXPECT_EQ(running.count(440, 284, 80, 20, light), 0) << "the loading screen has faded";
  EXPECT_GT(running.count(14, 10, 60, 16, light), 40) << "the title bar stays";
}

TEST_F(MenuProgramTest, MenuHotKeyHidesAndShowsTheWindow) {
  start(R"({"binds":{"menu":"ctrl+shift+KeyM"}})");
  wait_for_loop();
  xp->tap_key(XK_m, {XK_Control_L, XK_Shift_L});
  EXPECT_TRUE(wait_for([&] { return xp->mapped_state(menu) == IsUnmapped; }, 5s)) << "hidden after its fade";
  xp->tap_key(XK_m, {XK_Control_L, XK_Shift_L});
  EXPECT_TRUE(wait_for([&] { return xp->mapped_state(menu) == IsViewable; }, 5s)) << "back";
  EXPECT_TRUE(wait_for([&] { return xp->focused_window() == menu; }, 5s)) << "in front, with the keyboard";
}

TEST_F(MenuProgramTest, AHotKeyAnotherProgramHoldsIsLeftToItAndTheOtherStillWorks) {
  ASSERT_TRUE(xp->grab_key(XK_m, ControlMask | ShiftMask));
  start(R"({"binds":{"menu":"ctrl+shift+KeyM","overlay":"ctrl+shift+KeyO"},"show":true})");
  wait_for_loop();
  xp->tap_key(XK_m, {XK_Control_L, XK_Shift_L});
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(xp->mapped_state(menu), static_cast<unsigned>(IsViewable)) << "the press went to the other program";

  xp->tap_key(XK_o, {XK_Control_L, XK_Shift_L});
  EXPECT_TRUE(wait_for([&] { return saved()["show"] == Json(false); }, 5s)) << "the overlay key flips \"show\"";
  xp->ungrab_key(XK_m, ControlMask | ShiftMask);
}

TEST_F(MenuProgramTest, ClosingWithQuitEndsTheProgramWithItsSettingsSaved) {
  start(R"({"onClose":"quit","binds":{"overlay":"ctrl+shift+KeyO"},"show":true})");
  wait_for_loop();
  // A change not yet saved when the window is closed: the quit saves it.
  xp->tap_key(XK_o, {XK_Control_L, XK_Shift_L});
  xp->send_close(menu);
  EXPECT_EQ(exit_code(20s), 0) << e2e::read_file(output);
  EXPECT_EQ(saved()["show"], Json(false));
}

TEST_F(MenuProgramTest, TheCloseDialogRemembersQuit) {
  start("{}");
  wait_for_loop();
  xp->send_close(menu);
  std::this_thread::sleep_for(500ms);
  click(334, 303);  // "Запомнить выбор"
  std::this_thread::sleep_for(300ms);
  click(559, 348);  // "Выйти"
  EXPECT_EQ(exit_code(20s), 0) << e2e::read_file(output);
  EXPECT_EQ(saved()["onClose"], Json("quit")) << "saved by the quit, before the 300 ms cadence";
}

TEST_F(MenuProgramTest, UpdatePillOffersTheMirrorsVersionAndAFailedCheckOffersItAgain) {
  // The devserver's installer is not signed with this build's key: the download runs, fails its
  // check, and the pill offers it again.
  testing::DevServerProcess dev({"--mirror-version=2.0.4", "--mirror-delay=1500"});
  start("{}", dev.program_env());
  wait_for_loop();
  ASSERT_TRUE(wait_for([&] { return shot().count(706, 7, 26, 22, blue) > 10; }, 10s)) << "the pill's arrow";
  click(780, 18);
  EXPECT_TRUE(wait_for([&] { return shot().count(0, 34, 300, 2, blue) > 20; }, 5s)) << "the progress line";
  EXPECT_TRUE(wait_for([&] { return shot().count(706, 7, 26, 22, blue) > 10 && shot().count(0, 34, 960, 2, blue) == 0; },
                       20s))
      << "offered again once the line is gone";
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "nothing was started, the program runs on";
}

}  // namespace
}  // namespace plinq
