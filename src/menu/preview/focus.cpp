// What each page's preview shows: the part of the minimap picture a map page zooms onto, or the
// panels of a screen page, and the settings copy reshaped so only that page's layers draw there.
#include <algorithm>
#include <cmath>
#include <utility>

#include "menu/menu.h"
#include "menu/preview/preview.h"

namespace plinq {

namespace {

struct LayPlace {
  std::string_view key;  // empty: unused slot
  int x, y;
  double s;
};

struct FocusRow {
  std::string_view id;
  bool map;
  float zoomed;      // the side is this times the box's zoom; 0 for a fixed side
  float fixed_side;  // logical pixels
  float fx, fy;      // the map point, as fractions from the top-left, put in the box's centre
  std::array<std::string_view, 3> kept;  // the layers left on; empty slots unused
  std::array<LayPlace, 3> lay;
  bool clamp;
};

// The first row also stands for every page not listed.
constexpr std::array<FocusRow, 12> PREVIEW_FOCUS = {{
    {"fog", true, 640, 0, 0.52f, 0.40f, {"fog"}, {}, false},
    {"tp", true, 0, 1040, 0.46f, 0.41f, {"tp"}, {}, false},
    {"charge", true, 440, 0, 0.55f, 0.42f, {"charge"}, {}, false},
    {"wards", true, 0, 1040, 0.48f, 0.43f, {"wards", "wardr"}, {}, false},
    {"smoke", true, 800, 0, 0.46f, 0.40f, {"smoke"}, {}, false},
    {"scan", true, 900, 0, 0.70f, 0.40f, {"scan"}, {}, false},
    {"lotus", true, 0, 1200, 0.20f, 0.28f, {"lotus"}, {}, false},
    {"wis", true, 0, 1200, 0.20f, 0.46f, {"wis"}, {}, false},
    {"timers", false, 0, 0, 0, 0, {"timers"}, {{{"T", 0, 0, 1.5625}}}, false},
    {"enemy", false, 0, 0, 0, 0, {"enemy"}, {{{"E", 0, 0, 2}}}, false},
    {"toasts", false, 0, 0, 0, 0, {"toasts"}, {{{"N", 0, 33, 1.25}}}, false},
    {"look", false, 0, 0, 0, 0, {"timers", "toasts", "enemy"},
     {{{"T", 14, 16, 1}, {"N", 14, 76, 1}, {"E", 122, 190, 1.25}}}, true},
}};

const FocusRow& focus_row(std::string_view page) {
  for (const FocusRow& row : PREVIEW_FOCUS)
    if (row.id == page) return row;
  return PREVIEW_FOCUS[0];
}

float focus_side(const FocusRow& row, float w, float h) {
  if (row.zoomed <= 0) return row.fixed_side;
  const float z = std::fmax(w / 406, h / 330);  // a NaN side gives way to the other
  return round_half_away(row.zoomed * z);
}

Json lay_json(const FocusRow& row) {
  Json lay = Json::object();
  for (const LayPlace& p : row.lay) {
    if (p.key.empty()) continue;
    // Whole scales stay integers, as the calibration writes them.
    Json s = p.s == std::floor(p.s) ? Json(static_cast<int64_t>(p.s)) : Json(p.s);
    lay[std::string(p.key)] = {{"x", p.x}, {"y", p.y}, {"s", std::move(s)}};
  }
  return lay;
}

bool kept(const FocusRow& row, std::string_view layer) {
  return !layer.empty() && std::find(row.kept.begin(), row.kept.end(), layer) != row.kept.end();
}

// The map square of a map page: its side and its top-left corner relative to the box's.
struct MapPlace {
  float side, x, y;
};
MapPlace map_place(const FocusRow& row, float w, float h) {
  const float side = focus_side(row, w, h);
  return {side, round_half_away(w * 0.5f - side * row.fx), round_half_away(h * 0.5f - side * row.fy)};
}

Json rect_json(const FocusRow& row, float w, float h) {
  if (row.map) {
    const MapPlace m = map_place(row, w, h);
    return {{"x", preview_number(m.x)}, {"y", preview_number(m.y)}, {"w", preview_number(m.side)},
            {"h", preview_number(m.side)}};
  }
  // A minimap frame as wide as the box lying just below it: the panels sit at its top.
  return {{"x", 0}, {"y", preview_number(h)}, {"w", preview_number(w)}, {"h", preview_number(w)}};
}

}  // namespace

// A row's "rect" and "lay" for one box, made once: an edit lends them to the tree it reshapes
// and takes them back on undo, so drawing a preview builds no JSON. Values lent out already (an
// edit inside another) are made afresh for the inner edit.
struct PreviewFocusEdit::Values {
  float w = 0, h = 0;
  bool made = false, lent = false;
  Json rect, lay;
};

namespace {

PreviewFocusEdit::Values& focus_values(const FocusRow& row) {
  static std::array<PreviewFocusEdit::Values, PREVIEW_FOCUS.size()> values;
  return values[static_cast<size_t>(&row - PREVIEW_FOCUS.data())];
}

}  // namespace

const std::array<std::string_view, 8> PREVIEW_MAP_PAGES = {"fog",  "tp",    "charge", "smoke",
                                                           "scan", "wards", "lotus",  "wis"};

PreviewFocusEdit::PreviewFocusEdit(std::string_view page, Json& root, float w, float h) : root_(root) {
  const FocusRow& row = focus_row(page);
  if (row.map) {
    const MapPlace m = map_place(row, w, h);
    shows_map = true;
    map_side = m.side;
    map_x = m.x;
    map_y = m.y;
  } else {
    clamp_panels = row.clamp;
  }
  Json rect, lay;
  Values& v = focus_values(row);
  // A NaN side compares unequal, so such a box is made each time.
  if (!v.lent && !(v.made && v.w == w && v.h == h)) {
    v = {w, h, true, false, rect_json(row, w, h), lay_json(row)};
  }
  if (!v.lent && v.w == w && v.h == h) {
    lent_ = &v;
    v.lent = true;
    rect = std::move(v.rect);
    lay = std::move(v.lay);
  } else {
    rect = rect_json(row, w, h);
    lay = lay_json(row);
  }
  if (!root_.is_object()) root_ = Json::object();
  swap_in("rect", std::move(rect), rect_);
  swap_in("lay", std::move(lay), lay_);

  if (auto layers = root_.find("layers"); layers != root_.end() && layers->is_object()) {
    layers_edited_ = true;
    size_t i = 0;
    for (auto& [key, on] : layers->items()) {
      const bool keep = kept(row, key);
      const bool shown = keep && (!on.is_boolean() || on.get<bool>());
      Json old = std::exchange(on, shown);
      if (i < layers_inline_.size()) layers_inline_[i] = std::move(old);
      else layers_.push_back(std::move(old));
      ++i;
    }
    layers_count_ = i;
  }
  if (auto enemy = root_.find("enemy"); enemy != root_.end() && enemy->is_object()) {
    // The preview has no chosen abilities to show, so a choice shows the ultimates.
    // Compared and rewritten as texts: a JSON comparison would make a JSON text first.
    auto abil = enemy->find("abil");
    if (abil != enemy->end() && abil->is_string() && abil->get_ref<const std::string&>() == "custom") {
      abil->get_ref<std::string&>() = "ult";
      abil_custom_ = true;
    }
  }
}

void PreviewFocusEdit::swap_in(const char* key, Json value, Saved& saved) {
  auto it = root_.find(key);
  saved.present = it != root_.end();
  if (saved.present) saved.value = std::exchange(*it, std::move(value));
  else root_.emplace(key, std::move(value));
}

Json PreviewFocusEdit::swap_back(const char* key, Saved& saved) {
  auto it = root_.find(key);
  if (it == root_.end()) it = root_.emplace(key, nullptr).first;
  Json lent = std::move(*it);
  if (saved.present) *it = std::move(saved.value);
  else root_.erase(it);
  return lent;
}

void PreviewFocusEdit::undo() {
  Json rect = swap_back("rect", rect_), lay = swap_back("lay", lay_);
  if (lent_ != nullptr) {
    lent_->rect = std::move(rect);
    lent_->lay = std::move(lay);
    lent_->lent = false;
    lent_ = nullptr;
  }
  if (layers_edited_) {
    size_t i = 0;
    for (auto& [key, on] : root_["layers"].items()) {
      if (i == layers_count_) break;
      on = std::move(i < layers_inline_.size() ? layers_inline_[i] : layers_[i - layers_inline_.size()]);
      ++i;
    }
  }
  if (abil_custom_) {
    Json& abil = root_["enemy"]["abil"];
    if (abil.is_string()) abil.get_ref<std::string&>() = "custom";
    else abil = "custom";
  }
}

PreviewFocus preview_focus(std::string_view page, const Json& settings, float w, float h) {
  Json copy = settings;
  PreviewFocusEdit edit(page, copy, w, h);
  PreviewFocus focus{edit.shows_map, edit.map_side, edit.map_x, edit.map_y, copy, edit.clamp_panels};
  edit.undo();  // gives the lent values back
  return focus;
}

std::vector<uint32_t> Menu::preview_map_sizes(const SettingsStore&) const {
  // The sides depend on the box alone, so no settings copy is made for them.
  std::vector<uint32_t> sizes;
  for (std::string_view page : PREVIEW_MAP_PAGES)
    sizes.push_back(whole_pixels(focus_side(focus_row(page), PREVIEW_BOX_W, PREVIEW_BOX_H) * scale));
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

}  // namespace plinq
