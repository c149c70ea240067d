#pragma once
// A snapshot with every list at a multiple of its cap, each entry one that the scene draws (or
// announces): hidden enemy heroes with watched abilities on cooldown and buyback, units, enemy
// wards with flags and vision, live smokes, scans and teleports, lotus pools, wisdom captures,
// fresh rune pickups, Roshan under attack and a dodge feed. At factor 1 it is the most a
// snapshot can make the scene draw; at factor 10 it is what a hostile service might send.
#include <cstddef>
#include <string>

#include "base/json.h"
#include "data/snapshot_caps.h"

namespace plinq::testing {

inline Json capped_snapshot(double t, size_t factor = 1) {
  auto n = [factor](const SnapshotList& list) { return list.cap * factor; };
  // A spread of points over the whole map, the same for every call.
  auto px = [](size_t i) { return -9000.0 + static_cast<double>((i * 2654435761u) % 18000); };
  auto py = [](size_t i) { return -9000.0 + static_cast<double>((i * 40503u + 7919u) % 18000); };
  auto hero = [](size_t i) { return "npc_dota_hero_capped" + std::to_string(i); };

  Json s = {{"st", "play"}, {"t", t}, {"me", 2}, {"gs", 7}, {"us", 1}, {"hh", "npc_dota_hero_lina"},
            {"rk", t - 100}, {"ak", t - 90}, {"ah", hero(0)}, {"ae", t + 200}, {"gl", 60}, {"scn", 1},
            {"dg", {{"lina", 0}}}};
  Json h = Json::array();
  for (size_t i = 0; i < n(SNAP_HEROES); ++i) {
    Json ab = Json::array();
    for (size_t k = 0; k < n(SNAP_ABILITIES); ++k)
      ab.push_back({{"id", "capped_spell" + std::to_string(k)}, {"lv", 1}, {"u", 1}, {"cl", 60}, {"cd", 30 + k}});
    h.push_back({{"n", hero(i)}, {"tm", 3}, {"sl", i}, {"a", 1}, {"v", 0}, {"x", px(i)}, {"y", py(i)},
                 {"s", t - 5}, {"bb", 100}, {"ab", std::move(ab)}});
  }
  s["h"] = std::move(h);
  for (size_t i = 0; i < n(SNAP_UNITS); ++i)
    s["cl"].push_back({{"n", "npc_dota_hero_unit" + std::to_string(i)}, {"tm", 3}, {"a", 1}, {"v", 0},
                       {"x", px(i + 500)}, {"y", py(i + 500)}});
  for (size_t i = 0; i < n(SNAP_TELEPORTS); ++i)
    s["tp"].push_back({{"n", hero(i)}, {"st", t - 1}, {"d", 5}, {"fx", px(i)}, {"fy", py(i)},
                       {"tx", px(i + 1000)}, {"ty", py(i + 1000)}});
  for (size_t i = 0; i < n(SNAP_SMOKES); ++i)
    s["smoke"].push_back({{"st", t - 1 - 0.1 * static_cast<double>(i)}, {"x", px(i + 2000)}, {"y", py(i + 2000)},
                          {"id", hero(i)}});
  for (size_t i = 0; i < n(SNAP_SCANS); ++i)
    s["scans"].push_back({{"t", t - 1 - 0.1 * static_cast<double>(i)}, {"x", px(i + 3000)}, {"y", py(i + 3000)}});
  for (size_t i = 0; i < n(SNAP_WARDS); ++i)
    s["wards"].push_back({{"x", px(i + 4000)}, {"y", py(i + 4000)}, {"k", i % 2 ? "obs" : "sen"}, {"gs", i % 3 == 0}});
  for (size_t i = 0; i < n(SNAP_LOTUS_POOLS); ++i)
    s["lotus"].push_back({{"n", 1 + i % 6}, {"x", px(i + 5000)}, {"y", py(i + 5000)}});
  for (size_t i = 0; i < n(SNAP_WISDOM_SPOTS); ++i)
    s["wis"].push_back({{"s", "no"}, {"cap", hero(i)}, {"cs", t - 1 - 0.1 * static_cast<double>(i)},
                        {"x", px(i + 6000)}, {"y", py(i + 6000)}});
  for (size_t i = 0; i < n(SNAP_RUNE_PICKUPS); ++i)
    s["rp"].push_back({{"k", 8}, {"t", t - 1 - 0.1 * static_cast<double>(i)}, {"by", hero(i)}, {"x", px(i)}});
  Json atk = Json::array();
  for (size_t i = 0; i < n(SNAP_ATTACKERS); ++i) atk.push_back({{"n", hero(i)}, {"tm", 3 - i % 2}});
  s["rosh"] = {{"a", 1}, {"hp", 5000}, {"mhp", 12000}, {"ht", t - 0.5}, {"atk", std::move(atk)}};
  s["charge"] = {{"n", hero(1)}, {"tg", "npc_dota_hero_lina"}, {"st", t - 1}, {"x", 0}, {"y", 0}, {"pt", t},
                 {"spd", 600}, {"tx", 1000}, {"ty", 1000}};
  Json rows = Json::array();
  for (size_t i = 0; i < n(SNAP_FEED_ROWS); ++i) {
    Json spells = Json::array();
    for (size_t k = 0; k < n(SNAP_FEED_SPELLS); ++k) spells.push_back({{"id", "capped_spell" + std::to_string(k)}});
    rows.push_back({{"h", "capped" + std::to_string(i)}, {"s", std::move(spells)}});
  }
  s["df"] = {{"lina", {{"r", std::move(rows)}, {"n", Json::object()}}}};
  return s;
}

}  // namespace plinq::testing
