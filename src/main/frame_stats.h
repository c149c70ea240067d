#pragma once
// Timings of the frame loop's own steps, for measuring the program as it really runs (the GL
// work between frames leaves the caches cold, which no benchmark of the scene alone shows).
// Built in only with the CMake option PLINQ_FRAME_STATS; otherwise every call does nothing.
// With it, each pass writes one line to stderr (gathered and written four times a second):
//   frame <steady ns> <scene ns> <imgui render ns> <renderer ns> <present ns> <presented 0/1>
// where scene is Scene::update + Scene::draw, imgui render is ImGui::Render, renderer is
// Renderer::render and present the swap.
#include <chrono>

namespace plinq {

class FrameStats {
 public:
  using Clock = std::chrono::steady_clock;

  // The marks of one pass, in this order.
  void scene_start();
  void scene_end();
  void imgui_end();
  void renderer_end();
  void pass_end(bool presented);

 private:
  Clock::time_point marks_[4]{};
};

}  // namespace plinq
