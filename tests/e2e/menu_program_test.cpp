// The real program's menu under Xvfb: the loading screen, then the menu;
// its hot key pressed through XTest; a hot key another program holds first; closing it to quit;
// the update pill against the devserver's mirrors; the pages: the code dialog against the
// devserver, every page opened, a hot key captured, the calibration opened from the settings
// page. Keys and clicks go through the X server as a user's would. No window manager: one would
// keep the always-on-top overlay above the menu, and without a compositor the overlay's
// transparent pixels show black over it.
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
#include "e2e/menu_program.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::blue;
using testing::light;
using testing::MenuProgramTest;
using testing::MenuShot;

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


TEST_F(MenuProgramTest, ShowsTheLoadingScreenThenTheMenu) {
  SilentPort assets;
  // With a code stored, no code dialog covers the middle once loading is over.
  start(R"({"code":"ABC123"})", {"PLINQ_ASSET_BASE=" + assets.base()});
  ASSERT_TRUE(next_frames()) << "the loading screen is drawn";
  EXPECT_FALSE(loop_running()) << "the frame loop waits for the loading screen";
  MenuShot loading = shot();
  EXPECT_GT(loading.count(440, 284, 80, 20, light), 40) << "the pulsing word in the middle";
  EXPECT_GT(loading.count(14, 10, 60, 16, light), 40) << "the title bar's word";

  wait_for_loop();  // the pictures' 20 s are up
  MenuShot running;
  // The first page's title stands where the loading screen drew nothing, once it has faded in.
  EXPECT_EQ(loading.count(252, 56, 130, 20, light), 0) << "no page while loading";
  EXPECT_TRUE(wait_for([&] { return (running = shot()).count(252, 56, 130, 20, light) > 40; }, 30s))
      << "the loading screen has given way to the first page";
  EXPECT_GT(running.count(14, 10, 60, 16, light), 40) << "the title bar stays";
}

TEST_F(MenuProgramTest, MenuHotKeyHidesAndShowsTheWindow) {
  start(R"({"binds":{"menu":"ctrl+shift+KeyM"}})");
  wait_for_loop();
  xp->tap_key(XK_m, {XK_Control_L, XK_Shift_L});
  EXPECT_TRUE(wait_for([&] { return xp->mapped_state(menu) == IsUnmapped; }, 30s)) << "hidden after its fade";
  xp->tap_key(XK_m, {XK_Control_L, XK_Shift_L});
  EXPECT_TRUE(wait_for([&] { return xp->mapped_state(menu) == IsViewable; }, 30s)) << "back";
  EXPECT_TRUE(wait_for([&] { return xp->focused_window() == menu; }, 30s)) << "in front, with the keyboard";
}

// Resized by its scale and moved by its title bar, hidden by the hot key and shown by it again:
// the window manager places a window mapped again as it likes unless the window asks for its place.
TEST_F(MenuProgramTest, TheMenuComesBackWhereItWasHiddenAtItsSize) {
  // A code stored: no code dialog over the page.
  start(R"({"code":"ABC123","binds":{"menu":"ctrl+shift+KeyM"},"uiScale":120})");
  wait_for_loop();
  // 960 x 600 at scale 1.2, about the screen's centre.
  ASSERT_TRUE(wait_for([&] { return xp->geometry(menu) == std::vector<int>{384, 180, 1152, 720}; }, 10s))
      << ::testing::PrintToString(xp->geometry(menu));
  // Dragged by the title bar, as a hand does; the menu polls the pointer once a frame (and
  // presents every frame).
  xp->warp_pointer(384 + 500, 180 + 20);
  ASSERT_TRUE(xp->wait_presents(menu, 3, 20.0));
  xp->fake_button(1, true);
  ASSERT_TRUE(xp->wait_presents(menu, 3, 20.0));
  xp->warp_pointer(384 + 500 - 250, 180 + 20 + 100);
  const std::vector<int> dragged{134, 280, 1152, 720};
  EXPECT_TRUE(wait_for([&] { return xp->geometry(menu) == dragged; }, 10s))
      << ::testing::PrintToString(xp->geometry(menu));
  xp->fake_button(1, false);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    xp->tap_key(XK_m, {XK_Control_L, XK_Shift_L});
    ASSERT_TRUE(wait_for([&] { return xp->mapped_state(menu) == IsUnmapped; }, 10s)) << "hidden after its fade";
    xp->tap_key(XK_m, {XK_Control_L, XK_Shift_L});
    ASSERT_TRUE(wait_for([&] { return xp->mapped_state(menu) == IsViewable; }, 10s)) << "back";
    EXPECT_TRUE(wait_for([&] { return xp->geometry(menu) == dragged; }, 5s))
        << ::testing::PrintToString(xp->geometry(menu));
  }
}

