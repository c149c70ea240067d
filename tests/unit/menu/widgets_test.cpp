// The animation store and the basic controls, called alone on the menu's context.
#include <gtest/gtest.h>

#include "text/text.h"
#include "unit/menu/menu_harness.h"

namespace plinq {
namespace {

using testing::MenuHarness;
using testing::Shape;

// anim() stores a linear position and returns it through smoothstep, s * s * (3 - 2 * s). A full
// move from 0 to 1 takes 0.16 s, whatever the frame length.
TEST(MenuAnim, NewIdsStartAtTheTargetAndMoveAtAFixedRate) {
  MenuHarness h;
  Menu& m = *h.menu;
  EXPECT_EQ(m.anim("a", 1, 0.016f), 1) << "a control on when first shown is drawn fully on";
  EXPECT_EQ(m.anim("b", 0, 0.016f), 0);
  EXPECT_EQ(m.anim("a", 0, 0), 1) << "dt 0 does not move";
  // 0.08 s is half of the 0.16 s move, so the stored value goes from 1 to 0.5. Smoothstep maps 0.5
  // to itself, which is why the returned and stored values agree here.
  const float half = m.anim("a", 0, 0.08f);  // stored 0.5: smoothstep 0.5
  EXPECT_FLOAT_EQ(half, 0.5f);
  EXPECT_FLOAT_EQ(*m.anims.find("a"), 0.5f);
  // Another 0.04 s takes the stored value to 0.25, and the returned value is 2.5 * 0.0625 =
  // 0.15625. The two now differ, so code that reads the store directly does not get the eased
  // value.
  EXPECT_FLOAT_EQ(m.anim("a", 0, 0.04f), (3 - 2 * 0.25f) * 0.25f * 0.25f);
  EXPECT_EQ(m.anim("b", 1, 0.2f), 1) << "a step of 0.16 s or more lands on the target";
}

TEST(MenuAnim, ExponentialEasingSnapsNearTheTarget) {
  MenuHarness h;
  Menu& m = *h.menu;
  EXPECT_EQ(m.anim_exp("x", 10, 0.5f), 10);
  // The third argument is the share of the remaining distance covered by this call: half of the
  // way from 10 to 0 gives 5, and a share of 1 lands on the target.
  EXPECT_EQ(m.anim_exp("x", 0, 0.5f), 5);
  EXPECT_EQ(m.anim_exp("x", 0, 1), 0);
  // 0.0015 short of the target. A tenth of that distance would leave the value at 0.99865, and
  // without the snap it would only keep creeping closer.
  m.anims.at("y", 0) = 0.9985f;
  EXPECT_EQ(m.anim_exp("y", 1, 0.1f), 1) << "within 0.002: exactly the target";
}

TEST(MenuWidgets, DisabledButtonNeverClicksAndIsDrawnAtHalfAlpha) {
  MenuHarness h;
  Menu& m = *h.menu;
  // Inside the button, which spans x 20 to 100 and y 100 to 130, so only the disabled state can
  // refuse the click.
  h.widget_frame(50, 115, true);
  EXPECT_FALSE(m.button("Нет", 20, 100, 80, true, false, 0.016f));
  EXPECT_TRUE(m.clicked) << "no widget uses the click up";
  auto fills = testing::untextured_shapes(*m.draw_list);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].colour, 0x80E07F4Fu) << "the primary base colour at alpha 128";
  // at(0) throws when the label was not drawn, which fails the test instead of reading past the
  // end.
  EXPECT_EQ(testing::alpha_of(h.drawn_text(FONT_TEXT, "Нет", 13, 0xFFFFFF, 1).at(0).colour), 128u);
  // The pointer is over the button, yet its animation stays at 0: a disabled button does not react
  // to hovering.
  EXPECT_EQ(*m.anims.find("btn:Нет"), 0);

  h.widget_frame(50, 115, true);
  EXPECT_TRUE(m.button("Да", 20, 100, 80, false, true, 0.016f));
  // The bottom edge is exclusive: a button at y 100 ends before 130.
  h.widget_frame(50, 130, true);
  EXPECT_FALSE(m.button("Да", 20, 100, 80, false, true, 0.016f)) << "30 px high";
}

TEST(MenuWidgets, ToggleHitBoxReachesTwoPixelsOut) {
  MenuHarness h;
  Menu& m = *h.menu;
  struct Case {
    float x, y;
    bool hit;
  };
  // The hits bound a box from 98 up to but not including 134 across, and from 198 up to 218 down.
  // That is a 32 by 16 switch at (100, 200) widened by 2 px on each side.
  for (Case c : {Case{98, 198, true}, Case{133.9f, 217.9f, true}, Case{134, 205, false}, Case{97.9f, 205, false},
                 Case{110, 218, false}}) {
    h.widget_frame(c.x, c.y, true);
    EXPECT_EQ(m.toggle("layers.fog", false, 100, 200, 0.016f), c.hit) << c.x << ", " << c.y;
    EXPECT_TRUE(m.clicked);
  }
  // This point lies inside the hit box, so the miss comes from input_blocked alone.
  h.widget_frame(110, 205, true);
  m.input_blocked = true;
  EXPECT_FALSE(m.toggle("layers.fog", false, 100, 200, 0.016f));
}

