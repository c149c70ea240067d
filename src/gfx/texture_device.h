#pragma once
// What the texture store and the drawing code need of a window's renderer: making, releasing and
// marking textures. The OpenGL renderer implements it; tests use a recording stand-in.
#include <imgui.h>

#include <cstdint>

namespace plinq {

class TextureDevice {
 public:
  virtual ~TextureDevice() = default;

  // A new texture from RGBA8 pixels (straight alpha, rows top to bottom, 4 * width bytes each).
  // 0 when it cannot be made (a zero size or one beyond the device's maximum): the caller then
  // has no texture and draws nothing, never a fatal error.
  virtual ImTextureID create_texture(uint32_t width, uint32_t height, const uint8_t* rgba) = 0;
  virtual void release_texture(ImTextureID id) = 0;
  // Sample this texture with the linear filter from now on (the default is point sampling).
  virtual void mark_linear(ImTextureID id) = 0;
  virtual uint32_t max_texture_size() const = 0;
};

}  // namespace plinq
