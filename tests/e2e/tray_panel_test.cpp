// The tray icon as a user meets it: the whole program under a window manager and a compositor,
// with a real panel's notification area (xfce4-panel) on a private session bus, its icon clicked
// on its pixels through XTest.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <X11/X.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "e2e/tray_host.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using e2e::SessionBus;
using e2e::wait_until;

// The whole program with a real notification area: openbox, xcompmgr (the overlay over the
// panel is see-through only with a compositor), a private bus and xfce4-panel along the top.
// The panel starts after the program, so openbox stacks it above the overlay, whose frame there
// still takes the clicks on what it covers.
class TrayHostTest : public ::testing::Test {
 protected:
  static constexpr int W = 1280, H = 800;

  void SetUp() override {
    if (!e2e::TrayPanel::installed()) GTEST_SKIP() << "xfce4-panel is not installed";
    if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(e2e::start_window_manager());
    ASSERT_TRUE(e2e::start_compositor());
    xp = std::make_unique<e2e::XProbe>();
    home = e2e::make_temp_dir();
    folder = home + "/quorbel plinq";
    output = home + "/output.txt";
    std::filesystem::create_directories(folder);
    bus = std::make_unique<SessionBus>(home);
    ASSERT_FALSE(bus->address.empty());
    panel = std::make_unique<e2e::TrayPanel>(*bus, home);
  }
  void TearDown() override {
    if (HasFailure() && panel != nullptr)
      std::fprintf(stderr, "program said:\n%s\npanel said:\n%s\n", e2e::read_file(output).c_str(),
                   panel->said().c_str());
    e2e::kill_child(pid);
    panel.reset();
    bus.reset();
    if (!home.empty()) std::filesystem::remove_all(home);
  }

  // The program on the test's bus with these settings, talking to no service; its menu window.
  void start_program(const std::string& settings) {
    std::ofstream(folder + "/settings.json") << settings;
    pid = e2e::spawn(PLINQ_PROGRAM,
                     {"DBUS_SESSION_BUS_ADDRESS=" + bus->address, "XDG_RUNTIME_DIR=" + home, "APPDATA=" + home,
                      "PLINQ_ASSET_BASE=http://127.0.0.1:9/assets/", "PLINQ_SERVICE_BASE=http://127.0.0.1:9/api/plinq",
                      "PLINQ_UPDATE_MIRRORS=http://127.0.0.1:9/app http://127.0.0.1:9/app"},
                     output);
    ASSERT_GT(pid, 0);
    menu = xp->find_window("quorbel", 60.0);
    ASSERT_NE(menu, 0u) << e2e::read_file(output);
  }
  bool menu_shown() { return xp->mapped_state(menu) == IsViewable; }
  // Inside the screen, whole.
  bool menu_on_screen() {
    std::vector<int> g = xp->geometry(menu);
    return g.size() == 4 && g[0] >= 0 && g[1] >= 0 && g[0] + g[2] <= W && g[1] + g[3] <= H;
  }
  // "Свернуть в трей" by the window's close command ("onClose" is "tray").
  void hide_menu() {
    xp->send_close(menu);
    ASSERT_TRUE(wait_until([&] { return xp->mapped_state(menu) == IsUnmapped; }, 20s)) << "hidden to the tray";
  }
  // A press and release of `button` over the icon, through XTest.
  void click(e2e::IconSpot at, unsigned int button) {
    xp->warp_pointer(at.x, at.y);
    xp->fake_button(button, true);
    xp->fake_button(button, false);
  }
  // A right click on the icon, then a click on the popup's row `row` (of its three).
  void choose(e2e::IconSpot icon, int row) {
    std::vector<unsigned long> before = e2e::popups();
    click(icon, 3);
    std::optional<e2e::Box> popup = e2e::new_popup(before, 20s);
    ASSERT_TRUE(popup) << "a right click opens the popup";
    click({popup->x + popup->width / 2, popup->y + popup->height * (2 * row + 1) / 6}, 1);
    EXPECT_TRUE(wait_until([&] { return e2e::popups().size() <= before.size(); }, 20s)) << "the popup closes";
  }
  Json saved() {
    std::optional<Json> j = parse_json(e2e::read_file(folder + "/settings.json"));
    return j ? *j : Json();
  }
  // The exit code once it ended normally (kept), -1 while it runs or after another end.
  int exit_code(std::chrono::milliseconds limit) {
    if (pid <= 0) return code;
    std::optional<int> status = e2e::wait_exit(pid, limit);
    if (!status) return -1;
    pid = -1;
    code = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return code;
  }

