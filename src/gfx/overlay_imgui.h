#pragma once
// The overlay's Dear ImGui context: a draw-list builder only (no .ini, no log, no input), with
// vertex offsets and texture requests served by the renderer and the default font.
#include <imgui.h>

#include <cstdint>

namespace plinq {

// Creates the context and leaves it current.
ImGuiContext* create_overlay_imgui(float width, float height, uint32_t max_texture_size);

// Whether a frame's draw data draws nothing and asks nothing of the renderer (no texture to
// create, update or destroy): rendering it only clears the window.
bool draw_data_idle(const ImDrawData* data);

// Dear ImGui's frame delta in seconds: never negative, at least 0.0001.
float frame_delta_seconds(double elapsed_seconds);

}  // namespace plinq
