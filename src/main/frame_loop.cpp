#include "main/frame_loop.h"

#include "config/clock.h"
#include "gfx/overlay_imgui.h"
#include "platform/input.h"

namespace plinq {

FrameLoop::FrameLoop(OverlayParts parts, std::function<Clock::time_point()> now)
    : parts_(std::move(parts)), now_(std::move(now)), previous_frame_(now_()) {}

void FrameLoop::run() {
  while (pass()) {
  }
  finish();
}

void FrameLoop::finish() {
  // Closing the overlay (or a stop signal) must not lose the changes of the last 300 ms.
  if (parts_.settings.dirty_since) parts_.settings.save();
}

bool FrameLoop::pass() {
  // 1. Window events; a closed overlay ends the run here.
  if (!parts_.platform.drain_messages()) return false;

  // 2. Dear ImGui's frame on the overlay context.
  Clock::time_point now = now_();
  ImGui::SetCurrentContext(parts_.imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = frame_delta_seconds(std::chrono::duration<double>(now - previous_frame_).count());
  previous_frame_ = now;
  ImGui::NewFrame();

  // 3. Program time.
  const double t = program_seconds();

  // 4. The latest snapshot and clock offset, copied under the lock and nothing else.
  SnapshotRef snapshot;
  double offset = 0.0;
  {
    std::lock_guard lock(parts_.stream->mutex);
    snapshot = parts_.stream->snapshot;
    offset = parts_.stream->clock_offset.value_or(0.0);
  }

  // 5. Finished pictures from the icon workers, taken without waiting; the shape and text
  //    caches trimmed, as the menu trims its own, before anything of this frame uses them (names
  //    from the snapshots, and the calibration's hover fades and panel sizes, make new ones).
  if (parts_.textures) {
    parts_.textures->poll();
    parts_.textures->trim_caches();
  }

  // 6. While a calibration is open, its branch takes the place of step 7.
  stats_.scene_start();
  if (calibration_.calib) {
    calibration_frame(snapshot, t);
  } else {
    live_overlay(snapshot, offset, t);
  }
  snapshot.reset();
  stats_.scene_end();

  // 8. Render and present. An empty frame is presented once, to clear the overlay; while the
  //    frames stay empty the window already shows nothing, and rendering and presenting a
  //    transparent screen at the display's rate would cost a core's third for nothing. Once a
  //    second it is presented all the same, so a window whose contents the system dropped (an
  //    exposure without a compositor, a compositor that started later) is clear again.
  ImGui::Render();
  stats_.imgui_end();
  ImDrawData* data = ImGui::GetDrawData();
  const bool empty = draw_data_idle(data);
  const bool present = !(empty && shows_nothing_) || now - last_present_ >= IDLE_REFRESH;
  if (present) {
    parts_.renderer.render(data, ClearColor{0.0f, 0.0f, 0.0f, 0.0f});
    stats_.renderer_end();
    parts_.window.present();
    shows_nothing_ = empty;
    last_present_ = now;
  }
  stats_.pass_end(present);

  // 9. Menu::pump: hot keys, tray and the menu window's commands (it may withdraw a toggle).
  if (parts_.menu) parts_.menu->pump(parts_.settings);

  // 10. Overlay toggle.
  if (OVERLAY_TOGGLE_REQUEST.exchange(false))
    parts_.settings.set("show", Json(!parts_.settings.get_bool("show")));

  // 11. The menu's share: status text and served base under the stream lock, Menu::frame, a
  //     calibration request, and a new watch code (spawn_watch_stream with DEFAULT_BASE).
  if (parts_.menu) {
    parts_.menu->frame(parts_.settings, parts_.imgui);
    if (parts_.menu->take_calibration_request()) start_calibration();
  }

  // 12. The chosen monitor.
  apply_monitor();

  // 13. A quit request from the menu removes the tray icon and ends the run (with the save).
  if (parts_.menu && parts_.menu->quit(parts_.settings)) return false;

  // 14. Save cadence.
  save_when_quiet();

  // 15. Pace to the display.
  parts_.platform.wait_for_compositor();
  return true;
}

void FrameLoop::live_overlay(const SnapshotRef& snapshot, double offset, double t) {
  // 7. Only with a snapshot and "show" the JSON value true; otherwise nothing is applied either.
  if (!snapshot || !parts_.settings.get_bool("show")) return;
  const double ts = t + offset;
  // A new snapshot is a different shared object; equal content applied again is intended.
  if (snapshot != last_applied_) {
    parts_.live_scene.update(*snapshot, parts_.settings, ts);
    last_applied_ = snapshot;
  }
  const float scale = parts_.ui_scale;
  OverlayDraw target{ImGui::GetForegroundDrawList(), parts_.renderer, parts_.settings, scale,
                     parts_.display_size.x / scale, parts_.display_size.y / scale};
  parts_.live_scene.draw(target, *snapshot, ts, 1.0f);
}

void FrameLoop::apply_monitor() {
  auto rect = monitor_.apply(parts_.settings.get("monitor"), parts_.platform, parts_.window);
  if (!rect) return;
  const auto w = static_cast<uint32_t>(rect->width());
  const auto h = static_cast<uint32_t>(rect->height());
  parts_.renderer.resize(w, h);
  shows_nothing_ = false;  // a resized window holds no frame of ours yet
  parts_.display_size = ImVec2(static_cast<float>(w), static_cast<float>(h));
  ImGui::GetIO().DisplaySize = parts_.display_size;
}

void FrameLoop::save_when_quiet() {
  const auto& dirty = parts_.settings.dirty_since;
  if (!dirty) return;
  auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now_() - *dirty);
  if (quiet >= SAVE_DELAY) parts_.settings.save();
}

}  // namespace plinq
