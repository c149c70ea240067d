// Panel layout: the placement of the three panels from the working "lay" and the target frame
// (the scene's own rule), their boxes on the screen, the write-back of a moved or scaled panel,
// the wheel scaling and the settings the preview scene is drawn with.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "calib/calib.h"
#include "config/settings.h"

namespace plinq {
namespace {

// A 32-bit value as a JSON floating-point number; not finite: null.
Json json_float(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }

size_t panel_index(std::string_view key) {
  for (size_t i = 0; i < CALIB_PANELS.size(); ++i)
    if (CALIB_PANELS[i].key == key) return i;
  return 2;
}

}  // namespace

PanelRect Calib::panel_rect(std::string_view key) const {
  return place_panel(lay, CALIB_PANELS[panel_index(key)].key, target_rect, screen_w, screen_h);
}

std::array<PanelRect, 3> calib_panel_rects(const Calib& calib) {
  std::array<PanelRect, 3> boxes;
  for (size_t i = 0; i < CALIB_PANELS.size(); ++i) {
    const PanelRect p = calib.panel_rect(CALIB_PANELS[i].key);
    const PanelRect& shown = calib.shown_panels[i];
    const float r = shown.s > 0 ? p.s / shown.s : 1.0f;
    if (const auto& m = calib.measured[i]) {
      boxes[i] = {p.x + (m->x - shown.x) * r, p.y + (m->y - shown.y) * r, m->w * r, m->h * r, p.s};
    } else {
      boxes[i] = {p.x, p.y, shown.w * r, shown.h * r, p.s};
    }
  }
  return boxes;
}

void Calib::set_measured(const DrawnPanels& drawn) {
  for (size_t i = 0; i < CALIB_PANELS.size(); ++i) {
    const PanelBox* box = drawn.find(CALIB_PANELS[i].key);
    measured[i] = box ? std::optional<PanelBox>(*box) : std::nullopt;
  }
}

void Calib::store_panel(std::string_view key, float x, float y, float s) {
  if (!lay.is_object()) lay = Json::object();
  lay[std::string(key)] = Json{{"x", json_float(round_half_away(x))},
                               {"y", json_float(round_half_away(y))},
                               {"s", json_float(round_half_away(100 * s) / 100)}};
}

void Calib::wheel(float mx, float my, float dir) {
  if (mode != CalibMode::Open) return;
  const std::array<PanelRect, 3> boxes = calib_panel_rects(*this);
  // The first box under the pointer in the order T, N, E.
  size_t i = 0;
  while (i < boxes.size() && !(boxes[i].x <= mx && mx < boxes[i].x + boxes[i].w && boxes[i].y <= my &&
                               my < boxes[i].y + boxes[i].h))
    ++i;
  if (i == boxes.size()) return;
  const std::string_view key = CALIB_PANELS[i].key;
  const PanelRect p = panel_rect(key);
  const float s2 = std::min(std::max(p.s + 0.05f * dir, 0.6f), 2.0f);
  const PanelRect& b = boxes[i];
  const float f = s2 / p.s;
  const float nw = b.w * f, nh = b.h * f;
  // An edge near the screen's side stays put, otherwise the centre does.
  auto grow = [](float start, float size, float next, float screen) {
    if (start <= 24) return start;
    if (start + size >= screen - 24) return start + size - next;
    return start + (size - next) / 2;
  };
  const float x = std::max(std::min(grow(b.x, b.w, nw, screen_w), screen_w - nw), 0.0f);
  const float y = std::max(std::min(grow(b.y, b.h, nh, screen_h), screen_h - nh), 0.0f);
  const PanelRect& shown = shown_panels[i];
  float ox = 0, oy = 0;
  if (const auto& m = measured[i]) {
    ox = m->x - shown.x;
    oy = m->y - shown.y;
  }
  const float q = s2 / std::max(shown.s, 0.01f);
  store_panel(key, x - ox * q, y - oy * q, s2);
}

Json Calib::preview_settings(const SettingsStore& settings) const {
  Json root = settings.root;
  root["rect"] = Json{{"x", json_float(shown_rect.x)},
                      {"y", json_float(shown_rect.y)},
                      {"w", json_float(shown_rect.w)},
                      {"h", json_float(shown_rect.h)}};
  Json shown = Json::object();
  for (size_t i = 0; i < CALIB_PANELS.size(); ++i) {
    const PanelRect& p = shown_panels[i];
    shown[std::string(CALIB_PANELS[i].key)] = Json{{"x", json_float(p.x)}, {"y", json_float(p.y)}, {"s", json_float(p.s)}};
  }
  root["lay"] = std::move(shown);
  // Only the three panel layers are drawn under the calibration.
  Json& layers = root["layers"];
  if (layers.is_object()) {
    for (auto it = layers.begin(); it != layers.end(); ++it)
      it.value() = it.key() == "enemy" || it.key() == "timers" || it.key() == "toasts";
  }
  return root;
}

}  // namespace plinq
