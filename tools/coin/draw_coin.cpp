// plinq-draw-coin OUT.png: draws the built-in gold coin picture ("g_coin", 122 x 122) with the
// program's own path rasteriser. Its output is committed as assets/g_coin.png and embedded.
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include "text/raster.h"

using namespace plinq;

namespace {

constexpr uint32_t SIZE = 122;
constexpr float C = SIZE / 2.0f;

using Colour = std::array<float, 4>;  // straight alpha, 0..1
using Paint = std::function<Colour(float x, float y)>;

Colour hex(uint32_t rgb, float alpha = 1.0f) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
}

Colour mix(const Colour& a, const Colour& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Colour c;
  for (int i = 0; i < 4; ++i) c[i] = a[i] + (b[i] - a[i]) * t;
  return c;
}

// An arc of the circle around (cx, cy) from angle a0 to a1 (radians, y down), in cubic pieces
// of at most a quarter turn.
void add_arc(Path& p, float cx, float cy, float r, float a0, float a1, bool start) {
  int pieces = static_cast<int>(std::ceil(std::fabs(a1 - a0) / (std::numbers::pi_v<float> / 2)));
  float step = (a1 - a0) / static_cast<float>(pieces);
  float k = 4.0f / 3.0f * std::tan(step / 4);
  if (start) p.move_to(cx + r * std::cos(a0), cy + r * std::sin(a0));
  for (int i = 0; i < pieces; ++i) {
    float t0 = a0 + step * static_cast<float>(i), t1 = t0 + step;
    float x0 = std::cos(t0), y0 = std::sin(t0), x1 = std::cos(t1), y1 = std::sin(t1);
    p.curve_to(cx + r * (x0 - k * y0), cy + r * (y0 + k * x0), cx + r * (x1 + k * y1), cy + r * (y1 - k * x1),
               cx + r * x1, cy + r * y1);
  }
}

Path circle(float r) {
  Path p;
  add_arc(p, C, C, r, 0, 2 * std::numbers::pi_v<float>, true);
  p.close();
  return p;
}

Path star(float cx, float cy, float outer, float inner) {
  Path p;
  for (int i = 0; i < 10; ++i) {
    float a = -std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
    float r = i % 2 == 0 ? outer : inner;
    float x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0) p.move_to(x, y); else p.line_to(x, y);
  }
  p.close();
  return p;
}

class Canvas {
 public:
  Canvas() : px_(SIZE * SIZE, Colour{0, 0, 0, 0}) {}

  // The paint laid over the picture wherever the mask covers it.
  void draw(const std::vector<uint8_t>& mask, const Paint& paint) {
    for (uint32_t y = 0; y < SIZE; ++y)
      for (uint32_t x = 0; x < SIZE; ++x) {
        size_t i = y * SIZE + x;
        if (mask[i] == 0) continue;
        Colour top = paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        float at = top[3] * static_cast<float>(mask[i]) / 255.0f;
        Colour& under = px_[i];
        float a = at + under[3] * (1 - at);
        for (int k = 0; k < 3; ++k) under[k] = a > 0 ? (top[k] * at + under[k] * under[3] * (1 - at)) / a : 0;
        under[3] = a;
      }
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    out.reserve(px_.size() * 4);
    for (const Colour& c : px_)
      for (float v : c) out.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    return out;
  }

 private:
  std::vector<Colour> px_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plinq-draw-coin OUT.png\n");
    return 2;
  }
  Canvas canvas;
  // Rim: darker towards the bottom, as if lit from above.
  canvas.draw(fill_path(circle(59.5f), SIZE, SIZE),
              [](float, float y) { return mix(hex(0xE2A73A), hex(0x8C5B12), y / SIZE); });
  // Face: a highlight at the top left fading to deep gold.
  canvas.draw(fill_path(circle(51.0f), SIZE, SIZE), [](float x, float y) {
    float d = std::hypot(x - 42, y - 40) / 80.0f;
    return mix(hex(0xFFE58A), hex(0xD9961F), d);
  });
  canvas.draw(stroke_path(circle(45.0f), SIZE, SIZE, 2.0f, 4.0f), [](float, float) { return hex(0xA8711A, 0.8f); });
  // The mark: a star stamped into the face, lit along its lower right edge.
  canvas.draw(fill_path(star(C + 1.2f, C + 1.6f, 30, 12.5f), SIZE, SIZE),
              [](float, float) { return hex(0xFFF1B8, 0.9f); });
  canvas.draw(fill_path(star(C, C, 30, 12.5f), SIZE, SIZE),
              [](float, float y) { return mix(hex(0xB8780F), hex(0xD08F1C), (y - 31) / 56); });
  // A glint along the upper left of the rim.
  Path glint;
  add_arc(glint, C, C, 55.5f, std::numbers::pi_v<float> * 1.05f, std::numbers::pi_v<float> * 1.45f, true);
  canvas.draw(stroke_path(glint, SIZE, SIZE, 2.5f, 4.0f), [](float, float) { return hex(0xFFFFFF, 0.55f); });

  std::vector<uint8_t> rgba = canvas.bytes();
  if (!stbi_write_png(argv[1], SIZE, SIZE, 4, rgba.data(), SIZE * 4)) {
    std::fprintf(stderr, "plinq-draw-coin: stbi_write_png %s failed\n", argv[1]);
    return 1;
  }
  return 0;
}
