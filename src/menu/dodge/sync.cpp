// The dodge sync: the /dodge body built from the "dodge" settings and the rules for when it goes
// out, plus the match-id rule that forgets the chosen hero when a new match begins.
#include "data/snapshot.h"
#include "menu/dodge/model.h"

namespace plinq {
namespace {

// A member of "dodge" exactly as stored; null when missing.
Json copy_member(const Json& dodge, const char* key) {
  if (!dodge.is_object()) return nullptr;
  auto it = dodge.find(key);
  return it == dodge.end() ? Json() : *it;
}

Json true_keys_array(const Json& object) { return Json(collect_true_keys(object)); }

}  // namespace

std::vector<std::string> collect_true_keys(const Json& object) {
  std::vector<std::string> keys;
  if (!object.is_object()) return keys;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it->is_boolean() && it->get<bool>()) keys.push_back(it.key());
  return keys;
}

std::vector<std::string> keep_item_keys(std::vector<std::string> keys) {
  std::erase_if(keys, [](const std::string& k) { return !is_item_id(k); });
  return keys;
}

std::string dodge_body(const SettingsStore& settings, std::string_view code, std::string_view synced_hero) {
  const Json& dodge = settings.get("dodge");
  Json skip = Json::object();
  const Json& stored_skip = snap_member(dodge, "skip");
  if (stored_skip.is_object())
    for (auto it = stored_skip.begin(); it != stored_skip.end(); ++it) skip[it.key()] = true_keys_array(*it);

  Json cfg = {
      {"ban", Json(keep_item_keys(collect_true_keys(snap_member(dodge, "ban"))))},
      {"blink", copy_member(dodge, "blink")},
      {"first", copy_member(dodge, "first")},
      {"linken", copy_member(dodge, "linken")},
      {"off", true_keys_array(snap_member(dodge, "off"))},
      {"on", copy_member(dodge, "on")},
      {"prio", copy_member(dodge, "prio")},
      {"saves", copy_member(dodge, "saves")},
      {"skip", std::move(skip)},
  };
  std::string_view hero = settings.get_str("dodge.hero");
  Json body = {
      {"cfg", std::move(cfg)},
      {"code", std::string(code)},
      {"drop", !synced_hero.empty() && synced_hero != hero ? Json(std::string(synced_hero)) : Json()},
      {"hero", std::string(hero)},
  };
  return dump_json(body);
}

DodgeSync::DodgeSync(Clock::time_point created, Post post) : last_send(created), post_(std::move(post)) {}

void DodgeSync::apply_match_id(SettingsStore& settings, const Snapshot* snapshot) {
  if (snapshot == nullptr) return;
  std::optional<double> gs = snap_number_opt(*snapshot, "gs");
  if (!gs || *gs == 0.0 || *gs == seen_match_id) return;
  // Read at full width: match ids run past 2^24, so a 32-bit reading would never equal the
  // snapshot's after a restart and the chosen hero would be cleared mid-match.
  double stored = json_number(settings.get("dodge.gs")).value_or(0.0);
  if (*gs != stored) {
    settings.set("dodge.gs", Json(*gs));
    if (stored != 0.0) settings.set("dodge.hero", "");
  }
  seen_match_id = *gs;
}

void DodgeSync::sync_dodge(SettingsStore& settings, const Snapshot* snapshot, std::string_view served_base,
                           Clock::time_point now) {
  apply_match_id(settings, snapshot);

  std::string_view code = settings.get_str("code");
  std::string hero(settings.get_str("dodge.hero"));
  if (code.empty() || (hero.empty() && synced_hero.empty())) return;

  std::string body = dodge_body(settings, code, synced_hero);
  if (body != synced_body && !pending_since) pending_since = now;
  bool send = (pending_since && now - *pending_since >= CHANGE_DELAY) || now - last_send >= KEEP_ALIVE;
  if (!send) return;

  pending_since.reset();
  last_send = now;
  synced_body = body;
  synced_hero = std::move(hero);
  post_(DodgePostJob{std::string(served_base) + "/dodge", std::move(body), dodge_busy});
}

}  // namespace plinq
