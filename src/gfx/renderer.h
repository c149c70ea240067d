#pragma once
// One window's renderer: draws Dear ImGui draw data into the window with premultiplied output,
// serves Dear ImGui's texture requests and makes the textures the texture store uploads. The
// owner presents the frame itself. The build has one: OpenGL 3.3 core here, Direct3D 11 on
// Windows (renderer_d3d11.h), with the same interface and rules. No GL or Direct3D header here,
// so the core can hold a renderer without seeing either.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/renderer_core.h"
#include "gfx/texture_device.h"
#include "platform/platform.h"

namespace plinq {

// Red, green, blue, alpha; the overlay clears to all zeros (fully transparent).
using ClearColor = std::array<float, 4>;

// What a window's owner needs of its renderer every frame; tests use a stand-in.
class FrameRenderer : public TextureDevice {
 public:
  // Serves the texture requests, clears to `clear` and draws the draw data (none: clear only).
  virtual void render(ImDrawData* draw_data, const ClearColor& clear) = 0;
  // The drawing size in physical pixels; nothing happens when it is unchanged.
  virtual void resize(uint32_t width, uint32_t height) = 0;
};

}  // namespace plinq

#ifdef _WIN32
#include "gfx/renderer_d3d11.h"
#else
namespace plinq {

class Renderer final : public FrameRenderer, private TextureRequestSink {
 public:
  // Set-up failures (no GL 3.3 core, a shader that does not compile) are fatal and name the
  // failed call.
  Renderer(platform::GlSurface& surface, uint32_t width, uint32_t height);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void render(ImDrawData* draw_data, const ClearColor& clear) override;
  void resize(uint32_t width, uint32_t height) override;

  // Point sampled until marked linear. A zero size or one beyond max_texture_size() gives 0.
  ImTextureID create_texture(uint32_t width, uint32_t height, const uint8_t* rgba) override;
  void release_texture(ImTextureID id) override;
  // The filter belongs to the texture itself, so a texture made later under a reused name
  // starts point sampled again.
  void mark_linear(ImTextureID id) override;
  uint32_t max_texture_size() const override { return max_texture_size_; }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint64_t vertex_capacity() const { return vertex_capacity_; }
  uint64_t index_capacity() const { return index_capacity_; }
  // The frame drawn since the last present as RGBA8, top row first (for tests).
  std::vector<uint8_t> read_back();

 private:
  ImTextureID create_request_texture(const ImTextureData& tex) override;
  void update_request_texture(ImTextureID id, const ImTextureData& tex) override;
  void destroy_request_texture(ImTextureID id) override;

  void grow_buffers(const ImDrawData& data);
  void upload(const ImDrawData& data);
  void set_pipeline();

  platform::GlSurface& surface_;
  // GL object names (GLuint) and the uniform location (GLint).
  uint32_t program_ = 0;
  int32_t projection_location_ = -1;
  uint32_t vertex_array_ = 0;
  uint32_t vertex_buffer_ = 0;
  uint32_t index_buffer_ = 0;
  uint64_t vertex_capacity_ = 0;
  uint64_t index_capacity_ = 0;
  uint32_t width_;
  uint32_t height_;
  uint32_t max_texture_size_ = 0;
  RequestTextures request_textures_;
};

}  // namespace plinq
#endif
