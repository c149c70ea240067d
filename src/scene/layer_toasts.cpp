// The notifications panel ("N"): the newest three visible cards as a stack beside the minimap,
// sliding in from the nearer screen edge and fading out just before they expire.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <compare>
#include <numbers>

#include "base/num.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"
#include "text/text.h"

namespace plinq {
namespace {

constexpr size_t MAX_CARDS = 3;
constexpr size_t MAX_ATTACKERS = 5;
constexpr float PI = std::numbers::pi_v<float>;

// Texts take 0xBBGGRR, the accent bar and rings 0xAABBGGRR.
constexpr uint32_t TITLE_RGB = 0xEDEDED, BODY_RGB = 0x9F9B9B, PERCENT_RGB = 0x24B2FF, SECONDS_RGB = 0xFFC68F;
constexpr uint32_t TONE_WARN_RGB = 0x24B2FF, TONE_TP_RGB = 0xFFA952, TONE_BAD_RGB = 0x6963FF;

float r(float v) { return round_half_away(v); }

// The panel's measures at scale s, logical pixels.
struct Measures {
  float ch, gap, fs;
  float icon_h;                 // ordinary icons' height, the teleport's icon slot
  float hero, hero_tp;          // hero icon sides
  float inset, inset_tp, after_icon, after_icon_tp, title_gap, right;
  float attacker, attacker_space, attacker_gap;
  float percent_room;           // width kept for "100%"
  float percent_gap;            // between the card's text and the percent
  float seconds_gap;
  float ring_radius, ring_thickness;  // logical; the thickness never under 1.5

