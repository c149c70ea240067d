// The scene record: card entry, the panel box slots and the sample cards of the previews.
#include "scene/scene.h"

#include "config/clock.h"
#include "config/settings.h"

namespace plinq {
namespace {

struct DemoSample {
  std::string_view kind, icon, title, text;
  uint8_t hero_icon;
  std::string_view tone;
};

constexpr std::array<DemoSample, 8> DEMO_NOTIFICATIONS = {{
    {KIND_TP, "mm_antimage", "Anti-Mage", "телепорт", 1, TONE_TP},
    {KIND_CHARGE, "mm_spirit_breaker", "Spirit Breaker", "бежит на Lina", 1, TONE_BAD},
    {KIND_SMOKE, "item_smoke_of_deceit", "Враги", "под смоком", 0, TONE_WARN},
    {KIND_SCAN, "scan", "Враг", "сканирует", 0, TONE_BAD},
    {KIND_WIS, "rn_8", "Кто-то", "забрал мудрость слева", 0, TONE_WARN},
    {KIND_ROSH_HIT, "rosh_color", "Рошан", "под атакой", 0, TONE_WARN},
    {KIND_ROSH_KILL, "rosh_color", "Рошан", "убит", 0, TONE_BAD},
    {KIND_AEGIS, "item_aegis", "Lina", "взял аегис", 0, TONE_BAD},
}};

// An unknown key gives KEYS.size(), one past the last slot: "E" gives 2, "X" gives 3. Both callers
// test the index against slots_.size() before using it, so the two arrays must keep the same
// length.
size_t panel_slot(std::string_view key) {
  for (size_t i = 0; i < DrawnPanels::KEYS.size(); ++i)
    if (DrawnPanels::KEYS[i] == key) return i;
  return DrawnPanels::KEYS.size();
}

}  // namespace

// Gives null both for an unknown key and for a panel not set since the last clear. The pointer
// leads into slots_, so a later set or clear changes what it points at.
const PanelBox* DrawnPanels::find(std::string_view key) const {
  size_t i = panel_slot(key);
  return i < slots_.size() && slots_[i] ? &*slots_[i] : nullptr;
}

void DrawnPanels::set(std::string_view key, const PanelBox& box) {
  size_t i = panel_slot(key);
  if (i < slots_.size()) slots_[i] = box;
}

size_t DrawnPanels::size() const {
  size_t n = 0;
  for (const auto& s : slots_) n += s.has_value();
  return n;
}

Scene::Scene() : clock(program_seconds) {}

void Scene::upsert_notification(std::string id, double now, Notification card) {
  auto it = notifications.find(id);
  if (it == notifications.end()) {
    card.created = now;
    notifications.emplace(std::move(id), std::move(card));
    return;
  }
  Notification& old = it->second;
  // The kept fields are copied into the new card first, because the move below overwrites the old
  // one whole, its expiry and progress included.
  card.created = old.created;
  card.shown_since = old.shown_since;
  card.card_tween = old.card_tween;
  old = std::move(card);
}

void Scene::demo_notifications(const SettingsStore& settings, double now) {
  if (next_demo_time > clock()) return;
  // The throttle runs on clock(), while the card's own times use `now`. It is moved on before the
  // switches are checked, so with every kind off the next check also waits 2.4 s.
  next_demo_time = clock() + 2.4;
  std::array<const DemoSample*, DEMO_NOTIFICATIONS.size()> enabled{};
  size_t count = 0;
  for (const DemoSample& s : DEMO_NOTIFICATIONS)
    if (notify_enabled(settings, s.kind)) enabled[count++] = &s;
  if (count == 0) return;
  // The counter runs over the enabled samples only: at 9 it picks index 1 of 8, or index 0 of 3.
  // The return above keeps the modulo from dividing by zero.
  const DemoSample& s = *enabled[demo_counter % count];
  ++demo_counter;

  Notification n;
  n.icon = s.icon;
  n.title = s.title;
  n.text = s.text;
  n.kind = s.kind;
  n.tone = s.tone;
  n.hero_icon = s.hero_icon;
  n.expires = now + 5;
  if (s.kind == KIND_TP) {
    n.progress_start = now;
    n.progress_duration = 4.7;
  }
  std::string id = "test" + std::to_string(demo_counter);
  // With no card left under this id, the upsert takes its insert path and sets created to `now`
  // instead of keeping old times.
  notifications.erase(id);
  upsert_notification(std::move(id), now, std::move(n));
}

}  // namespace plinq
