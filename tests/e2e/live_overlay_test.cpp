// The whole overlay under Xvfb: the real program watching the devserver's demo match, with
// placeholder icons and a settings folder of its own. Screenshots of the root window must show
// the map layers in the default minimap frame, the three panels where they belong beside it, and
// nothing anywhere else. Against a hostile snapshot (every list far past its cap) it must keep
// its frame rate and its memory.
// With no compositor the overlay's transparent parts show black and the rest its premultiplied
// colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"
#include "support/capped_snapshot.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int W = 1920, H = 1080;

struct Box {
  int x, y, w, h;
};

// The default places on a 1920 × 1080 screen: the minimap frame in the bottom-left corner, the
// timers above it, the notifications above those and the enemies to its right.
constexpr Box MINIMAP{5, 813, 262, 262};
constexpr Box TIMERS{5, 785, 300, 22};
constexpr Box NOTIFICATIONS{5, 651, 260, 100};
constexpr Box ENEMIES{273, 941, 74, 134};

// A screenshot as 8-bit RGB.
struct Shot {
  std::vector<uint8_t> rgb;

  bool valid() const { return rgb.size() == static_cast<size_t>(W) * H * 3; }
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * W + x) * 3]; }
  int count(const Box& b, const std::function<bool(const uint8_t*)>& pick) const {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) n += pick(at(x, y)) ? 1 : 0;
    return n;
  }
};

bool lit(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > 24; }
// The light grey of a card's title (#ededed) and the timers' texts.
bool bright(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 200; }
// Orange, however faint: red well above blue.
bool orange_tint(const uint8_t* p) { return p[0] >= p[2] + 10 && p[1] > p[2]; }
// A strongly coloured pixel: a card's accent bar, a placeholder icon.
bool coloured(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80; }

class LiveOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::start_xvfb(W, H)) GTEST_SKIP() << "Xvfb is not installed";
    home = e2e::make_temp_dir();
    fs::create_directories(home + "/quorbel plinq");
  }
  void TearDown() override {
    if (pid > 0) e2e::kill_child(pid);
    if (!home.empty()) fs::remove_all(home);
  }

  // The screen now, also kept as a picture in the build folder to look at.
  Shot screenshot() {
    const std::string png = std::string(PLINQ_SHOT_DIR) + "/e2e-live-overlay.png";
    const std::string raw = home + "/shot.rgb";
    Shot shot;
    if (e2e::run_command("import -window root '" + png + "' && convert '" + png + "' -depth 8 'rgb:" + raw + "'") != 0)
      return shot;
    std::string bytes = e2e::read_file(raw);
    shot.rgb.assign(bytes.begin(), bytes.end());
    return shot;
  }

  std::string home;
  pid_t pid = -1;
};

// What a player must see on one screenshot; empty when everything is there.
std::string missing(const Shot& shot) {
  std::ostringstream out;
  // Notifications: the newest card at the panel's bottom, its accent bar on the left edge and
  // its title in light grey.
  const Box newest{NOTIFICATIONS.x, NOTIFICATIONS.y + NOTIFICATIONS.h - 30, NOTIFICATIONS.w, 30};
  const Box bar{newest.x, newest.y + 7, 2, 16};
  if (shot.count(bar, coloured) < bar.w * bar.h * 3 / 4) out << "no accent bar of a card at (5, 728); ";
  if (shot.count(newest, bright) < 20) out << "no card title at (5, 721); ";

  // Map layers: marks inside the minimap frame, among them the demo's observer ward (its faint
  // orange vision disc, 22 pixels in radius, at a third across and 44 % down).
  if (int n = shot.count(MINIMAP, coloured); n < 500) out << "only " << n << " coloured pixels in the minimap frame; ";
  const Box ward{MINIMAP.x + 78, MINIMAP.y + 105, 20, 20};
  if (shot.count(ward, orange_tint) < 300) out << "no observer ward's vision at (93, 928); ";

  // Timers: the strip of boxes starts at the panel's place (it is as wide as its boxes, so it
  // may run past the 300-pixel rectangle), each with an icon and a coloured text.
  if (shot.count(TIMERS, lit) < 1000 || shot.count(TIMERS, coloured) < 300) out << "no timers at (5, 785); ";
  if (shot.count({TIMERS.x, TIMERS.y + 2, 1, TIMERS.h - 4}, lit) < TIMERS.h - 8) out << "no timer box edge at x 5; ";

  // Enemies: five rows of icons to the right of the frame, the panel's bottom on the frame's.
  if (int n = shot.count(ENEMIES, coloured); n < ENEMIES.w * ENEMIES.h / 5)
    out << "only " << n << " coloured pixels in the enemies panel; ";

  // Nothing outside the minimap frame and the panels.
  const struct {
    Box box;
    const char* what;
  } blank[] = {
      {{0, 0, W, NOTIFICATIONS.y - 2}, "above the notifications"},
      {{0, NOTIFICATIONS.y + NOTIFICATIONS.h + 2, W, TIMERS.y - 2 - (NOTIFICATIONS.y + NOTIFICATIONS.h + 2)},
       "between the notifications and the timers"},
      {{300, NOTIFICATIONS.y - 2, W - 300, NOTIFICATIONS.h + 4}, "right of the cards"},
      {{600, TIMERS.y - 2, W - 600, TIMERS.h + 4}, "right of the timers"},
      {{ENEMIES.x + ENEMIES.w + 2, MINIMAP.y - 2, W - (ENEMIES.x + ENEMIES.w + 2), H - MINIMAP.y + 2},
       "right of the enemies panel"},
  };
  for (const auto& b : blank)
    if (int n = shot.count(b.box, lit); n > 0) out << n << " pixels drawn " << b.what << "; ";
  return out.str();
}

