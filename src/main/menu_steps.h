#pragma once
// main's side of the menu: the loading screen after Menu::create, and the menu's steps in each
// pass of the frame loop (its commands, the status and base it shows and posts to, its frame, and
// what it asks of main: a new watch code, the end of the run).
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/settings.h"
#include "data/stream_state.h"
#include "gfx/texture_store.h"
#include "main/frame_loop.h"
#include "menu/menu.h"
#include "platform/platform.h"

namespace plinq {

// The loading bar's part for the pictures (the rest follows the map sizes, each weighing as much
// as twelve pictures).
float loading_share(uint32_t total, size_t map_sizes);
// The bar while pictures arrive: the part of `total` no longer pending, of `share`. Counted in
// floats and held within 0..share: more may be pending than at the start.
float loading_progress(uint32_t total, uint32_t pending, float share);

struct LoadingParts {
  platform::Platform& platform;
  Menu& menu;
  TextureStore& overlay_textures;  // preloaded already
  SettingsStore& settings;
  ImGuiContext* overlay_ctx;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// Waits at most 20 s for the pictures of both stores, drawing loading frames, then lets the menu
// make the map sizes; then opens the code dialog when no code is stored. False when the run must
// end instead (the overlay was closed or the process asked to stop meanwhile).
bool run_loading_screen(const LoadingParts& parts);

class MenuSteps final : public LoopMenu {
 public:
  MenuSteps(Menu& menu, std::shared_ptr<StreamState> stream, std::shared_ptr<StreamGeneration> generation,
            std::string default_base);

  void pump(SettingsStore& settings) override;
  void frame(SettingsStore& settings, ImGuiContext* overlay_ctx) override;
  bool quit(SettingsStore& settings) override;
  bool take_calibration_request() override;
  void calibration_started() override;
  void calibration_ended() override;

 private:
  Menu& menu_;
  std::shared_ptr<StreamState> stream_;
  std::shared_ptr<StreamGeneration> generation_;
  std::string default_base_;
};

}  // namespace plinq