  explicit Measures(float s)
      : ch(r(30 * s)), gap(r(5 * s)), fs(r(12.5f * s)), icon_h(r(20 * s)), hero(r(24 * s)), hero_tp(r(22 * s)),
        inset(r(10 * s)), inset_tp(r(14 * s)), after_icon(r(8 * s)), after_icon_tp(r(11 * s)), title_gap(r(4 * s)),
        right(r(12 * s)), attacker(r(icon_h * 0.9f)), attacker_space(r(3 * s)), attacker_gap(r(8 * s)),
        percent_room(text_width(FONT_SEMIBOLD, "100%", fs)), percent_gap(r(16 * s)), seconds_gap(r(20 * s)),
        ring_radius(r(2 * s) + icon_h / 2), ring_thickness(std::max(1.5f * s, 1.5f)) {}
};

// Roshan's attackers shown on his card: enemies first, each side in snapshot order.
struct Attackers {
  std::array<const SceneAttacker*, MAX_ATTACKERS> list{};
  size_t count = 0;
};

Attackers roshan_attackers(const SceneRecord& rec, int64_t enemies) {
  Attackers out;
  for (bool enemy_pass : {true, false}) {
    for (const SceneAttacker& a : rec.attackers) {
      if (out.count == MAX_ATTACKERS) return out;
      if ((a.team == enemies) == enemy_pass) out.list[out.count++] = &a;
    }
  }
  return out;
}


// Where each piece of a card goes, relative to its left edge: measured once and used both for
// the panel's width and for drawing, so the two cannot disagree.
struct CardLayout {
  float icon_x = 0, icon_w = 0, title_x = 0, text_x = 0;
  float width = 0;  // whole logical pixels
  bool teleport = false;
  std::array<char, 48> seconds{};  // "2,3"
  size_t seconds_len = 0;
  std::string_view seconds_text() const { return {seconds.data(), seconds_len}; }
};

// Seconds left as one decimal with a comma; "0,0" once due.
double seconds_left(const Notification& card, double now) {
  double rem = *card.progress_start + card.progress_duration - now;
  return rem > 0 ? rem : 0;  // NaN too
}

CardLayout card_layout(const DrawCtx& ctx, const Measures& m, const Notification& card, size_t attackers,
                       double now) {
  CardLayout l;
  const bool tp_tone = card.tone == TONE_TP;
  l.icon_x = tp_tone ? m.inset_tp : m.inset;
  if (card.hero_icon) {
    l.icon_w = tp_tone ? m.icon_h : m.hero;
  } else if (auto size = ctx.textures.image_size(card.icon)) {
    l.icon_w = r(m.icon_h * size->x / size->y);  // as DrawCtx::image sizes it
  } else {
    l.icon_w = m.icon_h;
  }
  l.title_x = l.icon_x + l.icon_w + (tp_tone ? m.after_icon_tp : m.after_icon);
  l.text_x = l.title_x + r(text_width(FONT_SEMIBOLD, card.title, m.fs)) + m.title_gap;
  float w = l.text_x + text_width(FONT_MEDIUM, card.text, m.fs) + m.right;
  if (card.show_attackers) {
    w += m.percent_room + m.percent_gap;
    if (attackers > 0) w += static_cast<float>(attackers) * (m.attacker_space + m.attacker) + m.attacker_gap;
  }
  l.teleport = tp_tone && card.progress_start.has_value();
  if (l.teleport) {
    auto res = std::to_chars(l.seconds.data(), l.seconds.data() + l.seconds.size(), seconds_left(card, now),
                             std::chars_format::fixed, 1);
    l.seconds_len = res.ec == std::errc() ? static_cast<size_t>(res.ptr - l.seconds.data()) : 0;
    std::replace(l.seconds.begin(), l.seconds.begin() + static_cast<std::ptrdiff_t>(l.seconds_len), '.', ',');
    w += text_width(FONT_SEMIBOLD, l.seconds_text(), m.fs) + m.seconds_gap;
  }
  l.width = std::ceil(w);
  return l;
}

// Drops the cards that expired a second or more ago: a refresh within that second keeps the
// card's age, entry and slide. Written as "not yet due" so a card whose expiry is not a number
// goes too.
void retain_live_notifications(TextMap<Notification>& notifications, double now) {
  std::erase_if(notifications, [now](const auto& entry) { return !(now < entry.second.expires + 1); });
}

// Whether the panel shows a card (its "notify" switch, when stored and not null, above 0, and
// not yet expired), and with which switch value (1 without a stored switch).
std::optional<float> card_shown_with(const SceneSettings& cfg, double now, const Notification& card) {
  if (!(card.expires > now)) return std::nullopt;
  auto k = cfg.notify_switch(card.kind);
  if (k && !(*k > 0)) return std::nullopt;
  return k.value_or(1.0f);
}

struct Shown {
  Notification* card;
  float k;  // the switch value the card is drawn with
  CardLayout layout;
};

uint32_t tone_colour(std::string_view tone) {
  if (tone == TONE_WARN) return TONE_WARN_RGB;
  if (tone == TONE_TP) return TONE_TP_RGB;
  return TONE_BAD_RGB;
}

void draw_roshan_extras(DrawCtx& ctx, const Measures& m, const SceneRecord& rec, const Attackers& attackers,
                        int64_t enemies, float xr, float cy) {
  const std::optional<double> hp = rec.rosh_hp;
  const double mhp = rec.rosh_max_hp.value_or(0);
  if (rec.rosh_flag && mhp > 0 && hp) {
    const double p = std::clamp(std::round(*hp / mhp * 100), 0.0, 100.0);
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, static_cast<int>(p));
    *res.ptr++ = '%';
    ctx.text(FONT_SEMIBOLD, {buf, static_cast<size_t>(res.ptr - buf)}, m.fs, PERCENT_RGB, false, 0, 2, xr,
             ctx.baseline_centred(FONT_SEMIBOLD, m.fs, cy + m.ch * 0.5f));
  }
  const float card_alpha = ctx.alpha;
  float cursor = xr - (m.percent_room + m.attacker_gap);
  for (size_t i = 0; i < attackers.count; ++i) {
    const SceneAttacker& a = *attackers.list[i];
    cursor -= m.attacker;
    std::string_view name = hero_short_name(a.name);
    if (!name.empty()) {  // no name names no picture; its room stays
      float h = m.attacker / 2, x = cursor + h, y = cy + m.ch / 2;
      if (!ctx.preview) {
        x = r(x * ctx.scale) / ctx.scale;
        y = r(y * ctx.scale) / ctx.scale;
        h = r(h * ctx.scale) / ctx.scale;
      }
      ctx.alpha = a.team == enemies ? card_alpha : 0.45f * card_alpha;
      ctx.icon(hero_icon_name(ctx, name, m.attacker / 2), x - h, y - h, 2 * h, h);
    }
    cursor -= m.attacker_space;
  }
  ctx.alpha = card_alpha;
}

void draw_teleport_extras(DrawCtx& ctx, const Measures& m, const Notification& card, const CardLayout& l,
                          double now, float ix, float xr, float cy) {
  const float s = ctx.scale;
  const ImVec2 c((ix + m.icon_h / 2) * s, (cy + m.ch / 2) * s);
  const float radius = m.ring_radius * s, thickness = m.ring_thickness * s;
  add_circle_64(ctx.draw_list, c, radius, with_alpha(0x00FFFFFFu, byte_of(ctx.alpha * 31)), thickness);
  const double rem = seconds_left(card, now);
  // A share outside 0..1 (a zero or negative duration) draws the whole ring or nothing.
  const float f = std::min(static_cast<float>(rem / card.progress_duration), 1.0f);
  if (rem > 0 && f > 0) {
    const int segments = std::max(static_cast<int>(std::ceil(f * 96)), 4);
    ctx.draw_list->PathArcTo(c, radius, -PI / 2, -PI / 2 + 2 * PI * f, segments);
    ctx.draw_list->PathStroke(with_alpha(TONE_TP_RGB, alpha_byte(ctx.alpha)), ImDrawFlags_None, thickness);
  }
  ctx.text(FONT_SEMIBOLD, l.seconds_text(), m.fs, SECONDS_RGB, false, 0, 2, xr,
           ctx.baseline_centred(FONT_SEMIBOLD, m.fs, cy + m.ch * 0.5f));
}

}  // namespace

