// The dodge page: status line, hero chips, the header's tabs and switch, the dimmed content, the
// "Матч" tab's tiles and the texts the service names.
#include <gtest/gtest.h>

#include "unit/menu/dodge/dodge_harness.h"

namespace plinq {
namespace {

using testing::DodgeHarness;

// Two teammates (lina, pudge); zuus is the sender, axe an enemy.
std::string match_snapshot(std::string_view dg, std::string_view more = "") {
  // The object stays open after the hero list so that optional fields can follow; the brace added
  // last closes it. `dg` is pasted in as raw JSON, so {"lina":1} gives ,"dg":{"lina":1}, and an
  // empty `dg` leaves the key out altogether rather than writing an invalid value.
  std::string s = R"({"me":2,"hh":"npc_dota_hero_zuus","h":[{"n":"npc_dota_hero_lina","tm":2},)"
                  R"({"n":"npc_dota_hero_axe","tm":3},{"n":"npc_dota_hero_pudge","tm":2}])";
  if (!dg.empty()) s.append(R"(,"dg":)").append(dg);
  // `more` goes in as it stands, so a caller must begin it with its own comma, as feed_snapshot
  // does.
  s.append(more).append("}");
  return s;
}

// The cases fix an order of precedence: no usable hero beats the busy answer, and the busy answer
// beats `dg`. Of the `dg` values only the integers 1 and 0 mean something; 1.0, 2, "1", another
// hero's entry or no `dg` at all leave the page waiting.
TEST(DodgePage, StatusLineFollowsTheChosenHeroTheBusyAnswerAndDg) {
  struct Case {
    const char* hero;
    const char* dg;
    bool busy;
    std::string_view text;
    uint32_t colour;
  };
  const Case cases[] = {
      {"lina", R"({"lina":1})", false, STATUS_WORKING, DODGE_GREY},
      {"lina", R"({"lina":0})", false, STATUS_NO_CONTROL, DODGE_RED},
      {"lina", R"({"lina":1.0})", false, STATUS_WAITING, DODGE_GREY},
      {"lina", R"({"lina":2})", false, STATUS_WAITING, DODGE_GREY},
      {"lina", R"({"lina":"1"})", false, STATUS_WAITING, DODGE_GREY},
      {"lina", R"({"pudge":1})", false, STATUS_WAITING, DODGE_GREY},
      {"lina", "", false, STATUS_WAITING, DODGE_GREY},
      {"lina", R"({"lina":1})", true, STATUS_BUSY, DODGE_RED},
      {"lina", R"({"lina":0})", true, STATUS_BUSY, DODGE_RED},
      {"", R"({"lina":1})", true, STATUS_CHOOSE_HERO, DODGE_GREY},
      {"axe", R"({"axe":1})", false, STATUS_CHOOSE_HERO, DODGE_GREY},  // not a teammate in this match
  };
  for (const Case& c : cases) {
    DodgeHarness h;
    h.settings.set("dodge.on", true);
    h.settings.set("dodge.hero", c.hero);
    h.snapshot(match_snapshot(c.dg));
    // Storing the flag directly makes the busy cases independent of any post or its answer.
    h.page().sync.dodge_busy->store(c.busy);
    h.draw(0, 0);
    auto at = h.text_at(FONT_TEXT, c.text, 12, c.colour);
    ASSERT_TRUE(at) << c.hero << " " << c.dg << " busy " << c.busy;
    // Chips start at x 252 and take 40 each. Only lina and pudge get one, as axe has another `tm`
    // and zuus is not in the hero list, so the text starts at 252 + 80 + 8 = 340.
    EXPECT_FLOAT_EQ(at->x, 252 + 2 * 40 + 8) << "after two chips";
    EXPECT_FLOAT_EQ(at->y, 103);
  }
}

// No snapshot is set here, while a hero is stored: the choice kept in the settings must not bring
// up a status by itself.
TEST(DodgePage, WithoutAMatchNoChipsNoStatusAndAnEmptyMatchTab) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.settings.set("dodge.hero", "lina");
  h.draw(0, 0);
  EXPECT_TRUE(h.text_at(FONT_TEXT, "Герои появятся с началом матча", 12, DODGE_GREY));
  EXPECT_TRUE(h.text_at(FONT_TEXT, "Здесь будут способности врагов", 13, DODGE_GREY));
  for (std::string_view status : {STATUS_CHOOSE_HERO, STATUS_WAITING, STATUS_WORKING})
    EXPECT_FALSE(h.text_at(FONT_TEXT, status, 12, DODGE_GREY));