// Resident memory of a process, in bytes; 0 when it cannot be read.
size_t resident_bytes(pid_t pid) {
  std::istringstream in(e2e::read_file("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

TEST_F(LiveOverlay, AHostileSnapshotKeepsTheFrameRateAndTheMemoryOfTheDemo) {
  const std::string icons = home + "/icons";
  ASSERT_EQ(e2e::run_command("python3 '" PLINQ_SOURCE_DIR "/tools/icons/make_icons.py' --out '" + icons +
                             "' >/dev/null"),
            0);
  // One snapshot with every list at ten times its cap, played once by the devserver's file mode
  // and then drawn every frame.
  const std::string hostile = home + "/hostile";
  fs::create_directories(hostile);
  std::ofstream(hostile + "/hostile.json") << dump_json(testing::capped_snapshot(5000, 10));
  std::ofstream(home + "/quorbel plinq/settings.json") << R"({"code":"HOST01","onClose":"tray"})";

  struct Run {
    int presents = 0;
    size_t rss = 0;
  };
  // The program against a devserver with these options: its presents in 2 s once the stream
  // has run for a while, then its resident memory.
  auto run = [&](std::vector<std::string> options) {
    options.insert(options.end(), {"--code=HOST01", "--interval=0.1", "--mirror-version=2.0.2", "--assets=" + icons});
    testing::DevServerProcess dev(options);
    std::vector<std::string> env = dev.program_env();
    env.push_back("APPDATA=" + home);
    // The sanitizer build keeps freed memory aside for a while; kept small in both runs, so
    // they compare like for like.
    env.push_back("ASAN_OPTIONS=quarantine_size_mb=4");
    pid = e2e::spawn(PLINQ_PROGRAM, env, home + "/output.txt");
    Run r;
    e2e::XProbe probe;
    unsigned long window = probe.find_window("plinq native", 30.0);
    EXPECT_NE(window, 0u) << e2e::read_file(home + "/output.txt");
    // The menu goes to the tray once it has loaded, leaving the overlay alone on the screen.
    const unsigned long menu = probe.find_window("quorbel", 30.0);
    EXPECT_NE(menu, 0u);
    if (window == 0 || menu == 0) return r;
    probe.send_close(menu);
    std::this_thread::sleep_for(6s);  // the stream and its first snapshot, the icons
    // The best of three counts: the software GL shares the machine with whatever else runs.
    for (int i = 0; i < 3; ++i) r.presents = std::max(r.presents, probe.count_presents(window, 2.0));
    r.rss = resident_bytes(pid);
    EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
    e2e::kill_child(pid);
    pid = -1;
    return r;
  };
  const Run demo = run({});
  const Run attacked = run({"--snapshots=" + hostile});
  std::printf("demo: %d presents in 2 s, %.1f MB resident; hostile snapshot: %d presents, %.1f MB\n", demo.presents,
              demo.rss / 1e6, attacked.presents, attacked.rss / 1e6);
  // An optimised build keeps its rate on a quiet machine (without the caps it presented 8 frames
  // in these 2 s); the margin is for a machine shared with other work, since the software GL
  // draws on the processor. The sanitizer build draws several times slower, so there it need
  // only go on presenting.
#if defined(__SANITIZE_ADDRESS__)
  const int share_percent = 25;
#else
  const int share_percent = 50;
#endif
  EXPECT_GE(attacked.presents, demo.presents * share_percent / 100);
  EXPECT_GT(attacked.rss, 0u);
  EXPECT_LE(attacked.rss, 2 * demo.rss);
}

TEST_F(LiveOverlay, DemoMatchShowsTheMapLayersAndThePanelsInTheirPlaces) {
  const std::string icons = home + "/icons";
  ASSERT_EQ(e2e::run_command("python3 '" PLINQ_SOURCE_DIR "/tools/icons/make_icons.py' --out '" + icons +
                             "' >/dev/null"),
            0);
  testing::DevServerProcess dev({"--code=LIVE01", "--interval=0.1", "--mirror-version=2.0.2", "--assets=" + icons});
  std::ofstream(home + "/quorbel plinq/settings.json") << R"({"code":"LIVE01","onClose":"tray"})";
  std::vector<std::string> env = dev.program_env();
  env.push_back("APPDATA=" + home);
  pid = e2e::spawn(PLINQ_PROGRAM, env, home + "/output.txt");
  ASSERT_GT(pid, 0);
  e2e::XProbe probe;
  ASSERT_NE(probe.find_window("plinq native", 30.0), 0u) << e2e::read_file(home + "/output.txt");
  // The menu goes to the tray once it has loaded, leaving the overlay alone on the screen.
  const unsigned long menu = probe.find_window("quorbel", 30.0);
  ASSERT_NE(menu, 0u);
  probe.send_close(menu);
  std::this_thread::sleep_for(3s);  // the stream, the first cards and the icons

  // Cards come and go with the demo's events and slide in when they come: a few shots may be
  // needed to catch one settled.
  std::string why = "no screenshot";
  for (int attempt = 0; attempt < 20 && !why.empty(); ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(500ms);
    Shot shot = screenshot();
    why = shot.valid() ? missing(shot) : "the screenshot could not be read";
  }
  EXPECT_EQ(why, "") << "see " PLINQ_SHOT_DIR "/e2e-live-overlay.png\n" << e2e::read_file(home + "/output.txt");
  EXPECT_FALSE(e2e::wait_exit(pid, 0ms).has_value()) << "the program is still running";
}

}  // namespace
}  // namespace plinq
