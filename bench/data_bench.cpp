// The stream thread's work per snapshot of a busy 20 KB match: accepting it under the state's
// lock, freeing the one it replaced (after the lock), and the whole data line with its parse and
// the cut of its lists; and that cut on a hostile snapshot with every list at ten times its cap.
#include <benchmark/benchmark.h>

#include "data/samples.h"
#include "data/snapshot.h"
#include "data/stream.h"
#include "support/capped_snapshot.h"

using namespace plinq;

namespace {

// The demo match grown to a busy one of about 20 KB: ten heroes and many events.
Json busy_snapshot() {
  Json s = demo_snapshot(100);
  Json heroes = s["h"];
  for (Json h : heroes) {
    h["tm"] = 2;
    s["h"].push_back(h);
  }
  for (int i = 0; dump_json(s).size() < 20000; ++i) {
    for (const char* key : {"wards", "tp", "smoke", "scans"}) {
      Json item = s[key][0];
      item["x"] = -9000.0 + 37.5 * i;
      s[key].push_back(item);
    }
  }
  return s;
}

void BM_AcceptSnapshot(benchmark::State& bench) {
  const Json snap = busy_snapshot();
  StreamState state;
  double now = 10.0;
  SnapshotRef replaced;
  for (auto _ : bench) {
    bench.PauseTiming();
    Json copy = snap;
    replaced.reset();
    bench.ResumeTiming();
    std::lock_guard lock(state.mutex);
    replaced = accept_snapshot(state, std::move(copy), now);
    now += 0.1;
  }
  bench.SetLabel(std::to_string(dump_json(snap).size()) + " bytes");
}
BENCHMARK(BM_AcceptSnapshot);

void BM_ReleaseSnapshot(benchmark::State& bench) {
  const Json snap = busy_snapshot();
  for (auto _ : bench) {
    bench.PauseTiming();
    SnapshotRef last = std::make_shared<const Snapshot>(snap);
    bench.ResumeTiming();
    last.reset();
  }
}
BENCHMARK(BM_ReleaseSnapshot);

void BM_DataLine(benchmark::State& bench) {
  const std::string line = dump_json(Json{{"snap", busy_snapshot()}});
  StreamState state;
  double now = 10.0;
  for (auto _ : bench) {
    std::optional<Json> event = parse_json(line);
    Json value = std::move((*event)["snap"]);
    bound_snapshot_lists(value);
    SnapshotRef replaced;
    {
      std::lock_guard lock(state.mutex);
      replaced = accept_snapshot(state, std::move(value), now);
    }
    now += 0.1;
  }
  bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations() * line.size()));
}
BENCHMARK(BM_DataLine);

void BM_BoundSnapshotLists(benchmark::State& bench) {
  const Json snap = bench.range(0) ? testing::capped_snapshot(100, 10) : busy_snapshot();
  for (auto _ : bench) {
    bench.PauseTiming();
    Json copy = snap;
    bench.ResumeTiming();
    bound_snapshot_lists(copy);
    benchmark::DoNotOptimize(copy);
  }
  bench.SetLabel(std::to_string(dump_json(snap).size()) + " bytes");
}
BENCHMARK(BM_BoundSnapshotLists)->Arg(0)->Arg(1);

}  // namespace
