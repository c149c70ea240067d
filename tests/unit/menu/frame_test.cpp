// The menu frame's own steps: timing, scale, pointer, window drag, wheel, tooltip, close dialog,
// start-up cover, the whole-window fade and the cache bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/text.h"
#include "unit/menu/menu_harness.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::MenuHarness;
using testing::Shape;

uint32_t max_alpha(const ImDrawList& list) {
  uint32_t a = 0;
  for (const ImDrawVert& v : list.VtxBuffer) a = std::max<uint32_t>(a, v.col >> IM_COL32_A_SHIFT);
  return a;
}

TEST(MenuFrame, HiddenWindowOnlyKeepsTheSnapshotAndTheCloseRequest) {
  MenuHarness h;
  h.menu->visible = false;
  const auto before = h.menu->last_frame;
  MENU_CLOSE_REQUEST = true;
  MENU_WHEEL_DELTA = 120;
  auto snap = std::make_shared<const Snapshot>(Json::object());
  h.clock += 16ms;
  h.menu->frame(h.settings, "", h.main_ctx, snap);
  EXPECT_EQ(h.menu->snapshot, snap);
  EXPECT_TRUE(h.menu->close_request);
  EXPECT_EQ(MENU_WHEEL_DELTA, 120);
  EXPECT_EQ(h.menu->last_frame, before);
  EXPECT_EQ(h.renderer->renders, 0);
  EXPECT_EQ(ImGui::GetCurrentContext(), h.main_ctx);
}

TEST(MenuFrame, MinimisedWindowDrawsNothingAndFadesInWhenBack) {
  MenuHarness h;
  h.frame();
  h.window->minimised = true;
  h.frame();
  EXPECT_EQ(h.menu->window_fade, 0.0f);
  EXPECT_EQ(h.renderer->renders, 1);
  h.window->minimised = false;
  h.frame();
  EXPECT_NEAR(h.menu->window_fade, 0.1f, 1e-5);
  EXPECT_EQ(h.renderer->renders, 2);
}

TEST(MenuFrame, UiScaleRoundsToTensWithin80And150) {
  const std::pair<double, float> cases[] = {{97, 1.0f}, {85, 0.9f}, {84, 0.8f}, {200, 1.5f}, {55, 0.8f}, {100, 1.0f}};
  for (auto [ui, scale] : cases) {
    MenuHarness h;
    h.settings.set("uiScale", Json(ui));
    h.frame();
    EXPECT_FLOAT_EQ(h.menu->scale, scale) << ui;
  }
  MenuHarness h;
  h.settings.set("uiScale", Json("big"));  // not a number: the default
  h.frame();
  EXPECT_FLOAT_EQ(h.menu->scale, 1.0f);
}

TEST(MenuFrame, FirstFrameTakesTheStoredSizeThenChangesAnimate) {
  MenuHarness h(1.25f);
  h.settings.set("uiScale", Json(120));
  h.frame();
  EXPECT_FLOAT_EQ(h.menu->scale, 1.5f);
  EXPECT_EQ(h.window->rect().width(), 1440);
  EXPECT_EQ(h.window->rect().height(), 900);

  h.settings.set("uiScale", Json(80));  // target 1.0
  h.frame(10ms);                        // the animation starts at this frame
  EXPECT_FLOAT_EQ(h.menu->scale, 1.5f);
  h.frame(110ms);  // half way: smoothstep 0.5
  EXPECT_NEAR(h.menu->scale, 1.25f, 1e-4);
  h.frame(110ms);
  EXPECT_FLOAT_EQ(h.menu->scale, 1.0f);
  EXPECT_FALSE(h.menu->scale_anim.start);
  EXPECT_EQ(h.window->rect().width(), 960);
}

