#pragma once
// The dodge page's model: the built-in escapes and spells tables, the lookups the page and its
// tiles run on them (and on the service's feed entries of the same shape), the user's teammates
// and save targets, the escape order, and the sync that keeps the service's copy of the "dodge"
// settings equal to the user's. Nothing here draws; everything runs on the interface thread,
// except the posts the sync starts.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "config/settings.h"
#include "data/requests.h"
#include "data/stream_state.h"

namespace plinq {

// ---- Tables --------------------------------------------------------------------------------

// Escape entries {"id", "n", "ally"} and spell entries {"id", "n", "h", "e"}, in table order.
struct DodgeTables {
  std::vector<Json> escapes;
  std::vector<Json> spells;
};

// The lists of a tables text: a root that is not an object, or a member that is not an array,
// gives empty lists. None when the text does not parse.
std::optional<DodgeTables> dodge_tables_from_text(std::string_view text);
// The same for built-in text, where a parse failure is fatal.
DodgeTables build_dodge_tables(std::string_view text);

// The built-in tables, built on first use and kept for the run: `DODGE_TABLES->spells`.
struct DodgeTablesAccess {
  const DodgeTables& operator*() const;
  const DodgeTables* operator->() const { return &**this; }
};
inline constexpr DodgeTablesAccess DODGE_TABLES{};

// ---- Lookups ---------------------------------------------------------------------------------

// The item test: at least five bytes, beginning "item_".
bool is_item_id(std::string_view id);
// An object entry whose "id" passes the item test.
bool is_item(const Json& entry);
// An escape of the built-in table that can be cast on an ally.
bool is_ally(std::string_view id);

// The first character by its full Unicode upper-case mapping ("ß" gives "SS"), the rest as is.
std::string capitalize_word(std::string_view word);
// The full Unicode lower-case mapping of the whole text; the page lower-cases search queries
// with it.
std::string lower_case(std::string_view text);
// Pieces between "_" capitalised and joined by blanks: "shadow_demon" gives "Shadow Demon".
std::string humanize_id(std::string_view id);
// An escape's table name, else the id humanised without its leading "item_".
std::string display_name(std::string_view id);

// The entry's "id" for items, else "spell_" + "id".
std::string ability_icon_name(const Json& entry);
// Appends "mm_" + "h" for every spell with a non-empty "h".
void push_hero_icon_names(std::vector<std::string>& names, std::span<const Json> spells);
// Every image the dodge page can show, sorted, each once.
std::vector<std::string> all_ability_keys();

// The "Все спеллы" search: `query` (already lower-cased) inside the lower-cased "n h".
bool search_match(const Json& entry, std::string_view query);
std::vector<Json> collect_items(std::span<const Json> list);
std::vector<Json> collect_search_matches(std::span<const Json> list, std::string_view query);

// ---- Settings paths of ids -----------------------------------------------------------------
// Entry, escape and hero ids become pieces of dotted settings paths. An id that is empty or
// holds a "." would name another setting (and a write through it would replace an entry on the
// way with an object), so such an id has no path: it reads as unset and is never written.

bool is_path_id(std::string_view id);
std::optional<std::string> dodge_off_path(std::string_view entry_id);
std::optional<std::string> dodge_skip_path(std::string_view entry_id, std::string_view escape_id);
std::optional<std::string> dodge_ban_path(std::string_view escape_id);
std::optional<std::string> dodge_prio_path(std::string_view entry_id);
std::optional<std::string> dodge_saves_path(std::string_view escape_id, std::string_view hero);

// Reads: true only for the JSON true at a path.
bool dodge_is_off(const SettingsStore& settings, std::string_view entry_id);
bool dodge_is_skipped(const SettingsStore& settings, std::string_view entry_id, std::string_view escape_id);
bool dodge_is_banned(const SettingsStore& settings, std::string_view escape_id);
// Whether an ally-castable escape may go to `hero`: anything but a stored boolean counts as yes.
bool dodge_save_allowed(const SettingsStore& settings, std::string_view escape_id, std::string_view hero);

// Writes; an id without a path changes nothing.
void set_dodge_off(SettingsStore& settings, std::string_view entry_id, bool off);
void set_dodge_skipped(SettingsStore& settings, std::string_view entry_id, std::string_view escape_id, bool skipped);
void set_dodge_banned(SettingsStore& settings, std::string_view escape_id, bool banned);
void set_dodge_prio(SettingsStore& settings, std::string_view entry_id, const std::vector<std::string>& order);
void set_dodge_save_allowed(SettingsStore& settings, std::string_view escape_id, std::string_view hero, bool allowed);

// ---- Heroes, dodged spells, save targets -----------------------------------------------------

// The next name among items[index..] of a hero on `team` other than `own`, advancing index past
// it; none at the end.
std::optional<std::string> match_hero_names(const Json& items, size_t& index, int64_t team, std::string_view own);
// The user's teammates as short names in the order of "h", the sending player's hero left out.
std::vector<std::string> match_heroes(const Snapshot* snapshot);
// Not switched off, and some escape neither skipped for it nor a banned item.
bool spell_is_dodged(const Json& entry, const SettingsStore& settings);
// Linken's Sphere is never offered for the user's own chosen hero.
void sphere_target_filter(std::vector<std::string>& candidates, std::string_view escape_id, std::string_view chosen);
// The teammates, then the sending player's hero, for an ally-castable escape.
std::vector<std::string> save_targets(const Snapshot* snapshot, std::string_view escape_id,
                                      const SettingsStore& settings);

// ---- Escape order ----------------------------------------------------------------------------

// The texts among an array's items (others skipped); empty for anything but an array.
std::vector<std::string> string_items(const Json& value);
// The texts of a that occur in b, in a's order (repeats kept).
std::vector<std::string> collect_strings_in(const std::vector<std::string>& a, const std::vector<std::string>& b);
// Appends the texts of a that do not occur in b, in a's order.
void collect_strings_not_in(std::vector<std::string>& target, const std::vector<std::string>& a,
                            const std::vector<std::string>& b);
// The stored order kept for the escapes the entry still has, then its other escapes in "e" order.
std::vector<std::string> merge_escape_order(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& escapes);
// The order the escapes column shows for an entry: "dodge.prio.<id>" merged with its "e".
std::vector<std::string> escape_order(const Json& entry, const SettingsStore& settings);

// ---- Dodge feed ------------------------------------------------------------------------------

struct DodgeFeed {
  std::vector<Json> rows;          // one enemy hero each: {"h", "s": spell-shaped entries}
  Json names = Json::object();     // escape id -> display text, or whatever the service sent
};
// "df"[hero] of the snapshot: an array is the rows; an object gives its "r" and "n".
DodgeFeed dodge_feed(const Snapshot* snapshot, std::string_view hero);

// ---- Dodge sync ------------------------------------------------------------------------------

// The keys of an object whose value is the JSON true, in key order.
std::vector<std::string> collect_true_keys(const Json& object);
// Only the texts that pass the item test.
std::vector<std::string> keep_item_keys(std::vector<std::string> keys);
// The compact /dodge body: {"cfg", "code", "drop", "hero"} from the "dodge" settings, the code
// and the hero last sent.
std::string dodge_body(const SettingsStore& settings, std::string_view code, std::string_view synced_hero);

// Keeps the service told of the "dodge" settings: a change goes out 0.3 s after the first frame
// that differed, an unchanged body every 15 s, and a new match id forgets the chosen hero. The
// menu owns one and calls sync_dodge once in every frame it draws.
class DodgeSync {
 public:
  using Clock = std::chrono::steady_clock;
  // Hands a job to whatever sends it; by default a detached post_dodge_thread.
  using Post = std::function<void(DodgePostJob)>;

  static constexpr std::chrono::milliseconds CHANGE_DELAY{300};
  static constexpr std::chrono::seconds KEEP_ALIVE{15};

  DodgeSync() : DodgeSync(Clock::now()) {}
  explicit DodgeSync(Clock::time_point created, Post post = spawn_post_dodge);

  // One frame: the match-id rule, then the send rules. `served_base` is where the posts go.
  void sync_dodge(SettingsStore& settings, const Snapshot* snapshot, std::string_view served_base,
                  Clock::time_point now);
  // The match-id rule alone (the first half of sync_dodge).
  void apply_match_id(SettingsStore& settings, const Snapshot* snapshot);

  double seen_match_id = -1.0;
  std::string synced_hero;
  std::string synced_body;
  Clock::time_point last_send;
  std::optional<Clock::time_point> pending_since;
  // The service's "busy" answer, written only by the post threads.
  std::shared_ptr<std::atomic<bool>> dodge_busy = std::make_shared<std::atomic<bool>>(false);

 private:
  Post post_;
};

}  // namespace plinq
