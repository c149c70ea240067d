#pragma once
// A headless Dear ImGui context for drawing tests: display size set, vertex offsets and texture
// requests "served" (the harness acknowledges them the way a renderer would), no renderer and no
// input. Tests draw into the foreground draw list and read it back with the functions below.
// Link plinq_main, which makes the overlay's context.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/overlay_imgui.h"

namespace plinq::testing {

// Answers one of Dear ImGui's texture requests as a GPU renderer would, handing out next_id.
inline void serve_texture_request(ImTextureData* tex, ImTextureID& next_id) {
  if (tex->Status == ImTextureStatus_WantCreate) {
    tex->SetTexID(next_id++);
    tex->SetStatus(ImTextureStatus_OK);
  } else if (tex->Status == ImTextureStatus_WantUpdates) {
    tex->SetStatus(ImTextureStatus_OK);
  } else if (tex->Status == ImTextureStatus_WantDestroy && tex->UnusedFrames > 0) {
    tex->SetTexID(ImTextureID_Invalid);
    tex->SetStatus(ImTextureStatus_Destroyed);
  }
}

class ImguiHarness {
 public:
  // The context is made exactly as the overlay's (physical pixels).
  explicit ImguiHarness(float width = 1920, float height = 1080, uint32_t max_texture_size = 4096) {
    previous_ = ImGui::GetCurrentContext();
    context_ = create_overlay_imgui(width, height, max_texture_size);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  }
  ~ImguiHarness() {
    ImGui::SetCurrentContext(context_);
    if (in_frame_) ImGui::EndFrame();
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
  }
  ImguiHarness(const ImguiHarness&) = delete;
  ImguiHarness& operator=(const ImguiHarness&) = delete;

  // Starts a frame and gives its (empty) foreground draw list.
  ImDrawList* begin_frame() {
    ImGui::SetCurrentContext(context_);
    if (in_frame_) end_frame();
    ImGui::NewFrame();
    in_frame_ = true;
    serve_texture_requests();
    return ImGui::GetForegroundDrawList();
  }
  // Renders the frame; its draw data stays readable until the next begin_frame.
  ImDrawData* end_frame() {
    ImGui::SetCurrentContext(context_);
    ImGui::Render();
    in_frame_ = false;
    serve_texture_requests();
    return ImGui::GetDrawData();
  }
  ImDrawList* draw_list() const { return ImGui::GetForegroundDrawList(); }
  ImGuiContext* context() const { return context_; }

  // Answers Dear ImGui's own texture requests (the font atlas) as a renderer would. The list a
  // renderer reads is built at the end of a frame, so a frame's atlas is served from the atlas
  // itself as well, and draw commands read back mid-frame already carry its id.
  void serve_texture_requests() {
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) serve_texture_request(tex, next_atlas_id_);
    for (ImTextureData* tex : ImGui::GetIO().Fonts->TexList) serve_texture_request(tex, next_atlas_id_);
  }

  // Ids handed to Dear ImGui's own textures: far from the small ids test devices hand out.
  static constexpr ImTextureID ATLAS_ID_BASE = ImTextureID(1) << 48;

 private:
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* context_ = nullptr;
  bool in_frame_ = false;
  ImTextureID next_atlas_id_ = ATLAS_ID_BASE;
};

// ---- reading a draw list back

// A command's texture id without Dear ImGui's assert on textures not served yet.
inline ImTextureID command_texture(const ImDrawCmd& cmd) {
  return cmd.TexRef._TexData != nullptr ? cmd.TexRef._TexData->TexID : cmd.TexRef._TexID;
}

struct CommandView {
  ImTextureID texture;
  ImVec4 clip_rect;
  unsigned elem_count, idx_offset, vtx_offset;
};

// The commands that draw something, in order.
inline std::vector<CommandView> commands(const ImDrawList& list) {
  std::vector<CommandView> out;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.ElemCount == 0 || cmd.UserCallback != nullptr) continue;
    out.push_back({command_texture(cmd), cmd.ClipRect, cmd.ElemCount, cmd.IdxOffset, cmd.VtxOffset});
  }
  return out;
}

