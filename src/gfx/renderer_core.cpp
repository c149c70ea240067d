/*
 * Holds the parts of drawing a frame that need no GPU calls of their own. Texture requests are
 * carried out through a sink, with a map from UniqueID to texture remembering what was made; draw
 * lists are joined into one vertex and one index array; clip rectangles become scissors.
 */
#include "gfx/renderer_core.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace plinq {

void serve_texture_requests(ImVector<ImTextureData*>* textures, RequestTextures& made,
                            TextureRequestSink& gpu) {
  if (textures == nullptr) return;
  for (ImTextureData* tex : *textures) {
    switch (tex->Status) {
      case ImTextureStatus_WantCreate: {
        auto old = made.find(tex->UniqueID);
        // A repeated create for the same UniqueID replaces the earlier texture, which would
        // otherwise leak.
        if (old != made.end()) {
          gpu.destroy_request_texture(old->second);
          made.erase(old);
        }
        ImTextureID id = gpu.create_request_texture(*tex);
        // A refused texture is not recorded but still becomes OK, so later updates skip it and
        // commands using it are not drawn.
        if (id != ImTextureID_Invalid) made.emplace(tex->UniqueID, id);
        tex->SetTexID(id);
        tex->SetStatus(ImTextureStatus_OK);
        break;
      }
      case ImTextureStatus_WantUpdates: {
        auto it = made.find(tex->UniqueID);
        if (it != made.end()) gpu.update_request_texture(it->second, *tex);
        tex->SetStatus(ImTextureStatus_OK);
        break;
      }
      case ImTextureStatus_WantDestroy: {
        // Still in use by the frame being drawn: try again next frame.
        if (tex->UnusedFrames <= 0) break;
        auto it = made.find(tex->UniqueID);
        if (it != made.end()) {
          gpu.destroy_request_texture(it->second);
          made.erase(it);
        }
        tex->SetTexID(ImTextureID_Invalid);
        tex->SetStatus(ImTextureStatus_Destroyed);
        break;
      }
      default:
        break;
    }
  }
}

void copy_draw_lists(const ImDrawData& data, ImDrawVert* vertices, ImDrawIdx* indices) {
  // for_each_draw_call advances its bases over the same lists in the same order, so the two must
  // change together.
  for (const ImDrawList* list : data.CmdLists) {
    std::memcpy(vertices, list->VtxBuffer.Data, list->VtxBuffer.Size * sizeof(ImDrawVert));
    std::memcpy(indices, list->IdxBuffer.Data, list->IdxBuffer.Size * sizeof(ImDrawIdx));
    vertices += list->VtxBuffer.Size;
    indices += list->IdxBuffer.Size;
  }
}

DrawCall scissor_call(const ImVec4& clip, uint32_t framebuffer_height) {
  // Kept in 64 bits because the difference of two saturated sides can exceed 32 bits.
  const int64_t x1 = saturate<int32_t>(clip.x), y1 = saturate<int32_t>(clip.y);
  const int64_t x2 = saturate<int32_t>(clip.z), y2 = saturate<int32_t>(clip.w);
  auto fit = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  DrawCall call{};
  call.clip = {static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2), static_cast<int32_t>(y2)};
  call.scissor_x = fit(x1);
  // In a framebuffer 600 high, a clip from y 100 to 300 starts at 300 from the bottom and is 200
  // high.
  call.scissor_y = fit(static_cast<int64_t>(framebuffer_height) - y2);
  call.scissor_w = fit(std::max<int64_t>(0, x2 - x1));
  call.scissor_h = fit(std::max<int64_t>(0, y2 - y1));
  return call;
}

}  // namespace plinq
