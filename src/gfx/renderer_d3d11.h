#pragma once
// The renderer of the Windows build (gfx/renderer.h includes it): Direct3D 11 with one built-in
// HLSL pair, a premultiplied swap chain shown through DirectComposition, and where composition
// is missing (wine) a flip-model swap chain of the window itself. The window's present() shows
// the frame. Direct3D stays inside renderer_d3d11.cpp.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace plinq {

class Renderer final : public FrameRenderer, private TextureRequestSink {
 public:
  // Set-up failures (no device, a shader that does not compile) are fatal and name the failed
  // call with its result code; missing composition is reported once on stderr and is not.
  Renderer(platform::GlSurface& surface, uint32_t width, uint32_t height);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void render(ImDrawData* draw_data, const ClearColor& clear) override;
  void resize(uint32_t width, uint32_t height) override;

  // Point sampled until marked linear. A zero size or one beyond max_texture_size() gives 0.
  ImTextureID create_texture(uint32_t width, uint32_t height, const uint8_t* rgba) override;
  void release_texture(ImTextureID id) override;
  // A texture made later at a released texture's address starts point sampled again.
  void mark_linear(ImTextureID id) override;
  uint32_t max_texture_size() const override;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint64_t vertex_capacity() const { return vertex_capacity_; }
  uint64_t index_capacity() const { return index_capacity_; }
  // The frame drawn since the last present as RGBA8, top row first (for tests).
  std::vector<uint8_t> read_back();
  // False when the swap chain is the window's own, because composition was unavailable.
  bool composed() const;

 private:
  struct Device;

  ImTextureID create_request_texture(const ImTextureData& tex) override;
  void update_request_texture(ImTextureID id, const ImTextureData& tex) override;
  void destroy_request_texture(ImTextureID id) override;

  void grow_buffers(const ImDrawData& data);
  void upload(const ImDrawData& data);
  void set_pipeline();
  void draw_commands(const ImDrawData& data);

  std::unique_ptr<Device> d3d_;
  uint64_t vertex_capacity_ = 0;
  uint64_t index_capacity_ = 0;
  uint32_t width_;
  uint32_t height_;
  RequestTextures request_textures_;
  // Shader-resource views sampled with the linear filter; every other one is point sampled.
  std::unordered_set<ImTextureID> linear_textures_;
};

}  // namespace plinq
