#pragma once
// Drives the menu's pages through whole loop passes, as a player would: open a page, press,
// drag, release, type.
//
//   PageDriver d;
//   d.open("set");
//   d.click(917, 157);                   // the overlay switch
//   d.type({'2', '5', '0', 13});
#include <initializer_list>
#include <string_view>

#include "unit/menu/menu_harness.h"

namespace plinq::testing {

// The settings page's fixed places (its one-line description puts the layout at y 99).
namespace set_page {
inline constexpr float Y1 = 137, Y3 = 335;
inline constexpr float SHOW_X = 924, SHOW_Y = Y1 + 20;              // the overlay switch
inline constexpr float CHANGE_CODE_X = 506, CHANGE_CODE_Y = Y1 + 60;  // "Сменить код"
inline constexpr float MONITOR_X = 850, MONITOR_Y = Y1 + 60;
inline constexpr float PLACEMENT_X = 866, PLACEMENT_Y = Y1 + 100;
inline constexpr float OPACITY_BOX_X = 917, OPACITY_Y = Y1 + 140;  // the slider's row middle
inline constexpr float BIND_X = 500, OVERLAY_BIND_Y = Y3 + 20, MENU_BIND_Y = Y3 + 60;
inline constexpr float CLOSING_X = 866, CLOSING_Y = Y3 + 20;
inline constexpr float SIZE_BOX_X = 917, SIZE_Y = Y3 + 60;
// The slider knob's centre for a value t in 0..1 of its range, on the right column.
inline float knob_x(float t) { return 792 + 6 + 80 * t; }
}  // namespace set_page

struct PageDriver {
  MenuHarness h;

  PageDriver() { settle(); }

  size_t index_of(std::string_view id) const {
    for (size_t i = 0; i < h.menu->pages.size(); ++i)
      if (h.menu->pages[i].id == id) return i;
    ADD_FAILURE() << "no page " << id;
    return 0;
  }
  // Switches to the page and lets its fade-in finish.
  void open(std::string_view id) {
    h.menu->switch_page(index_of(id));
    settle();
  }
  // Long enough for every fade and slide of the menu to end.
  void settle() { h.pass(std::chrono::milliseconds(500)); }

  void point(float x, float y) { h.point(x, y); }
  void press(float x, float y) {
    h.point(x, y);
    MENU_MOUSE_DOWN = true;
    h.pass();
  }
  void release() {
    MENU_MOUSE_DOWN = false;
    h.pass();
  }
  void click(float x, float y) {
    press(x, y);
    release();
  }
  // Characters into the menu's queue, taken by the next pass.
  void type(std::initializer_list<uint32_t> chars) {
    for (uint32_t c : chars) MENU_CHAR_QUEUE.push(c);
    h.pass();
  }
  void keys(std::initializer_list<uint32_t> codes) {
    for (uint32_t c : codes) MENU_KEY_QUEUE.push(c);
    h.pass();
  }
  // The text was drawn in the last frame.
  bool drew(uint8_t font, std::string_view text, float size, uint32_t colour, uint8_t align = 0) {
    return !h.drawn_text(font, text, size, colour, align).empty();
  }
  SettingsStore& settings() { return h.settings; }
  Menu& menu() { return *h.menu; }
};

}  // namespace plinq::testing