// One primitive as a draw-list call left it: a connected run of triangles.
struct Shape {
  ImTextureID texture = 0;
  ImVec4 clip_rect;
  ImVec2 min{1e30f, 1e30f}, max{-1e30f, -1e30f};        // bounding box of its vertices
  ImVec2 uv_min{1e30f, 1e30f}, uv_max{-1e30f, -1e30f};
  ImU32 colour = 0;                                    // the first vertex's colour
  std::vector<ImU32> colours;                          // every distinct colour, in first-seen order
  unsigned vertices = 0, triangles = 0;
  ImVec2 size() const { return {max.x - min.x, max.y - min.y}; }
};

// Splits the list into shapes: every draw-list call appends its own block of vertices, so a
// triangle whose vertices all lie past the current shape's starts the next one.
inline std::vector<Shape> shapes(const ImDrawList& list) {
  std::vector<Shape> out;
  for (const CommandView& cmd : commands(list)) {
    unsigned first = 0, top = 0;  // vertex range of the current shape
    for (unsigned i = 0; i + 2 < cmd.elem_count; i += 3) {
      unsigned v[3];
      for (unsigned k = 0; k < 3; ++k) v[k] = cmd.vtx_offset + list.IdxBuffer[static_cast<int>(cmd.idx_offset + i + k)];
      unsigned lo = std::min({v[0], v[1], v[2]}), hi = std::max({v[0], v[1], v[2]});
      if (i == 0 || lo >= top) {
        out.emplace_back();
        out.back().texture = cmd.texture;
        out.back().clip_rect = cmd.clip_rect;
        first = lo;
        top = lo;
      }
      Shape& s = out.back();
      ++s.triangles;
      for (unsigned vi : v) {
        const ImDrawVert& vert = list.VtxBuffer[static_cast<int>(vi)];
        s.min = {std::min(s.min.x, vert.pos.x), std::min(s.min.y, vert.pos.y)};
        s.max = {std::max(s.max.x, vert.pos.x), std::max(s.max.y, vert.pos.y)};
        s.uv_min = {std::min(s.uv_min.x, vert.uv.x), std::min(s.uv_min.y, vert.uv.y)};
        s.uv_max = {std::max(s.uv_max.x, vert.uv.x), std::max(s.uv_max.y, vert.uv.y)};
        if (std::find(s.colours.begin(), s.colours.end(), vert.col) == s.colours.end()) s.colours.push_back(vert.col);
      }
      first = std::min(first, lo);
      top = std::max(top, hi + 1);
      s.vertices = top - first;
      s.colour = list.VtxBuffer[static_cast<int>(first)].col;
    }
  }
  return out;
}

// The shapes drawn with one texture (images, icons and texts: each is one textured shape).
inline std::vector<Shape> shapes_with_texture(const ImDrawList& list, ImTextureID texture) {
  std::vector<Shape> out;
  for (Shape& s : shapes(list))
    if (s.texture == texture) out.push_back(std::move(s));
  return out;
}

// The shapes drawn with textures other than Dear ImGui's own (what the texture store handed out).
inline std::vector<Shape> textured_shapes(const ImDrawList& list) {
  std::vector<Shape> out;
  for (Shape& s : shapes(list))
    if (s.texture != 0 && s.texture < ImguiHarness::ATLAS_ID_BASE) out.push_back(std::move(s));
  return out;
}

// The shapes drawn with Dear ImGui's font atlas (plain geometry: circles, lines, rectangles).
inline std::vector<Shape> untextured_shapes(const ImDrawList& list) {
  std::vector<Shape> out;
  for (Shape& s : shapes(list))
    if (s.texture >= ImguiHarness::ATLAS_ID_BASE) out.push_back(std::move(s));
  return out;
}

// A place in the list, to read back only what was added after it.
struct Mark {
  int vertices = 0, indices = 0;
};
inline Mark mark(const ImDrawList& list) { return {list.VtxBuffer.Size, list.IdxBuffer.Size}; }
inline int vertices_since(const ImDrawList& list, Mark m) { return list.VtxBuffer.Size - m.vertices; }
inline int indices_since(const ImDrawList& list, Mark m) { return list.IdxBuffer.Size - m.indices; }

inline ImU32 alpha_of(ImU32 colour) { return colour >> IM_COL32_A_SHIFT; }

}  // namespace plinq::testing
