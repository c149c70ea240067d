#pragma once
// A stand-in renderer for tests that run Dear ImGui headless: it acknowledges texture requests
// as a GPU renderer would and records what it was asked.
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "gfx/renderer.h"
#include "support/imgui_harness.h"

namespace plinq::testing {

class FakeRenderer final : public FrameRenderer {
 public:
  void render(ImDrawData* data, const ClearColor& clear) override {
    ++renders;
    last_clear = clear;
    last_vertices = data != nullptr ? data->TotalVtxCount : 0;
    if (data == nullptr || data->Textures == nullptr) return;
    for (ImTextureData* tex : *data->Textures) serve_texture_request(tex, next_id);
  }
  void resize(uint32_t w, uint32_t h) override { sizes.push_back({w, h}); }
  ImTextureID create_texture(uint32_t, uint32_t, const uint8_t*) override { return next_id++; }
  void release_texture(ImTextureID) override {}
  void mark_linear(ImTextureID) override {}
  uint32_t max_texture_size() const override { return 16384; }

  struct Size {
    uint32_t w, h;
  };
  int renders = 0;
  int last_vertices = 0;
  ClearColor last_clear{1, 1, 1, 1};
  std::vector<Size> sizes;
  ImTextureID next_id = 1;
};

}  // namespace plinq::testing
