// A service that names new heroes (and abilities) in every snapshot, against the live scene with
// real icon workers and an asset server that answers every name: the requests toward the asset
// host stop at the store's name limit, and the memory the run holds levels off.
#include <gtest/gtest.h>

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

TEST(NameChurn, RequestsStopAtTheNameLimitAndMemoryLevelsOff) {
  testing::IconServer server;
  server.serve_every_other({testing::encode_png(32, 32, testing::solid(32, 32, 90, 160, 220))});
  testing::ImguiHarness imgui;
  testing::RecordingDevice device;
  device.keep_pixels = false;  // sizes only: thousands of text textures come and go
  TextureStore store(server.source());
  SettingsStore settings = SettingsStore::preview(default_settings());
  Scene scene;
  double clock = 1000;
  scene.clock = [&clock] { return clock; };
  store.preload();

  // One frame per snapshot: the names change with each one.
  int s = 0;
  auto run = [&](int snapshots) -> Figures {
    for (int end = s + snapshots; s < end; ++s) {
      const Json snap = churned_snapshot(s, clock);
      scene.update(snap, settings, clock);
      store.poll();
      store.trim_caches();
      DrawCtx ctx{.draw_list = imgui.begin_frame(), .textures = store, .renderer = device, .scene = scene,
                  .settings = settings, .scale = 1, .width = 1920, .height = 1080};
      Scene::draw(ctx, snap, clock, 1.0f);
      clock += 0.1;
    }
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

}  // namespace
}  // namespace plinq
