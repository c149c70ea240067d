// Scene::update: one new snapshot turned into notification cards, rule by rule in a fixed order.
#include <cmath>

#include "config/settings.h"
#include "scene/scene.h"

namespace plinq {
namespace {

// R(v) of the id templates: v × 10 rounded half away from zero.
std::string tenths(double v) { return id_decimal(std::round(v * 10.0)); }

// The expiry is a point in time on the same clock as `now`, not a duration. Fields not set here
// keep their defaults, and the rules fill in extras such as the progress bar afterwards.
Notification card(std::string icon, std::string title, std::string text, std::string_view kind,
                  std::string_view tone, double expires) {
  Notification n;
  n.icon = std::move(icon);
  n.title = std::move(title);
  n.text = std::move(text);
  n.kind = kind;
  n.tone = tone;
  n.expires = expires;
  return n;
}

// Both wisdom rules build their cards here, so they share one kind. The argument is taken by value
// so that its strings can be moved out.
Notification who_card(NotificationWho w, std::string text, double expires) {
  Notification n = card(std::move(w.icon), std::move(w.title), std::move(text), KIND_WIS, w.tone, expires);
  n.hero_icon = w.hero_icon;
  return n;
}

std::string hero_icon_of(std::string_view name) {
  return "mm_" + std::string(limit_snapshot_name(hero_short_name(name)));
}
std::string hero_title_of(std::string_view name) { return hero_display_name(hero_short_name(name)); }

// An object with at least one key; the wisdom rules skip anything else.
bool filled_object(const Json& v) { return v.is_object() && !v.empty(); }

}  // namespace

// `now` must run on the same clock as the times in the snapshot, since the rules subtract one from
// the other. The order matters: the name set of step 8 serves steps 9 and 10, and step 12 removes
// a card that step 11 may just have raised.
void Scene::update(const Json& snap, const SettingsStore& settings, double now) {
  // A mark or countdown dropped here starts afresh on its next frame.
  if (fog_positions.size() > SCENE_NAMED_ENTRIES_MAX) fog_positions.clear();
  // Both maps are emptied together even if only one is too large, so that no countdown keeps its
  // half in one of them.
  if (countdown_ends.size() > SCENE_NAMED_ENTRIES_MAX || countdown_shown.size() > SCENE_NAMED_ENTRIES_MAX) {
    countdown_ends.clear();
    countdown_shown.clear();
  }

  // Adds the id to seen_events; false when it was there already.
  auto once = [this](std::string_view id) { return seen_events.insert(id); };

  // 1. Enemy team.
  const int64_t team = enemy_team(snap);

  // 2. Unsafe features: once per match id.
  if (snap_flag(snap, "us")) {
    double gs = snap_number(snap, "gs");
    // Only the last value is remembered, and it starts out empty, so the first flagged snapshot
    // warns whatever its number is.
    if (!unsafe_warned_gs || *unsafe_warned_gs != gs) {
      unsafe_warned_gs = gs;
      upsert_notification("us", now,
                          card("rosh_color", "Unsafe Features выключены", "", KIND_UNSAFE, TONE_WARN, now + 10));
    }
  }

  // 3. Dodger without control: only an integer 0 counts.
  std::string_view dodge_hero = settings.get_str("dodge.hero");
  // Not guarded by `once`: while the condition holds, every snapshot sends the same id with a new
  // expiry, and the card runs out 3 s after the last of them.
  if (settings.get_bool("dodge.on") && !dodge_hero.empty()) {
    if (dodger_lost_control(snap, dodge_hero)) {
      Notification n = card("mm_" + std::string(limit_snapshot_name(dodge_hero)), "Дай союзнику контроль",
                            "иначе доджер не сработает", KIND_DODGE, TONE_WARN, now + 3);
      n.hero_icon = 1;
      upsert_notification("dg", now, std::move(n));
    }
  }

  // 4. Teleports, refreshed by every snapshot that still lists them.
  for (const Json& tp : snap_array(snap, "tp")) {
    std::string_view name = snap_text(tp, "n");
    double st = snap_number(tp, "st");
    // Name and start time make the id, so later snapshots reach the same card. A start of 123.44
    // becomes 1234, which absorbs differences too small to change the rounded tenth.
    std::string id = "tp" + std::string(limit_snapshot_name(name)) + "_" + tenths(st);
    // An entry flagged this way loses its card at once instead of at its expiry.
    if (snap_flag(tp, "c")) {
      notifications.erase(id);
      continue;
    }
    double d = teleport_duration(tp);
    // Counted from the teleport's start and not from `now`, so repeated snapshots don't prolong
    // the card: a start of 100 with a duration of 3 ends the progress at 103 and the card at
    // 103.3.
    Notification n = card(hero_icon_of(name), hero_title_of(name), "телепорт", KIND_TP, TONE_TP, st + d + 0.3);
    n.hero_icon = 1;
    n.progress_start = st;
    n.progress_duration = d;
    upsert_notification(std::move(id), now, std::move(n));
  }

  // 5. Smokes.
  for (const Json& smoke : snap_array(snap, "smoke")) {
    if (snap_true_or_nonzero(smoke, "broken")) continue;
    std::string id = "sm" + tenths(snap_number(smoke, "st"));
    // The id is used up here, so a smoke still listed after its card has expired does not bring
    // the card back.
    if (!once(id)) continue;
    std::string_view by = snap_text(smoke, "id");
    upsert_notification(std::move(id), now,
                        card("item_smoke_of_deceit", by.empty() ? "Враги" : hero_title_of(by), "под смоком",
                             KIND_SMOKE, TONE_WARN, now + 6));
  }

  // 6. Charge: one card per start and target, gone as soon as no charge is active.
  if (const Json* c = active_charge(snap, settings); c == nullptr) {
    // Without an active charge the card goes before its 6 s are over, and the id is forgotten so
    // that it is erased only once.
    if (charge_notification_id) notifications.erase(*charge_notification_id);
    charge_notification_id.reset();
  } else {
    std::string_view target = snap_text(*c, "tg");
    std::string id = "ch" + tenths(snap_number(*c, "st")) + std::string(limit_snapshot_name(target));
    if (once(id)) {
      // A new start or target gives a new id; the card of the previous charge is taken down so
      // that the two don't stand side by side.
      if (charge_notification_id && *charge_notification_id != id) notifications.erase(*charge_notification_id);
      std::string_view name = snap_text(*c, "n");
      Notification n = card(hero_icon_of(name), hero_title_of(name),
                            target.empty() ? "разгоняется" : "бежит на " + hero_title_of(target), KIND_CHARGE,
                            TONE_BAD, now + 6);
      n.hero_icon = 1;
      // The id is copied here because it is still needed below, where it is moved into
      // charge_notification_id.
      upsert_notification(id, now, std::move(n));
    }
    charge_notification_id = std::move(id);
  }

  // 7. Enemy scans.
  for (const Json& scan : snap_array(snap, "scans")) {
    if (snap_flag(scan, "al")) continue;
    bool placed = snap_member(scan, "x").is_number();
    // The suffix gives a scan a second card once its place is known: one at 12.3 is first "sc123",
    // then "sc123p" when x arrives.
    std::string id = "sc" + tenths(snap_number(scan, "t")) + (placed ? "p" : "");
    if (!once(id)) continue;
    upsert_notification(std::move(id), now,
                        card("scan", "Враг", placed ? "сканирует" : "использовал скан", KIND_SCAN, TONE_BAD, now + 6));
  }

  // 8. Enemy names for the wisdom rules.
  const TextSet enemy_names = team_name_set(snap_member(snap, "h"), team);

  // 9. Wisdom captures.
  for (const Json& w : snap_array(snap, "wis")) {
    if (!filled_object(w)) continue;
    const Json& cap = snap_member(w, "cap");
    auto cs = json_f64(w, "cs");
    // The string test comes before get_ref, which throws on another type. All of this precedes
    // `once`, so a capture listed before its name is known doesn't use up its id and can still be
    // announced within 6 s.
    if (!cs || !cap.is_string() || now - *cs > 6 || cap.get_ref<const std::string&>().empty()) continue;
    std::string id = "wc" + tenths(*cs);
    if (!once(id)) continue;
    const char* side = snap_number(w, "x") >= 0 ? "справа" : "слева";
    upsert_notification(std::move(id), now,
                        who_card(notification_who(cap.get_ref<const std::string&>(), enemy_names),
                                 std::string("берёт мудрость ") + side, now + 6));
  }

  // 10. Wisdom rune pick-ups.
  for (const Json& p : snap_array(snap, "rp")) {
    if (!filled_object(p)) continue;
    // A missing value is an empty optional, which never equals 8.0, so such entries are skipped
    // too.
    if (json_f64(p, "k") != 8.0) continue;
    double t = snap_number(p, "t");
    if (now - t > 6) continue;
    std::string id = "wp" + tenths(t);
    if (!once(id)) continue;
    auto x = json_f64(p, "x");
    // Without a position the text names no side; zero counts as the right.
    const char* side = !x ? "" : (*x >= 0 ? " справа" : " слева");
    upsert_notification(std::move(id), now,
                        who_card(notification_who(snap_text(p, "by"), enemy_names),
                                 std::string("забрал мудрость") + side, now + 6));
  }

  // 11. Roshan under attack: one card per episode of hits less than 20 s apart.
  const Json& rosh = snap_member(snap, "rosh");
  if (!rosh.is_object() || !snap_flag(rosh, "a")) {
    // Forgets the health, so that the first reading after a gap is not taken for a drop from an
    // old one.
    rosh_last_hp.reset();
  } else {
    auto hp = json_f64(rosh, "hp");
    if (snap_number(rosh, "mhp") > 0 && hp) {
      // Only a loss of more than 1 between two readings counts: 5000 to 4999 is ignored, 5000 to
      // 4998 is a hit. The reading is replaced every time, so slow losses don't add up.
      if (rosh_last_hp && *hp < *rosh_last_hp - 1) rosh_hp_drop_time = snap_number(snap, "t");
      rosh_last_hp = *hp;
    }
    // Zero stands for no drop seen yet; -1e9 puts it so far back that the 6 s test below fails.
    double base = rosh_hp_drop_time == 0 ? -1e9 : rosh_hp_drop_time;
    double ht = json_f64(rosh, "ht").value_or(-1e9);
    // The later of the two hit times. A NaN base gives way to `ht`, and a NaN `ht` fails the
    // comparison and leaves the base; if both are NaN, the test below is false and no card
    // appears.
    double hit = (std::isnan(base) || ht > base) ? ht : base;
    if (now - hit < 6) {
      // The gap is measured from the last hit, not from the start of the episode. Hits at 100 and
      // 115 share "rh1000"; one at 140 comes 25 s later and opens "rh1400".
      if (!rosh_hit_episode_id || hit - rosh_episode_last_hit > 20) rosh_hit_episode_id = "rh" + tenths(hit);
      rosh_episode_last_hit = hit;
      Notification n = card("rosh_color", "Рошан", "под атакой", KIND_ROSH_HIT, TONE_WARN, hit + 6);
      n.show_attackers = 1;
      upsert_notification(*rosh_hit_episode_id, now, std::move(n));
    }
  }

  // 12. Roshan killed: compared with the last kill this scene saw.
  if (auto rk = json_f64(snap, "rk"); rk && (!last_rosh_kill || *last_rosh_kill != *rk)) {
    last_rosh_kill = *rk;
    // Step 11 has already run for this snapshot, so its card may be fresh; it must not stand
    // beside the kill.
    if (rosh_hit_episode_id) notifications.erase(*rosh_hit_episode_id);
    upsert_notification("rk" + id_decimal(*rk), now, card("rosh_color", "Рошан", "убит", KIND_ROSH_KILL, TONE_BAD, now + 6));
  }

  // 13. Aegis taken.
  if (auto ak = json_f64(snap, "ak"); ak && (!last_aegis_pickup || *last_aegis_pickup != *ak)) {
    // As with the kill, the first value this scene sees counts as new, however old it is.
    last_aegis_pickup = *ak;
    std::string_view holder = snap_text(snap, "ah");
    upsert_notification("ak" + id_decimal(*ak), now,
                        card("item_aegis", holder.empty() ? "Кто-то" : hero_title_of(holder), "взял аегис", KIND_AEGIS,
                             TONE_BAD, now + 6));
  }
}

}  // namespace plinq
