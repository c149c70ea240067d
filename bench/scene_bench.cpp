// Scene::update and Scene::draw on a busy snapshot (ten heroes and every kind of event at once),
// on the demo match as the live overlay draws it frame by frame, and on a hostile snapshot with
// every list far past its cap.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "alloc_count.h"
#include "bench_frame.h"
#include "config/settings.h"
#include "data/samples.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"
#include "support/capped_snapshot.h"

using namespace plinq;
using bench::BenchFrame;
using bench::LiveOverlay;
using bench::NullDevice;
using bench::load_demo_pictures;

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

// A service sending new event ids without end: a million of them, 52 new ones a snapshot (every
// smoke, scan, capture and rune pick-up new). The time is that of an update; "longest_ms" is the
// longest single update of the run, where a table of seen ids growing without bound rehashes.
void BM_SceneUpdateEndlessNewEvents(benchmark::State& state) {
  SettingsStore settings = bench_settings();
  Scene scene;
  Json snap = {{"st", "play"}, {"t", 0}, {"me", 2}};
  for (const char* list : {"smoke", "scans"})
    for (int j = 0; j < 8; ++j) snap[list].push_back(Json::object());
  for (int j = 0; j < 4; ++j) snap["wis"].push_back(Json::object());
  for (int j = 0; j < 32; ++j) snap["rp"].push_back({{"k", 8}});
  double longest = 0;
  int64_t step = 0;
  for (auto _ : state) {
    const double now = static_cast<double>(++step) * 10;
    for (int j = 0; j < 8; ++j) snap["smoke"][j]["st"] = now - j * 0.1;
    for (int j = 0; j < 8; ++j) snap["scans"][j]["t"] = now - j * 0.1;
    for (int j = 0; j < 32; ++j) snap["rp"][j]["t"] = now - j * 0.1;
    for (int j = 0; j < 4; ++j) snap["wis"][j] = {{"cap", "?"}, {"cs", now - j * 0.1}};
    const auto start = std::chrono::steady_clock::now();
    scene.update(snap, settings, now);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(took);
    longest = std::max(longest, took);
    scene.notifications.clear();  // as the panel drops them once they ran out
  }
  state.counters["longest_ms"] = longest * 1e3;
  state.counters["ids"] = static_cast<double>(step * 52);
}
BENCHMARK(BM_SceneUpdateEndlessNewEvents)->Iterations(1000000 / 52 + 1)->UseManualTime();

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

// The live overlay's share of frames as the frame loop runs them: the texture store's poll,
// Scene::update and the layers' reading when a new snapshot has come (every `range(0)`-th frame)
// and Scene::draw. The same with cold caches and Dear ImGui's render is in frame_bench.
// Snapshots come from `next` (given the scene time) outside the timed part, as the stream thread
// builds them; caches are warm from `warm_frames` frames first.
void live_frames(benchmark::State& state, TextureStore& store, const SettingsStore& settings,
                 const std::function<Json(double)>& next, int warm_frames) {
  const int frames_per_snapshot = static_cast<int>(state.range(0));
  BenchFrame frame;
  NullDevice device;
  LiveOverlay overlay(settings);
  Json snap;
  int64_t frame_no = 0;
  uint64_t allocations = 0, draw_allocations = 0, vertices = 0, commands = 0;

  auto run_frame = [&](bool timed) -> double {
    const bool fresh = frame_no % frames_per_snapshot == 0;
    if (fresh) snap = next(overlay.clock + 0.25);
    const uint64_t before = bench::heap_allocations();
    const auto start = std::chrono::steady_clock::now();
    ImDrawList& list = frame.begin();
    const uint64_t drawn_allocations = overlay.frame(list, store, device, snap, fresh);
    const auto end = std::chrono::steady_clock::now();
    if (timed) {
      allocations += bench::heap_allocations() - before;
      draw_allocations += drawn_allocations;
      vertices += static_cast<uint64_t>(list.VtxBuffer.Size);
      commands += static_cast<uint64_t>(list.CmdBuffer.Size);
    }
    benchmark::DoNotOptimize(list.VtxBuffer.Size);
    overlay.clock += 1.0 / 60;
    ++frame_no;
    return std::chrono::duration<double>(end - start).count();
  };
  for (int i = 0; i < warm_frames; ++i) run_frame(false);
  for (auto _ : state) state.SetIterationTime(run_frame(true));
  // Scene::update allocates for the cards it makes; the draw must not allocate at all.
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["draw_allocs"] = static_cast<double>(draw_allocations);
  state.counters["vertices/frame"] =
      benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
  // Each command is one draw call of the renderer (a change of texture or clip starts the next).
  state.counters["commands/frame"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kAvgIterations);
}

// The demo match, a new snapshot every 0.1 s (every 6th frame at 60 Hz), after a minute of play.
void BM_DemoMatchFrame(benchmark::State& state) {
  TextureStore store(IconSource{"http://127.0.0.1:9/assets/"});
  load_demo_pictures(store);
  const SettingsStore settings = SettingsStore::preview(default_settings());
  live_frames(state, store, settings, demo_snapshot, 60 * 60);
}
BENCHMARK(BM_DemoMatchFrame)->Arg(6)->Arg(1)->UseManualTime();

// The pictures of the capped snapshot's names, filed as loaded, so every icon is drawn.
void load_capped_pictures(TextureStore& store) {
  load_demo_pictures(store);
  RgbaImage square;
  square.width = square.height = 32;
  square.pixels.assign(32 * 32 * 4, 200);
  for (size_t i = 0; i < SNAP_HEROES.cap; ++i) {
    store.image_insert("mm_capped" + std::to_string(i), square);
    store.image_insert("portrait_capped" + std::to_string(i), square);
  }
  for (size_t i = 0; i < SNAP_UNITS.cap; ++i) store.image_insert("mm_unit" + std::to_string(i), square);
  for (size_t k = 0; k < SNAP_ABILITIES.cap; ++k) store.image_insert("spell_capped_spell" + std::to_string(k), square);
}

// The most one snapshot can make a frame cost: a hostile service sending every list at ten
// times its cap (every entry live at the time it is sent), cut as the stream cuts it, every
// picture loaded. A new one every 0.1 s, or every second.
void BM_CappedSnapshotFrame(benchmark::State& state) {
  TextureStore store(IconSource{"http://127.0.0.1:9/assets/"});
  load_capped_pictures(store);
  const SettingsStore settings = bench_settings();
  auto hostile = [](double t) {
    Json snap = testing::capped_snapshot(t, 10);
    bound_snapshot_lists(snap);
    return snap;
  };
  live_frames(state, store, settings, hostile, 600);
}
BENCHMARK(BM_CappedSnapshotFrame)->Arg(6)->Arg(60)->UseManualTime();

}  // namespace
