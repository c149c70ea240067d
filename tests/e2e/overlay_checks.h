#pragma once
// What the end-to-end tests expect on the screen, shared by the Linux program and the Windows one
// under wine: the demo match in its default places, and the test pattern's pixels. With no
// compositor (Xvfb) the overlay's transparent parts show black and the rest its premultiplied
// colours.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/xvfb.h"

namespace plinq::e2e {

// The screen of the demo-match tests.
constexpr int W = 1920, H = 1080;

struct Box {
  int x, y, w, h;
};

// The default places on a 1920 × 1080 screen: the minimap frame in the bottom-left corner, the
// timers above it, the notifications above those and the enemies to its right.
constexpr Box MINIMAP{5, 813, 262, 262};
constexpr Box TIMERS{5, 785, 300, 22};
constexpr Box NOTIFICATIONS{5, 651, 260, 100};
constexpr Box ENEMIES{273, 941, 74, 134};

// A screenshot as 8-bit RGB.
struct Shot {
  std::vector<uint8_t> rgb;

  bool valid() const { return rgb.size() == static_cast<size_t>(W) * H * 3; }
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * W + x) * 3]; }
  int count(const Box& b, const std::function<bool(const uint8_t*)>& pick) const {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) n += pick(at(x, y)) ? 1 : 0;
    return n;
  }
};

inline bool lit(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > 24; }
// The light grey of a card's title (#ededed) and the timers' texts.
inline bool bright(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 200; }
// Orange, however faint: red well above blue.
inline bool orange_tint(const uint8_t* p) { return p[0] >= p[2] + 10 && p[1] > p[2]; }
// A strongly coloured pixel: a card's accent bar, a placeholder icon.
inline bool coloured(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80; }

// The root window now, as 8-bit RGB; `png` keeps it as a picture to look at, `raw` is scratch.
inline Shot screenshot(const std::string& png, const std::string& raw) {
  Shot shot;
  const std::string bytes = screenshot_rgb(png, raw);
  shot.rgb.assign(bytes.begin(), bytes.end());
  return shot;
}

// What a player must see on one screenshot; empty when everything is there.
inline std::string demo_match_missing(const Shot& shot) {
  std::ostringstream out;
  // Notifications: the newest card at the panel's bottom, its accent bar on the left edge and
  // its title in light grey.
  const Box newest{NOTIFICATIONS.x, NOTIFICATIONS.y + NOTIFICATIONS.h - 30, NOTIFICATIONS.w, 30};
  const Box bar{newest.x, newest.y + 7, 2, 16};
  if (shot.count(bar, coloured) < bar.w * bar.h * 3 / 4) out << "no accent bar of a card at (5, 728); ";
  if (shot.count(newest, bright) < 20) out << "no card title at (5, 721); ";

  // Map layers: marks inside the minimap frame, among them the demo's observer ward (its faint
  // orange vision disc, 22 pixels in radius, at a third across and 44 % down).
  if (int n = shot.count(MINIMAP, coloured); n < 500) out << "only " << n << " coloured pixels in the minimap frame; ";
  const Box ward{MINIMAP.x + 78, MINIMAP.y + 105, 20, 20};
  if (shot.count(ward, orange_tint) < 300) out << "no observer ward's vision at (93, 928); ";

  // Timers: the strip of boxes starts at the panel's place (it is as wide as its boxes, so it
  // may run past the 300-pixel rectangle), each with an icon and a coloured text.
  if (shot.count(TIMERS, lit) < 1000 || shot.count(TIMERS, coloured) < 300) out << "no timers at (5, 785); ";
  if (shot.count({TIMERS.x, TIMERS.y + 2, 1, TIMERS.h - 4}, lit) < TIMERS.h - 8) out << "no timer box edge at x 5; ";

  // Enemies: five rows of icons to the right of the frame, the panel's bottom on the frame's.
  if (int n = shot.count(ENEMIES, coloured); n < ENEMIES.w * ENEMIES.h / 5)
    out << "only " << n << " coloured pixels in the enemies panel; ";

  // Nothing outside the minimap frame and the panels.
  const struct {
    Box box;
    const char* what;
  } blank[] = {
      {{0, 0, W, NOTIFICATIONS.y - 2}, "above the notifications"},
      {{0, NOTIFICATIONS.y + NOTIFICATIONS.h + 2, W, TIMERS.y - 2 - (NOTIFICATIONS.y + NOTIFICATIONS.h + 2)},
       "between the notifications and the timers"},
      {{300, NOTIFICATIONS.y - 2, W - 300, NOTIFICATIONS.h + 4}, "right of the cards"},
      {{600, TIMERS.y - 2, W - 600, TIMERS.h + 4}, "right of the timers"},
      {{ENEMIES.x + ENEMIES.w + 2, MINIMAP.y - 2, W - (ENEMIES.x + ENEMIES.w + 2), H - MINIMAP.y + 2},
       "right of the enemies panel"},
  };
  for (const auto& b : blank)
    if (int n = shot.count(b.box, lit); n > 0) out << n << " pixels drawn " << b.what << "; ";
  return out.str();
}

// The test pattern (tests/e2e/overlay_pattern.cpp) on a 1024 x 640 screen.
constexpr int PATTERN_W = 1024, PATTERN_H = 640;
struct PatternPixel {
  int x, y;
  std::vector<int> rgb;
  const char* what;
};
inline const std::vector<PatternPixel>& pattern_pixels() {
  static const std::vector<PatternPixel> PIXELS = {
      {10, 10, {0, 0, 0}, "transparent background"},
      {140, 90, {230, 40, 40}, "red rectangle"},
      {360, 90, {20, 100, 30}, "half-transparent green, premultiplied"},
      {480, 90, {60, 120, 255}, "outline's left edge"},
      {580, 90, {0, 0, 0}, "inside the outline"},
      {140, 260, {255, 220, 0}, "yellow disc"},
      {360, 260, {0, 0, 0}, "inside the ring"},
      {490, 190, {255, 0, 0}, "checker, first cell"},
      {530, 190, {0, 0, 255}, "checker, second cell"},
      {530, 230, {255, 0, 0}, "checker, next row"},
      {140, 420, {200, 80, 255}, "clipped disc inside the clip"},
      {140, 440, {0, 0, 0}, "clipped disc below the clip"},
  };
  return PIXELS;
}

// An RGB pixel of a screenshot, read through ImageMagick; empty when it cannot be read.
inline std::vector<int> screenshot_pixel(const std::string& png, int x, int y) {
  std::string txt = png + ".txt";
  std::string cmd = "convert '" + png + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                    " -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: > '" + txt + "'";
  if (run_command(cmd) != 0) return {};
  std::istringstream in(read_file(txt));
  int r = -1, g = -1, b = -1;
  in >> r >> g >> b;
  return {r, g, b};
}

}  // namespace plinq::e2e
