#pragma once
// Drives a Calib headless: a settings store around a JSON root, the injected clock, scripted
// pointer and keys, and a Dear ImGui frame per call whose draw list can be read back.
//
//   CalibHarness h(R"({"lay":{}})");
//   h.settle();                              // fully faded in, easing done
//   h.frame(136, 944, true);                 // press inside the frame
//   h.frame(236, 944, true);                 // drag it 100 pixels right
#include <optional>
#include <string_view>
#include <vector>

#include "calib/calib.h"
#include "config/settings.h"
#include "platform/input.h"
#include "support/fake_clock.h"
#include "support/imgui_harness.h"
#include "support/json_fixture.h"
#include "support/recording_device.h"
#include "support/texture_fixtures.h"

namespace plinq::testing {

inline KeyPress key(uint32_t vk, bool shift = false) { return {vk, static_cast<uint8_t>(shift ? 1 : 0)}; }

struct CalibHarness {
  explicit CalibHarness(std::string_view root = "{}", float width = 1920, float height = 1080, bool left_down = false)
      : imgui(width, height), settings(SettingsStore::preview(parse(root))), width(width), height(height) {
    clock.now = 100;
    open(left_down);
  }

  Calib& open(bool left_down = false) {
    calib.emplace(settings, width, height, left_down, clock.fn());
    return *calib;
  }

  // One frame as main runs it: the clock moves by dt, tick, then draw with the pointer and keys.
  CalibMode frame(float mx, float my, bool down, std::vector<KeyPress> keys = {}, double dt = 1.0 / 60) {
    clock.now += dt;
    calib->tick();
    list = imgui.begin_frame();
    mouse_x = mx;
    mouse_y = my;
    left = down;
    return calib->draw(CalibDrawCtx{store, device, list, 1, 1}, snapshot ? &*snapshot : nullptr, settings, mx, my, down,
                       std::move(keys));
  }
  // The pointer where it was, the button as given.
  CalibMode frame(bool down, std::vector<KeyPress> keys = {}) { return frame(mouse_x, mouse_y, down, std::move(keys)); }
  // Half a second of frames with the button up: faded in, everything at its place.
  void settle(float mx = 1900, float my = 20) {
    for (int i = 0; i < 30; ++i) frame(mx, my, false);
  }
  // A press, the button held while the pointer moves to (tx, ty), then released there.
  void drag(float fx, float fy, float tx, float ty) {
    frame(fx, fy, false);
    frame(fx, fy, true);
    frame(tx, ty, true);
    frame(tx, ty, false);
  }
  // A click (press and release) at a point.
  void click(float x, float y) {
    frame(x, y, false);
    frame(x, y, true);
    frame(x, y, false);
  }

  ImguiHarness imgui;
  RecordingDevice device;
  TextureStore store{offline_icon_source()};
  FakeClock clock;
  SettingsStore settings;
  std::optional<Calib> calib;
  std::optional<Json> snapshot;
  ImDrawList* list = nullptr;
  float width, height;
  float mouse_x = 0, mouse_y = 0;
  bool left = false;
};

}  // namespace plinq::testing
