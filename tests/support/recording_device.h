#pragma once
// A stand-in for the renderer side of a texture store: it hands out small texture ids and
// records what was made, released and marked linear, so tests can tell which texture a draw
// command uses and at what size it was made.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "gfx/texture_device.h"

namespace plinq::testing {

class RecordingDevice : public TextureDevice {
 public:
  struct Texture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
  };

  uint32_t max_size = 4096;
  bool refuse_all = false;   // as a device that cannot make textures at all
  bool keep_pixels = true;   // off: sizes only, for tests that make many textures
  std::map<ImTextureID, Texture> live;
  std::vector<ImTextureID> released;
  std::set<ImTextureID> linear;
  int created = 0;
  int refused = 0;

  ImTextureID create_texture(uint32_t width, uint32_t height, const uint8_t* rgba) override {
    if (refuse_all || width == 0 || height == 0 || width > max_size || height > max_size) {
      ++refused;
      return 0;
    }
    ImTextureID id = next_++;
    live[id] = {width, height, {}};
    if (keep_pixels) live[id].rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    ++created;
    return id;
  }
  void release_texture(ImTextureID id) override {
    EXPECT_EQ(live.erase(id), 1u) << "texture " << id << " released twice or never made";
    released.push_back(id);
  }
  void mark_linear(ImTextureID id) override {
    EXPECT_TRUE(live.count(id)) << "marked an unknown texture";
    linear.insert(id);
  }
  uint32_t max_texture_size() const override { return max_size; }

  const Texture& at(ImTextureID id) const { return live.at(id); }
  // What the live textures would hold on a GPU.
  size_t live_bytes() const {
    size_t n = 0;
    for (const auto& [id, t] : live) n += static_cast<size_t>(t.width) * t.height * 4;
    return n;
  }
  const Texture* find(ImTextureID id) const {
    auto it = live.find(id);
    return it == live.end() ? nullptr : &it->second;
  }

 private:
  ImTextureID next_ = 1;
};

}  // namespace plinq::testing