TEST(MenuWidgets, CheckboxLabelIsClickableAlongItsWidth) {
  MenuHarness h;
  Menu& m = *h.menu;
  const float tw = text_width(FONT_TEXT, "Запомнить выбор", 13);
  // The label begins 24 px right of the box and its width comes from text_width, so the clickable
  // area follows the text. Half a pixel before its end hits; the end itself does not.
  h.widget_frame(100 + 24 + tw - 0.5f, 205, true);
  EXPECT_TRUE(m.checkbox("remember", false, "Запомнить выбор", 100, 200, 0.016f));
  h.widget_frame(100 + 24 + tw, 205, true);
  EXPECT_FALSE(m.checkbox("remember", false, "Запомнить выбор", 100, 200, 0.016f));
  // Two pixels above the box's top at y 200 still counts as a hit.
  h.widget_frame(101, 198, true);
  EXPECT_TRUE(m.checkbox("remember", false, "Запомнить выбор", 100, 200, 0.016f));

  // Ticked: the blue box and the tick over the grey box.
  h.widget_frame(0, 0);
  // A new id starts at its target, so the tick is fully drawn in this first frame.
  m.checkbox("on", true, "Да", 100, 200, 0.016f);
  EXPECT_EQ(testing::textured_shapes(*m.draw_list).size(), 3u);  // grey box, blue box, label
  EXPECT_EQ(testing::untextured_shapes(*m.draw_list).size(), 1u);  // the tick
}

TEST(MenuWidgets, ScrollPaneDragsItsThumb) {
  MenuHarness h;
  Menu& m = *h.menu;
  // Content 1128 in a 564 pane: thumb 282, track 282, range 564.
  h.widget_frame(606, 400, true);  // below the thumb: it centres on the pointer
  float offset = m.scroll_pane("pane", 605, 36, 564, 1128, 0, 0.016f);
  // Centring puts the thumb's top at 400 - 141 = 259, which is 223 px down the track. Scaled by
  // 564 / 282 that is an offset of 446.
  EXPECT_NEAR(offset, 564 * (400 - 141 - 36) / 282.0f, 1e-3);
  ASSERT_TRUE(m.scroll_drag);
  h.widget_frame(606, 700, false);  // released this frame: the last position still counts
  m.mouse_was_down = false;
  offset = m.scroll_pane("pane", 605, 36, 564, 1128, offset, 0.016f);
  // Pointer 700 would put the thumb 523 px down a track of 282, so the offset is held at the end
  // of the range.
  EXPECT_FLOAT_EQ(offset, 564);
  EXPECT_FALSE(m.scroll_drag);
  // The drag is over, so moving the pointer with the button up leaves the offset alone.
  h.widget_frame(606, 100, false);
  EXPECT_FLOAT_EQ(m.scroll_pane("pane", 605, 36, 564, 1128, offset, 0.016f), offset);
}

TEST(MenuWidgets, ScrollPaneWithShortContentStaysWithinOne) {
  MenuHarness h;
  Menu& m = *h.menu;
  h.widget_frame(606, 300, true);
  // Content of 100 in a pane of 564 has nothing to scroll; the plain difference would be -464. The
  // click on the bar may not give a negative offset or one above 1.
  float offset = m.scroll_pane("pane", 605, 36, 564, 100, 0, 0.016f);
  EXPECT_GE(offset, 0);
  EXPECT_LE(offset, 1);
  auto thumb = testing::untextured_shapes(*m.draw_list).at(0);
  // The thumb fills nearly the whole pane height, at least 557 of 564 px.
  EXPECT_GE(thumb.size().y, 564 - 6 - 1);
}

TEST(MenuWidgets, HelpLabelAsksForItsHintOverTheMark) {
  MenuHarness h;
  Menu& m = *h.menu;
  const float tw = text_width(FONT_TEXT, "Показывать", 13);
  h.widget_frame(252 + tw + 12, 220);
  m.help_label("Показывать", "Сколько секунд", 252, 200);
  ASSERT_TRUE(m.tooltip_request.active);
  EXPECT_EQ(m.tooltip_request.text, "Сколько секунд");
  EXPECT_FLOAT_EQ(m.tooltip_request.x, 252 + tw + 12);
  // The hint is anchored 8 px below the label's y of 200, not at the pointer's 220, so it stays
  // put while the pointer moves over the mark.
  EXPECT_FLOAT_EQ(m.tooltip_request.y, 208);
  EXPECT_EQ(testing::untextured_shapes(*m.draw_list).size(), 1u);  // the circle

  // The request from the call above is still set, so it is cleared before the next check.
  m.tooltip_request.active = false;
  h.widget_frame(252 + tw + 12, 228);
  m.help_label("Показывать", "", 252, 200);
  EXPECT_FALSE(m.tooltip_request.active);
  EXPECT_TRUE(testing::untextured_shapes(*m.draw_list).empty());
}

