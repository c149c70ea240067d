// The loading screen: its frames, the map picture made ready at the previews' sizes, and the sizes.
#include <gtest/gtest.h>

#include <cmath>

#include "text/text.h"
#include "unit/menu/menu_harness.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::MenuHarness;
using testing::Shape;

// The bar's fill: the accent-coloured shape on the bar's row.
float fill_width(const ImDrawList& list) {
  // The mask drops the alpha byte, so the fill is found at any opacity. The track starts at x 420,
  // so a right edge at 540 gives 120; no match gives 0.
  for (const Shape& s : testing::untextured_shapes(list))
    if ((s.colour & 0xFFFFFFu) == 0xE07F4Fu && s.min.y > 316 && s.max.y < 322) return s.max.x - 420;
  return 0;
}

TEST(LoadingScreen, BarEasesTowardTheProgressAndStaysOnItsTrack) {
  MenuHarness h;
  // Ten steps of 18 ms make 0.18 s, exactly one time constant, so the shown value has covered 1 -
  // 1/e, about 0.632, of the way from 0 to 1.
  for (int i = 0; i < 10; ++i) {
    h.clock += 18ms;
    h.menu->loading_frame(1, h.main_ctx);
  }
  EXPECT_NEAR(h.menu->loading_shown, 1 - std::exp(-1.0f), 1e-4) << "time constant 0.18 s";
  EXPECT_EQ(ImGui::GetCurrentContext(), h.main_ctx);
  EXPECT_EQ(h.renderer->renders, 10);
  EXPECT_EQ(h.window->presents, 10u);
  EXPECT_FALSE(h.drawn_text(FONT_TEXT_SEMIBOLD, MENU_TITLE, 20, 0xEDEAE9, 1).empty());

  // Another 1.8 s toward an out-of-range progress of 3 takes the shown value past 1, while the
  // drawn fill must stop at the track's 120 px.
  for (int i = 0; i < 100; ++i) {
    h.clock += 18ms;
    h.menu->loading_frame(3, h.main_ctx);
  }
  EXPECT_GT(h.menu->loading_shown, 1);
  EXPECT_NEAR(fill_width(*h.menu->draw_list), 120, 0.6);
}

TEST(LoadingScreen, TitleBarTakesNoInputButTheWindowDrags) {
  MenuHarness h;
  // A waiting version gives the title bar something to install, so the zero count below shows that
  // the press was not taken as a click on it.
  h.update->version = "2.1.0";
  h.point(720, 18);
  MENU_MOUSE_DOWN = true;
  h.menu->loading_frame(0, h.main_ctx);
  EXPECT_EQ(h.update->installs, 0);
  ASSERT_TRUE(h.menu->window_drag) << "anywhere left of the controls drags while loading";
  // The pointer moves by (20, 30) from the press, and the window's corner must move by the same
  // amount, from (480, 240) to (500, 270).
  h.point(740, 48);
  h.menu->loading_frame(0, h.main_ctx);
  EXPECT_EQ(h.window->rect().left, 480 + 20);
  EXPECT_EQ(h.window->rect().top, 240 + 30);
  MENU_MOUSE_DOWN = false;
  h.menu->loading_frame(0, h.main_ctx);
  EXPECT_FALSE(h.menu->window_drag);

  // The button was released first, so this is a new press; it lands below the title bar and must
  // not start a drag.
  h.point(870, 300);
  MENU_MOUSE_DOWN = true;
  h.menu->loading_frame(0, h.main_ctx);
  EXPECT_FALSE(h.menu->window_drag);
}

TEST(LoadingScreen, ACloseDuringLoadingWaitsForTheFirstFrame) {
  MenuHarness h;
  MENU_CLOSE_REQUEST = true;
  h.menu->loading_frame(0, h.main_ctx);
  EXPECT_TRUE(MENU_CLOSE_REQUEST);
  h.pass();
  EXPECT_FALSE(MENU_CLOSE_REQUEST);
  h.pump();
  EXPECT_TRUE(h.menu->close_dialog) << "taken by the frame, opened by the next pump";
}