TEST(MenuFrame, DraggingTheScaleSliderDoesNotResizeUntilReleased) {
  MenuHarness h;
  h.frame();
  h.menu->dragged_slider = "uiScale";
  MENU_MOUSE_DOWN = true;
  h.frame();
  h.settings.set("uiScale", Json(150));
  h.frame(300ms);
  EXPECT_FLOAT_EQ(h.menu->scale, 1.0f);
  MENU_MOUSE_DOWN = false;  // the release ends the drag
  h.frame();
  EXPECT_FALSE(h.menu->dragged_slider);
  h.frame();  // the animation starts here
  EXPECT_FLOAT_EQ(h.menu->scale, 1.0f);
  h.frame(300ms);
  EXPECT_FLOAT_EQ(h.menu->scale, 1.5f);
}

TEST(MenuFrame, PointerEdges) {
  MenuHarness h;
  h.point(300, 200);
  h.frame();
  EXPECT_FLOAT_EQ(h.menu->mouse_x, 300);
  EXPECT_FALSE(h.menu->clicked);
  MENU_MOUSE_DOWN = true;
  MENU_RIGHT_CLICK = true;
  h.frame();
  EXPECT_TRUE(h.menu->clicked);
  EXPECT_TRUE(h.menu->right_clicked);
  EXPECT_FALSE(MENU_RIGHT_CLICK);
  h.frame();
  EXPECT_FALSE(h.menu->clicked) << "only the press edge clicks";
  EXPECT_FALSE(h.menu->right_clicked);
  EXPECT_TRUE(h.menu->mouse_was_down);
}

// The button as the window procedure reports it between frames ('d' down, 'u' up), over the
// first page's layer switch: every press flips it once, however short against the frames.
TEST(MenuFrame, EveryPressClicksOnceHoweverShortAgainstTheFrames) {
  struct Case {
    std::vector<std::string> between_frames;
    int flips;
  };
  const Case cases[] = {
      {{"du"}, 1},            // press and release before one frame
      {{"d", "u"}, 1},        // a plain click over two frames
      {{"dudu"}, 2},          // two quick clicks before one frame
      {{"d", "ud", "u"}, 2},  // released and pressed again between two frames
      {{"du", "du"}, 2},
      {{"d", "", "", "u"}, 1},
  };
  for (const Case& k : cases) {
    MenuHarness h;
    h.frame(500ms);  // past the page's fade-in
    h.point(576, 147);
    bool on = h.settings.get_bool("layers.fog");
    int flips = 0;
    auto frame = [&] {
      h.frame();
      if (h.settings.get_bool("layers.fog") != on) ++flips;
      on = h.settings.get_bool("layers.fog");
    };
    for (const std::string& events : k.between_frames) {
      for (char e : events) h.window->left_button(e == 'd');
      frame();
    }
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(flips, k.flips) << ::testing::PrintToString(k.between_frames);
  }

  // A short press on the title strip starts a window drag that its release ends at once.
  MenuHarness h;
  h.point(100, 10);
  h.frame();
  h.window->left_button(true);
  h.window->left_button(false);
  h.frame();
  h.frame();
  h.point(160, 40);
  h.frame();
  EXPECT_EQ(h.window->rect().left, 480) << "the window stays where it was";
}

TEST(MenuFrame, WindowDragStartsInTheTitleStripOnly) {
  struct Case {
    float x, y;
    bool update_offered, starts;
  };
  const Case cases[] = {{700, 10, false, true},  {860, 10, false, false}, {720, 10, true, false},
                        {720, 10, false, true},  {100, 35, false, true},  {100, 36, false, false},
                        {703, 10, true, true}};
  for (const Case& c : cases) {
    MenuHarness h;
    if (c.update_offered) h.update->version = "2.1.0";
    h.point(c.x, c.y);
    h.frame();
    MENU_MOUSE_DOWN = true;
    h.frame();
    EXPECT_EQ(h.menu->window_drag.has_value(), c.starts) << c.x << ", " << c.y;
  }
  MenuHarness h;
  h.menu->close_dialog = CloseDialog{};
  h.point(100, 10);
  MENU_MOUSE_DOWN = true;
  h.frame();
  EXPECT_FALSE(h.menu->window_drag) << "not under the close dialog";
}