TEST_F(MenuProgramTest, AHotKeyAnotherProgramHoldsIsLeftToItAndTheOtherStillWorks) {
  ASSERT_TRUE(xp->grab_key(XK_m, ControlMask | ShiftMask));
  start(R"({"binds":{"menu":"ctrl+shift+KeyM","overlay":"ctrl+shift+KeyO"},"show":true})");
  wait_for_loop();
  xp->tap_key(XK_m, {XK_Control_L, XK_Shift_L});
  // A hide would begin within these frames and take the window away after its fade.
  next_frames();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(xp->mapped_state(menu), static_cast<unsigned>(IsViewable)) << "the press went to the other program";

  xp->tap_key(XK_o, {XK_Control_L, XK_Shift_L});
  EXPECT_TRUE(wait_for([&] { return saved()["show"] == Json(false); }, 30s)) << "the overlay key flips \"show\"";
  xp->ungrab_key(XK_m, ControlMask | ShiftMask);
}

TEST_F(MenuProgramTest, ClosingWithQuitEndsTheProgramWithItsSettingsSaved) {
  start(R"({"onClose":"quit","binds":{"overlay":"ctrl+shift+KeyO"},"show":true})");
  wait_for_loop();
  // A change not yet saved when the window is closed: the quit saves it.
  xp->tap_key(XK_o, {XK_Control_L, XK_Shift_L});
  xp->send_close(menu);
  EXPECT_EQ(exit_code(60s), 0) << e2e::read_file(output);
  EXPECT_EQ(saved()["show"], Json(false));
}

TEST_F(MenuProgramTest, TheCloseDialogRemembersQuit) {
  start("{}");
  wait_for_loop();
  xp->send_close(menu);
  next_frames();
  std::this_thread::sleep_for(500ms);  // the dialog fades in
  click(334, 303);  // "Запомнить выбор"
  std::this_thread::sleep_for(300ms);
  click(559, 348);  // "Выйти"
  EXPECT_EQ(exit_code(60s), 0) << e2e::read_file(output);
  EXPECT_EQ(saved()["onClose"], Json("quit")) << "saved by the quit, before the 300 ms cadence";
}

TEST_F(MenuProgramTest, UpdatePillOffersTheMirrorsVersionAndAFailedCheckOffersItAgain) {
  // The devserver's installer is not signed with this build's key: the download runs, fails its
  // check, and the pill offers it again.
  // The installer's reply is held long enough for screenshots of a busy machine to catch the
  // download's progress line.
  testing::DevServerProcess dev({"--mirror-version=2.0.4", "--mirror-installer-delay=10000"});
  start("{}", dev.program_env());
  wait_for_loop();
  ASSERT_TRUE(wait_for([&] { return shot().count(706, 7, 26, 22, blue) > 10; }, 30s)) << "the pill's arrow";
  click(780, 18);
  EXPECT_TRUE(wait_for([&] { return shot().count(0, 34, 300, 2, blue) > 20; }, 10s)) << "the progress line";
  EXPECT_TRUE(wait_for(
      [&] {
        MenuShot s = shot();
        return s.count(706, 7, 26, 22, blue) > 10 && s.count(0, 34, 960, 2, blue) == 0;
      },
      60s))
      << "offered again once the line is gone";
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "nothing was started, the program runs on";
}

// The red of an error (#ff6369), however faint.
bool red(const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; }
// A strongly coloured pixel: the overlay's marks and placeholder icons.
bool coloured(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80; }

