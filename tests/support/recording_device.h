#pragma once
// A stand-in for the renderer side of a texture store: it hands out small texture ids and
// records what was made, released and marked linear, so tests can read which texture a draw
// command uses and at what size it was made.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "gfx/texture_device.h"

namespace plinq::test {

class RecordingDevice : public TextureDevice {
 public:
  struct Made {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
  };

  uint32_t max_size = 8192;
  std::map<ImTextureID, Made> textures;  // live ones
  std::vector<ImTextureID> released;
  std::set<ImTextureID> linear;
  int refused = 0;  // requests beyond max_size or of zero size

  ImTextureID create_texture(uint32_t width, uint32_t height, const uint8_t* rgba) override {
    if (width == 0 || height == 0 || width > max_size || height > max_size) {
      ++refused;
      return 0;
    }
    ImTextureID id = next_++;
    Made& m = textures[id];
    m.width = width;
    m.height = height;
    if (rgba != nullptr) m.rgba.assign(rgba, rgba + size_t(width) * height * 4);
    return id;
  }
  void release_texture(ImTextureID id) override {
    textures.erase(id);
    released.push_back(id);
  }
  void mark_linear(ImTextureID id) override { linear.insert(id); }
  uint32_t max_texture_size() const override { return max_size; }

  const Made* find(ImTextureID id) const {
    auto it = textures.find(id);
    return it == textures.end() ? nullptr : &it->second;
  }

 private:
  ImTextureID next_ = 1;
};

}  // namespace plinq::test
