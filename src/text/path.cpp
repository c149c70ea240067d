// Path building: the commands a glyph outline or a shape is made of, in pixels.
#include <algorithm>
#include <cmath>

#include "text/raster.h"

namespace plinq {

// Drawing calls are recorded as two parallel lists, verbs and points, which readers walk together:
// Move and Line take one point, Quad two, Cubic three, Close and Split none. Each call must
// therefore push exactly its verb's points. One non-finite coordinate marks the path for good.
void Path::push(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) finite_ = false;
  points_.push_back({x, y});
}

// start_ survives close and allow_split, so a segment after either resumes from the last subpath's
// start.
void Path::ensure_subpath() {
  if (open_) return;
  verbs_.push_back(Verb::Move);
  push(start_.x, start_.y);
  open_ = true;
}

void Path::move_to(float x, float y) {
  verbs_.push_back(Verb::Move);
  push(x, y);
  start_ = {x, y};
  open_ = true;
}

void Path::line_to(float x, float y) {
  ensure_subpath();
  verbs_.push_back(Verb::Line);
  push(x, y);
}

void Path::quad_to(float cx, float cy, float x, float y) {
  ensure_subpath();
  verbs_.push_back(Verb::Quad);
  push(cx, cy);
  push(x, y);
}

void Path::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  ensure_subpath();
  verbs_.push_back(Verb::Cubic);
  push(c1x, c1y);
  push(c2x, c2y);
  push(x, y);
}

void Path::close() {
  if (!open_) return;
  verbs_.push_back(Verb::Close);
  open_ = false;
}

// Clearing open_ makes the next segment emit its own Move, which parse relies on because it ends
// the subpath at a split.
void Path::allow_split() {
  if (verbs_.empty() || verbs_.back() == Verb::Split) return;
  verbs_.push_back(Verb::Split);
  open_ = false;
}

void Path::add_round_rect(float x, float y, float w, float h, float rx, float ry) {
  // Written negated so that a NaN size also returns here, leaving the path unchanged.
  if (!(w > 0) || !(h > 0)) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) ||
      !std::isfinite(rx) || !std::isfinite(ry)) {
    finite_ = false;
    return;
  }
  rx = std::clamp(rx, 0.0f, w / 2);
  ry = std::clamp(ry, 0.0f, h / 2);
  // Cubic approximation of a quarter ellipse.
  constexpr float K = 0.5522847498f;
  const float kx = rx * K, ky = ry * K;
  const float r = x + w, b = y + h;
  const bool round = rx > 0 && ry > 0;
  move_to(x + rx, y);
  // Skipped when the corners meet: width 20 with rx 15 clamps to 10, leaving no straight edge.
  if (x + rx < r - rx) line_to(r - rx, y);
  if (round) curve_to(r - rx + kx, y, r, y + ry - ky, r, y + ry);
  if (y + ry < b - ry) line_to(r, b - ry);
  if (round) curve_to(r, b - ry + ky, r - rx + kx, b, r - rx, b);
  if (x + rx < r - rx) line_to(x + rx, b);
  if (round) curve_to(x + rx - kx, b, x, b - ry + ky, x, b - ry);
  if (y + ry < b - ry) line_to(x, y + ry);
  if (round) curve_to(x, y + ry - ky, x + rx - kx, y, x + rx, y);
  close();
}

}  // namespace plinq