TEST_F(MenuProgramTest, AFreshFolderAsksForTheCodeAndOnlyAnAcceptedOneIsStored) {
  testing::DevServerProcess dev({"--code=LIVE01", "--interval=0.1"});
  start("", dev.program_env());
  wait_for_loop();
  MenuShot asked;
  EXPECT_TRUE(wait_for([&] { return (asked = shot("e2e-code-dialog")).count(420, 250, 120, 22, light) > 40; }, 30s))
      << "\"Введи код\"";
  EXPECT_EQ(asked.count(252, 56, 100, 20, light), 0) << "the page beneath is covered";
  ASSERT_TRUE(wait_for([&] { return xp->focused_window() == menu; }, 30s)) << "the menu has the keyboard";

  type("wrong1");
  EXPECT_TRUE(wait_for([&] { return shot("e2e-code-refused").count(328, 314, 304, 52, red) > 200; }, 30s))
      << "red frames round the slots";
  EXPECT_TRUE(wait_for([&] { return shot().count(400, 377, 160, 16, red) > 20; }, 30s)) << "\"Код не найден\"";
  std::this_thread::sleep_for(500ms);  // past the 300 ms save delay
  const Json refused = saved();  // null while nothing was ever saved
  EXPECT_TRUE(refused.is_null() || (!refused.contains("last") && refused["code"] != Json("WRONG1"))) << refused;

  type("\b\b\b\b\b\blive01");
  EXPECT_TRUE(wait_for(
      [&] {
        const Json j = saved();
        return j.is_object() && j.value("code", Json()) == Json("LIVE01") && j.value("last", Json()) == Json("LIVE01");
      },
      30s))
      << saved();
  // The stream starts with the new code: the demo match appears in the minimap frame at the
  // screen's bottom left, beside the menu.
  EXPECT_TRUE(wait_for(
      [&] {
        MenuShot s = shot("e2e-code-accepted");
        return s.count(5 - s.left, 813 - s.top, 262, 262, coloured) > 500;
      },
      30s));
  EXPECT_TRUE(wait_for([&] { return shot().count(252, 56, 100, 20, light) > 40; }, 30s))
      << "the dialog has gone: the first page's title shows";
}

TEST_F(MenuProgramTest, TheSettingsPagesPlacementButtonOpensTheCalibration) {
  start(R"({"code":"ABC123"})");
  wait_for_loop();
  click(100, 542);  // "Настройки"
  std::this_thread::sleep_for(400ms);
  click(866, 237);  // "Настроить"
  EXPECT_TRUE(wait_for([&] { return !xp->input_region(overlay).empty(); }, 30s)) << "the overlay takes the mouse";
  EXPECT_TRUE(wait_for([&] { return xp->mapped_state(menu) == IsUnmapped; }, 30s)) << "the menu makes way";
  // The key goes where the focus is: to the calibration once it has it.
  EXPECT_TRUE(wait_for([&] { return xp->focused_window() == overlay; }, 30s)) << "the calibration has the keyboard";
  xp->tap_key(XK_Escape);
  EXPECT_TRUE(wait_for([&] { return xp->mapped_state(menu) == IsViewable; }, 30s)) << "back when it is closed";
  EXPECT_TRUE(wait_for([&] { return xp->input_region(overlay).empty(); }, 30s)) << "click-through again";
}

// The navigation highlight's colour (#26282d), also the fill of a hot key's caps.
bool highlight(const uint8_t* p) { return p[0] == 0x26 && p[1] == 0x28 && p[2] == 0x2D; }

TEST_F(MenuProgramTest, AClickWithNoDelayOnAPageRowSwitchesThePage) {
  start(R"({"code":"ABC123"})");
  wait_for_loop();
  quick_click(100, 336);  // "Таймеры"
  EXPECT_TRUE(wait_for([&] { return shot("e2e-quick-click").count(10, 324, 30, 24, highlight) > 100; }, 10s))
      << "the highlight under the entry";
}

// Pixels of the close button's hover light left of its glyph, at any stage of its fade: lighter
// than the window's background (#131417), darker than the glyph.
int close_button_lit(const MenuShot& s) {
  return s.count(926, 12, 5, 12, [](const uint8_t* p) { return p[0] > 0x14 && p[0] < 0x40; });
}

TEST_F(MenuProgramTest, AButtonLitUnderThePointerGoesDarkOnceThePointerLeavesTheWindow) {
  start(R"({"code":"ABC123"})");
  wait_for_loop();
  point(928, 18);
  EXPECT_TRUE(wait_for([&] { return close_button_lit(shot("e2e-hovered")) > 40; }, 10s)) << "lit under the pointer";
  // Just past the window's right edge, level with the button: the window hears of the pointer
  // no more, and nothing of it may stay hovered.
  const std::vector<int> g = xp->geometry(menu);
  ASSERT_EQ(g.size(), 4u);
  xp->warp_pointer(g[0] + g[2] + 2, g[1] + 18);
  xp->sync();
  EXPECT_TRUE(wait_for([&] { return close_button_lit(shot("e2e-left")) == 0; }, 10s)) << "faded out once it left";
}

