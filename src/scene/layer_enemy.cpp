// The enemies panel ("E"): one row per enemy hero in slot order, with the hero's minimap icon,
// the buyback coin and the watched abilities with their cooldowns.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/num.h"
#include "config/settings.h"
#include "scene/scene.h"
#include "text/text.h"

namespace plinq {
namespace {

// One row, with what both passes over the rows read looked up once.
struct EnemyRow {
  int64_t slot = 0;
  const SceneHero* hero = nullptr;
  std::string_view short_name;
  size_t abilities = 0;  // how many cells `enemy_abilities` gives it
};

// The enemy rows, borrowed from the snapshot. A team fits inline; the rows of a snapshot listing
// far more heroes than a match has go to a list the thread keeps between frames, so even those
// allocate only while it first grows.
class EnemyRows {
 public:
  void push_back(EnemyRow r) {
    if (count_ < inline_.size()) {
      inline_[count_++] = r;
      return;
    }
    std::vector<EnemyRow>& more = spill();
    if (count_ == inline_.size()) more.assign(inline_.begin(), inline_.end());
    more.push_back(r);
    ++count_;
  }
  EnemyRow* begin() { return count_ > inline_.size() ? spill().data() : inline_.data(); }
  EnemyRow* end() { return begin() + count_; }
  size_t size() const { return count_; }

  // Ascending "sl"; equal slots keep their order in "h". Insertion sort: stable, and unlike
  // std::stable_sort it needs no buffer (the rows come mostly in slot order).
  void sort_by_slot() {
    EnemyRow* rows = begin();
    for (size_t i = 1; i < count_; ++i) {
      EnemyRow r = rows[i];
      size_t j = i;
      for (; j > 0 && rows[j - 1].slot > r.slot; --j) rows[j] = rows[j - 1];
      rows[j] = r;
    }
  }

 private:
  static std::vector<EnemyRow>& spill() {
    thread_local std::vector<EnemyRow> rows;
    return rows;
  }

  std::array<EnemyRow, 16> inline_{};
  size_t count_ = 0;
};

bool is_picked_ability(const Json& pick, const SceneAbility& ability) {
  if (!pick.is_array()) return false;
  const std::string_view id = ability.id;
  return std::any_of(pick.begin(), pick.end(),
                     [&](const Json& p) { return p.is_string() && p.get_ref<const std::string&>() == id; });
}

// Invoke carries the ultimate flag but is no cooldown worth watching.
bool is_ult_ability(const SceneAbility& ability) {
  return ability.object && ability.ult == 1.0 && ability.id != "invoker_invoke";
}

enum class AbilityMode { None, Custom, Ult };

AbilityMode ability_mode(std::string_view mode) {
  if (mode == "none") return AbilityMode::None;
  if (mode == "custom") return AbilityMode::Custom;
  return AbilityMode::Ult;
}

// Which abilities the cells show: the setting "enemy.abil" with the pick lists of "enemy.pick".
struct AbilityFilter {
  AbilityMode mode;
  const Json& picks;
};

// Calls fn for each ability of the hero the panel shows, in "ab" order; gives their count.
template <class Fn>
size_t for_each_enemy_ability(const SceneRecord& rec, const AbilityFilter& filter, const SceneHero& hero,
                              std::string_view short_name, Fn&& fn) {
  if (filter.mode == AbilityMode::None) return 0;
  const Json& pick = filter.mode == AbilityMode::Custom ? snap_member(filter.picks, short_name) : filter.picks;
  size_t count = 0;
  for (const SceneAbility& a : rec.abilities_of(hero)) {
    if (filter.mode == AbilityMode::Custom ? !is_picked_ability(pick, a) : !is_ult_ability(a)) continue;
    fn(a);
    ++count;
  }
  return count;
}

// The hero objects of `team`, in list order (items that are not objects have team 0).
EnemyRows heroes_of_team(const SceneRecord& rec, int64_t team, const AbilityFilter& filter) {
  EnemyRows rows;
  for (const SceneHero& h : rec.heroes) {
    if (h.team != team) continue;
    EnemyRow row{h.slot, &h, hero_short_name(h.name)};
    row.abilities = for_each_enemy_ability(rec, filter, h, row.short_name, [](const SceneAbility&) {});
    rows.push_back(row);
  }
  return rows;
}

// The panel's measures for its scale s, in logical pixels.
struct EnemySizes {
  float row, row_gap, margin, cell, column_gap, inset, text, rounding, corner;

