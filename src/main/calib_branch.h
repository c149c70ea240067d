#pragma once
// The calibration branch of the frame loop: while a calibration is open it takes the place of
// the live overlay, drawing the calibration screen over a preview of the panels on the demo
// match, with the overlay interactive and in front; FrameLoop::start_calibration opens it.
#include <cstdint>
#include <optional>
#include <vector>

#include "calib/calib.h"
#include "data/stream_state.h"
#include "scene/scene.h"

namespace plinq {

// What the loop keeps for the calibration: the open screen, the preview scene it is drawn over
// (kept for the whole run, so its cards carry over between calibrations) and the demo snapshot
// the preview shows, rebuilt at most every 0.1 s.
struct CalibrationState {
  std::optional<Calib> calib;
  Scene preview_scene;
  SnapshotRef demo;
  double demo_built = 0;
};

// The demo snapshot is rebuilt when it is this old (program clock seconds).
inline constexpr double CALIB_DEMO_PERIOD = 0.1;

// One KeyPress per queued code, in queue order, all with the Shift state of the frame.
std::vector<KeyPress> collect_key_events(const std::vector<uint32_t>& codes, bool shift);

}  // namespace plinq
