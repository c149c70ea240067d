// FrameLoop's calibration branch: opening a calibration, one frame of it in place of the live
// overlay, and the hand-back when it ends.
#include "main/calib_branch.h"

#include "base/fatal.h"
#include "config/settings.h"
#include "data/samples.h"
#include "main/frame_loop.h"
#include "platform/input.h"

namespace plinq {

std::vector<KeyPress> collect_key_events(const std::vector<uint32_t>& codes, bool shift) {
  std::vector<KeyPress> keys;
  keys.reserve(codes.size());
  for (uint32_t code : codes) keys.push_back({code, static_cast<uint8_t>(shift ? 1 : 0)});
  return keys;
}

void FrameLoop::start_calibration() {
  if (parts_.textures == nullptr) fatal("FrameLoop::start_calibration: the overlay has no texture store");
  const float scale = parts_.ui_scale;
  // The button's state now: the click that asked for the calibration is not a press inside it.
  const bool left_down = parts_.window.pointer().left_down;
  // A new calibration replaces an open one, whose unsaved work is dropped.
  calibration_.calib.reset();
  // The screen's fades and easing run on the loop's clock.
  auto seconds = [this] { return std::chrono::duration<double>(now_().time_since_epoch()).count(); };
  calibration_.calib.emplace(parts_.settings, parts_.display_size.x / scale, parts_.display_size.y / scale, left_down,
                             seconds);
  // Keys, wheel notches and presses left from before would act on the first frame (a stale Esc
  // ends it).
  OVERLAY_KEY_QUEUE.clear();
  OVERLAY_WHEEL_DELTA.store(0);
  OVERLAY_MOUSE_PRESSES.clear();
  if (parts_.menu) parts_.menu->calibration_started();
  parts_.window.set_overlay_interactive(true);
  parts_.window.bring_to_front();
}

void FrameLoop::calibration_frame(const SnapshotRef& live, double t) {
  Calib& calib = *calibration_.calib;
  TextureStore& store = *parts_.textures;  // trimmed by the frame before this branch

  ImDrawList* list = ImGui::GetForegroundDrawList();
  const float scale = parts_.ui_scale;
  const platform::PointerState pointer = parts_.window.pointer();
  // The button as polled, with every press the window counted: one released before this frame is
  // still this frame's press.
  const bool left_down = OVERLAY_MOUSE_PRESSES.frame_state(calib.left_was_down, pointer.left_down);
  const float x = static_cast<float>(pointer.x) / scale, y = static_cast<float>(pointer.y) / scale;
  std::vector<KeyPress> keys = collect_key_events(OVERLAY_KEY_QUEUE.take(), pointer.shift_down);
  // One scale step per frame, whatever the number of notches.
  if (const int32_t wheel = OVERLAY_WHEEL_DELTA.exchange(0); wheel != 0) calib.wheel(x, y, wheel > 0 ? 1.0f : -1.0f);
  calib.tick();

  // The preview: the three panels on the demo match, at the shown places, fading with the screen.
  if (!calibration_.demo || t - calibration_.demo_built >= CALIB_DEMO_PERIOD) {
    calibration_.demo = std::make_shared<const Snapshot>(demo_snapshot(t));
    calibration_.demo_built = t;
  }
  const SettingsStore preview = SettingsStore::preview(calib.preview_settings(parts_.settings));
  Scene& scene = calibration_.preview_scene;
  scene.demo_notifications(preview, t);
  const float width = parts_.display_size.x / scale, height = parts_.display_size.y / scale;
  DrawCtx ctx{.draw_list = list, .textures = store, .renderer = parts_.renderer, .scene = scene, .settings = preview,
              .scale = scale, .width = width, .height = height, .alpha = 1};
  const float f = calib.fade;
  Scene::draw(ctx, *calibration_.demo, t, f * f * (3 - 2 * f));
  calib.set_measured(scene.drawn_panels);

  const CalibMode result = calib.draw(CalibDrawCtx{store, parts_.renderer, list, scale, 1.0f}, live.get(),
                                      parts_.settings, x, y, left_down, std::move(keys));
  if (result == CalibMode::Open) return;
  calibration_.calib.reset();
  parts_.window.set_overlay_interactive(false);
  OVERLAY_CURSOR.store(0);
  calibration_ended();
}

void FrameLoop::calibration_ended() {
  if (parts_.menu) parts_.menu->calibration_ended();
}

}  // namespace plinq
