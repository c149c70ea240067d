#pragma once
// Lenient readers of a snapshot's members. Nothing in a snapshot is trusted to be present or
// well typed: every reader falls back to its default and none reports an error. Numbers of any
// JSON form read as doubles; only "gs" and the dodger value in "dg" look at the form itself.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "data/stream_state.h"

namespace plinq {

inline constexpr std::string_view HERO_PREFIX = "npc_dota_hero_";
inline constexpr double WORLD_SIZE = 18944.0;
inline constexpr double WORLD_HALF_SIZE = 9472.0;

// The member `key` of `obj`, or null when `obj` is not an object or has no such member.
const Json& snap_member(const Json& obj, std::string_view key);

// Any JSON number as a double; none for a missing member or any other type.
std::optional<double> snap_number_opt(const Json& obj, std::string_view key);
double snap_number(const Json& obj, std::string_view key, double fallback = 0.0);

// Integer readings ("me", "tm", "sl"): the double truncated toward zero, saturating, NaN as 0.
int64_t snap_int(const Json& obj, std::string_view key, int64_t fallback = 0);

// Flags: exactly 1 (in any number form) is yes.
bool snap_flag(const Json& obj, std::string_view key);
// Any number other than 0 is yes (the fog layer's "v").
bool snap_nonzero(const Json& obj, std::string_view key);
// The boolean true or any number other than 0 (smoke "broken", ward "gs").
bool snap_true_or_nonzero(const Json& obj, std::string_view key);

// A text member, else the empty text. The view lives as long as `obj`.
std::string_view snap_text(const Json& obj, std::string_view key);

// An array member, else a shared empty array. Items that are not objects read every member as
// missing, since the readers above take any value.
const Json& snap_array(const Json& obj, std::string_view key);
// An object member, else a shared empty object.
const Json& snap_object(const Json& obj, std::string_view key);

// A hero name without its leading "npc_dota_hero_" (names arrive with and without it).
std::string_view strip_hero_prefix(std::string_view name);

// 2 when "me" reads as 3, else 3.
int64_t enemy_team(const Json& snapshot);

// "gs" compared with a stored match id (nullptr: none stored) by JSON value and form: 7 and 7.0
// differ; two missing values are equal, a missing one never equals a present one (null included).
bool same_match_id(const Json& snapshot, const Json* stored_gs);

// The dodger value in "dg" for a short hero name (null when absent).
const Json& dodger_value(const Json& snapshot, std::string_view short_hero);
// Lost control is announced only for an integer 0, never for 0.0.
bool dodger_lost_control(const Json& snapshot, std::string_view short_hero);

// Members whose default is not 0.
double teleport_duration(const Json& tp);   // "d" not above 0, or missing: 3
bool ward_is_observer(const Json& ward);    // "k" exactly "obs"
double ward_radius(const Json& ward);       // "r" missing or 0: 1600 observer, 900 sentry

// What `accept_snapshot` takes: an object that is not "idle" and has a non-empty "h".
bool snapshot_has_match(const Json& value);

// Cuts every list of a snapshot from the service to its cap (data/snapshot_caps.h), keeping the
// first entries in order. The stream calls it on each snapshot before accepting it.
void bound_snapshot_lists(Json& snapshot);

}  // namespace plinq
