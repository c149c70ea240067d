#pragma once
// A platform with no display, for tests: monitors are what the test sets, the overlay window
// records what was asked of it, and nothing ever waits.
#include <cstddef>

#include "platform/platform.h"

namespace plinq::platform {

class NullOverlayWindow final : public OverlayWindow {
 public:
  explicit NullOverlayWindow(const MonitorRect& rect) : rect_(rect) {}

  void make_current() override { ++current_calls; }
  void present() override { ++presents; }
  void set_overlay_interactive(bool on) override { interactive_ = on; }
  bool interactive() const override { return interactive_; }
  void bring_to_front() override { ++raises; }
  void move_to(const MonitorRect& rect) override {
    rect_ = rect;
    ++moves;
  }
  MonitorRect rect() const override { return rect_; }
  PointerState pointer() const override { return pointer_state; }

  size_t current_calls = 0;
  size_t presents = 0;
  size_t raises = 0;
  size_t moves = 0;
  PointerState pointer_state;

 private:
  MonitorRect rect_;
  bool interactive_ = false;
};

class NullPlatform final : public Platform {
 public:
  NullPlatform();

  std::unique_ptr<OverlayWindow> create_overlay_window(const MonitorRect& rect) override;
  std::vector<MonitorRect> monitors() override { return monitor_list; }
  MonitorRect primary_monitor() override;
  float ui_scale() override { return scale; }
  bool drain_messages() override;
  void wait_for_compositor() override { ++waits; }

  // One 1920 x 1080 monitor unless the test sets others.
  std::vector<MonitorRect> monitor_list;
  float scale = 1.0f;
  // The run ends at the drain once this is set (the overlay window was closed).
  bool closed = false;
  size_t drains = 0;
  size_t waits = 0;
};

}  // namespace plinq::platform
