#pragma once
// The vertices a drawing surface's area circles and rings added to the draw list last frame,
// kept in the order they were drawn. A mark or a ward that has not moved is drawn with the same
// centre, radius and thickness as in the last frame: its vertices are then copied (in its colour
// of this frame) instead of worked out again by Dear ImGui's anti-aliased fill and stroke, and
// the draw list gets exactly what those would have added.
//
// Interface thread only.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

namespace plinq {

class ShapeCopies {
 public:
  // What fixes a shape's vertices but its colour: which shape, its exact place and sizes.
  using Key = std::array<uint32_t, 7>;

  // At the start of a frame on `list`: shapes count from the first again, and what is kept is
  // forgotten when the list's drawing state (anti-aliasing, fringe, atlas places) changed.
  void begin(const ImDrawList& list);
  // Draws the shape by `draw` (which adds it to `list` in the single colour `colour` through
  // Dear ImGui's path fill or stroke, any number of times), or copies what it added the last frame
  // at this place when `key` is the same.
  template <class F>
  void draw(ImDrawList& list, const Key& key, ImU32 colour, F&& draw) {
    Shape* record = nullptr;
    if (take(list, key, colour, record)) return;
    if (record == nullptr) {
      draw();
      return;
    }
    const Mark before = mark(list);
    draw();
    keep(list, *record, colour, before);
  }

 private:
  struct Shape {
    Key key{};
    bool copyable = false;
    std::vector<ImDrawVert> vertices;  // colour: 1 where the shape's colour goes, 0 where its clear
    std::vector<ImDrawIdx> indices;    // from the shape's first vertex
  };
  // The list's shared data, flags, fringe, white pixel and line places in the atlas, as bits.
  struct ListState {
    const ImDrawListSharedData* data = nullptr;
    std::array<uint32_t, 4 + 4 * (IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 1)> bits{};
    bool operator==(const ListState&) const = default;
  };
  // Where the list stood before a shape was drawn.
  struct Mark {
    int vertices = 0, indices = 0, commands = 0;
    unsigned offset = 0;
  };
  static Mark mark(const ImDrawList& list) {
    return {list.VtxBuffer.Size, list.IdxBuffer.Size, list.CmdBuffer.Size, list._CmdHeader.VtxOffset};
  }
  // True when the shape was copied; else `record` is the place to keep it in once drawn, or none
  // when it is drawn without being kept.
  bool take(ImDrawList& list, const Key& key, ImU32 colour, Shape*& record);
  void keep(ImDrawList& list, Shape& shape, ImU32 colour, const Mark& before);
  static bool copy(ImDrawList& list, const Shape& shape, ImU32 colour);

  std::vector<Shape> shapes_;
  size_t next_ = 0;
  size_t valid_ = 0;
  size_t kept_vertices_ = 0;
  ListState state_;
};

}  // namespace plinq