TEST(MenuFrame, WindowFollowsTheDragUntilTheButtonIsUp) {
  MenuHarness h;
  h.point(100, 10);
  h.frame();
  MENU_MOUSE_DOWN = true;
  h.frame();
  ASSERT_TRUE(h.menu->window_drag);
  // The pointer goes 30 px right and 20 down on the desktop; the window keeps the grab point.
  h.point(130, 30);
  h.frame();
  EXPECT_EQ(h.window->rect().left, 480 + 30);
  EXPECT_EQ(h.window->rect().top, 240 + 20);
  h.point(100, 10);  // where the pointer now is in the moved window
  h.frame();
  EXPECT_EQ(h.window->rect().left, 510);

  // Whatever clears the button (a release, or a focus loss) ends the drag.
  MENU_MOUSE_DOWN = false;
  h.frame();
  EXPECT_FALSE(h.menu->window_drag);
  h.point(200, 10);
  h.frame();
  EXPECT_EQ(h.window->rect().left, 510);
}

TEST(MenuFrame, WheelScrolls48PixelsPerNotch) {
  MenuHarness h;
  h.menu->switch_page(10);  // "toasts", the one page taller than the window: 35 px to scroll
  h.frame(500ms);           // faded in: the header in its place
  ASSERT_FLOAT_EQ(h.menu->scroll_max, 35);
  h.menu->scroll = 30;
  MENU_WHEEL_DELTA = 60;  // half a notch up: toward the top
  h.frame();
  EXPECT_FLOAT_EQ(h.menu->scroll, 6);
  EXPECT_EQ(MENU_WHEEL_DELTA, 0);
  MENU_WHEEL_DELTA = -120;
  h.frame();
  EXPECT_FLOAT_EQ(h.menu->scroll, 35) << "held at the end";
  MENU_WHEEL_DELTA = 10 * 120;
  h.frame();
  EXPECT_FLOAT_EQ(h.menu->scroll, 0);

  h.menu->popup = Popup{"k", 0, 0};
  MENU_WHEEL_DELTA = -120;
  h.frame();
  EXPECT_FLOAT_EQ(h.menu->scroll, 0) << "an open popup keeps the page still";
}

// Runs the tooltip step alone on the menu's context: the request as a widget would make it.
struct TooltipDriver {
  MenuHarness& h;
  void step(const char* text, float x, float y, std::chrono::milliseconds dt) {
    h.clock += dt;
    h.widget_frame(0, 0);
    h.menu->tooltip_request.active = text != nullptr;
    if (text) {
      h.menu->tooltip_request.text = text;
      h.menu->tooltip_request.x = x;
      h.menu->tooltip_request.y = y;
    }
    h.menu->tooltip_step(h.clock, std::chrono::duration<float>(dt).count());
  }
};

TEST(MenuFrame, TooltipShowsAfterThreeTenthsAndFadesInPlace) {
  MenuHarness h;
  TooltipDriver d{h};
  for (int i = 0; i < 12; ++i) d.step("hint", 400, 300, 16ms);  // 0.192 s: not yet
  d.step(nullptr, 0, 0, 16ms);
  for (int i = 0; i < 15; ++i) d.step("hint", 400, 300, 20ms);
  EXPECT_FALSE(h.menu->tooltip_shown.active) << "0.28 s";
  d.step("hint", 400, 300, 20ms);
  EXPECT_TRUE(h.menu->tooltip_shown.active);
  EXPECT_NEAR(h.menu->tooltip_fade, 20.0f / 120, 1e-4);
  for (int i = 0; i < 5; ++i) d.step("hint", 400, 300, 20ms);
  EXPECT_FLOAT_EQ(h.menu->tooltip_fade, 1);

  // Drawn centred on its anchor, 34 px above it.
  const float w = text_width(FONT_TEXT, "hint", 12) + 18;
  std::vector<Shape> text = h.drawn_text(FONT_TEXT, "hint", 12, 0xEDEAE9);
  ASSERT_EQ(text.size(), 1u);
  auto boxes = testing::textured_shapes(*h.menu->draw_list);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_FLOAT_EQ(boxes[0].min.x, std::round(400 - w / 2));
  EXPECT_FLOAT_EQ(boxes[0].min.y, 266);

  // Gone from under the pointer: it fades out over 0.1 s where it was.
  d.step(nullptr, 0, 0, 50ms);
  EXPECT_NEAR(h.menu->tooltip_fade, 0.5f, 1e-4);
  EXPECT_EQ(testing::textured_shapes(*h.menu->draw_list).size(), 2u);
  d.step(nullptr, 0, 0, 50ms);
  EXPECT_EQ(h.menu->tooltip_fade, 0);
  EXPECT_TRUE(testing::textured_shapes(*h.menu->draw_list).empty());
}

