// The real program under Xvfb: it opens the overlay, paces its loop (presenting only what it
// draws), ends cleanly when the overlay is closed or the process is told to stop, and fails
// clearly without a display.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "base/json.h"
#include "e2e/overlay_checks.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int W = e2e::PATTERN_W, H = e2e::PATTERN_H;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = e2e::make_temp_dir();
    folder = home + "/quorbel plinq";
    output = home + "/output.txt";
  }
  void TearDown() override {
    e2e::kill_child(pid);
    fs::remove_all(home);
  }
  void start(const char* program) {
    // Icons asked for where nothing listens fail at once, so the loading screen is short.
    pid = e2e::spawn(program, {"APPDATA=" + home, "PLINQ_ASSET_BASE=http://127.0.0.1:9/assets/"}, output);
    ASSERT_GT(pid, 0);
  }
  // The exit code after a normal end, -1 otherwise (killed by a signal, or still running).
  int exit_code(std::chrono::milliseconds limit) {
    std::optional<int> status = e2e::wait_exit(pid, limit);
    if (!status) return -1;
    pid = -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  void write_settings(const std::string& text) {
    fs::create_directories(folder);
    std::ofstream(folder + "/settings.json") << text;
  }

  std::string home, folder, output;
  pid_t pid = -1;
};

TEST_F(ProgramTest, WithoutADisplayItEndsNamingTheFailedCall) {
  pid = e2e::spawn(PLINQ_PROGRAM, {"APPDATA=" + home, "DISPLAY=", "WAYLAND_DISPLAY="}, output);
  EXPECT_EQ(exit_code(60s), 1);
  EXPECT_NE(e2e::read_file(output).find("quorbel-plinq: fatal: glfwInit: "), std::string::npos)
      << e2e::read_file(output);
}

TEST_F(ProgramTest, OpensTheOverlayPacesItselfAndEndsWhenTheOverlayIsClosed) {
  if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
  const std::string stored = R"({"opacity":77,"show":false})";
  write_settings(stored);
  start(PLINQ_PROGRAM);
  e2e::XProbe probe;
  unsigned long window = probe.find_window("plinq native", 30.0);
  ASSERT_NE(window, 0u) << e2e::read_file(output);
  EXPECT_EQ(probe.geometry(window), (std::vector<int>{0, 0, W, H}));
  EXPECT_TRUE(probe.input_region(window).empty());
  EXPECT_FALSE(probe.accepts_focus(window));

  // Nothing to draw: once the overlay is cleared (after the menu's loading screen, which may
  // take a while under the sanitizers), the loop paces and presents the empty overlay only once
  // a second. The X server reports a new damage watch's whole window once as well.
  for (int i = 0; i < 60 && probe.count_presents(window, 0.5) < 2; ++i) {
  }
  std::this_thread::sleep_for(500ms);
  // Counted over 6 s: a busy machine may delay a refresh, never add one.
  const int presents = probe.count_presents(window, 6.0);
  EXPECT_GE(presents, 2) << "reports in 6 s";
  EXPECT_LE(presents, 8) << "reports in 6 s";

  probe.send_close(window);
  EXPECT_EQ(exit_code(60s), 0) << e2e::read_file(output);
  // Nothing changed, so nothing was written.
  EXPECT_EQ(e2e::read_file(folder + "/settings.json"), stored);
  EXPECT_FALSE(fs::exists(folder + "/settings.before-native.json"));
}

TEST_F(ProgramTest, StopSignalsEndTheRunLikeClosingTheOverlay) {
  if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    start(PLINQ_PROGRAM);
    e2e::XProbe probe;
    ASSERT_NE(probe.find_window("plinq native", 30.0), 0u) << e2e::read_file(output);
    ::kill(pid, sig);
    EXPECT_EQ(exit_code(60s), 0) << e2e::read_file(output);
  }
}

// A settings path that is there but cannot be read as a file: the program starts on its
// defaults, keeps presenting, ends on a stop signal, and leaves the path as it found it.
TEST_F(ProgramTest, ASettingsPathThatCannotBeReadIsLeftAloneAndTheProgramRuns) {
  if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path file = folder + "/settings.json";
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.make(file);
    const fs::file_type kind = fs::symlink_status(file).type();
    start(PLINQ_PROGRAM);
    e2e::XProbe probe;
    unsigned long window = probe.find_window("plinq native", 30.0);
    ASSERT_NE(window, 0u) << e2e::read_file(output);
    // The overlay presents once the menu's loading screen is over.
    int presents = 0;
    for (int i = 0; i < 60 && presents < 10; ++i) presents += probe.count_presents(window, 0.5);
    EXPECT_GE(presents, 10);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exit_code(60s), 0) << e2e::read_file(output);
    EXPECT_EQ(fs::symlink_status(file).type(), kind);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "nothing written beside it";
  }
}

