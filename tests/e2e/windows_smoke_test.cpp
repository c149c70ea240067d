// The Windows program of the cross-build under wine, on Xvfb: the test pattern and the
// devserver's demo match drawn through Direct3D 11 (wine has no DirectComposition, so the
// window's own swap chain shows them), the overlay hot key pressed, each program ended the way
// Windows asks a program to close (WM_CLOSE to its windows) and its settings checked on disk.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

#include "base/json.h"
#include "e2e/overlay_checks.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A Unix path as wine's drive Z: (the Unix root) names it.
std::string windows_path(const std::string& unix_path) {
  std::string out = "Z:" + unix_path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

class WindowsSmoke : public ::testing::Test {
 protected:
  // Each test has a wine prefix of its own (made on first use, then kept in the Windows build),
  // so ending one test's processes never touches another's.
  void start_screen(int w, int h, const std::string& prefix_name) {
    prefix = std::string(PLINQ_SMOKE_PREFIX) + "-" + prefix_name;
    if (!fs::exists(PLINQ_WINDOWS_PROGRAM))
      GTEST_SKIP() << "no Windows build at " PLINQ_WINDOWS_PROGRAM " (scripts/test makes one)";
    if (e2e::run_command("command -v wine >/dev/null") != 0) GTEST_SKIP() << "wine is not installed";
    if (!e2e::start_xvfb(w, h)) GTEST_SKIP() << "Xvfb is not installed";
    home = e2e::make_temp_dir();
    fs::create_directories(home + "/quorbel plinq");
  }
  void TearDown() override {
    if (pid > 0) {
      // Still running after a failure: end everything of the test's own wine prefix.
      e2e::run_command("WINEPREFIX='" + prefix + "' wineserver -k >/dev/null 2>&1");
      e2e::kill_child(pid);
    }
    if (!home.empty()) fs::remove_all(home);
  }

  // Wine's own APPDATA would win over ours, so cmd sets it for the program.
  void start(const std::string& program, std::vector<std::string> env) {
    env.insert(env.end(), {"WINEPREFIX=", "WINEDEBUG=-all"});
    const std::string line = "set APPDATA=" + windows_path(home) + "&& " + windows_path(program);
    pid = e2e::spawn(PLINQ_WINE_RUN, env, home + "/output.txt", {prefix, "cmd", "/c", line});
    ASSERT_GT(pid, 0);
  }
  // Asks the program to close, as Windows does at a logoff or from the task manager.
  void close(const std::string& image) {
    e2e::run_command("'" PLINQ_WINE_RUN "' '" + prefix + "' taskkill /IM " + image + " >/dev/null 2>&1");
  }
  int exit_code(std::chrono::milliseconds limit) {
    std::optional<int> status = e2e::wait_exit(pid, limit);
    if (!status) return -1;
    pid = -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  std::string output() { return e2e::read_file(home + "/output.txt"); }
  std::string settings_file() { return home + "/quorbel plinq/settings.json"; }

  std::string prefix, home;
  pid_t pid = -1;
};

TEST_F(WindowsSmoke, TheTestPatternDrawsThroughDirect3DAndItsSettingIsSavedAtTheClose) {
  start_screen(e2e::PATTERN_W, e2e::PATTERN_H, "pattern");
  if (IsSkipped()) return;  // a skip inside a helper ends only the helper
  start(PLINQ_WINDOWS_PATTERN, {});
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (output().find("pattern drawn") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(100ms);
  ASSERT_NE(output().find("pattern drawn"), std::string::npos) << output();
  EXPECT_NE(output().find("no DirectComposition"), std::string::npos) << "the fallback is reported: " << output();

  const std::string shot = std::string(PLINQ_SHOT_DIR) + "/e2e-windows-pattern.png";
  ASSERT_EQ(e2e::run_command("import -window root '" + shot + "'"), 0);
  for (const e2e::PatternPixel& e : e2e::pattern_pixels()) {
    std::vector<int> got = e2e::screenshot_pixel(shot, e.x, e.y);
    ASSERT_EQ(got.size(), 3u) << "convert failed";
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], e.rgb[c], 2) << e.what << " channel " << c << " (see " << shot << ")";
  }

  // The pattern changes a setting every frame: only the end of the run saves it, by the move
  // of settings.tmp over the file.
  close("plinq-overlay-pattern.exe");
  EXPECT_EQ(exit_code(90s), 0) << output();
  std::optional<Json> saved = parse_json(e2e::read_file(settings_file()));
  ASSERT_TRUE(saved && saved->is_object()) << "no settings file after the close";
  EXPECT_GE((*saved)["patternFrames"].get<int>(), 30);
  EXPECT_FALSE(fs::exists(home + "/quorbel plinq/settings.tmp"));
}

// The overlay hot key's "show", as saved in the settings file; none before the first save.
std::optional<bool> saved_show(const std::string& file) {
  std::optional<Json> saved = parse_json(e2e::read_file(file));
  if (!saved || !saved->is_object() || !saved->contains("show") || !(*saved)["show"].is_boolean()) return std::nullopt;
  return (*saved)["show"].get<bool>();
}

TEST_F(WindowsSmoke, TheDemoMatchIsDrawnTheOverlayHotKeyIsSavedAndTheProgramEndsCleanly) {
  start_screen(e2e::W, e2e::H, "demo");
  if (IsSkipped()) return;  // a skip inside a helper ends only the helper
  const std::string icons = home + "/icons";
  ASSERT_EQ(e2e::run_command("python3 '" PLINQ_SOURCE_DIR "/tools/icons/make_icons.py' --out '" + icons + "' >/dev/null"),
            0);
  testing::DevServerProcess dev({"--code=WINE01", "--interval=0.1", "--mirror-version=2.0.2", "--assets=" + icons});
  const std::string stored = R"({"binds":{"overlay":"ctrl+shift+KeyO"},"code":"WINE01","onClose":"tray"})";
  std::ofstream(settings_file()) << stored;
  start(PLINQ_WINDOWS_PROGRAM, dev.program_env());
  e2e::XProbe probe;
  ASSERT_NE(probe.find_window("plinq native", 60.0), 0u) << output();
  const unsigned long menu = probe.find_window("quorbel", 60.0);
  ASSERT_NE(menu, 0u) << output();

  // The overlay hot key (RegisterHotKey on the menu window) while the menu has the focus: each
  // press flips "show", and the change reaches the file 300 ms later, by a move over it. The
  // loading screen takes no hot key, so a press that changed nothing is made again; the wait for
  // each is long enough for a busy machine, where a second press would flip it back.
  auto press_and_wait_for = [&](bool show) {
    std::optional<bool> got;
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (got != show && std::chrono::steady_clock::now() < deadline) {
      probe.focus(menu);
      probe.tap_key(XK_o, {XK_Control_L, XK_Shift_L});
      const auto press_deadline = std::chrono::steady_clock::now() + 10s;
      while ((got = saved_show(settings_file())) != show && std::chrono::steady_clock::now() < press_deadline)
        std::this_thread::sleep_for(100ms);
    }
    return got == show;
  };
  EXPECT_TRUE(press_and_wait_for(false)) << e2e::read_file(settings_file());
  EXPECT_TRUE(press_and_wait_for(true)) << e2e::read_file(settings_file());
  EXPECT_EQ(e2e::read_file(home + "/quorbel plinq/settings.before-native.json"), stored) << "the first save keeps the old file";

  // The menu goes to the tray, leaving the overlay alone on the screen.
  probe.send_close(menu);
  // The stream, the first cards and the icons take their time: shots until one shows them.
  std::string why = "no screenshot";
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  for (int attempt = 0; !why.empty() && std::chrono::steady_clock::now() < deadline; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(500ms);
    e2e::Shot shot = e2e::screenshot(std::string(PLINQ_SHOT_DIR) + "/e2e-windows-demo.png", home + "/shot.rgb");
    why = shot.valid() ? e2e::demo_match_missing(shot) : "the screenshot could not be read";
  }
  EXPECT_EQ(why, "") << "see " PLINQ_SHOT_DIR "/e2e-windows-demo.png\n" << output();

  close("quorbel-plinq.exe");
  EXPECT_EQ(exit_code(90s), 0) << output();
  EXPECT_EQ(saved_show(settings_file()), std::optional<bool>(true)) << "the file is whole after the end";
  EXPECT_FALSE(fs::exists(home + "/quorbel plinq/settings.tmp"));
}

}  // namespace
}  // namespace plinq
