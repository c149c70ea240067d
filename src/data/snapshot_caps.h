#pragma once
// How many entries of each list the program takes from a snapshot. The stream keeps the first
// ones of each list, in order, and drops the rest before the snapshot is accepted, so the scene,
// the menu and the calibration screen all see the same bound. Each cap is above what a real
// match sends; they are no higher because every entry costs its drawing each frame (a ward some
// 400 vertices and two draw calls), and a snapshot at every cap must leave the overlay its frame
// rate (bench/scene_bench.cpp measures it).
#include <cstddef>
#include <string_view>

namespace plinq {

struct SnapshotList {
  std::string_view key;
  size_t cap;
};

// Top-level lists.
inline constexpr SnapshotList SNAP_HEROES{"h", 12};           // a match has 10
inline constexpr SnapshotList SNAP_UNITS{"cl", 24};           // illusions, summons
inline constexpr SnapshotList SNAP_TELEPORTS{"tp", 12};       // at most one per hero at a time
inline constexpr SnapshotList SNAP_SMOKES{"smoke", 8};
inline constexpr SnapshotList SNAP_SCANS{"scans", 8};
inline constexpr SnapshotList SNAP_WARDS{"wards", 48};        // both teams', a few dozen at most
inline constexpr SnapshotList SNAP_LOTUS_POOLS{"lotus", 8};
inline constexpr SnapshotList SNAP_WISDOM_SPOTS{"wis", 4};    // the map has two
inline constexpr SnapshotList SNAP_RUNE_PICKUPS{"rp", 32};    // only read when a snapshot comes

// Lists inside an entry: a hero's abilities (its slots), Roshan's attackers, and in the dodge
// feed (under "df", per hero) the rows ("r", or the hero's entry itself when that is an array)
// and each row's spells.
inline constexpr SnapshotList SNAP_ABILITIES{"ab", 8};
inline constexpr SnapshotList SNAP_ATTACKERS{"atk", 12};
inline constexpr SnapshotList SNAP_FEED_ROWS{"r", 8};        // one per enemy hero
inline constexpr SnapshotList SNAP_FEED_SPELLS{"s", 32};

inline constexpr SnapshotList SNAP_TOP_LEVEL_LISTS[] = {
    SNAP_HEROES, SNAP_UNITS,        SNAP_TELEPORTS,    SNAP_SMOKES,       SNAP_SCANS,
    SNAP_WARDS,  SNAP_LOTUS_POOLS, SNAP_WISDOM_SPOTS, SNAP_RUNE_PICKUPS,
};

}  // namespace plinq