  std::unique_ptr<e2e::XProbe> xp;
  std::unique_ptr<SessionBus> bus;
  std::unique_ptr<e2e::TrayPanel> panel;
  std::string home, folder, output;
  unsigned long menu = 0;
  pid_t pid = -1;
  int code = -1;
};

TEST_F(TrayHostTest, ALeftClickOnTheIconShowsTheHiddenMenu) {
  start_program(R"({"onClose":"tray"})");
  ASSERT_TRUE(panel->start()) << panel->said();
  std::optional<e2e::IconSpot> icon = panel->find_icon(60s);
  ASSERT_TRUE(icon) << "the icon is in the panel";
  hide_menu();
  std::vector<unsigned long> before = e2e::popups();
  click(*icon, 1);
  EXPECT_TRUE(wait_until([&] { return menu_shown(); }, 20s)) << "a left click shows the window";
  EXPECT_TRUE(menu_on_screen());
  EXPECT_EQ(e2e::popups(), before) << "and opens no popup";
}

// Each of the popup's entries, in the popup's order; "Выход" last, as it ends the program.
TEST_F(TrayHostTest, ThePopupsEntriesShowTheWindowFlipTheOverlayAndQuitWithTheSettingsSaved) {
  start_program(R"({"onClose":"tray","show":true})");
  ASSERT_TRUE(panel->start()) << panel->said();
  std::optional<e2e::IconSpot> icon = panel->find_icon(60s);
  ASSERT_TRUE(icon) << "the icon is in the panel";
  hide_menu();
  struct Entry {
    const char* label;
    std::function<bool()> done;
  };
  const Entry entries[] = {
      {"Открыть", [&] { return menu_shown(); }},
      {"Оверлей вкл/выкл", [&] { return saved()["show"] == Json(false); }},
      {"Выход", [&] { return exit_code(0ms) != -1 || pid <= 0; }},
  };
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(entries[row].label);
    choose(*icon, row);
    EXPECT_TRUE(wait_until(entries[row].done, 20s));
  }
  EXPECT_EQ(exit_code(0ms), 0) << "the program ended normally";
  EXPECT_EQ(saved()["show"], Json(false)) << "saved by the quit";
  EXPECT_EQ(e2e::read_file(output), "");
}

// A panel started after the program takes its icon; so does the panel started again after it
// ended, and a left click there still shows the window.
TEST_F(TrayHostTest, TheIconComesBackWhenThePanelStartsLaterAndWhenItRestarts) {
  start_program(R"({"onClose":"tray"})");
  // The frame loop runs: the menu has added its icon, with no panel there to take it.
  const unsigned long overlay = xp->find_window("plinq native", 60.0);
  ASSERT_NE(overlay, 0u);
  ASSERT_TRUE(wait_until([&] { return xp->count_presents(overlay, 1.5) >= 2; }, 60s));
  ASSERT_TRUE(panel->start()) << panel->said();
  ASSERT_TRUE(panel->find_icon(60s)) << "the panel that came later shows the icon";
  panel->stop();
  ASSERT_TRUE(wait_until([&] { return panel->icon_absent(); }, 20s));
  ASSERT_TRUE(panel->start()) << panel->said();
  std::optional<e2e::IconSpot> icon = panel->find_icon(60s);
  ASSERT_TRUE(icon) << "the restarted panel shows the icon again";
  hide_menu();
  click(*icon, 1);
  EXPECT_TRUE(wait_until([&] { return menu_shown(); }, 20s)) << "and it still answers a left click";
}

}  // namespace
}  // namespace plinq
