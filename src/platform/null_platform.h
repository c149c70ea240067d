#pragma once
// A platform with no display, for tests: monitors are what the test sets, the overlay window
// records what was asked of it, and nothing ever waits.
#include <cstddef>
#include <map>
#include <set>
#include <utility>

#include "platform/input.h"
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
  // The left button as the system reports it: held, and each press counted as the window
  // procedure counts it.
  void left_button(bool down) {
    pointer_state.left_down = down;
    if (down)
      OVERLAY_MOUSE_PRESSES.pressed();
    else
      OVERLAY_MOUSE_PRESSES.released();
  }

  size_t current_calls = 0;
  size_t presents = 0;
  size_t raises = 0;
  size_t moves = 0;
  PointerState pointer_state;

 private:
  MonitorRect rect_;
  bool interactive_ = false;
};

class NullMenuWindow final : public MenuWindow {
 public:
  explicit NullMenuWindow(const MonitorRect& rect) : rect_(rect) {}

  void make_current() override { ++current_calls; }
  void present() override { ++presents; }
  void show() override {
    shown = true;
    ++shows;
  }
  void restore() override {
    minimised = false;
    ++restores;
  }
  void hide() override {
    shown = false;
    ++hides;
  }
  void minimize() override { minimised = true; }
  bool iconic() const override { return minimised; }
  void bring_to_front() override { ++raises; }
  void set_topmost(bool on) override { topmost = on; }
  MonitorRect rect() const override { return rect_; }
  void set_rect(const MonitorRect& rect) override { rect_ = rect; }
  void move_to(PixelPoint top_left) override {
    rect_ = {top_left.x, top_left.y, top_left.x + rect_.width(), top_left.y + rect_.height()};
  }
  // The pointer as the test puts it, in client pixels; the desktop point follows the window.
  PixelPoint cursor_on_desktop() const override {
    return {rect_.left + cursor.x, rect_.top + cursor.y};
  }
  PixelPoint cursor_in_client() const override { return cursor; }
  std::u16string clipboard_text() override { return clipboard; }
  uint32_t held_modifiers() const override { return modifiers; }
  bool register_hotkey(int32_t id, uint32_t modifiers, uint32_t key) override {
    hotkeys.erase(id);
    if (taken.count({modifiers & ~hotkey_mod::NOREPEAT, key})) return false;
    hotkeys[id] = {modifiers, key};
    return true;
  }
  void unregister_hotkey(int32_t id) override { hotkeys.erase(id); }
  void add_tray_icon() override { tray = true; }
  void remove_tray_icon() override { tray = false; }
  bool tray_icon_shown() const override { return tray; }
  // The left button as the window procedure reports it.
  void left_button(bool down) { menu_left_button(down); }

  size_t current_calls = 0;
  size_t presents = 0;
  size_t shows = 0;
  size_t restores = 0;
  size_t hides = 0;
  size_t raises = 0;
  bool shown = true;
  bool minimised = false;
  bool topmost = false;
  bool tray = false;
  PixelPoint cursor;
  std::u16string clipboard;
  uint32_t modifiers = 0;  // hotkey_mod bits held
  // Registered hot keys by id: (modifiers, key).
  std::map<int32_t, std::pair<uint32_t, uint32_t>> hotkeys;
  // Combinations (modifiers without NOREPEAT, key) another program holds.
  std::set<std::pair<uint32_t, uint32_t>> taken;

 private:
  MonitorRect rect_;
};

class NullPlatform final : public Platform {
 public:
  NullPlatform();

  std::unique_ptr<OverlayWindow> create_overlay_window(const MonitorRect& rect) override;
  std::unique_ptr<MenuWindow> create_menu_window(const MonitorRect& rect,
                                                 const std::string& title) override;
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
