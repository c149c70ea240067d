#pragma once
// The dodge page on the headless menu: its posts recorded instead of sent, snapshots written as
// JSON text, and one page frame at a time with the pointer where the test puts it.
//
//   DodgeHarness h;
//   h.snapshot(R"({"me":2,"h":[...]})");
//   h.draw(300, 140, true);                  // a press at (300, 140)
//   auto at = h.text_at(FONT_TEXT, "…", 12, DODGE_GREY);
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "menu/dodge/page.h"
#include "menu/pages/pages.h"
#include "support/json_fixture.h"
#include "text/text.h"
#include "unit/menu/menu_harness.h"

namespace plinq::testing {

struct DodgeHarness : MenuHarness {
  DodgeHarness() {
    *menu->dodge = DodgePage(
        clock, [this](DodgePostJob job) { dodge_posts.push_back(std::move(job)); },
        [this](ReportPostJob job) { report_posts.push_back(std::move(job)); });
    // Most tests look at the page, not at the notice over it; the page is past its fade-in.
    menu->dodge->beta_seen = true;
    clock += 1s;
  }

  DodgePage& page() { return *menu->dodge; }

  // Whole loop passes with `snap` handed to the frame, as main hands the stream's.
  void passes_with(int n, std::chrono::milliseconds step = 16ms) {
    for (int i = 0; i < n; ++i) {
      pump();
      clock += step;
      menu->frame(settings, "В матче", main_ctx, snap);
    }
  }
  // The dodge page shown, past its fade-in.
  void open_dodge_page() {
    for (size_t i = 0; i < menu->pages.size(); ++i)
      if (menu->pages[i].id == PAGE_DODGE) menu->switch_page(i);
    passes_with(1, 500ms);
  }
  // A press and its release at (x, y), or a right click, through whole passes.
  void press_at(float x, float y) {
    point(x, y);
    MENU_MOUSE_DOWN = true;
    passes_with(1);
    MENU_MOUSE_DOWN = false;
    passes_with(1);
  }
  void right_click_at(float x, float y) {
    point(x, y);
    MENU_RIGHT_CLICK = true;
    passes_with(1);
  }
  void snapshot(std::string_view json) { menu->snapshot = std::make_shared<const Snapshot>(parse(json)); }

  // Starts a frame with the pointer at (x, y): `press` is the left button going down now, `held`
  // the button staying down, `right` a right click.
  void begin(float x, float y, bool press = false, bool held = false, bool right = false) {
    clock += 16ms;
    widget_frame(x, y, press);
    menu->mouse_was_down = press || held;
    menu->right_clicked = right;
    menu->tooltip_request.active = false;
  }
  // One frame of the page.
  void draw(float x, float y, bool press = false, bool held = false, bool right = false) {
    begin(x, y, press, held, right);
    page().draw(*menu, settings, dt);
  }
  // One frame of the page and then its dialogs, as the menu frame runs them.
  void draw_all(float x, float y, bool press = false, bool held = false, bool right = false) {
    draw(x, y, press, held, right);
    page().dodge_dialogs(*menu, settings, dt);
  }

  // Where a text was drawn this frame: its anchor x and its line centre, logical pixels at
  // scale 1; none when it was not drawn (or drawn more than once).
  std::optional<ImVec2> text_at(uint8_t font, std::string_view text, float size, uint32_t colour, uint8_t align = 0) {
    auto drawn = drawn_text(font, text, size, colour, align);
    if (drawn.size() != 1) return std::nullopt;
    TextTexture tt = menu->textures->text_texture(*renderer, font, text, size, colour, false, 0, align, 1);
    FontMetrics fm = font_metrics(font, size);
    return ImVec2(drawn[0].min.x + tt.anchor_x,
                  drawn[0].min.y + tt.baseline_y - std::round((fm.ascent - fm.descent) / 2));
  }
  // The alpha byte a text was drawn with this frame.
  std::optional<uint32_t> text_alpha(uint8_t font, std::string_view text, float size, uint32_t colour,
                                     uint8_t align = 0) {
    auto drawn = drawn_text(font, text, size, colour, align);
    if (drawn.empty()) return std::nullopt;
    return alpha_of(drawn[0].colour);
  }

  // A loaded picture, and where it was drawn this frame at w x h.
  void picture(std::string_view name) { inject_image(*menu->textures, name, 64, 64); }
  std::vector<Shape> drawn_picture(std::string_view name, uint32_t w, uint32_t h) {
    auto tex = menu->textures->texture(*renderer, name, w, h, false);
    if (!tex) return {};
    return shapes_with_texture(*menu->draw_list, tex->GetTexID());
  }
  // The rounded shape textures of a size drawn this frame (boxes, fields, dialogs).
  size_t boxes_of_size(float w, float h) {
    size_t n = 0;
    for (const Shape& s : textured_shapes(*menu->draw_list))
      if (std::fabs(s.size().x - w) < 0.5f && std::fabs(s.size().y - h) < 0.5f) ++n;
    return n;
  }

  float dt = 0.016f;
  SnapshotRef snap;
  std::vector<DodgePostJob> dodge_posts;
  std::vector<ReportPostJob> report_posts;
};

}  // namespace plinq::testing
