// How large the map pages' previews draw the minimap picture, so that the loading screen can
// make it ready at exactly those sizes.
#include <algorithm>
#include <cmath>

#include "menu/menu.h"

namespace plinq {

const std::array<PreviewMapPage, 8> PREVIEW_MAP_PAGES = {{{"fog", 640, 0, 0.52f, 0.40f},
                                                          {"tp", 0, 1040, 0.46f, 0.41f},
                                                          {"charge", 440, 0, 0.55f, 0.42f},
                                                          {"smoke", 800, 0, 0.46f, 0.40f},
                                                          {"scan", 900, 0, 0.70f, 0.40f},
                                                          {"wards", 0, 1040, 0.48f, 0.43f},
                                                          {"lotus", 0, 1200, 0.20f, 0.28f},
                                                          {"wis", 0, 1200, 0.20f, 0.46f}}};

float preview_map_side(const PreviewMapPage& page, float box_w, float box_h) {
  if (page.zoomed <= 0) return page.fixed_side;
  const float z = std::fmax(box_w / 406, box_h / 330);  // a NaN side gives way to the other
  return round_half_away(page.zoomed * z);
}

std::vector<uint32_t> Menu::preview_map_sizes(const SettingsStore&) const {
  std::vector<uint32_t> sizes;
  for (const PreviewMapPage& page : PREVIEW_MAP_PAGES)
    sizes.push_back(whole_pixels(preview_map_side(page, PREVIEW_BOX_W, PREVIEW_BOX_H) * scale));
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

}  // namespace plinq
