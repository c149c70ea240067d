// The tile grid of the left pane: wrapping, the selection in spells mode, bans and the saves popup
// in items mode.
#include <gtest/gtest.h>

#include "unit/menu/dodge/dodge_harness.h"

namespace plinq {
namespace {

using testing::DodgeHarness;
using testing::parse;

std::vector<Json> entries(std::string_view json) { return parse(json).get<std::vector<Json>>(); }

TEST(SpellTiles, ItemsWrapBeforeTheRightEdgeAndScrollWhenTaller) {
  DodgeHarness h;
  const std::vector<Json> items = collect_items(DODGE_TABLES->escapes);
  ASSERT_EQ(items.size(), 17u);
  // Each item needs a picture, because the tile positions below are read back from the drawn
  // pictures.
  for (const Json& e : items) h.picture(e["id"].get<std::string>());
  h.begin(0, 0);
  EXPECT_FALSE(h.page().spell_tiles(*h.menu, items, h.settings, 134, 560, true, h.dt)) << "items mode gives none";
  // 44 wide with 5 px gaps: seven fit between 255 and 617, the eighth starts the next row.
  auto at = [&](size_t i) { return h.drawn_picture(items[i]["id"].get<std::string>(), 44, 32).at(0).min; };
  EXPECT_NEAR(at(0).x, 255, 0.51);
  EXPECT_NEAR(at(0).y, 137, 0.51);
  // The seventh tile runs from 549 to 593. An eighth in the same row would start at 598 and end at
  // 642, past 617.
  EXPECT_NEAR(at(6).x, 255 + 6 * 49, 0.51);
  EXPECT_NEAR(at(7).x, 255, 0.51);
  EXPECT_NEAR(at(7).y, 137 + 37, 0.51);
  EXPECT_EQ(h.menu->scroll_max, 0) << "three rows fit";

  h.begin(0, 0);
  h.page().spell_tiles(*h.menu, items, h.settings, 134, 180, true, h.dt);
  // Seventeen tiles make three rows. The last starts at 137 + 74 = 211, which is 77 below the top;
  // adding 40 gives 117 of content, and the view from 134 to 180 shows 46 of it, leaving 71 to
  // scroll.
  EXPECT_FLOAT_EQ(h.menu->scroll_max, (137 + 2 * 37 - 134) + 40 - 46.0f);

  h.begin(0, 0);
  EXPECT_FALSE(h.page().spell_tiles(*h.menu, {}, h.settings, 168, 588, false, h.dt));
  EXPECT_EQ(h.menu->scroll_max, 0) << "an empty grid's content is 43";
}

TEST(SpellTiles, WithNothingChosenTheFirstTileShowsAsSelectedUntilAClick) {
  DodgeHarness h;
  const auto list = entries(R"([{"id":"a","n":"A","e":["item_manta"]},{"id":"b","n":"B","e":[]}])");
  // Several frames are run so that the tile's selection animation has time to reach its end value
  // of 1.
  for (int i = 0; i < 12; ++i) {
    h.begin(0, 0);
    auto shown = h.page().spell_tiles(*h.menu, list, h.settings, 168, 588, false, h.dt);
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["id"], "a");
  }
  EXPECT_EQ(*h.menu->anims.find("tile:a"), 1) << "framed";
  EXPECT_EQ(h.page().selected_id, "") << "but not stored";

  // Tiles in spells mode repeat every 37 px, so the pointer at 295 is 3 px inside the second one.
  h.begin(255 + 37 + 3, 175, true);  // the second tile, at x 292
  auto shown = h.page().spell_tiles(*h.menu, list, h.settings, 168, 588, false, h.dt);
  EXPECT_EQ((*shown)["id"], "b");
  EXPECT_EQ(h.page().selected_id, "b");
  ASSERT_TRUE(h.menu->tooltip_request.active);
  EXPECT_EQ(h.menu->tooltip_request.text, "B");
  EXPECT_FLOAT_EQ(h.menu->tooltip_request.x, 292 + 16);

  // A stored choice that the list lacks gives no entry; the fallback to the first tile applies
  // only while nothing is stored.
  h.page().selected_id = "gone";
  h.begin(0, 0);
  EXPECT_FALSE(h.page().spell_tiles(*h.menu, list, h.settings, 168, 588, false, h.dt)) << "a choice not in the list";
}

TEST(SpellTiles, ItemClicksBanAndUnbanAndRightClicksOpenSavesOnlyForAllyItems) {
  DodgeHarness h;
  const auto list = entries(R"([{"id":"item_manta","n":"Manta Style"},{"id":"item_glimmer_cape","n":"Glimmer Cape"}])");
  auto frame = [&](float x, bool press, bool right) {
    h.begin(x, 150, press, false, right);
    h.page().spell_tiles(*h.menu, list, h.settings, 134, 560, true, h.dt);
  };
  frame(260, true, false);
  EXPECT_EQ(h.settings.get("dodge.ban.item_manta"), Json(true));
  frame(260, true, false);
  // The second press stores false and does not remove the key. The posted ban list takes only keys
  // that are true, so a stored false means not banned.
  EXPECT_EQ(h.settings.get("dodge.ban.item_manta"), Json(false));

  frame(260, false, true);
  EXPECT_FALSE(h.page().saves_popup_open) << "Manta Style is not cast on allies";
  // The second tile starts at 255 + 49 = 304, and the pointer is 10 px inside it.
  frame(304 + 10, false, true);
  ASSERT_TRUE(h.page().saves_popup_open);
  EXPECT_EQ(h.page().saves_popup_open->escape_id, "item_glimmer_cape");
}

}  // namespace
}  // namespace plinq
