// The saves popup: where it opens, its rows and ticks, and what closes it.
#include <gtest/gtest.h>

#include "unit/menu/dodge/dodge_harness.h"

namespace plinq {
namespace {

using testing::DodgeHarness;

// Drives the popup through the page's dialogs alone. The page body is never drawn, so a press in
// these tests can reach nothing but the popup.
struct Saves : DodgeHarness {
  Saves() {
    // Teammate lina, sender zuus (offered last).
    snapshot(R"({"me":2,"hh":"npc_dota_hero_zuus","h":[{"n":"npc_dota_hero_lina","tm":2},{"n":"npc_dota_hero_axe","tm":3}]})");
  }
  void open(float x, float y, std::string_view escape = "item_glimmer_cape") {
    begin(x, y, false, false, true);
    page().open_saves_popup(*menu, escape);
    // The dialogs run in the opening frame with the right click still set, so the popup has to
    // tell its own opening click from one outside it.
    page().dodge_dialogs(*menu, settings, dt);
  }
  void frame(float x, float y, bool press = false, bool right = false) {
    begin(x, y, press, false, right);
    page().dodge_dialogs(*menu, settings, dt);
  }
};

TEST(SavesPopupTest, OpensAtThePointerInsideTheWindowAndListsTheTargets) {
  Saves s;
  s.open(900, 590);
  ASSERT_TRUE(s.page().saves_popup_open);
  // The box is pulled in from the pointer at (900, 590). It is 220 by 94, so it ends at (950,
  // 494), and the opening click lies below it.
  EXPECT_FLOAT_EQ(s.page().saves_popup_open->x, 730);
  EXPECT_FLOAT_EQ(s.page().saves_popup_open->y, 400);
  for (int i = 0; i < 10; ++i) s.frame(0, 0);
  EXPECT_TRUE(s.page().saves_popup_open) << "the opening right click did not close it";
  EXPECT_EQ(s.boxes_of_size(220, 2 * 30 + 34), 1u);
  EXPECT_TRUE(s.text_at(FONT_TEXT, "На кого кидать Glimmer Cape", 12, DODGE_GREY));
  auto lina = s.text_at(FONT_TEXT, "Lina", 13, DODGE_LIGHT), zuus = s.text_at(FONT_TEXT, "Zuus", 13, DODGE_LIGHT);
  ASSERT_TRUE(lina && zuus);
  EXPECT_FLOAT_EQ(lina->y, 400 + 30 + 15);
  EXPECT_FLOAT_EQ(zuus->y, 400 + 60 + 15);

  // The rows are rebuilt from the snapshot on each frame, so an open popup shrinks when the match
  // goes away: 34 + 30 = 64.
  s.menu->snapshot.reset();
  s.frame(0, 0);
  EXPECT_EQ(s.boxes_of_size(220, 64), 1u) << "one row's height without heroes";
  EXPECT_TRUE(s.text_at(FONT_TEXT, "Герои появятся с началом матча", 12, DODGE_GREY));
}

TEST(SavesPopupTest, RowClicksFlipTheTickAndOnlyAPressOutsideCloses) {
  Saves s;
  s.open(300, 200);
  s.frame(320, 200 + 30 + 10, true);  // lina's row
  // The first click stores false: a target with nothing stored counts as ticked.
  EXPECT_EQ(s.settings.get("dodge.saves.item_glimmer_cape.lina"), Json(false));
  s.frame(320, 200 + 30 + 10, true);
  EXPECT_EQ(s.settings.get("dodge.saves.item_glimmer_cape.lina"), Json(true));
  // The rows begin 30 below the top, at 230, so 205 hits the title and flips nothing.
  s.frame(310, 200 + 5, true);  // inside, above the rows
  EXPECT_TRUE(s.page().saves_popup_open);

  s.frame(100, 100, false, true);  // a right click outside
  EXPECT_FALSE(s.page().saves_popup_open);
  ASSERT_TRUE(s.page().saves_popup_closing);
  // The same point flipped the tick twice above, so an unchanged value means the click was
  // ignored.
  s.frame(320, 200 + 30 + 10, true);
  EXPECT_EQ(s.settings.get("dodge.saves.item_glimmer_cape.lina"), Json(true)) << "a closing popup takes no input";
  for (int i = 0; i < 10; ++i) s.frame(0, 0);
  EXPECT_FALSE(s.page().saves_popup_closing);
}

TEST(SavesPopupTest, AnotherEscapesPopupPushesTheOpenOneOut) {
  Saves s;
  s.open(300, 200);
  s.frame(0, 0);
  // Copied before the second popup opens, since opening it moves this one to the closing slot.
  const float progress = s.page().saves_popup_open->fade.value;
  s.open(500, 300, "item_lotus_orb");
  ASSERT_TRUE(s.page().saves_popup_closing);
  EXPECT_EQ(s.page().saves_popup_closing->escape_id, "item_glimmer_cape");
  EXPECT_LT(s.page().saves_popup_closing->fade.value, progress) << "fading out from where it was";
  EXPECT_EQ(s.page().saves_popup_open->escape_id, "item_lotus_orb");
  EXPECT_FLOAT_EQ(s.page().saves_popup_open->x, 500);

  // Over the open popup's box the page takes no input.
  s.menu->mouse_x = 510;
  s.menu->mouse_y = 310;
  EXPECT_TRUE(s.page().pointer_over_saves_popup(*s.menu, s.settings));
  // 394 is the bottom edge of the 94 high box, and the edge itself is already outside.
  s.menu->mouse_y = 300 + 94;
  EXPECT_FALSE(s.page().pointer_over_saves_popup(*s.menu, s.settings));
}

}  // namespace
}  // namespace plinq
