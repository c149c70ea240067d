// The previews' copy of the settings, brought one frame closer to the settings themselves: a
// switch fades, a number or a colour eases, everything else follows at once.
#include <cmath>

#include "menu/preview/preview.h"

namespace plinq {

namespace {

constexpr float BOOL_FADE_SECONDS = 0.18f;
constexpr float NUMBER_SNAP = 0.02f, CHANNEL_SNAP = 2;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two characters as one base-16 byte; anything else (a byte of a multi-byte character included)
// counts as 0.
int hex_pair(char hi, char lo) {
  const int a = hex_digit(hi), b = hex_digit(lo);
  return a < 0 || b < 0 ? 0 : a * 16 + b;
}

bool is_colour(const Json& v) {
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  return s.size() == 7 && s[0] == '#';
}

void ease_bool(Json& current, const Json& target, PreviewEaseContext& ctx) {
  const bool on = target.get<bool>();
  ctx.id.assign("pv:").append(ctx.path);
  float& v = ctx.anims.at(ctx.id, on ? 1.0f : 0.0f);
  const float before = v;
  v = clampf(v + (on ? ctx.dt : -ctx.dt) / BOOL_FADE_SECONDS, 0, 1);
  // Turned off, it stays drawn until its fade has run out.
  if (current.get<bool>() != (v > 0)) ctx.changed = true;
  current = v > 0;
  if (v != before) ctx.changed = true;
  // Found first: the map's own insert would make a node only to drop it again. An entry there
  // already holds this same fade's last value, so only a moved fade changes it.
  Json eased = preview_number(v * v * (3 - 2 * v));
  auto& flat = ctx.flat.get_ref<Json::object_t&>();
  if (auto it = flat.find(ctx.path); it != flat.end()) {
    it->second = std::move(eased);
  } else {
    flat.emplace(ctx.path, std::move(eased));
    ctx.changed = true;
  }
  ++ctx.flat_written;
}

void ease_number(Json& current, const Json& target, PreviewEaseContext& ctx) {
  const float c = static_cast<float>(*json_number(current)), t = static_cast<float>(*json_number(target));
  const float n = std::fabs(c - t) < NUMBER_SNAP ? t : c + ctx.k * (t - c);
  if (!(n == t)) ctx.animating = true;
  // An integer becomes a float (the same number, another form) once.
  if (!(n == c) || !current.is_number_float()) ctx.changed = true;
  current = preview_number(n);
}

void ease_colour(Json& current, const Json& target, PreviewEaseContext& ctx) {
  std::string& cur = current.get_ref<std::string&>();
  const std::string& tgt = target.get_ref<const std::string&>();
  if (cur.size() != 7) {
    cur = tgt;
    ctx.changed = true;
    return;
  }
  if (cur == tgt) return;
  static constexpr char HEX[] = "0123456789abcdef";
  char out[7] = {'#'};
  for (size_t i = 1; i < 7; i += 2) {
    const float m = static_cast<float>(hex_pair(cur[i], cur[i + 1]));
    const float o = static_cast<float>(hex_pair(tgt[i], tgt[i + 1]));
    const float n = std::fabs(m - o) < CHANNEL_SNAP ? o : m + ctx.k * (o - m);
    if (!(n == o)) ctx.animating = true;
    uint8_t b = saturate<uint8_t>(round_half_away(static_cast<double>(n)));
    // The copy keeps whole channels only, so a step that rounds back to where it was (at 60 fps
    // two units short, more at higher rates) would stall the colour for good: it moves one.
    if (b == m && n != o) b = static_cast<uint8_t>(m < o ? m + 1 : m - 1);
    out[i] = HEX[b >> 4];
    out[i + 1] = HEX[b & 15];
  }
  if (cur.compare(0, 7, out, 7) != 0) ctx.changed = true;
  cur.assign(out, 7);  // the same length: no new buffer
}

// Anything else follows at once; an equal value is left alone so that nothing is copied.
void follow(Json& current, const Json& target, PreviewEaseContext& ctx) {
  if (current.is_string() && target.is_string()) {
    std::string& cur = current.get_ref<std::string&>();
    const std::string& tgt = target.get_ref<const std::string&>();
    if (cur != tgt) {
      cur = tgt;
      ctx.changed = true;
    }
  } else if (current.type() != target.type() || current != target) {
    current = target;
    ctx.changed = true;
  }
}

void walk(Json& current, const Json& target, PreviewEaseContext& ctx) {
  if (current.is_boolean() && target.is_boolean()) return ease_bool(current, target, ctx);
  if (current.is_number() && target.is_number()) return ease_number(current, target, ctx);
  if (current.is_string() && is_colour(target)) return ease_colour(current, target, ctx);
  if (!current.is_object() || !target.is_object()) return follow(current, target, ctx);
  // Both maps are in key order, so they are walked side by side instead of looked up.
  auto& cur = current.get_ref<Json::object_t&>();
  const auto& tgt = target.get_ref<const Json::object_t&>();
  const size_t depth = ctx.path.size();
  auto it = cur.begin();
  for (const auto& [key, child] : tgt) {
    while (it != cur.end() && it->first < key) ++it;
    if (it == cur.end() || it->first != key) {
      // Appears now: copied at once, so its switches have no fade until the next frame.
      cur.emplace_hint(it, key, child);
      ctx.changed = true;
      continue;
    }
    if (depth > 0) ctx.path += '.';
    ctx.path += key;
    walk(it->second, child, ctx);
    ctx.path.resize(depth);
    ++it;
  }
}

}  // namespace

Json preview_number(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }

void animate_preview(Json& current, const Json& target, std::string_view path, PreviewEaseContext& ctx) {
  if (!ctx.flat.is_object()) ctx.flat = Json::object();
  ctx.path.assign(path);
  walk(current, target, ctx);
}

bool ease_preview_copy(Json& copy, const Json& settings, AnimMap& anims, float dt, bool* changed) {
  PreviewEaseContext ctx{.anims = anims, .k = 1 - std::exp(-dt / 0.07f), .dt = dt};
  // Last frame's "~k" is refilled rather than made anew: every entry is marked stale (null), the
  // walk writes each switch it meets, and what no switch wrote goes.
  bool refilled = false;
  if (copy.is_object()) {
    if (auto k = copy.find("~k"); k != copy.end() && k->is_object()) {
      ctx.flat = std::move(*k);
      refilled = true;
    }
  }
  for (auto& [key, v] : ctx.flat.items()) v = nullptr;
  animate_preview(copy, settings, "", ctx);
  if (ctx.flat_written != ctx.flat.size()) {
    auto& flat = ctx.flat.get_ref<Json::object_t&>();
    std::erase_if(flat, [](const auto& entry) { return entry.second.is_null(); });
    ctx.changed = true;
  }
  if (!refilled) ctx.changed = true;
  copy["~k"] = std::move(ctx.flat);
  if (changed != nullptr) *changed = ctx.changed;
  return ctx.animating;
}

}  // namespace plinq
