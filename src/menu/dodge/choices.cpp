// What the user chose on the dodge page, read and written by id, and what the snapshot offers:
// teammates, save targets, the escape order of an entry and the ally's dodge feed.
#include <algorithm>

#include "data/snapshot.h"
#include "menu/dodge/model.h"

namespace plinq {
namespace {

// Names arrive with the prefix repeated now and then; all of it goes.
std::string_view short_hero_name(std::string_view name) {
  while (name.starts_with(HERO_PREFIX)) name.remove_prefix(HERO_PREFIX.size());
  return name;
}

// Builds "dodge.<section>.<a>", so section "off" with id "x" gives "dodge.off.x". An id that
// cannot be one path level gives no path, and the helpers below pass that on instead of failing.
std::optional<std::string> path_of(std::string_view section, std::string_view a) {
  if (!is_path_id(a)) return std::nullopt;
  std::string path = "dodge.";
  path.append(section).append(".").append(a);
  return path;
}

// Extends the two-part path, so "skip" with "x" and "y" gives "dodge.skip.x.y". Both ids must pass
// the check, or there is no path at all.
std::optional<std::string> path_of(std::string_view section, std::string_view a, std::string_view b) {
  std::optional<std::string> path = path_of(section, a);
  if (!path || !is_path_id(b)) return std::nullopt;
  return path->append(".").append(b);
}

// Without a path the answer is false, so an entry or escape with an unusable id counts as not off,
// not skipped and not banned.
bool true_at(const SettingsStore& settings, const std::optional<std::string>& path) {
  return path && settings.get_bool(*path);
}

// A choice for an unusable id is dropped silently; the callers get no sign of it.
void set_at(SettingsStore& settings, const std::optional<std::string>& path, Json value) {
  if (path) settings.set(*path, std::move(value));
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

// Dots separate the levels of a settings path, so an id holding one would point at a different,
// deeper key.
bool is_path_id(std::string_view id) { return !id.empty() && id.find('.') == std::string_view::npos; }

std::optional<std::string> dodge_off_path(std::string_view entry_id) { return path_of("off", entry_id); }
std::optional<std::string> dodge_skip_path(std::string_view entry_id, std::string_view escape_id) {
  return path_of("skip", entry_id, escape_id);
}
// The path holds no entry id, so one ban covers the escape in every entry, while a skip belongs to
// a single entry.
std::optional<std::string> dodge_ban_path(std::string_view escape_id) { return path_of("ban", escape_id); }
std::optional<std::string> dodge_prio_path(std::string_view entry_id) { return path_of("prio", entry_id); }
std::optional<std::string> dodge_saves_path(std::string_view escape_id, std::string_view hero) {
  return path_of("saves", escape_id, hero);
}

bool dodge_is_off(const SettingsStore& settings, std::string_view entry_id) {
  return true_at(settings, dodge_off_path(entry_id));
}
bool dodge_is_skipped(const SettingsStore& settings, std::string_view entry_id, std::string_view escape_id) {
  return true_at(settings, dodge_skip_path(entry_id, escape_id));
}
bool dodge_is_banned(const SettingsStore& settings, std::string_view escape_id) {
  return true_at(settings, dodge_ban_path(escape_id));
}
// Works the other way round from the flags above: only a stored false forbids the save. A value
// that is not a boolean, or an id that makes no path, leaves it allowed.
bool dodge_save_allowed(const SettingsStore& settings, std::string_view escape_id, std::string_view hero) {
  std::optional<std::string> path = dodge_saves_path(escape_id, hero);
  if (!path) return true;
  const Json& v = settings.get(*path);
  return !v.is_boolean() || v.get<bool>();
}

void set_dodge_off(SettingsStore& settings, std::string_view entry_id, bool off) {
  set_at(settings, dodge_off_path(entry_id), off);
}
void set_dodge_skipped(SettingsStore& settings, std::string_view entry_id, std::string_view escape_id, bool skipped) {
  set_at(settings, dodge_skip_path(entry_id, escape_id), skipped);
}
void set_dodge_banned(SettingsStore& settings, std::string_view escape_id, bool banned) {
  set_at(settings, dodge_ban_path(escape_id), banned);
}
// The whole order is stored as one array of strings, replacing the earlier one; escape_order reads
// it back.
void set_dodge_prio(SettingsStore& settings, std::string_view entry_id, const std::vector<std::string>& order) {
  set_at(settings, dodge_prio_path(entry_id), Json(order));
}
void set_dodge_save_allowed(SettingsStore& settings, std::string_view escape_id, std::string_view hero, bool allowed) {
  set_at(settings, dodge_saves_path(escape_id, hero), allowed);
}

// Finds the next teammate from `index` on, which serves as the caller's cursor. It is moved past a
// match before returning, so the next call resumes behind it; otherwise the same hero would be
// returned forever. `own` must already be without the prefix, since it is compared with shortened
// names.
std::optional<std::string> match_hero_names(const Json& items, size_t& index, int64_t team, std::string_view own) {
  for (; index < items.size(); ++index) {
    const Json& h = items[index];
    if (snap_int(h, "tm") != team) continue;
    std::string_view name = short_hero_name(snap_text(h, "n"));
    if (name == own) continue;
    ++index;
    return std::string(name);
  }
  return std::nullopt;
}

// Teammates keep the snapshot's order, and a name that occurs twice is listed twice. The user's
// own hero is left out here; save_targets adds it back.
std::vector<std::string> match_heroes(const Snapshot* snapshot) {
  std::vector<std::string> heroes;
  if (snapshot == nullptr) return heroes;
  int64_t team = snap_int(*snapshot, "me");
  std::string_view own = short_hero_name(snap_text(*snapshot, "hh"));
  const Json& items = snap_array(*snapshot, "h");
  size_t index = 0;
  while (std::optional<std::string> name = match_hero_names(items, index, team, own)) heroes.push_back(std::move(*name));
  return heroes;
}

// One usable escape is enough. With two escapes, one skipped and the other a banned item, the
// result is false; if the second were banned but not an item, it would be true. An entry that is
// switched off is never dodged, whatever its escapes.
bool spell_is_dodged(const Json& entry, const SettingsStore& settings) {
  std::string_view id = snap_text(entry, "id");
  if (dodge_is_off(settings, id)) return false;
  const Json& escapes = snap_member(entry, "e");
  if (!escapes.is_array()) return false;
  for (const Json& e : escapes) {
    if (!e.is_string()) continue;
    const std::string& esc = e.get_ref<const std::string&>();
    if (dodge_is_skipped(settings, id, esc)) continue;
    // A ban only ever holds items back.
    if (!is_item_id(esc) || !dodge_is_banned(settings, esc)) return true;
  }
  return false;
}

// Removes the chosen hero from the targets of this one item; for any other escape the list stays
// as it is.
void sphere_target_filter(std::vector<std::string>& candidates, std::string_view escape_id, std::string_view chosen) {
  if (escape_id != "item_sphere") return;
  std::erase_if(candidates, [&](const std::string& c) { return c == chosen; });
}

// Teammates come first and the user's own hero last. Without a snapshot the list is empty.
std::vector<std::string> save_targets(const Snapshot* snapshot, std::string_view escape_id,
                                      const SettingsStore& settings) {
  std::vector<std::string> candidates = match_heroes(snapshot);
  if (snapshot != nullptr) {
    // Tested for a string first, so a snapshot without this name adds no blank target.
    const Json& hh = snap_member(*snapshot, "hh");
    if (hh.is_string()) candidates.emplace_back(short_hero_name(hh.get_ref<const std::string&>()));
  }
  sphere_target_filter(candidates, escape_id, settings.get_str("dodge.hero"));
  return candidates;
}

// Elements of other types are skipped, because get<std::string> would throw on them.
std::vector<std::string> string_items(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const Json& v : value)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// The result follows the order of `a`; `b` only decides membership. merge_escape_order relies on
// this to keep the user's order.
std::vector<std::string> collect_strings_in(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> out;
  for (const std::string& s : a)
    if (contains(b, s)) out.push_back(s);
  return out;
}

// Appends behind what `target` already holds. It must not be the same list as `a`, since push_back
// may reallocate the list being walked.
void collect_strings_not_in(std::vector<std::string>& target, const std::vector<std::string>& a,
                            const std::vector<std::string>& b) {
  for (const std::string& s : a)
    if (!contains(b, s)) target.push_back(s);
}

// Stored escapes that still exist come first, then the new ones in the entry's order. Stored c, x,
// a with escapes a, b, c gives c, a, and then b; x is dropped because the entry no longer has it.
std::vector<std::string> merge_escape_order(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& escapes) {
  std::vector<std::string> order = collect_strings_in(stored, escapes);
  collect_strings_not_in(order, escapes, stored);
  return order;
}

// With nothing stored, or an id that makes no path, the entry's own order is the result. The
// merged order is not written back to the settings.
std::vector<std::string> escape_order(const Json& entry, const SettingsStore& settings) {
  std::optional<std::string> path = dodge_prio_path(snap_text(entry, "id"));
  std::vector<std::string> stored = path ? string_items(settings.get(*path)) : std::vector<std::string>{};
  return merge_escape_order(stored, string_items(snap_member(entry, "e")));
}

// Accepts two shapes for a hero's feed: a bare array of rows, or an object with the rows under "r"
// and names under "n". Any other value, or no snapshot, gives a feed left at its defaults.
DodgeFeed dodge_feed(const Snapshot* snapshot, std::string_view hero) {
  DodgeFeed feed;
  if (snapshot == nullptr) return feed;
  const Json& mine = snap_member(snap_member(*snapshot, "df"), hero);
  if (mine.is_array()) {
    feed.rows = mine.get<std::vector<Json>>();
  } else if (mine.is_object()) {
    const Json& rows = snap_member(mine, "r");
    if (rows.is_array()) feed.rows = rows.get<std::vector<Json>>();
    // Looked up separately from the rows, so names are kept even when "r" is not an array.
    auto names = mine.find("n");
    if (names != mine.end()) feed.names = *names;
  }
  return feed;
}

}  // namespace plinq
