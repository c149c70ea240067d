// The title bar: the product word and version, the update pill with its spinner and progress
// line, and the window controls.
#include <gtest/gtest.h>

#include <algorithm>

#include "text/text.h"
#include "update/version.h"
#include "unit/menu/menu_harness.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::MenuHarness;
using testing::Shape;

// One frame at 60 frames a second. Frame counts below turn into seconds through it: 18 frames are
// 0.3 s and 120 frames are 2 s.
constexpr float DT = 1.0f / 60;

// UTF-8 needs at most four bytes for a code point and the buffer has no terminator, so the string
// is built from the length encode_utf8 returns.
std::string glyph(uint32_t cp) {
  char buf[4];
  return std::string(buf, encode_utf8(cp, buf));
}

// The progress line: the untextured shape from y 34 to 36 in the accent colour.
std::optional<Shape> progress_line(const ImDrawList& list) {
  // Masking off the top byte ignores alpha, so a line that is fading out is still found. The half
  // pixel on either side leaves room for an anti-aliased edge.
  for (Shape& s : testing::untextured_shapes(list))
    if ((s.colour & 0xFFFFFFu) == 0xE07F4Fu && s.min.y >= 33.5f && s.max.y <= 36.5f) return s;
  return std::nullopt;
}

TEST(TitleBar, WithoutAnUpdateOnlyTheWordVersionAndControls) {
  MenuHarness h;
  h.widget_frame(0, 0);
  h.menu->title_bar(DT);
  EXPECT_EQ(h.drawn_text(FONT_TEXT_SEMIBOLD, "quorbel", 13, 0xEDEAE9).size(), 1u);
  auto version = h.drawn_text(FONT_TEXT, APP_VERSION, 12, 0x9B928E);
  ASSERT_EQ(version.size(), 1u);
  // Asking for the texture with the same parameters gives anchor_x, the distance from the quad's
  // left edge to the text's anchor. The next check needs it because the quad itself may begin off
  // the anchor.
  TextTexture tt = h.menu->textures->text_texture(*h.renderer, FONT_TEXT, APP_VERSION, 12, 0x9B928E, false, 0, 0, 1);
  EXPECT_FLOAT_EQ(version[0].min.x + tt.anchor_x, std::round(26 + text_width(FONT_TEXT_SEMIBOLD, "quorbel", 13)));
  EXPECT_EQ(testing::textured_shapes(*h.menu->draw_list).size(), 5u);  // word, version, three glyphs
  auto plain = testing::untextured_shapes(*h.menu->draw_list);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].min.y, 35);  // the separator, one pixel high
  EXPECT_EQ(plain[0].max.y, 36);
}

TEST(TitleBar, PillOffersTheVersionAndAClickInstalls) {
  MenuHarness h;
  h.update->version = "2.1.0";
  h.widget_frame(720, 18, true);
  h.menu->title_bar(DT);
  EXPECT_EQ(h.drawn_text(FONT_TEXT, "Обновить до 2.1.0", 12, 0xEDEAE9).size(), 1u);
  EXPECT_EQ(h.update->installs, 1);

  // The same click in a fresh frame, now with input blocked: the count has to stay at 1.
  h.widget_frame(720, 18, true);
  h.menu->input_blocked = true;
  h.menu->title_bar(DT);
  EXPECT_EQ(h.update->installs, 1) << "blocked input does not reach the pill";

  // In a frame: a press on the pill installs and does not drag the window.
  h.end_widget_frame();
  // Clearing the previous button state makes the button going down in this frame a new press, so
  // the count goes from 1 to 2.
  h.menu->mouse_was_down = false;
  h.point(720, 18);
  MENU_MOUSE_DOWN = true;
  h.frame();
  EXPECT_EQ(h.update->installs, 2);
  EXPECT_FALSE(h.menu->window_drag);
}

TEST(TitleBar, DownloadingShowsTheSpinnerAndALineThatNeverRunsPastTheWindow) {
  MenuHarness h;
  h.update->version = "2.1.0";
  h.update->state = {INSTALL_DOWNLOADING, 0.02f};
  float widest = 0;
  for (int i = 0; i < 120; ++i) {
    // Ten frames near the start, then a jump to the end, so the line has to travel almost the full
    // width within the remaining 110 frames.
    if (i == 10) h.update->state = {INSTALL_DOWNLOADING, 1.0f};
    // Every second frame carries a click on the pill, which must leave the install count at 0
    // while the download runs.
    h.widget_frame(720, 18, i % 2 == 0);
    h.menu->title_bar(DT);
    if (auto line = progress_line(*h.menu->draw_list)) widest = std::max(widest, line->max.x);
  }
  EXPECT_EQ(h.update->installs, 0) << "not clickable while busy";
  // Shows that the line really reached the right end of the 960 px window; without this the limit
  // checked below could pass on a line that hardly moved.
  EXPECT_GT(widest, 950);
  // A spring thrown past the end still draws the line to the window's edge only.
  h.menu->anims.at("bar:x", 0) = 1.3f;
  // Position 1.3 with velocity 2 is still moving away from the end, so one frame cannot bring the
  // spring back under 1.
  h.menu->anims.at("bar:v", 0) = 2;
  h.widget_frame(0, 0);
  h.menu->title_bar(DT);
  // Confirms that the stored position is still past the end, so the limit below is kept by the
  // drawing and not by a spring that has already settled.
  ASSERT_GT(*h.menu->anims.find("bar:x"), 1.0f);
  // The line must exist before the next check dereferences the optional.
  ASSERT_TRUE(progress_line(*h.menu->draw_list));
  EXPECT_LE(progress_line(*h.menu->draw_list)->max.x, 960.5f);
  EXPECT_EQ(h.drawn_text(FONT_TEXT, "Загрузка", 12, 0x9B928E, 2).size(), 1u);

  h.update->state = {INSTALL_STARTED, 0};
  h.widget_frame(0, 0);
  h.menu->title_bar(DT);
  EXPECT_EQ(h.drawn_text(FONT_TEXT, "Установка", 12, 0x9B928E, 2).size(), 1u);
}

