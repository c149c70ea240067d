#pragma once
// A texture device that makes every texture without keeping pixels, as a renderer's upload
// would, for benchmarks that draw with real texture stores.
#include <cstdint>

#include "gfx/texture_device.h"

namespace plinq::bench {

class NullDevice : public TextureDevice {
 public:
  ImTextureID create_texture(uint32_t, uint32_t, const uint8_t*) override { return next_++; }
  void release_texture(ImTextureID) override {}
  void mark_linear(ImTextureID) override {}
  uint32_t max_texture_size() const override { return 16384; }

 private:
  ImTextureID next_ = 1;
};

}  // namespace plinq::bench
