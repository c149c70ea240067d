// Scene::update and Scene::draw on a busy snapshot (ten heroes and every kind of event at once).
// The demo match frame by frame, as the program pays it, is in frame_bench.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

#include "bench_frame.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"

using namespace plinq;
using bench::BenchFrame;
using bench::NullDevice;

namespace {

Json busy_snapshot(double t) {
  Json s = {{"st", "play"}, {"t", t}, {"me", 2}, {"gs", 7}, {"us", 1}};
  const char* heroes[] = {"lina", "axe", "zuus", "furion", "dark_willow", "pudge", "spirit_breaker",
                          "antimage", "wisp", "templar_assassin"};
  Json h = Json::array();
  for (int i = 0; i < 10; ++i) {
    h.push_back({{"n", std::string("npc_dota_hero_") + heroes[i]}, {"tm", i < 5 ? 2 : 3}, {"sl", i}, {"a", 1},
                 {"v", i % 2}, {"x", 100 * i}, {"y", -50 * i}, {"s", t - i}});
  }
  s["h"] = h;
  s["tp"] = Json::array();
  for (int i = 0; i < 4; ++i)
    s["tp"].push_back({{"n", std::string("npc_dota_hero_") + heroes[5 + i]}, {"st", t - i}, {"d", 3}, {"tx", 10 * i},
                       {"ty", 0}});
  s["smoke"] = {{{"st", t - 2}, {"x", 0}, {"y", 0}, {"id", "npc_dota_hero_pudge"}}, {{"st", t - 5}, {"broken", true}}};
  s["scans"] = {{{"t", t - 1}, {"x", 10}, {"y", 20}}, {{"t", t - 3}}, {{"t", t - 4}, {"al", 1}}};
  s["wards"] = Json::array();
  for (int i = 0; i < 20; ++i) s["wards"].push_back({{"x", i * 300}, {"y", -i * 200}, {"k", i % 2 ? "obs" : "sen"}});
  s["wis"] = {{{"cap", "npc_dota_hero_axe"}, {"cs", t - 2}, {"x", -3000}, {"s", "no"}}, {{"s", "yes"}, {"x", 3000}}};
  s["rp"] = {{{"k", 8}, {"t", t - 1}, {"by", "npc_dota_hero_lina"}, {"x", 10}}};
  s["rosh"] = {{"a", 1}, {"hp", 5000 - t}, {"mhp", 12000}, {"ht", t - 0.5},
               {"atk", {{{"n", "npc_dota_hero_axe"}, {"tm", 3}}, {{"n", "npc_dota_hero_lina"}, {"tm", 2}}}}};
  s["charge"] = {{"n", "npc_dota_hero_spirit_breaker"}, {"tg", "npc_dota_hero_lina"}, {"st", t - 1}, {"x", 0},
                 {"y", 0}, {"pt", t}, {"spd", 600}, {"tx", 1000}, {"ty", 1000}};
  s["rk"] = t - 100;
  s["ak"] = t - 90;
  s["ah"] = "npc_dota_hero_axe";
  s["dg"] = {{"lina", 0}};
  return s;
}

SettingsStore bench_settings() {
  Json root = default_settings();
  root["dodge"]["on"] = true;
  root["dodge"]["hero"] = "lina";
  return SettingsStore::preview(std::move(root));
}

// The steady state: a new snapshot object every call, its events already announced.
void BM_SceneUpdateBusy(benchmark::State& state) {
  SettingsStore settings = bench_settings();
  Scene scene;
  const Json snap = busy_snapshot(1000);
  scene.update(snap, settings, 1000);
  for (auto _ : state) {
    scene.update(snap, settings, 1000.5);
    benchmark::DoNotOptimize(scene.notifications.size());
  }
}
BENCHMARK(BM_SceneUpdateBusy);

// A snapshot whose events are all new to the scene.
void BM_SceneUpdateBusyFresh(benchmark::State& state) {
  SettingsStore settings = bench_settings();
  const Json snap = busy_snapshot(1000);
  for (auto _ : state) {
    Scene scene;
    scene.update(snap, settings, 1000.5);
    benchmark::DoNotOptimize(scene.notifications.size());
  }
}
BENCHMARK(BM_SceneUpdateBusyFresh);

// One overlay frame of the live scene with warm caches: the draw list is built, nothing is
// rendered. The pictures are not loaded (no asset server), so icons cost only their lookups.
void BM_SceneDrawBusy(benchmark::State& state) {
  BenchFrame frame;
  NullDevice device;
  TextureStore store(IconSource{"http://127.0.0.1:9/assets/"});
  SettingsStore settings = bench_settings();
  Scene scene;
  const Json snap = busy_snapshot(1000);
  scene.update(snap, settings, 1000);
  double now = 1000;
  for (auto _ : state) {
    ImDrawList& list = frame.begin();
    DrawCtx ctx{.draw_list = &list, .textures = store, .renderer = device, .scene = scene,
                .settings = settings, .scale = 1, .width = 1920, .height = 1080};
    Scene::draw(ctx, snap, now, 1.0f);
    now += 1.0 / 60;
    benchmark::DoNotOptimize(list.VtxBuffer.Size);
  }
}
BENCHMARK(BM_SceneDrawBusy);

}  // namespace