void Scene::draw_toasts(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  Scene& scene = ctx.scene;
  const SceneSettings& cfg = scene_settings(ctx);
  const double now = f.now;

  // The newest three visible cards; equal ages keep the map's order. The selected cards survive
  // the pruning below, since they have not expired.
  std::array<Shown, MAX_CARDS> shown{};
  size_t count = 0;
  for (auto& [id, card] : scene.notifications) {
    const std::optional<float> k = card_shown_with(cfg, now, card);
    if (!k) continue;
    size_t at = 0;
    while (at < count && !(std::strong_order(shown[at].card->created, card.created) < 0)) ++at;
    if (at == MAX_CARDS) continue;
    for (size_t i = std::min(count, MAX_CARDS - 1); i > at; --i) shown[i] = shown[i - 1];
    shown[at] = {&card, *k, {}};
    count = std::min(count + 1, MAX_CARDS);
  }
  retain_live_notifications(scene.notifications, now);

  const PanelRect rect = panel_rect(ctx, "N", f.rect);
  const Measures m(rect.s);
  const SceneRecord& rec = scene_record(ctx, snap);
  const int64_t enemies = rec.enemy;
  const Attackers attackers = roshan_attackers(rec, enemies);

  float panel_w = rect.w;
  for (size_t i = 0; i < count; ++i) {
    shown[i].layout = card_layout(ctx, m, *shown[i].card, attackers.count, now);
    panel_w = std::max(panel_w, shown[i].layout.width);
  }

  const float W = ctx.width, H = ctx.height, scale = ctx.scale;
  const bool right = W * 0.5f < rect.x + rect.w * 0.5f;
  float x, y = rect.y;
  if (ctx.preview && !ctx.clamp) {
    x = r((W - panel_w) * 0.5f);
  } else {
    x = right ? rect.x + rect.w - panel_w : rect.x;
    if (!ctx.preview) {
      x = r(x * scale) / scale;
      y = r(y * scale) / scale;
    }
    x = std::max(std::min(x, W - panel_w), 0.0f);
    y = std::max(std::min(y, H - rect.h), 0.0f);
    if (!ctx.preview) scene.drawn_panels.set("N", {x, y, panel_w, rect.h});
  }
  const bool upper = y + rect.h * 0.5f < H * 0.5f;

  const float layer_alpha = ctx.alpha;
  const double clock = scene.clock();
  const PanelLook look = panel_look(cfg, 242);
  const float corner = panel_corner_radius(cfg, 8 * rect.s);
  for (size_t i = 0; i < count; ++i) {
    Notification& card = *shown[i].card;
    const CardLayout& l = shown[i].layout;
    const float step = static_cast<float>(i) * (m.ch + m.gap);
    const float slot = upper ? y + step : (y + rect.h - m.ch) - step;

    if (!card.shown_since) card.shown_since = clock;
    if (!card.card_tween) card.card_tween = SlideTween::resting(0, slot, clock);
    const float top = card.card_tween->update(0, slot, clock).y;

    const float t_in = clampf(static_cast<float>((clock - *card.shown_since) / 0.22), 0, 1);
    const float e = 1 - (1 - t_in) * (1 - t_in) * (1 - t_in);
    const float t_out = clampf(static_cast<float>((card.expires - now) / 0.3), 0, 1);
    const float offset = r((1 - e) * 14 * rect.s);
    const float cx = right ? x + offset : x - offset;
    const float cy = ctx.preview ? top : r(top * scale) / scale;
    ctx.alpha = layer_alpha * e * t_out * shown[i].k;

    draw_panel_box(ctx, look, {cx, cy, panel_w, m.ch}, corner);

    const float bar_x = ctx.snap(cx * scale), bar_y = ctx.snap((cy + r(7 * rect.s)) * scale);
    ctx.draw_list->AddRectFilled({bar_x, bar_y},
                                 {bar_x + r(2 * scale), bar_y + r(scale * (m.ch - r(14 * rect.s)))},
                                 with_alpha(tone_colour(card.tone), alpha_byte(ctx.alpha)));

    const bool tp_tone = card.tone == TONE_TP;
    const float ix = cx + l.icon_x;
    if (card.hero_icon) {
      const float q = tp_tone ? m.hero_tp : m.hero;
      ctx.icon(card.icon, ix + r((l.icon_w - q) * 0.5f), cy + r((m.ch - q) * 0.5f), q, 0);
    } else {
      ctx.image(card.icon, ix, cy + r((m.ch - m.icon_h) * 0.5f), m.icon_h);
    }

    const float mid = cy + m.ch * 0.5f;
    ctx.text(FONT_SEMIBOLD, card.title, m.fs, TITLE_RGB, false, 0, 0, cx + l.title_x,
             ctx.baseline_centred(FONT_SEMIBOLD, m.fs, mid));
    ctx.text(FONT_MEDIUM, card.text, m.fs, BODY_RGB, false, 0, 0, cx + l.text_x,
             ctx.baseline_centred(FONT_MEDIUM, m.fs, mid));

    const float xr = cx + panel_w - m.right;
    if (card.show_attackers) draw_roshan_extras(ctx, m, rec, attackers, enemies, xr, cy);
    if (l.teleport) draw_teleport_extras(ctx, m, card, l, now, ix, xr, cy);
  }
  ctx.alpha = layer_alpha;
}

}  // namespace plinq