TEST(MenuWidgets, ImageAppearsOnceDownloaded) {
  MenuHarness h;
  Menu& m = *h.menu;
  h.widget_frame(0, 0);
  // Drawing an image that is not loaded yet draws nothing and only queues a request for it.
  m.draw_image("mm_zuus", 16, 72, 22, 22, 3, 0xFFFFFFFFu);
  EXPECT_TRUE(testing::textured_shapes(*m.draw_list).empty());
  EXPECT_GT(m.textures->pending(), 0u) << "asked for";

  testing::inject_image(*m.textures, "mm_zuus", 32, 32);
  h.widget_frame(0, 0);
  m.alpha = 0.5f;
  m.draw_image("mm_zuus", 16, 72, 22, 22, 3, 0x80FFFFFFu);
  auto drawn = testing::textured_shapes(*m.draw_list);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].min.x, 16, 0.51);  // rounded corners add an anti-aliased fringe
  EXPECT_NEAR(drawn[0].size().x, 22, 1.01);
  // The menu's alpha multiplies the tint's own: 0.5 * 128 = 64.
  EXPECT_EQ(testing::alpha_of(drawn[0].colour), 64u);

  h.widget_frame(0, 0);
  m.draw_image_gray("mm_zuus", 16, 72, 22, 22, 3);
  drawn = testing::textured_shapes(*m.draw_list);
  ASSERT_EQ(drawn.size(), 1u);
  // 30 % of 255 rounds to 77. The 0.5 set above no longer counts, or this would be about 38.
  EXPECT_EQ(testing::alpha_of(drawn[0].colour), 77u);  // 30 %
  // The grey variant leaves the menu's alpha at 1, so later drawing is not dimmed.
  EXPECT_FLOAT_EQ(m.alpha, 1);
}

TEST(MenuWidgets, TextsSitOnTheirAnchorAtEveryScale) {
  for (float scale : {1.0f, 1.5f}) {
    MenuHarness h(scale);
    Menu& m = *h.menu;
    h.widget_frame(0, 0);
    m.label(FONT_TEXT, "Сбросить", 12, 0x9B928E, 2, 592, 66);
    auto drawn = h.drawn_text(FONT_TEXT, "Сбросить", 12, 0x9B928E, 2);
    ASSERT_EQ(drawn.size(), 1u);
    // label() and drawn_text() take the unscaled size 12, while the texture is requested at the
    // scaled size, 18 at scale 1.5.
    TextTexture tt = m.textures->text_texture(*h.renderer, FONT_TEXT, "Сбросить", 12 * scale, 0x9B928E, false, 0, 2, scale);
    // The anchor is scaled and then rounded to a whole pixel: 592 * 1.5 = 888.
    EXPECT_FLOAT_EQ(drawn[0].min.x + tt.anchor_x, std::round(592 * scale)) << scale;
    FontMetrics fm = font_metrics(FONT_TEXT, 12 * scale);
    // The y given to label() is the middle of the text: the baseline lies half of ascent minus
    // descent below it. The two parts are rounded separately, so the baseline falls on a whole
    // pixel.
    EXPECT_FLOAT_EQ(drawn[0].min.y + tt.baseline_y, std::round(66 * scale) + std::round((fm.ascent - fm.descent) / 2));
  }
}

TEST(MenuWidgets, ModalBoxSlidesUpIntoPlace) {
  MenuHarness h;
  Menu& m = *h.menu;
  h.widget_frame(0, 0);
  ImVec2 at = m.modal_box(0.5f, 400, 200);
  // Centred across the 960 px window: (960 - 400) / 2 = 280.
  EXPECT_FLOAT_EQ(at.x, 280);
  // Halfway through opening the box is 4 px below its final y of 200, which the last check reaches
  // at progress 1.
  EXPECT_FLOAT_EQ(at.y, 204);
  EXPECT_FLOAT_EQ(m.alpha, 0.5f) << "left for the dialog's own drawing";
  EXPECT_EQ(testing::alpha_of(testing::untextured_shapes(*m.draw_list).at(0).colour), 77u);
  h.widget_frame(0, 0);
  EXPECT_FLOAT_EQ(m.modal_box(1, 400, 200).y, 200);
}

}  // namespace
}  // namespace plinq