TEST(MenuFrame, TooltipStaysBetweenTheMargins) {
  for (auto [anchor, left_edge] : {std::pair{10.0f, true}, std::pair{950.0f, false}}) {
    MenuHarness h;
    TooltipDriver d{h};
    for (int i = 0; i < 20; ++i) d.step("Подсказка", anchor, 300, 20ms);
    const float w = text_width(FONT_TEXT, "Подсказка", 12) + 18;
    auto boxes = testing::textured_shapes(*h.menu->draw_list);
    ASSERT_EQ(boxes.size(), 2u);
    if (left_edge)
      EXPECT_FLOAT_EQ(boxes[0].min.x, 8);
    else
      EXPECT_NEAR(boxes[0].max.x, 952, 1);
    EXPECT_NEAR(boxes[0].size().x, w, 1);
  }
}

// The close dialog's controls when it is fully open (its top at 221).
constexpr float TICK_X = 330, TICK_Y = 303, TRAY_X = 400, QUIT_X = 560, BUTTON_Y = 345;

struct CloseDialogTest : ::testing::Test {
  void open() {
    h.pass();
    h.menu->close_request = true;
    h.passes(15);  // 0.24 s: fully open
    ASSERT_TRUE(h.menu->close_dialog);
    ASSERT_EQ(h.menu->close_dialog->fade.value, 1);
  }
  MenuHarness h;
};

TEST_F(CloseDialogTest, QuitWithTheBoxTickedRemembersAndFadesOut) {
  open();
  h.click(TICK_X, TICK_Y);
  EXPECT_TRUE(h.menu->close_dialog->choice);
  h.click(QUIT_X, BUTTON_Y);
  EXPECT_EQ(h.settings.get_str("onClose"), "quit");
  EXPECT_EQ(h.menu->show_request, SHOW_QUIT);
  EXPECT_FALSE(h.menu->quit_request);
  int frames = 0;
  while (!h.menu->quit_request && frames++ < 20) h.pass();
  EXPECT_TRUE(h.menu->quit_request);
  EXPECT_GE(frames, 8);
}

TEST_F(CloseDialogTest, QuitUntickedStoresNothing) {
  open();
  h.click(QUIT_X, BUTTON_Y);
  EXPECT_TRUE(h.settings.get("onClose").is_null());
  EXPECT_EQ(h.menu->show_request, SHOW_QUIT);
}

TEST_F(CloseDialogTest, TrayHidesAfterTheFadeAndTheDialogIsGone) {
  open();
  h.click(TICK_X, TICK_Y);
  h.click(TICK_X, TICK_Y);  // ticked twice: not remembered
  EXPECT_FALSE(h.menu->close_dialog->choice);
  h.click(TRAY_X, BUTTON_Y);
  EXPECT_TRUE(h.settings.get("onClose").is_null());
  h.passes(12);
  EXPECT_FALSE(h.menu->visible);
  EXPECT_FALSE(h.window->shown);
  EXPECT_FALSE(h.menu->close_dialog);
  h.menu->show_menu();
  h.pass();
  EXPECT_FALSE(h.menu->close_dialog);
}

