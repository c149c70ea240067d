/*
 * Reads loosely typed snapshot JSON through one lookup that turns a missing member or a non-object
 * parent into null, so the typed readers only have to check the type they want. Domain helpers for
 * teams, wards, teleports and match identity add their own defaults on top. Separately, the
 * cutting code changes a snapshot in place, walking its nested lists, so it has to run while the
 * caller still owns the value exclusively.
 */
#include "data/snapshot.h"

#include "base/num.h"
#include "data/snapshot_caps.h"

namespace plinq {
namespace {

// The array's entries past `cap` go, and the memory they held with them.
void keep_first(Json& array, size_t cap) {
  if (!array.is_array() || array.size() <= cap) return;
  auto& items = array.get_ref<Json::array_t&>();
  // Erasing alone leaves the vector's capacity as it was, hence the shrink request after it.
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(cap), items.end());
  items.shrink_to_fit();
}

// The list under the entry's key, when the entry is an object holding an array there.
Json* list_of(Json& entry, const SnapshotList& list) {
  if (!entry.is_object()) return nullptr;
  auto it = entry.find(list.key);
  return it == entry.end() || !it->is_array() ? nullptr : &*it;
}

Json* bound_list(Json& entry, const SnapshotList& list) {
  Json* items = list_of(entry, list);
  if (items != nullptr) keep_first(*items, list.cap);
  return items;
}

// One hero's feed: its rows (the entry itself when it is an array, else its "r") and their spells.
void bound_feed(Json& feed) {
  // A feed that is neither an array nor an object with an array of rows yields null and is left
  // untouched.
  Json* rows = feed.is_array() ? &feed : list_of(feed, SNAP_FEED_ROWS);
  if (rows == nullptr) return;
  keep_first(*rows, SNAP_FEED_ROWS.cap);
  for (Json& row : *rows) bound_list(row, SNAP_FEED_SPELLS);
}

}  // namespace

// Returns a reference into `obj` or to the shared null, so the result can be passed straight back
// in as the next `obj`.
const Json& snap_member(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return json_null();
  auto it = obj.find(key);
  return it == obj.end() ? json_null() : *it;
}

std::optional<double> snap_number_opt(const Json& obj, std::string_view key) {
  return json_number(snap_member(obj, key));
}

double snap_number(const Json& obj, std::string_view key, double fallback) {
  return snap_number_opt(obj, key).value_or(fallback);
}

int64_t snap_int(const Json& obj, std::string_view key, int64_t fallback) {
  auto v = snap_number_opt(obj, key);
  // The fallback covers only a missing or non-numeric member; a number out of range saturates
  // instead.
  return v ? saturate<int64_t>(*v) : fallback;
}

bool snap_flag(const Json& obj, std::string_view key) { return snap_number(obj, key) == 1.0; }

bool snap_nonzero(const Json& obj, std::string_view key) { return snap_number(obj, key) != 0.0; }

bool snap_true_or_nonzero(const Json& obj, std::string_view key) {
  const Json& v = snap_member(obj, key);
  // Booleans are handled first because the numeric reader treats them as missing, which would turn
  // true into no.
  if (v.is_boolean()) return v.get<bool>();
  return snap_nonzero(obj, key);
}

std::string_view snap_text(const Json& obj, std::string_view key) {
  const Json& v = snap_member(obj, key);
  if (!v.is_string()) return {};
  return v.get_ref<const std::string&>();
}

const Json& snap_array(const Json& obj, std::string_view key) {
  // Static because the function returns a reference, which must outlive the call.
  static const Json empty = Json::array();
  const Json& v = snap_member(obj, key);
  return v.is_array() ? v : empty;
}

const Json& snap_object(const Json& obj, std::string_view key) {
  static const Json empty = Json::object();
  const Json& v = snap_member(obj, key);
  return v.is_object() ? v : empty;
}

std::string_view strip_hero_prefix(std::string_view name) {
  // Removes one prefix at most: "npc_dota_hero_lion" gives "lion", while "lion" stays as it is.
  if (name.substr(0, HERO_PREFIX.size()) == HERO_PREFIX) name.remove_prefix(HERO_PREFIX.size());
  return name;
}

int64_t enemy_team(const Json& snapshot) { return snap_int(snapshot, "me") == 3 ? 2 : 3; }

bool same_match_id(const Json& snapshot, const Json* stored_gs) {
  const Json* gs = nullptr;
  if (snapshot.is_object()) {
    auto it = snapshot.find("gs");
    if (it != snapshot.end()) gs = &*it;
  }
  // With either side missing, the pointers are equal only when both are null; past this line both
  // can be dereferenced.
  if (gs == nullptr || stored_gs == nullptr) return gs == stored_gs;
  return json_equal_form(*gs, *stored_gs);
}

const Json& dodger_value(const Json& snapshot, std::string_view short_hero) {
  // A missing "dg" gives null, and looking up the hero in null gives null again, so no separate
  // check is needed.
  return snap_member(snap_member(snapshot, "dg"), short_hero);
}

bool dodger_lost_control(const Json& snapshot, std::string_view short_hero) {
  const Json& v = dodger_value(snapshot, short_hero);
  // Unsigned values are read in their own type first, so one beyond the int64_t range is never
  // converted to signed.
  if (v.is_number_unsigned()) return v.get<uint64_t>() == 0;
  return v.is_number_integer() && v.get<int64_t>() == 0;
}

double teleport_duration(const Json& tp) {
  double d = snap_number(tp, "d");
  return d > 0.0 ? d : 3.0;  // NaN is not above 0 either
}

bool ward_is_observer(const Json& ward) { return snap_text(ward, "k") == "obs"; }

double ward_radius(const Json& ward) {
  double r = snap_number(ward, "r");
  if (r != 0.0) return r;
  // Any kind other than "obs", a missing one included, gets 900.
  return ward_is_observer(ward) ? 1600.0 : 900.0;
}

bool snapshot_has_match(const Json& value) {
  if (!value.is_object()) return false;
  // Only the exact text "idle" rejects here; a missing "st" passes and leaves the decision to "h".
  if (snap_text(value, "st") == "idle") return false;
  const Json& h = snap_member(value, "h");
  return h.is_array() && !h.empty();
}

void bound_snapshot_lists(Json& snapshot) {
  if (!snapshot.is_object()) return;
  for (const SnapshotList& list : SNAP_TOP_LEVEL_LISTS) bound_list(snapshot, list);
  // Runs after the top-level cut, so at most 12 heroes are walked, each keeping up to 8 abilities.
  if (Json* heroes = list_of(snapshot, SNAP_HEROES))
    for (Json& hero : *heroes) bound_list(hero, SNAP_ABILITIES);
  if (auto rosh = snapshot.find("rosh"); rosh != snapshot.end()) bound_list(*rosh, SNAP_ATTACKERS);
  if (auto feed = snapshot.find("df"); feed != snapshot.end() && feed->is_object())
    for (Json& per_hero : *feed) bound_feed(per_hero);
}

}  // namespace plinq
