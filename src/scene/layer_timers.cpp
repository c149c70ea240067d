// The timers panel ("T"): one small box each for Roshan, the aegis, the glyph and an available
// scan, in one strip next to the minimap frame (two centred lines in the menu's previews).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/num.h"
#include "config/settings.h"
#include "gfx/texture_store.h"
#include "scene/scene.h"
#include "text/text.h"

namespace plinq {
namespace {

// One line of a box, built on the stack every frame. A piece that no longer fits is left off
// whole, so no character is cut in half.
class RowText {
 public:
  RowText& append(std::string_view s) {
    if (s.size() > buf_.size() - len_) return *this;
    std::memcpy(buf_.data() + len_, s.data(), s.size());
    len_ += s.size();
    return *this;
  }
  RowText& append_int(int64_t v) {
    char digits[24];
    auto res = std::to_chars(digits, digits + sizeof digits, v);
    return append({digits, static_cast<size_t>(res.ptr - digits)});
  }
  // "{}:{:02}" of whole seconds: minutes as they are, two-digit seconds (65 gives 1:05).
  RowText& append_clock(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    append_int(seconds / 60).append(":");
    if (seconds % 60 < 10) append("0");
    return append_int(seconds % 60);
  }
  // The hero's display name, written straight into the line.
  RowText& append_display_name(std::string_view short_name) {
    len_ += hero_display_name(short_name, std::span<char>(buf_.data() + len_, buf_.size() - len_)).size();
    return *this;
  }
  std::string_view view() const { return {buf_.data(), len_}; }

 private:
  // Room for the longest title and a 64-character name of four-byte characters.
  std::array<char, 384> buf_;
  size_t len_ = 0;
};

struct TimerRow {
  RowText text;
  std::string_view icon;
  std::string_view color;
  float fade = 0;
  float width = 0;  // the box width, measured once
};

class TimerRows {
 public:
  TimerRow& add(std::string_view icon, std::string_view color, float fade) {
    TimerRow& r = rows_[count_++];
    r.icon = icon;
    r.color = color;
    r.fade = fade;
    return r;
  }
  size_t size() const { return count_; }
  TimerRow& operator[](size_t i) { return rows_[i]; }