TEST_F(CloseDialogTest, OutsideClickClosesInsideClickDoesNothing) {
  open();
  h.click(500, 240);  // in the box, on no control
  EXPECT_TRUE(h.menu->close_dialog->fade.opening);
  h.click(100, 300);
  EXPECT_FALSE(h.menu->close_dialog->fade.opening);
  h.passes(10);
  EXPECT_FALSE(h.menu->close_dialog);
  EXPECT_TRUE(h.settings.get("onClose").is_null());
  EXPECT_TRUE(h.menu->visible);
  EXPECT_EQ(h.menu->show_request, SHOW_NONE);
}

TEST_F(CloseDialogTest, TitleBarAndPageTakeNoInputUnderIt) {
  open();
  h.click(876, 18);  // the pin
  EXPECT_FALSE(h.menu->pin_request);
  EXPECT_FALSE(h.menu->pinned);
}

TEST(MenuFrame, StartUpCoverFadesIntoTheMenu) {
  MenuHarness h;
  h.frame();
  h.menu->started_at = h.clock;
  h.frame(16ms);
  auto covers = testing::untextured_shapes(*h.menu->draw_list);
  auto cover = std::find_if(covers.begin(), covers.end(), [](const Shape& s) {
    return std::fabs(s.min.y - 36) <= 0.5f && s.size().x > 950;  // anti-aliasing adds half a pixel
  });
  ASSERT_NE(cover, covers.end());
  EXPECT_GT(testing::alpha_of(cover->colour), 240u);
  EXPECT_FALSE(h.drawn_text(FONT_TEXT_SEMIBOLD, MENU_TITLE, 20, 0xEDEAE9, 1).empty()) << "the pulsing word";
  h.frame(300ms);
  EXPECT_TRUE(h.menu->started_at);
  EXPECT_TRUE(h.drawn_text(FONT_TEXT_SEMIBOLD, MENU_TITLE, 20, 0xEDEAE9, 1).empty()) << "gone after 0.12 s";
  h.frame(16ms);
  EXPECT_FALSE(h.menu->started_at);
}

TEST(MenuFrame, WindowFadeScalesEveryVertexAlpha) {
  MenuHarness h;
  h.frame();
  EXPECT_EQ(max_alpha(*h.menu->draw_list), 255u);
  h.menu->show_request = SHOW_MINIMIZE;
  h.frame(80ms);  // half way down: eased 0.5
  EXPECT_FLOAT_EQ(h.menu->window_fade, 0.5f);
  EXPECT_EQ(max_alpha(*h.menu->draw_list), 127u);
  h.frame(80ms);
  EXPECT_EQ(max_alpha(*h.menu->draw_list), 0u);
  EXPECT_TRUE(h.window->minimised);
  EXPECT_EQ(h.menu->show_request, SHOW_NONE);
  EXPECT_TRUE(h.menu->visible);
}

TEST(MenuFrame, CachesAreBoundedAndRefill) {
  MenuHarness h;
  h.frame();
  for (uint32_t i = 0; i < 260; ++i) h.menu->textures->round_rect_texture(*h.renderer, 10 + i, 10, 2, 0xFF000000u, 0);
  ASSERT_GT(h.menu->textures->shape_texture_count(), 256u);
  h.frame();
  EXPECT_LT(h.menu->textures->shape_texture_count(), 10u) << "emptied, then refilled by the frame";
  EXPECT_GT(h.menu->textures->shape_texture_count(), 0u);
}

TEST(MenuFrame, RendersTransparentAndLeavesTheMainContextCurrent) {
  MenuHarness h;
  h.frame();
  EXPECT_EQ(h.renderer->renders, 1);
  EXPECT_EQ(h.window->presents, 1u);
  EXPECT_EQ(h.renderer->last_clear, (ClearColor{0, 0, 0, 0}));
  EXPECT_EQ(ImGui::GetCurrentContext(), h.main_ctx);
}

}  // namespace
}  // namespace plinq
