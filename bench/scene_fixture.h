#pragma once
// What the scene benchmarks share: a device that makes textures without keeping them and the
// pictures of the demo match filed as loaded.
#include <algorithm>
#include <string>
#include <string_view>

#include "data/samples.h"
#include "gfx/texture_store.h"

namespace plinq::bench {

// Makes every texture without keeping pixels, as a renderer's upload would.
class NullDevice : public TextureDevice {
 public:
  ImTextureID create_texture(uint32_t, uint32_t, const uint8_t*) override { return next_++; }
  void release_texture(ImTextureID) override {}
  void mark_linear(ImTextureID) override {}
  uint32_t max_texture_size() const override { return 16384; }

 private:
  ImTextureID next_ = 1;
};

// Every picture the demo match can ask for, filed as loaded, so frames draw real textures.
inline void load_demo_pictures(TextureStore& store) {
  RgbaImage square;
  square.width = square.height = 32;
  square.pixels.assign(32 * 32 * 4, 200);
  auto file = [&](std::string_view name) { store.image_insert(name, square); };
  std::string_view rest = HERO_NAMES;
  while (!rest.empty()) {
    size_t end = std::min(rest.find('\n'), rest.size());
    std::string hero(rest.substr(0, end));
    std::erase(hero, ' ');
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (hero.empty()) continue;
    file("mm_" + hero);
    file("portrait_" + hero);
  }
  for (std::string_view icon : PRELOAD_ICONS) file(icon);
  for (const SampleHero& hero : DEMO_HEROES)
    for (std::string_view ability : hero.abilities) file("spell_" + std::string(ability));
}

}  // namespace plinq::bench