  // "Все спеллы" works as usual: its grid shows the first spell's escapes.
  h.page().tab = 1;
  h.draw(0, 0);
  EXPECT_TRUE(h.text_at(FONT_TEXT_MEDIUM, "Mist Coil", 13, DODGE_LIGHT));
}

TEST(DodgePage, ChipClickChoosesTheHeroAndNamesItInATooltip) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.snapshot(match_snapshot(""));
  h.draw(292 + 10, 100, true);  // the second chip (pudge) at x 292
  EXPECT_EQ(h.settings.get_str("dodge.hero"), "pudge");
  ASSERT_TRUE(h.menu->tooltip_request.active);
  EXPECT_EQ(h.menu->tooltip_request.text, "Pudge");
  // The hint hangs 17 px from the chip's left edge, at 309, and not at the pointer's 302.
  EXPECT_FLOAT_EQ(h.menu->tooltip_request.x, 292 + 17);
  h.draw(0, 0);
  // The snapshot carries no `dg`, so choosing pudge moves the status from the request to choose a
  // hero to waiting.
  EXPECT_TRUE(h.text_at(FONT_TEXT, STATUS_WAITING, 12, DODGE_GREY));
}

// "dodge.on" is never set before the first draw, so an unset switch counts as off.
TEST(DodgePage, DodgerOffDimsTheContentAndTakesNoClicksButTheHeaderWorks) {
  DodgeHarness h;
  h.snapshot(match_snapshot(""));
  h.draw(252 + 10, 100, true);  // a chip
  EXPECT_EQ(h.settings.get_str("dodge.hero"), "") << "the content is inert while off";
  // 255 * 0.4 = 102. The header's title below keeps 255, which shows that the dimming covers the
  // content alone.
  EXPECT_EQ(h.text_alpha(FONT_TEXT, STATUS_CHOOSE_HERO, 12, DODGE_GREY), 102u) << "40 %";
  EXPECT_EQ(h.text_alpha(FONT_TEXT_SEMIBOLD, "Доджер", 18, DODGE_LIGHT), 255u);
  // The flag belongs to the menu, not to the page, so if it stayed set it would outlast this draw
  // and hold up input elsewhere.
  EXPECT_FALSE(h.menu->input_blocked) << "given back";

  h.draw(915, 65, true);  // the switch
  EXPECT_TRUE(h.settings.get_bool("dodge.on"));
  EXPECT_EQ(h.text_alpha(FONT_TEXT, STATUS_CHOOSE_HERO, 12, DODGE_GREY), 102u) << "drawn with the old state";
  h.draw(0, 0);
  EXPECT_EQ(h.text_alpha(FONT_TEXT, STATUS_CHOOSE_HERO, 12, DODGE_GREY), 255u);
}

TEST(DodgePage, TabSwitchResetsTheGridAndTheFocusAndFadesTheContentIn) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.page().tab = 1;
  // The scroll and the focus start from values other than their defaults, or the checks for a
  // reset would pass without one.
  h.page().left_scroll = 90;
  h.page().focused_field = "find";
  // The "Предметы" label: the third of three, right of the badge.
  const float bx = 252 + text_width(FONT_TEXT_SEMIBOLD, "Доджер", 18) + 8;
  // The label positions are built from measured text widths, in the same fonts and sizes as the
  // header, so the press still lands on the third label if the font data changes.
  const float x0 = bx + text_width(FONT_TEXT, "бета", 11) + 12 + 16 + 2;
  const float w0 = text_width(FONT_TEXT_MEDIUM, "Матч", 12) + 20, w1 = text_width(FONT_TEXT_MEDIUM, "Все спеллы", 12) + 20;
  h.draw(x0 + w0 + w1 + 5, 60, true);
  EXPECT_EQ(h.page().tab, 2u);
  EXPECT_EQ(h.page().left_scroll, 0);
  EXPECT_FALSE(h.page().focused_field);
  h.draw(0, 0);
  // The press frame only switches the tab; the frame after it is the one that shows the new
  // content, partly faded in.
  EXPECT_LT(*h.text_alpha(FONT_TEXT, "Куда нажимать блинк", 13, DODGE_LIGHT), 255u) << "fading in";
  // Each draw moves the clock by 16 ms, so 40 frames give the fade and the highlight 640 ms to
  // finish.
  for (int i = 0; i < 40; ++i) h.draw(0, 0);
  EXPECT_EQ(h.text_alpha(FONT_TEXT, "Куда нажимать блинк", 13, DODGE_LIGHT), 255u);
  EXPECT_FLOAT_EQ(*h.menu->anims.find("dodge-tabs:x"), x0 + w0 + w1) << "the highlight glided there";
}

