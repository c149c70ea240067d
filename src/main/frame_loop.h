#pragma once
// The frame loop of the interface thread: once per pass it drains the window events, takes the
// latest snapshot, applies a new one to the live scene and draws it, renders and presents the
// overlay (once a second while it stays empty), carries out the overlay toggle, follows the setting
// "monitor", saves changed settings after a quiet period and paces itself to the display.
#include <imgui.h>

#include <chrono>
#include <functional>
#include <memory>

#include "config/settings.h"
#include "data/stream_state.h"
#include "gfx/renderer.h"
#include "gfx/texture_store.h"
#include "main/calib_branch.h"
#include "main/frame_stats.h"
#include "main/monitor.h"
#include "platform/platform.h"

namespace plinq {

// What the live overlay's drawing gets from the loop; the scene builds its drawing context from
// it (with its texture store and scene state).
struct OverlayDraw {
  ImDrawList* draw_list;
  TextureDevice& renderer;
  SettingsStore& settings;
  float scale;   // physical pixels per logical pixel (UI_SCALE)
  float width;   // drawing area in logical pixels
  float height;
};

// The live scene as the loop drives it: update once per new snapshot, draw every frame.
class LiveScene {
 public:
  virtual ~LiveScene() = default;
  virtual void update(const Snapshot& snapshot, SettingsStore& settings, double scene_time) = 0;
  virtual void draw(const OverlayDraw& target, const Snapshot& snapshot, double scene_time,
                    float alpha) = 0;
};

// The menu's share of each pass, in the loop's order; none while there is no menu.
class LoopMenu {
 public:
  virtual ~LoopMenu() = default;
  // Step 9: the menu window's commands; it may withdraw an overlay toggle.
  virtual void pump(SettingsStore& settings) = 0;
  // Step 11: status and base for the menu, its frame on its own context (`overlay_ctx` current
  // again afterwards), and what it asked for.
  virtual void frame(SettingsStore& settings, ImGuiContext* overlay_ctx) = 0;
  // Step 13: true when the run ends here, the tray icon removed and the settings saved.
  virtual bool quit(SettingsStore& settings) = 0;
  // A calibration the menu asked for in its frame; taken, so asked once.
  virtual bool take_calibration_request() = 0;
  // A calibration opens: a menu on screen fades out of the way.
  virtual void calibration_started() = 0;
  // The calibration is over: the menu comes back in front.
  virtual void calibration_ended() = 0;
};

// Everything main owns that the loop uses, lent for the run.
struct OverlayParts {
  platform::Platform& platform;
  platform::OverlayWindow& window;
  FrameRenderer& renderer;
  ImGuiContext* imgui;
  SettingsStore& settings;
  std::shared_ptr<StreamState> stream;
  std::shared_ptr<StreamGeneration> generation;
  LiveScene& live_scene;
  float ui_scale;
  ImVec2 display_size;  // physical pixels of the overlay
  TextureStore* textures = nullptr;  // the overlay's store, polled once a frame
  LoopMenu* menu = nullptr;
};

class FrameLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // Settings are saved once the latest change is this old.
  static constexpr std::chrono::milliseconds SAVE_DELAY{300};
  // An overlay that shows nothing is presented again this often (and not every pass).
  static constexpr std::chrono::seconds IDLE_REFRESH{1};

  explicit FrameLoop(OverlayParts parts, std::function<Clock::time_point()> now = Clock::now);

  // One pass; false when the run ends (nothing more of the frame is done then).
  bool pass();
  // The end of the run, however it came: unsaved changes are saved.
  void finish();
  // Passes until the run ends, then finish().
  void run();

  const SnapshotRef& last_applied() const { return last_applied_; }
  ImVec2 display_size() const { return parts_.display_size; }

  // Opens the calibration screen over the whole overlay (replacing an open one) and makes the
  // overlay interactive and in front; the menu calls it when asked for a calibration. Needs the
  // overlay's texture store.
  void start_calibration();
  // The open calibration, if any.
  const Calib* calibration() const { return calibration_.calib ? &*calibration_.calib : nullptr; }

 private:
  void live_overlay(const SnapshotRef& snapshot, double offset, double t);
  // Frame-loop step 6 while a calibration is open (calib_branch.cpp).
  void calibration_frame(const SnapshotRef& live, double t);
  // Called once a calibration has ended and the overlay is click-through again.
  void calibration_ended();
  void apply_monitor();
  void save_when_quiet();

  OverlayParts parts_;
  std::function<Clock::time_point()> now_;
  Clock::time_point previous_frame_;
  SnapshotRef last_applied_;
  MonitorChoice monitor_;
  CalibrationState calibration_;
  // The frame last presented was empty: the window shows nothing.
  bool shows_nothing_ = false;
  Clock::time_point last_present_{};
  FrameStats stats_;
};

}  // namespace plinq
