#include "scene/shape_copies.h"

#include <imgui_internal.h>

#include <algorithm>
#include <bit>

namespace plinq {

namespace {

// Bounds what is kept (about 3 MB at most), whatever a snapshot puts on the map.
constexpr size_t SHAPES_MAX = 1024, KEPT_VERTICES_MAX = 1u << 17;

}  // namespace

void ShapeCopies::begin(const ImDrawList& list) {
  ListState now;
  now.data = list._Data;
  now.bits[0] = static_cast<uint32_t>(list.Flags);
  now.bits[1] = std::bit_cast<uint32_t>(list._FringeScale);
  if (list._Data != nullptr) {
    now.bits[2] = std::bit_cast<uint32_t>(list._Data->TexUvWhitePixel.x);
    now.bits[3] = std::bit_cast<uint32_t>(list._Data->TexUvWhitePixel.y);
    if (const ImVec4* lines = list._Data->TexUvLines) {
      for (size_t i = 0; i <= IM_DRAWLIST_TEX_LINES_WIDTH_MAX; ++i) {
        now.bits[4 + 4 * i] = std::bit_cast<uint32_t>(lines[i].x);
        now.bits[5 + 4 * i] = std::bit_cast<uint32_t>(lines[i].y);
        now.bits[6 + 4 * i] = std::bit_cast<uint32_t>(lines[i].z);
        now.bits[7 + 4 * i] = std::bit_cast<uint32_t>(lines[i].w);
      }
    }
  }
  if (!(now == state_)) valid_ = 0;
  state_ = now;
  next_ = 0;
}

bool ShapeCopies::take(ImDrawList& list, const Key& key, ImU32 colour, Shape*& record) {
  record = nullptr;
  // Clear, Dear ImGui draws nothing: such a shape keeps no place.
  if ((colour & IM_COL32_A_MASK) == 0) return false;
  // Past the shapes kept, the first one again: a pass that did not begin (a layer drawn by
  // itself) drawing them over.
  if (next_ >= valid_ && valid_ > 0 && shapes_[0].key == key) next_ = 0;
  if (next_ >= SHAPES_MAX) return false;
  const size_t at = next_++;
  if (at < valid_ && shapes_[at].key == key) return shapes_[at].copyable && copy(list, shapes_[at], colour);
  // Another shape from here on: what follows is drawn anew, and kept again.
  valid_ = at;
  if (shapes_.size() <= at) shapes_.resize(at + 1);
  Shape& shape = shapes_[at];
  kept_vertices_ -= std::min(kept_vertices_, shape.vertices.size());
  shape.key = key;
  shape.copyable = false;
  shape.vertices.clear();
  shape.indices.clear();
  valid_ = at + 1;
  record = &shape;
  return false;
}

void ShapeCopies::keep(ImDrawList& list, Shape& shape, ImU32 colour, const Mark& before) {
  const int vertices = list.VtxBuffer.Size - before.vertices;
  // Kept only when it is what a copy can give again: all in the same command at the same vertex
  // offset, every vertex in the colour or in its clear form.
  if (list.CmdBuffer.Size != before.commands || list._CmdHeader.VtxOffset != before.offset || vertices <= 0 ||
      kept_vertices_ + static_cast<size_t>(vertices) > KEPT_VERTICES_MAX)
    return;
  const ImU32 clear = colour & ~IM_COL32_A_MASK;
  const auto first = static_cast<ImDrawIdx>(list._VtxCurrentIdx - static_cast<unsigned>(vertices));
  shape.vertices.assign(list.VtxBuffer.Data + before.vertices, list.VtxBuffer.Data + list.VtxBuffer.Size);
  shape.indices.assign(list.IdxBuffer.Data + before.indices, list.IdxBuffer.Data + list.IdxBuffer.Size);
  const bool one_colour = std::all_of(shape.vertices.begin(), shape.vertices.end(),
                                      [&](const ImDrawVert& v) { return v.col == colour || v.col == clear; });
  const bool own_vertices = std::all_of(shape.indices.begin(), shape.indices.end(), [&](ImDrawIdx i) {
    return i >= first && static_cast<unsigned>(i - first) < static_cast<unsigned>(vertices);
  });
  if (!one_colour || !own_vertices) {
    shape.vertices.clear();
    shape.indices.clear();
    return;
  }
  for (ImDrawVert& v : shape.vertices) v.col = v.col == colour ? 1 : 0;
  for (ImDrawIdx& i : shape.indices) i = static_cast<ImDrawIdx>(i - first);
  kept_vertices_ += shape.vertices.size();
  shape.copyable = true;
}

bool ShapeCopies::copy(ImDrawList& list, const Shape& shape, ImU32 colour) {
  const auto n = static_cast<unsigned>(shape.vertices.size());
  // Where the vertices could pass 16-bit indices, Dear ImGui starts a new command with a vertex
  // offset at the reservation that would; a shape stroked in several reservations (a dashed ring)
  // must then be drawn as it is, so that the new command begins where it would.
  if (sizeof(ImDrawIdx) == 2 && list._VtxCurrentIdx + n >= (1u << 16) && (list.Flags & ImDrawListFlags_AllowVtxOffset))
    return false;
  const ImU32 clear = colour & ~IM_COL32_A_MASK;
  list.PrimReserve(static_cast<int>(shape.indices.size()), static_cast<int>(n));
  ImDrawVert* out = list._VtxWritePtr;
  for (const ImDrawVert& v : shape.vertices) *out++ = {v.pos, v.uv, v.col != 0 ? colour : clear};
  const auto first = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
  ImDrawIdx* out_idx = list._IdxWritePtr;
  for (ImDrawIdx i : shape.indices) *out_idx++ = static_cast<ImDrawIdx>(first + i);
  list._VtxWritePtr = out;
  list._IdxWritePtr = out_idx;
  list._VtxCurrentIdx += n;
  return true;
}

}  // namespace plinq