  EnemySizes(const SceneSettings& cfg, float s)
      : row(round_half_away(22 * s)),
        row_gap(round_half_away(3 * s)),
        margin(round_half_away(6 * s)),
        cell(round_half_away(18 * s)),
        column_gap(round_half_away(4 * s)),
        inset(round_half_away((row - cell) * 0.5f)),
        text(round_half_away(10 * s)),
        rounding(round_half_away(3 * s)),
        corner(panel_corner_radius(cfg, 8 * s)) {}
};

// Seconds as the cells show them: whole seconds under 100, else minutes rounded up with "м".
void draw_countdown(DrawCtx& ctx, const EnemySizes& z, double w, float x, float y) {
  char buf[32];
  char* end;
  if (w < 100) {
    end = std::to_chars(buf, buf + 24, std::max<int64_t>(saturate<int64_t>(round_half_away(w)), 1)).ptr;
  } else {
    end = std::to_chars(buf, buf + 24, saturate<int64_t>(std::ceil(w / 60))).ptr;
    end = std::copy_n("м", 2, end);
  }
  ctx.text(FONT_MONO, {buf, static_cast<size_t>(end - buf)}, z.text, 0xEDEDED, true, 217, 1, x + z.cell / 2,
           ctx.baseline_centred(FONT_MONO, z.text, y + z.cell / 2));
}

void draw_row(DrawCtx& ctx, const EnemySizes& z, const SceneRecord& rec, double now, const EnemyRow& row, float bb,
              const AbilityFilter& filter, float left, float cy) {
  const float a = ctx.alpha;
  const SceneHero& h = *row.hero;
  const std::string_view short_name = row.short_name;
  ctx.alpha = h.alive ? a : 0.4f * a;
  ctx.icon(NameBuf("mm_", short_name), left, cy, z.cell, 0);
  ctx.alpha = a;

  if (bb > 0) {
    const float bx = left + z.cell + z.column_gap;
    const double w = ctx.scene.countdown_at(NameBuf("bb:", short_name), h.buyback, rec.time, now);
    const bool waiting = w > 0;
    ctx.alpha = waiting ? bb * a * 0.35f : bb * a;
    ctx.icon(waiting ? "g_coin#gray" : "g_coin", bx + 1, cy + 1, z.cell - 2, 0);
    ctx.alpha = bb * a;
    if (waiting) draw_countdown(ctx, z, w, bx, cy);
    ctx.alpha = a;
  }

  const float pitch = z.cell + z.column_gap;
  float ax = left + pitch + round_half_away(pitch * bb);
  const uint32_t veil = with_alpha(0, byte_of(166 * a));
  const float s = ctx.scale;
  for_each_enemy_ability(rec, filter, h, short_name, [&](const SceneAbility& g) {
    const std::string_view id = g.id;
    const double lv = g.level;
    const double w = ctx.scene.countdown_at(NameBuf(short_name, ":", id), g.cooldown, rec.time, now);
    ctx.icon(NameBuf("spell_", id, lv > 0 ? "" : "#gray"), ax, cy, z.cell, z.rounding);
    const bool cooling = lv > 0 && g.has_charge && g.charge >= 3 && w >= 1;
    if (lv == 0 || cooling) {
      ctx.draw_list->AddRectFilled({ctx.snap(ax * s), ctx.snap(cy * s)},
                                   {ctx.snap((ax + z.cell) * s), ctx.snap((cy + z.cell) * s)}, veil, z.rounding * s,
                                   ImDrawFlags_None);
    }
    if (cooling) draw_countdown(ctx, z, w, ax, cy);
    ax += pitch;
  });
}

}  // namespace

void Scene::draw_enemies(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const SceneSettings& cfg = scene_settings(ctx);
  const AbilityFilter filter{ability_mode(cfg.enemy_abilities), *cfg.picks};
  const SceneRecord& rec = scene_record(ctx, snap);
  EnemyRows rows = heroes_of_team(rec, rec.enemy, filter);
  if (rows.size() == 0) return;
  rows.sort_by_slot();

  const PanelRect p = Scene::panel_rect(ctx, "E", f.rect);
  const float s = p.s;
  auto r = [](float v) { return round_half_away(v); };
  const EnemySizes z(cfg, s);

  const float bb = cfg.enemy_bb;
  size_t most = 0;
  for (const EnemyRow& row : rows) most = std::max(most, row.abilities);
  const float columns = 1 + bb + static_cast<float>(most);
  const float n = static_cast<float>(rows.size());
  const float w = r(columns * z.cell + 2 * z.margin + (columns - 1) * z.column_gap);
  const float h = n * z.row + (n - 1) * z.row_gap + 2 * z.margin;

  float x, y;
  if (ctx.preview && !ctx.clamp) {
    x = r((ctx.width - w) * 0.5f);
    y = r((ctx.height - h) * 0.5f);
  } else {
    x = p.x;
    y = p.y;
    if (!ctx.preview) {
      x = r(x * ctx.scale) / ctx.scale;
      y = r(y * ctx.scale) / ctx.scale;
    }
    // The box grows with its content, so it is kept inside the area again.
    x = std::max(0.0f, std::min(x, ctx.width - w));
    y = std::max(0.0f, std::min(y, ctx.height - h));
    if (!ctx.preview) ctx.scene.drawn_panels.set("E", {x, y, w, h});
  }
  draw_panel_box(ctx, panel_look(cfg, 224), {x, y, w, h}, z.corner);

  const float left = x + z.margin;
  size_t i = 0;
  for (const EnemyRow& row : rows) {
    const float top = y + z.margin + static_cast<float>(i++) * (z.row + z.row_gap);
    draw_row(ctx, z, rec, f.now, row, bb, filter, left, top + z.inset);
  }
}

}  // namespace plinq