// Feed rows of the ally's script for lina: two rows of three spells, then an item and a spell.
std::string feed_snapshot() {
  // The feed goes in through `more`, keyed by hero: "r" holds the rows, one per enemy, and "n"
  // maps ids to names. An entry's "e" lists its escapes, and an empty list is what makes its tile
  // grey.
  return match_snapshot("", R"(,"df":{"lina":{"r":[)"
                            R"({"h":"axe","s":[{"id":"a_1","n":"A1","e":["puck_phase_shift"]},{"id":"a_2","n":"A2","e":["item_manta"]},{"id":"a_3","n":"A3","e":[]}]},)"
                            R"({"h":"lion","s":[{"id":"b_1","n":"B1","e":[]},{"id":"b_2","n":"B2","e":[]},{"id":"b_3","n":"B3","e":[]}]},)"
                            R"({"h":"riki","s":[{"id":"item_x","n":"X","e":[]},{"id":"c_1","n":"C1","e":[]}]}],"n":{}}})");
}

// A spell tile is 32 wide and steps by 37 (282, 319, 356); an item tile is 44 wide and steps by
// 49, which puts c_1 at 331. Rows are 38 apart: 137, 175, 213.
TEST(DodgePage, FeedTilesSitInRowsAndAnItemTakesMoreRoom) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.settings.set("dodge.hero", "lina");
  h.snapshot(feed_snapshot());
  // The pictures must be in place before the draw, because tiles are found by their texture. A
  // spell's picture is its id after "spell_", an item's is the id alone.
  for (const char* n : {"spell_a_1", "spell_a_2", "spell_a_3", "spell_b_1", "spell_b_2", "spell_b_3", "spell_c_1"})
    h.picture(n);
  h.picture("item_x");
  h.draw(0, 0);
  struct Tile {
    const char* name;
    float x, y, w;
  };
  // a_1 and a_2 have a usable escape: drawn in colour; the others grey (drawn from "#gray").
  for (Tile t : {Tile{"spell_a_1", 282, 137, 32}, Tile{"spell_a_2", 319, 137, 32}, Tile{"spell_a_3#gray", 356, 137, 32},
                 Tile{"spell_b_1#gray", 282, 175, 32}, Tile{"spell_b_2#gray", 319, 175, 32},
                 Tile{"spell_b_3#gray", 356, 175, 32}, Tile{"item_x#gray", 282, 213, 44},
                 Tile{"spell_c_1#gray", 331, 213, 32}}) {
    auto drawn = h.drawn_picture(t.name, static_cast<uint32_t>(t.w), 32);
    ASSERT_EQ(drawn.size(), 1u) << t.name;
    EXPECT_NEAR(drawn[0].min.x, t.x, 0.51) << t.name;
    EXPECT_NEAR(drawn[0].min.y, t.y, 0.51) << t.name;
  }
  auto hint = h.text_at(FONT_TEXT, "Цветные доджатся, серые нет.", 12, DODGE_GREY);
  ASSERT_TRUE(hint);
  // The hint follows the last row, so it moves with the row count: 134 + 114 + 14 = 262 for three
  // rows.
  EXPECT_FLOAT_EQ(hint->y, 134 + 3 * 38 + 14);

  // Nothing chosen: the column shows the first entry, and no tile is framed.
  EXPECT_TRUE(h.text_at(FONT_TEXT_MEDIUM, "A1", 13, DODGE_LIGHT));
  EXPECT_EQ(*h.menu->anims.find("tile:a_1"), 0);

  // A click on a tile shows its escapes in the same frame.
  h.draw(319 + 5, 140, true);
  // The tiles are handled before the column within one draw; the other order would show A1 for one
  // more frame.
  EXPECT_EQ(h.page().selected_id, "a_2");
  EXPECT_TRUE(h.text_at(FONT_TEXT_MEDIUM, "A2", 13, DODGE_LIGHT));
  EXPECT_FALSE(h.text_at(FONT_TEXT_MEDIUM, "A1", 13, DODGE_LIGHT));
}

