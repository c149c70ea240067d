// A service that names new heroes (and abilities) in every snapshot, or names them by texts of a
// million characters, against the live scene with real icon workers and an asset server that
// answers every name: the requests toward the asset host stop at the store's name limit and stay
// short, and the memory the run holds levels off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "config/settings.h"
#include "integration/gfx/icon_server.h"
#include "scene/scene.h"
#include "support/alloc_counter.h"
#include "support/imgui_harness.h"
#include "support/recording_device.h"
#include "text/layout.h"
#include "unit/gfx/image_fixtures.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;

// Snapshot `s`: ten heroes and two teleports, all named for this snapshot alone; the five
// enemies hidden, with a watched ability on cooldown and buyback running.
Json churned_snapshot(int s, double t) {
  Json snap = {{"st", "play"}, {"t", t}, {"me", 2}};
  auto name = [s](int i) { return "npc_dota_hero_churn" + std::to_string(s) + "x" + std::to_string(i); };
  for (int i = 0; i < 10; ++i) {
    Json ult = {{"id", "churn" + std::to_string(s) + "x" + std::to_string(i)}, {"lv", 1}, {"u", 1}, {"cl", 60},
                {"cd", 30}};
    snap["h"].push_back({{"n", name(i)}, {"tm", i < 5 ? 3 : 2}, {"sl", i}, {"a", 1}, {"v", 0}, {"x", 300 * i},
                         {"y", -200 * i}, {"s", t - 5}, {"bb", 50}, {"ab", {ult}}});
  }
  for (int i = 0; i < 2; ++i)
    snap["tp"].push_back({{"n", name(i)}, {"st", t - 0.5}, {"d", 3}, {"tx", 1000 * i}, {"ty", 500}});
  return snap;
}

struct Figures {
  size_t heap = 0, texture_bytes = 0;
};

// The live scene with its texture store, drawing one frame per snapshot as the overlay does, its
// icons from an asset server that answers every name.
class NameChurn : public ::testing::Test {
 protected:
  NameChurn() {
    server.serve_every_other({testing::encode_png(32, 32, testing::solid(32, 32, 90, 160, 220))});
    device.keep_pixels = false;  // sizes only: thousands of text textures come and go
    scene.clock = [this] { return clock; };
  }
  // The snapshot taken in and drawn; the clock then moves on by the stream's 0.1 s.
  void frame(const Json& snap) {
    scene.update(snap, settings, clock);
    store.poll();
    store.trim_caches();
    DrawCtx ctx{.draw_list = imgui.begin_frame(), .textures = store, .renderer = device, .scene = scene,
                .settings = settings, .scale = 1, .width = 1920, .height = 1080};
    Scene::draw(ctx, snap, clock, 1.0f);
    clock += 0.1;
  }

  testing::IconServer server;
  testing::ImguiHarness imgui;
  testing::RecordingDevice device;
  TextureStore store{server.source()};
  SettingsStore settings = SettingsStore::preview(default_settings());
  Scene scene;
  double clock = 1000;
};