TEST(LoadMapSizes, FilesEverySizeUnderTheKeyThePreviewsAskFor) {
  MenuHarness h;
  testing::inject_image(*h.menu->textures, "map.jpg", 256, 256, 0xFF336699u);
  // load_map_sizes waits on the clock in a loop. With the harness's default tick of 0 the readings
  // would not advance on their own.
  h.tick = 1ms;
  const uint32_t sizes[] = {64, 128};
  ASSERT_TRUE(h.menu->load_map_sizes(sizes, 0.5f, h.main_ctx));
  EXPECT_GE(h.menu->loading_shown, 0.995f);
  ASSERT_TRUE(h.menu->started_at);
  EXPECT_EQ(h.menu->page_switched_at, *h.menu->started_at);
  for (uint32_t size : sizes) {
    // Counted before the lookup, so an equal count afterwards means the store returned a texture
    // it had already made at this size.
    const int made = h.renderer->device.created;
    auto tex = h.menu->textures->texture(*h.renderer, "map.jpg", size, size, false);
    ASSERT_TRUE(tex) << size;
    EXPECT_EQ(h.renderer->device.created, made) << "already there, not resized now";
    EXPECT_EQ(h.renderer->device.at(tex->GetTexID()).width, size);
  }
}

TEST(LoadMapSizes, WithoutTheMapPictureItDoesNotWaitForAnswersThatCannotCome) {
  MenuHarness h;
  // The source picture is marked as failed, so no scaled copy can ever arrive and waiting for one
  // would only use up the time limit.
  testing::inject_failed(*h.menu->textures, "map.jpg");
  h.tick = 1ms;
  const auto start = h.clock;
  const uint32_t sizes[] = {752, 1040, 1094};
  ASSERT_TRUE(h.menu->load_map_sizes(sizes, 0.4f, h.main_ctx));
  EXPECT_LT(h.clock - start, 3s) << "not the scaling phase's 15 s";
  EXPECT_GE(h.menu->loading_shown, 0.995f);
  EXPECT_TRUE(h.menu->started_at);
}

TEST(LoadMapSizes, NoSizesEasesFromTheShareToTheEnd) {
  MenuHarness h;
  h.tick = 1ms;
  // Starts at the share passed below, so the whole remaining stretch from 0.7 to the end is left
  // to the easing.
  h.menu->loading_shown = 0.7f;
  ASSERT_TRUE(h.menu->load_map_sizes({}, 0.7f, h.main_ctx));
  EXPECT_GE(h.menu->loading_shown, 0.995f);
}

TEST(LoadMapSizes, EndsAtOnceWhenTheRunEnds) {
  MenuHarness h;
  testing::inject_image(*h.menu->textures, "map.jpg", 64, 64);
  // Closed before the call, so the loop must give up before its first render and leave started_at
  // unset.
  h.platform.closed = true;
  h.tick = 1ms;
  const uint32_t sizes[] = {64};
  EXPECT_FALSE(h.menu->load_map_sizes(sizes, 0.5f, h.main_ctx));
  EXPECT_FALSE(h.menu->started_at);
  EXPECT_EQ(h.renderer->renders, 0);
}

TEST(PreviewMapSizes, SortedDistinctSizesAtTheMenusScale) {
  MenuHarness h;
  EXPECT_EQ(h.menu->preview_map_sizes(h.settings), (std::vector<uint32_t>{752, 1040, 1094, 1200, 1367, 1538}));
  MenuHarness big(1.25f);
  auto sizes = big.menu->preview_map_sizes(big.settings);
  EXPECT_EQ(sizes.size(), 6u);
  // 1094 x 1.25 is 1367.5, which rounds up to 1368. That size is absent from the list at scale 1,
  // so finding it shows that the scale was applied.
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), 1368u), sizes.end()) << "fog: round(1094 x 1.25)";
}

}  // namespace
}  // namespace plinq