 private:
  std::array<TimerRow, 4> rows_;
  size_t count_ = 0;
};

// Whole seconds left until `end`: the floor, never negative, saturating.
int64_t seconds_until(double end, double now) { return std::max<int64_t>(saturate<int64_t>(std::floor(end - now)), 0); }

void roshan_rows(TimerRows& rows, const SceneRecord& rec, double now, float fade) {
  const double k = rec.turbo ? 0.5 : 1.0;
  if (!rec.rosh_object) return;
  const std::optional<double> alive = rec.rosh_alive;
  const std::optional<double> mhp = rec.rosh_max_hp, hp = rec.rosh_hp;
  if (alive == 1.0 && mhp && *mhp > 0 && hp) {
    const int64_t p = saturate<int64_t>(round_half_away(*hp / *mhp * 100));
    if (p <= 99) rows.add("rosh_color", "#ffb224", fade).text.append("Рошан ").append_int(std::max<int64_t>(p, 0)).append("%");
    return;
  }
  const std::optional<double> rk = rec.rosh_kill;
  if (!rk || alive != 0.0) return;
  const double lo = *rk + 480 * k, hi = *rk + 660 * k;
  if (lo > now) {
    rows.add("rosh_color", "#a1a1a1", fade).text.append("Рошан ").append_clock(seconds_until(lo, now));
  } else {
    rows.add("rosh_color", "#ffb224", fade).text.append("Рошан ≤").append_clock(seconds_until(hi, now));
  }
}

void aegis_row(TimerRows& rows, const SceneRecord& rec, double now, float fade) {
  const std::optional<double> ae = rec.aegis_end;
  const std::string_view holder = rec.aegis_holder;
  if (ae && *ae > now) {
    rows.add("item_aegis", "#ff9b9e", fade).text.append("Аегис ").append_clock(seconds_until(*ae, now));
  } else if (!holder.empty()) {
    rows.add("item_aegis", "#ff9b9e", fade).text.append("Аегис ").append_display_name(hero_short_name(holder));
  }
}

// The stored glyph end is kept up whatever the switch, so a box faded back in resumes its count.
std::optional<double> glyph_end(Scene& scene, const SceneRecord& rec, bool has_snap) {
  const std::optional<double> gl = has_snap ? rec.glyph : std::nullopt;
  if (gl && *gl > 0) return scene.store_countdown("gl", *gl + rec.time);
  return scene.store_countdown("gl", std::nullopt);
}

// The box width: the text is measured with every digit an "8", so a box keeps its width while
// its digits count down and the width cache holds one entry per shape of clock.
float timer_item_width(const DrawCtx& ctx, float s, std::string_view icon, std::string_view text) {
  std::array<char, 384> widest;
  const size_t n = std::min(text.size(), widest.size());
  for (size_t i = 0; i < n; ++i) widest[i] = (text[i] >= '0' && text[i] <= '9') ? '8' : text[i];
  const float tw = text_width(FONT_SEMIBOLD, {widest.data(), n}, round_half_away(12 * s));
  const float ih = round_half_away(14 * s);
  const std::optional<ImVec2> size = ctx.textures.image_size(icon);
  const float iw = size ? round_half_away(ih * size->x / size->y) : ih;
  return round_half_away(iw + tw + 3 * round_half_away(6 * s));
}

}  // namespace

void Scene::draw_timers(DrawCtx& ctx, const Json& snap, const LayerFrame& f) {
  const SceneSettings& cfg = scene_settings(ctx);
  const SceneRecord& rec = scene_record(ctx, snap);
  const bool has_snap = rec.filled;
  const double now = f.now;
  TimerRows rows;

  const float f_rosh = cfg.timer_rosh;
  if (f_rosh > 0 && has_snap) roshan_rows(rows, rec, now, f_rosh);
  const float f_aegis = cfg.timer_aegis;
  if (f_aegis > 0 && has_snap) aegis_row(rows, rec, now, f_aegis);
  const std::optional<double> gl_end = glyph_end(ctx.scene, rec, has_snap);
  const float f_glyph = cfg.timer_glyph;
  if (f_glyph > 0 && gl_end && *gl_end > now)
    rows.add("glyph", "#9b9b9f", f_glyph).text.append("Глиф ").append_clock(seconds_until(*gl_end, now));
  const float f_scan = cfg.timer_scan;
  if (f_scan > 0 && has_snap && rec.scans_left > 0) rows.add("scan", "#ededed", f_scan).text.append("Скан есть");
  if (rows.size() == 0) return;

  const PanelRect rect = Scene::panel_rect(ctx, "T", f.rect);
  const float s = rect.s;
  const float pad = round_half_away(6 * s), rh = round_half_away(22 * s), ih = round_half_away(14 * s);
  const float fs = round_half_away(12 * s);
  const size_t n = rows.size();
  float total = pad * static_cast<float>(n - 1);
  for (size_t i = 0; i < n; ++i) {
    rows[i].width = timer_item_width(ctx, s, rows[i].icon, rows[i].text.view());
    total += rows[i].width;
  }

  std::array<ImVec2, 4> places;
  if (ctx.preview && !ctx.clamp) {
    // The menu's preview: one line for one or two boxes, else rows 1–2 and then the rest.
    const size_t lines = n <= 2 ? 1 : 2;
    const float y0 = round_half_away((ctx.height - lines * rh - (lines - 1) * pad) * 0.5f);
    for (size_t line = 0, first = 0; line < lines; ++line) {
      const size_t last = line == 0 ? std::min<size_t>(n, 2) : n;
      float line_width = pad * static_cast<float>(last - first - 1);
      for (size_t i = first; i < last; ++i) line_width += rows[i].width;
      float x = round_half_away((ctx.width - line_width) * 0.5f);
      for (size_t i = first; i < last; ++i) {
        places[i] = {x, y0 + line * (rh + pad)};
        x += rows[i].width + pad;
      }
      first = last;
    }
  } else {
    // Right-aligned on a panel in the right half of the area, so the strip grows away from the edge.
    float x = ctx.width * 0.5f < rect.x + rect.w * 0.5f ? rect.x + rect.w - total : rect.x;
    float y = rect.y;
    if (!ctx.preview) {
      x = round_half_away(x * ctx.scale) / ctx.scale;
      y = round_half_away(y * ctx.scale) / ctx.scale;
    }
    x = std::max(std::min(x, ctx.width - total), 0.0f);
    y = std::max(std::min(y, ctx.height - rh), 0.0f);
    for (size_t i = 0; i < n; ++i) {
      places[i] = {x, y};
      x += rows[i].width + pad;
    }
    if (!ctx.preview) ctx.scene.drawn_panels.set("T", {places[0].x, y, total, rh});
  }

  const float layer_alpha = ctx.alpha;
  const float radius = panel_corner_radius(cfg, 6 * s);
  const PanelLook look = panel_look(cfg, 235);
  for (size_t i = 0; i < n; ++i) {
    TimerRow& row = rows[i];
    ImVec2 p = places[i];
    if (ctx.preview) {
      const double t = ctx.scene.clock();
      NameBuf key("timer:", row.icon);
      auto it = ctx.scene.row_tweens.find(key.view());
      if (it == ctx.scene.row_tweens.end())
        it = ctx.scene.row_tweens.emplace(std::string(key.view()), SlideTween::resting(p.x, p.y, t)).first;
      p = it->second.update(p.x, p.y, t);
    }
    p = {round_half_away(p.x), round_half_away(p.y)};
    ctx.alpha = layer_alpha * row.fade;
    draw_panel_box(ctx, look, {p.x, p.y, row.width, rh}, radius);
    const float iw = ctx.image(row.icon, p.x + pad, p.y + round_half_away((rh - ih) * 0.5f), ih);
    ctx.text(FONT_SEMIBOLD, row.text.view(), fs, parse_hex_color(row.color) & 0x00FFFFFFu, false, 0, 0,
             p.x + 2 * pad + iw, ctx.baseline_centred(FONT_SEMIBOLD, fs, p.y + rh * 0.5f));
  }
  ctx.alpha = layer_alpha;
}

}  // namespace plinq