// A missing id reads as "", which is also the value of selected_id while nothing is chosen, so a
// bare comparison of the two would frame this tile.
TEST(DodgePage, FeedEntryWithoutAnIdIsNotTheSelectionWhileNothingIsChosen) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.settings.set("dodge.hero", "lina");
  // Here lina's value is the bare array of rows, without the "r" and "n" keys; the page takes both
  // forms.
  h.snapshot(match_snapshot("", R"(,"df":{"lina":[{"h":"axe","s":[{"n":"Nameless","e":["item_manta"]},)"
                                R"({"id":"b_1","n":"B1","e":["item_manta"]}]}]})"));
  // Twenty frames give a frame animation time to move away from 0 if the tile were wrongly
  // selected.
  for (int i = 0; i < 20; ++i) h.draw(0, 0);
  EXPECT_EQ(*h.menu->anims.find("tile:"), 0) << "never framed";
  EXPECT_TRUE(h.text_at(FONT_TEXT_MEDIUM, "Nameless", 13, DODGE_LIGHT)) << "shown as the first entry all the same";
  EXPECT_EQ(h.page().selected_id, "");
}

TEST(DodgePage, ServiceNamesAreCutTo64Characters) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.settings.set("dodge.hero", "lina");
  const std::string long_name(100, 'W');
  const std::string cut(64, 'W');
  h.snapshot(match_snapshot("", R"(,"df":{"lina":{"r":[{"h":"axe","s":[{"id":"a_1","n":")" + long_name +
                                    R"(","e":["item_manta"]}]}],"n":{"item_manta":")" + long_name + R"("}}})"));
  // Hovering without a press is enough: it asks for the tile's hint, and the column shows the only
  // entry anyway.
  h.draw(282 + 5, 140);
  EXPECT_TRUE(h.text_at(FONT_TEXT_MEDIUM, cut, 13, DODGE_LIGHT)) << "the column's title";
  // The feed's name replaces the built-in one, Manta Style, which is used when the feed names
  // nothing.
  EXPECT_TRUE(h.text_at(FONT_TEXT, cut, 13, DODGE_LIGHT)) << "the escape's name from the feed";
  EXPECT_FALSE(h.text_at(FONT_TEXT_MEDIUM, long_name, 13, DODGE_LIGHT));
  ASSERT_TRUE(h.menu->tooltip_request.active);
  EXPECT_EQ(h.menu->tooltip_request.text, cut) << "the tile's hint";
}

TEST(DodgePage, BetaNoticeOpensOnTheFirstFrameOfTheRunOnly) {
  DodgeHarness h;
  h.page().beta_seen = false;
  h.draw(0, 0);
  ASSERT_TRUE(h.page().beta_notice);
  // Dropping the notice by hand leaves only the page's own memory of having shown it to keep the
  // next draw from opening it again.
  h.page().beta_notice.reset();
  h.draw(0, 0);
  EXPECT_FALSE(h.page().beta_notice) << "not again after switching away and back";
}

TEST(DodgePage, ItemsTabShowsTheBlinkChoiceAndItsSwitches) {
  DodgeHarness h;
  h.settings.set("dodge.on", true);
  h.page().tab = 2;
  // Only the integer 1 selects the second option. An unknown number and the string "1" fall back
  // to the first one, so a bad stored value still shows a valid choice.
  for (auto [stored, shown] : {std::pair<Json, const char*>{Json(1), "Как можно дальше"}, {Json(0), "К фонтану"},
                               {Json(3), "К фонтану"}, {Json("1"), "К фонтану"}}) {
    h.settings.set("dodge.blink", stored);
    h.draw(0, 0);
    EXPECT_TRUE(h.text_at(FONT_TEXT, shown, 13, DODGE_LIGHT)) << stored.dump();
  }
  // The first switch stores true over anything but true.
  h.settings.set("dodge.first", 7);
  h.draw(915, 172 + 11 + 5, true);
  EXPECT_EQ(h.settings.get("dodge.first"), Json(true));
  // The second switch sits one 38 px step below the first: 172 + 38 = 210.
  h.draw(915, 210 + 11 + 5, true);
  EXPECT_EQ(h.settings.get("dodge.linken"), Json(true));
}

}  // namespace
}  // namespace plinq