TEST(TitleBar, AfterAFailureTheLineFadesAndTheNextDownloadStartsAtTheLeft) {
  MenuHarness h;
  h.update->version = "2.1.0";
  h.update->state = {INSTALL_DOWNLOADING, 0.6f};
  // One second at 0.6 leaves the spring well away from 0, which gives the reset checked below
  // something to undo.
  for (int i = 0; i < 60; ++i) {
    h.widget_frame(0, 0);
    h.menu->title_bar(DT);
  }
  h.update->state = {INSTALL_FAILED, 0};
  int frames = 0;
  // The body draws before the condition looks, so the count includes the first frame without a
  // line. The cap of 60 ends the loop if the line never goes away.
  do {
    h.widget_frame(0, 0);
    h.menu->title_bar(DT);
    ++frames;
  } while (progress_line(*h.menu->draw_list) && frames < 60);
  EXPECT_NEAR(frames, 18, 1) << "0.3 s";
  EXPECT_EQ(h.drawn_text(FONT_TEXT, "Ещё раз", 12, 0xEDEAE9).size(), 1u);
  // Position and velocity are both back at 0 once the line is gone. Otherwise the next download
  // would start from where the failed one stopped, or with its leftover speed.
  EXPECT_EQ(*h.menu->anims.find("bar:x"), 0);
  EXPECT_EQ(*h.menu->anims.find("bar:v"), 0);

  h.widget_frame(720, 18, true);
  h.menu->title_bar(DT);
  EXPECT_EQ(h.update->installs, 1) << "offered again";
}

TEST(TitleBar, SpringMovesAlikeAtEveryFrameRate) {
  auto after_one_second = [](float dt) {
    MenuHarness h;
    h.update->version = "2.1.0";
    h.update->state = {INSTALL_DOWNLOADING, 0.5f};
    // Stopping half a step early keeps rounding in the sum from adding a step. Each run covers 0.5
    // s: 72 steps at 1/144, 15 at 1/30 and 4 at 1/8.
    for (float t = 0; t < 0.5f - dt / 2; t += dt) {
      h.widget_frame(0, 0);
      h.menu->title_bar(dt);
    }
    // The value is copied out before the harness, which owns the store, is destroyed.
    return *h.menu->anims.find("bar:x");
  };
  const float at_144 = after_one_second(1.0f / 144), at_30 = after_one_second(1.0f / 30);
  const float at_8 = after_one_second(1.0f / 8);  // one long frame runs many substeps
  EXPECT_NEAR(at_144, at_30, 0.01f);
  EXPECT_NEAR(at_144, at_8, 0.02f);
}

TEST(TitleBar, PinLightsAndTheControlsAsk) {
  MenuHarness h;
  h.menu->pinned = true;
  // Twelve frames are 0.2 s, longer than the 0.16 s a full anim() move takes.
  for (int i = 0; i < 12; ++i) {
    h.widget_frame(0, 0);
    h.menu->title_bar(DT);
  }
  EXPECT_EQ(h.drawn_text(FONT_ICONS, glyph(0xF08D), 13, 0xE07F4F, 1).size(), 1u) << "blue pin";
  auto plain = testing::untextured_shapes(*h.menu->draw_list);
  // Alpha is masked off again. Exactly one shape may have this fill, so a pinned window does not
  // light the other controls.
  auto lit = std::count_if(plain.begin(), plain.end(), [](const Shape& s) { return (s.colour & 0xFFFFFFu) == 0x2D2826u; });
  EXPECT_EQ(lit, 1);

  // The three controls sit 32 px apart, at 876, 908 and 940, and each click must set its own
  // request.
  h.widget_frame(876, 18, true);
  h.menu->title_bar(DT);
  EXPECT_TRUE(h.menu->pin_request);
  h.widget_frame(908, 18, true);
  h.menu->title_bar(DT);
  EXPECT_EQ(h.menu->show_request, SHOW_MINIMIZE);
  h.widget_frame(940, 18, true);
  h.menu->title_bar(DT);
  EXPECT_TRUE(h.menu->close_request);

  // The earlier click left SHOW_MINIMIZE here; without the reset the last check would read that
  // old request.
  h.menu->show_request = SHOW_NONE;
  h.menu->visible = false;
  h.widget_frame(908, 18, true);
  h.menu->title_bar(DT);
  EXPECT_EQ(h.menu->show_request, SHOW_NONE) << "minimise does nothing to a hidden window";
}

}  // namespace
}  // namespace plinq
