/*
 * Sets up a Dear ImGui context for one drawing surface, decides whether a frame's draw data leaves
 * the renderer anything to do, and turns elapsed time into a usable frame delta.
 */
#include "gfx/overlay_imgui.h"

#include <algorithm>
#include <limits>

namespace plinq {

ImGuiContext* create_overlay_imgui(float width, float height, uint32_t max_texture_size) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Vertex offsets let one draw list pass 65,536 vertices although its indices are 16-bit.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset | ImGuiBackendFlags_RendererHasTextures;
  io.DisplaySize = ImVec2(width, height);
  // Keeps Dear ImGui's own atlas within what the renderer can make.
  int max_size = static_cast<int>(std::min<uint32_t>(max_texture_size, std::numeric_limits<int>::max()));
  ImGui::GetPlatformIO().Renderer_TextureMaxWidth = max_size;
  ImGui::GetPlatformIO().Renderer_TextureMaxHeight = max_size;
  io.Fonts->AddFontDefault();
  return context;
}

bool draw_data_idle(const ImDrawData* data) {
  if (data == nullptr) return true;
  if (data->TotalVtxCount > 0) return false;
  // Wanted creates, updates and destroys count as work even without vertices, since rendering is
  // what serves them.
  if (data->Textures != nullptr)
    for (const ImTextureData* tex : *data->Textures)
      if (tex->Status != ImTextureStatus_OK && tex->Status != ImTextureStatus_Destroyed) return false;
  return true;
}

float frame_delta_seconds(double elapsed_seconds) {
  // NaN fails the comparison too, so it ends at the floor like zero.
  float dt = elapsed_seconds > 0.0 ? static_cast<float>(elapsed_seconds) : 0.0f;
  return std::max(dt, 0.0001f);
}

}  // namespace plinq
