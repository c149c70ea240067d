#pragma once
// The renderer's rules apart from the GPU calls: serving Dear ImGui's texture requests, growing
// the vertex and index buffers, and turning draw commands into draw calls with GL scissors. The
// OpenGL renderer runs them; tests run them against a recording stand-in.
#include <imgui.h>

#include <cstdint>
#include <unordered_map>

#include "base/num.h"

namespace plinq {

// Slack added whenever a buffer has to grow; buffers never shrink.
inline constexpr uint64_t VERTEX_SLACK = 4096;
inline constexpr uint64_t INDEX_SLACK = 8192;

// The capacity a buffer needs for `needed` elements: unchanged while it fits.
constexpr uint64_t grown_capacity(uint64_t capacity, uint64_t needed, uint64_t slack) {
  return needed > capacity ? needed + slack : capacity;
}

// What the rules ask of the GPU for Dear ImGui's own textures (its font atlas).
class TextureRequestSink {
 public:
  virtual ~TextureRequestSink() = default;
  // 0 when the texture cannot be made; it is then drawn as nothing.
  virtual ImTextureID create_request_texture(const ImTextureData& tex) = 0;
  virtual void update_request_texture(ImTextureID id, const ImTextureData& tex) = 0;
  virtual void destroy_request_texture(ImTextureID id) = 0;
};

// The textures made for Dear ImGui, by the texture's UniqueID.
using RequestTextures = std::unordered_map<int, ImTextureID>;

// Creates, updates (whole) and destroys textures as the draw data's list asks. A destroy
// waits until the texture has gone unused for at least one frame.
void serve_texture_requests(ImVector<ImTextureData*>* textures, RequestTextures& made,
                            TextureRequestSink& gpu);

// A clip rectangle in the top-left origin (Direct3D's scissor): each side truncated toward zero
// and saturated, NaN as 0; an inverted one is empty.
struct ScissorRect {
  int32_t left, top, right, bottom;
  bool operator==(const ScissorRect&) const = default;
};

struct DrawCall {
  // Scissor in GL's bottom-left origin; width and height are never negative.
  int32_t scissor_x, scissor_y, scissor_w, scissor_h;
  // The same clip in the top-left origin.
  ScissorRect clip;
  ImTextureID texture;
  uint32_t count;
  uint32_t first_index;  // into the frame's index buffer
  int32_t base_vertex;   // into the frame's vertex buffer
};

// Copies the vertices and indices of every list back to back in list order, as the draw calls
// address them, into buffers of at least TotalVtxCount and TotalIdxCount elements.
void copy_draw_lists(const ImDrawData& data, ImDrawVert* vertices, ImDrawIdx* indices);

// The texture a command draws with, whether it names Dear ImGui's texture data or a plain id.
inline ImTextureID command_texture(const ImDrawCmd& cmd) {
  return cmd.TexRef._TexData != nullptr ? cmd.TexRef._TexData->TexID : cmd.TexRef._TexID;
}

// Scissor from a clip rectangle (x1, y1, x2, y2 in top-left pixels), truncated and saturated.
DrawCall scissor_call(const ImVec4& clip, uint32_t framebuffer_height);

// Calls f(const DrawCall&) for each command that draws: one with indices and a texture (a
// command without a texture draws nothing). Lists are laid back to back in list order, as they
// are uploaded. User callbacks are never run.
template <class F>
void for_each_draw_call(const ImDrawData& data, uint32_t framebuffer_height, F&& f) {
  uint64_t vtx_base = 0, idx_base = 0;
  for (const ImDrawList* list : data.CmdLists) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.ElemCount == 0) continue;
      ImTextureID tex = command_texture(cmd);
      if (tex == ImTextureID_Invalid) continue;
      DrawCall call = scissor_call(cmd.ClipRect, framebuffer_height);
      call.texture = tex;
      call.count = cmd.ElemCount;
      call.first_index = static_cast<uint32_t>(idx_base + cmd.IdxOffset);
      call.base_vertex = static_cast<int32_t>(vtx_base + cmd.VtxOffset);
      f(static_cast<const DrawCall&>(call));
    }
    vtx_base += static_cast<uint64_t>(list->VtxBuffer.Size);
    idx_base += static_cast<uint64_t>(list->IdxBuffer.Size);
  }
}

}  // namespace plinq