TEST_F(NameChurn, RequestsStopAtTheNameLimitAndMemoryLevelsOff) {
  store.preload();

  // One frame per snapshot: the names change with each one.
  int s = 0;
  auto run = [&](int snapshots) -> Figures {
    for (int end = s + snapshots; s < end; ++s) frame(churned_snapshot(s, clock));
    EXPECT_TRUE(testing::settle(store, 30s));
    return Figures{testing::heap_bytes_in_use(), device.live_bytes()};
  };

  // Far past the name limit (ten heroes and ten abilities a snapshot), then as long again.
  const Figures warm = run(1500);
  const size_t requests = server.paths().size();
  const Figures later = run(1500);
  std::printf("after %d snapshots: heap %.1f MB, textures %.1f MB, %zu requests; after %d: heap %.1f MB, "
              "textures %.1f MB, %zu requests\n",
              1500, warm.heap / 1e6, warm.texture_bytes / 1e6, requests, s, later.heap / 1e6,
              later.texture_bytes / 1e6, server.paths().size());

  // The preloaded names (the coin is built in), then IMAGE_EXTRA_NAMES_MAX more, each asked once.
  const size_t preloaded = 126 * 2 + PRELOAD_ICONS.size() - 2;
  const auto paths = server.paths();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size()) << "each name asked once";
  EXPECT_EQ(paths.size(), preloaded + IMAGE_EXTRA_NAMES_MAX);
  EXPECT_EQ(server.paths().size(), requests) << "nothing more after the limit";

  // Every cache keyed by a name stays within its bound, so the second half adds next to nothing
  // (without the bounds it added some 40 new pictures with their textures every snapshot).
  EXPECT_LE(store.image_bytes(), IMAGE_BUDGET_BYTES);
  EXPECT_LE(store.text_texture_count(), TEXT_TEXTURES_MAX);
  EXPECT_LE(store.shape_texture_count(), SHAPE_TEXTURES_MAX);
  EXPECT_LE(text_width_cache_size(), TEXT_WIDTH_CACHE_MAX);
  EXPECT_LE(scene.fog_positions.size(), SCENE_NAMED_ENTRIES_MAX + 10);
  EXPECT_LE(scene.countdown_ends.size(), SCENE_NAMED_ENTRIES_MAX + 20);
  EXPECT_LT(later.heap, warm.heap + (4u << 20));
  EXPECT_LT(later.texture_bytes, warm.texture_bytes + (4u << 20));
}

// Snapshot `s`: a capture of the wisdom rune, a rune pick-up, a teleport and a charge, each by a
// hero named with a million characters for this snapshot alone (Cyrillic ones for the rune, which
// can name no picture, Latin letters for the rest, which cut short can).
Json long_named_snapshot(int s, double t) {
  const std::string latin = "npc_dota_hero_x" + std::to_string(s) + std::string(1000000, 'a');
  std::string cyrillic = std::to_string(s);
  for (int i = 0; i < 1000000; ++i) cyrillic += "я";
  Json snap = {{"st", "play"}, {"t", t}, {"me", 2}};
  snap["h"] = {{{"n", "npc_dota_hero_axe"}, {"tm", 3}, {"sl", 0}, {"a", 1}, {"v", 1}}};
  snap["wis"] = {{{"cap", cyrillic}, {"cs", t - 1}, {"x", 100}}};
  snap["rp"] = {{{"k", 8}, {"t", t - 1}, {"by", cyrillic + "b"}, {"x", -100}}};
  snap["tp"] = {{{"n", latin}, {"st", t - 0.5}, {"d", 3}, {"tx", 0}, {"ty", 0}}};
  snap["charge"] = {{"n", latin + "c"}, {"tg", latin + "d"}, {"st", t - 0.2}, {"x", 0}, {"y", 0}};
  return snap;
}

TEST_F(NameChurn, MillionCharacterNamesAreCutInTheCardsAndTheirAssetRequests) {
  const size_t heap_before = testing::heap_bytes_in_use();
  size_t heap_most = heap_before;
  for (int s = 0; s < 30; ++s) {
    frame(long_named_snapshot(s, clock));
    heap_most = std::max(heap_most, testing::heap_bytes_in_use());  // the snapshot itself gone
  }
  ASSERT_TRUE(testing::settle(store, 60s));
  const auto paths = server.paths();
  size_t longest = 0;
  for (const std::string& p : paths) longest = std::max(longest, p.size());
  std::printf("heap at most %.1f MB above the start; %zu asset requests, the longest path %zu bytes, %zu too "
              "long to read\n",
              (static_cast<double>(heap_most) - static_cast<double>(heap_before)) / 1e6, paths.size(), longest,
              server.too_long());

  // "/assets/" and a name no longer than an asset name may be, with its ".png".
  EXPECT_LE(longest, 8 + IMAGE_NAME_MAX_BYTES + 4);
  EXPECT_EQ(server.too_long(), 0u);
  EXPECT_LT(heap_most, heap_before + (32u << 20));
  // The teleport's and the charge's card ask for one icon, under the name cut as the titles are.
  const std::string cut_short = "x0" + std::string(SNAPSHOT_NAME_MAX_CHARS - 2, 'a');
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/assets/mm_" + cut_short + ".png"), 1);
}

}  // namespace
}  // namespace plinq