// The test pattern on the running overlay, taken from the screen. With no compositor (as under
// Xvfb) the transparent parts show black and the half-transparent rectangle its premultiplied
// colour.
TEST_F(ProgramTest, TheOverlayShowsATestPatternOnTheScreen) {
  if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
  start(PLINQ_PATTERN);
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (e2e::read_file(output).find("pattern drawn") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  ASSERT_NE(e2e::read_file(output).find("pattern drawn"), std::string::npos)
      << e2e::read_file(output);

  const std::string shot = e2e::shot_path(PLINQ_SHOT_DIR, "e2e-overlay-pattern");
  // A compositor shows a window a while after its first frames.
  const e2e::PatternPixel& red = e2e::pattern_pixels()[1];
  auto red_shown = [&] {
    std::vector<int> got = e2e::screenshot_pixel(shot, red.x, red.y);
    return got.size() == 3 && std::abs(got[0] - red.rgb[0]) <= 2 && std::abs(got[1] - red.rgb[1]) <= 2;
  };
  deadline = std::chrono::steady_clock::now() + 20s;
  do {
    ASSERT_EQ(e2e::run_command("import -window root '" + shot + "'"), 0);
  } while (!red_shown() && std::chrono::steady_clock::now() < deadline);
  for (const e2e::PatternPixel& e : e2e::pattern_pixels()) {
    std::vector<int> got = e2e::screenshot_pixel(shot, e.x, e.y);
    ASSERT_EQ(got.size(), 3u) << "convert failed";
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], e.rgb[c], 2) << e.what << " channel " << c;
  }

  // Paced to the display (60 Hz when the rate is unknown, as under Xvfb): never faster, whatever
  // a present costs, and an unpaced loop runs far faster here. Every drawn pass presents a frame.
  e2e::XProbe probe;
  const unsigned long window = probe.find_window("plinq native", 5.0);
  const int presents = probe.count_presents(window, 2.0);
  EXPECT_LE(presents, 150) << "presents in 2 s";
  EXPECT_GE(presents, 10) << "presents in 2 s";

  // The pattern changes a setting every frame, so only the end of the run can save it.
  probe.send_close(window);
  EXPECT_EQ(exit_code(60s), 0) << e2e::read_file(output);
  std::optional<Json> saved = parse_json(e2e::read_file(folder + "/settings.json"));
  ASSERT_TRUE(saved && saved->is_object()) << "no settings file after the close";
  EXPECT_GE((*saved)["patternFrames"].get<int>(), 30);
}

// Another client destroys one of the program's windows: the program's next request on it fails
// with an X error, which ends the run the way a stop signal does, saving the settings (the test
// pattern changes one every frame, so only that save can write them), instead of Xlib's exit.
TEST_F(ProgramTest, AnXErrorEndsTheRunWithTheSettingsSaved) {
  if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
  const struct {
    const char* program;
    const char* window;
    bool saves_frames;
  } cases[] = {
      {PLINQ_PATTERN, "plinq native", true},
      // The program's menu, with its tray icon's toolkit, which brings an X error handler of its own.
      {PLINQ_PROGRAM, "quorbel", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    fs::remove_all(folder);
    start(c.program);
    e2e::XProbe probe;
    const unsigned long overlay = probe.find_window("plinq native", 30.0);
    ASSERT_NE(overlay, 0u) << e2e::read_file(output);
    // Running its frame loop: presenting.
    int presents = 0;
    for (int i = 0; i < 120 && presents < 3; ++i) presents += probe.count_presents(overlay, 0.5);
    const unsigned long window = probe.find_window(c.window, 30.0);
    ASSERT_NE(window, 0u);
    probe.destroy_window(window);
    EXPECT_EQ(exit_code(20s), 0) << e2e::read_file(output);
    EXPECT_NE(e2e::read_file(output).find("quorbel-plinq: X error: "), std::string::npos) << e2e::read_file(output);
    if (c.saves_frames) {
      std::optional<Json> saved = parse_json(e2e::read_file(folder + "/settings.json"));
      ASSERT_TRUE(saved && saved->is_object()) << "no settings file after the error";
      EXPECT_GE((*saved)["patternFrames"].get<int>(), 1);
    }
  }
}

}  // namespace
}  // namespace plinq