// The program's own overlay hot key pressed with Ctrl and Shift let go before O: their releases
// go to the hot key's grab, never to the menu, which must not take them as held afterwards.
TEST_F(MenuProgramTest, ModifiersLetGoDuringTheOverlayHotKeyAreNotHeldForTheCapture) {
  start(R"({"code":"ABC123","binds":{"overlay":"ctrl+shift+KeyO"},"show":true})");
  wait_for_loop();
  ASSERT_TRUE(wait_for([&] { return xp->focused_window() == menu; }, 5s));
  xp->fake_key(XK_Control_L, true);
  xp->fake_key(XK_Shift_L, true);
  xp->fake_key(XK_o, true);
  xp->fake_key(XK_Shift_L, false);
  xp->fake_key(XK_Control_L, false);
  xp->fake_key(XK_o, false);
  xp->sync();
  ASSERT_TRUE(wait_for([&] { return saved()["show"] == Json(false); }, 5s)) << "the hot key acted";

  click(100, 542);  // "Настройки"
  ASSERT_TRUE(wait_for([&] { return shot().count(500, 345, 80, 20, highlight) > 200; }, 10s))
      << "the overlay key's caps on the settings page";
  click(500, 395);  // the menu key's field: "Нет бинда" gives way to the wider "Нажмите клавишу"
  ASSERT_TRUE(wait_for([&] { return shot("e2e-bind-after-hot-key").count(470, 387, 45, 16, light) > 10; }, 10s))
      << "capturing";
  xp->tap_key(XK_a);  // needs a modifier: refused
  xp->tap_key(XK_F5);
  EXPECT_TRUE(wait_for([&] { return saved()["binds"].value("menu", Json()) == Json("F5"); }, 5s)) << saved();
}

TEST_F(MenuProgramTest, EveryPageOpens) {
  const std::string icons = home + "/icons";
  ASSERT_EQ(e2e::run_command("python3 '" PLINQ_SOURCE_DIR "/tools/icons/make_icons.py' --out '" + icons +
                             "' >/dev/null"),
            0);
  testing::DevServerProcess dev({"--code=LIVE01", "--interval=0.1", "--assets=" + icons});
  start(R"({"code":"LIVE01","binds":{"menu":"ctrl+shift+KeyM"}})", dev.program_env());
  wait_for_loop();
  const char* ids[] = {"fog", "tp", "charge", "wards", "smoke", "scan", "lotus",
                       "wis", "timers", "enemy", "toasts", "look", "dodge", "set"};
  for (size_t i = 0; i < std::size(ids); ++i) {
    const float row = i < 8 ? 69 + 28.0f * i : i < 12 ? 322 + 28.0f * (i - 8) : i == 12 ? 463 : 528;
    click(100, static_cast<int>(row + 14));
    std::this_thread::sleep_for(500ms);
    if (i == 12) {
      // The dodge page's beta notice (nine lines, 306 high) holds the input until it is read.
      click(332, 147 + 66 + 18 * 9 + 8);
      click(480, 147 + 306 - 46 + 15);
      std::this_thread::sleep_for(400ms);
    }
    MenuShot s = shot(std::string("e2e-page-") + ids[i]);
    // The highlight (#26282d) under the entry, and the page's title where the dodge page has its own.
    EXPECT_GT(s.count(10, static_cast<int>(row) + 2, 30, 24, [](const uint8_t* p) {
      return p[0] == 0x26 && p[1] == 0x28 && p[2] == 0x2D;
    }), 100) << ids[i];
    if (i != 12) {
      EXPECT_GT(s.count(252, 56, 100, 20, light), 40) << ids[i];
    }
  }

  // On the settings page: a new overlay hot key captured from the keyboard, modifiers and all.
  click(500, 355);
  std::this_thread::sleep_for(300ms);
  shot("e2e-bind-capture");
  // Held as a hand holds them: the field reads the modifiers down when its frame takes the key.
  xp->fake_key(XK_Control_L, true);
  xp->fake_key(XK_Shift_L, true);
  xp->sync();
  next_frames();
  xp->tap_key(XK_o);
  xp->sync();
  next_frames();
  xp->fake_key(XK_Shift_L, false);
  xp->fake_key(XK_Control_L, false);
  xp->sync();
  EXPECT_TRUE(wait_for([&] { return saved()["binds"].value("overlay", Json()) == Json("ctrl+shift+KeyO"); }, 30s))
      << saved();

  // The colour picker and an option list on the first page.
  click(100, 83);
  std::this_thread::sleep_for(400ms);
  click(517, 225);
  std::this_thread::sleep_for(400ms);
  EXPECT_GT(shot("e2e-colour-picker").count(372, 250, 190, 132, coloured), 5000) << "the saturation square";
  click(300, 580);  // outside: closes it
  std::this_thread::sleep_for(400ms);
  click(517, 305);
  std::this_thread::sleep_for(400ms);
  EXPECT_GT(shot("e2e-choice-list").count(452, 326, 100, 84, light), 100) << "three options under the control";
}

}  // namespace
}  // namespace plinq
