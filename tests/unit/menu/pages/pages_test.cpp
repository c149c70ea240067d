// The page table, the navigation column and the page body, driven through whole frames.
#include <gtest/gtest.h>

#include <set>

#include "menu/dodge/page.h"
#include "text/text.h"
#include "unit/menu/pages/page_driver.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::PageDriver;

// The middle of navigation entry i.
float nav_y(size_t i) {
  // Entries are 28 px high and stand in four blocks: eight from y 69, four from 322, then one each
  // at 463 and 528. Adding 14 reaches the middle, so entry 9 gives 322 + 28 + 14 = 364.
  if (i < 8) return 69 + 28.0f * static_cast<float>(i) + 14;
  if (i < 12) return 322 + 28.0f * static_cast<float>(i - 8) + 14;
  return i == 12 ? 463 + 14 : 528 + 14;
}

// The buffer gets no terminator, so the string is built from the byte count that encode_utf8
// returns.
std::string glyph_text(uint32_t cp) {
  char buf[4];
  return std::string(buf, encode_utf8(cp, buf));
}

TEST(PageTable, FourteenPagesInNavigationOrder) {
  const std::vector<SettingsPage> pages = settings_pages();
  struct Want {
    const char *id, *layer;
    bool image;
  };
  // The order matters beyond this test: the navigation tests address pages by their index here,
  // such as 3 for "wards", 8 for "timers" and 13 for "set".
  const Want want[] = {{"fog", "layers.fog", true},         {"tp", "layers.tp", true},
                       {"charge", "layers.charge", true},   {"wards", "layers.wards", true},
                       {"smoke", "layers.smoke", true},     {"scan", "layers.scan", true},
                       {"lotus", "layers.lotus", true},     {"wis", "layers.wis", true},
                       {"timers", "layers.timers", false},  {"enemy", "layers.enemy", false},
                       {"toasts", "layers.toasts", false},  {"look", "", false},
                       {"dodge", "dodge.on", false},        {"set", "", false}};
  ASSERT_EQ(pages.size(), std::size(want));
  // Shared by all pages, not reset for each one, so two pages with a row for the same key fail as
  // surely as two rows on one page.
  std::set<std::string> keys;
  for (size_t i = 0; i < pages.size(); ++i) {
    const SettingsPage& p = pages[i];
    EXPECT_EQ(p.id, want[i].id);
    EXPECT_EQ(p.layer_key, want[i].layer) << p.id;
    EXPECT_EQ(!p.icon_image.empty(), want[i].image) << p.id;
    EXPECT_EQ(p.glyph != 0, !want[i].image) << p.id << ": an image or a glyph, never both";
    EXPECT_FALSE(p.title.empty() || p.description.empty()) << p.id;
    for (const auto* rows : {&p.group1_rows, &p.group2_rows}) {
      for (const SettingRow& r : *rows) {
        // Action rows are checked for their button text only and stay out of the key set, so the
        // lookup in the defaults below does not cover them.
        if (r.kind == RowKind::Action) {
          EXPECT_EQ(r.button, "Настроить");
          continue;
        }
        EXPECT_TRUE(keys.insert(r.key).second) << "one row per key: " << r.key;
        if (r.kind == RowKind::Slider && r.label == "Размер") {
          EXPECT_EQ(std::make_pair(r.min, r.max), std::make_pair(60.f, 180.f)) << r.key;
        }
        if (r.kind == RowKind::Slider && r.label == "Видимость") {
          EXPECT_EQ(std::make_pair(r.min, r.max), std::make_pair(30.f, 100.f)) << r.key;
        }
      }
    }
  }
  // Every key a row writes exists in the defaults (so "Сбросить" and the previews know it).
  const Json defaults = default_settings();
  // The store holds nothing but the defaults, so a null answer means that a row names a key the
  // defaults lack.
  SettingsStore store = SettingsStore::preview(defaults);
  for (const std::string& k : keys) EXPECT_FALSE(store.get(k).is_null()) << k;

  EXPECT_TRUE(pages[7].group1_rows.empty()) << "\"wis\" has a titled but empty first group";
  EXPECT_EQ(pages[3].group1_rows[2].key, "layers.wardr");
  EXPECT_TRUE(pages[12].group1_rows.empty() && pages[13].group2_rows.empty());
}

TEST(Navigation, ClickSwitchesPageAndStartsTheCrossFade) {
  PageDriver d;
  Menu& m = d.menu();
  m.preview_scene.demo_counter = 7;  // marks the scene of the page on screen
  m.scroll = 20;
  // The page number, scroll and edit all start away from what a switch should leave behind, so
  // each check after the click can fail.
  m.slider_edit.emplace("opacity", "5");
  d.click(100, nav_y(3));
  EXPECT_EQ(m.page, 3u);
  EXPECT_EQ(m.prev_page, 0u);
  EXPECT_EQ(m.prev_preview_scene.demo_counter, 7u) << "the old page's scene stays for the cross-fade";
  EXPECT_EQ(m.preview_scene.demo_counter, 0u) << "a fresh scene for the new page";
  EXPECT_EQ(m.scroll, 0);
  EXPECT_FALSE(m.slider_edit) << "a half-typed value is dropped";
  // A click is two passes of 16 ms, press then release. The clock therefore stands one step past
  // the frame that took the press.
  EXPECT_EQ(m.page_switched_at, d.h.clock - 16ms) << "the press's frame";

  // Every entry takes its own page (the dodge page's beta notice, which would hold the input
  // there, seen already).
  m.dodge->beta_seen = true;
  // Touches each of the four blocks of the column, and no step picks the page already open. It
  // ends on entry 0, which the next check relies on as the current page.
  for (size_t i : {12u, 13u, 8u, 0u}) {
    d.click(100, nav_y(i));
    EXPECT_EQ(m.page, i);
  }

  // The current entry does nothing.
  const auto switched = m.page_switched_at;
  // A repeated switch would build a fresh scene and set this counter to 0, so a surviving 9 shows
  // that the click was ignored.
  m.preview_scene.demo_counter = 9;
  d.click(100, nav_y(0));
  EXPECT_EQ(m.page_switched_at, switched);
  EXPECT_EQ(m.preview_scene.demo_counter, 9u);

  // Nor does any entry under a popup.
  m.popup = Popup{"k", 600, 600};
  // Entry 5 differs from the current page 0, so only the popup can be what stops the switch.
  d.click(100, nav_y(5));
  EXPECT_EQ(m.page, 0u);
}

TEST(Navigation, HighlightStartsOnTheEntryThenGlides) {
  PageDriver d;
  Menu& m = d.menu();
  EXPECT_EQ(m.nav_highlight_target, 69);
  d.h.pass();
  EXPECT_EQ(m.nav_highlight_y, 69) << "no glide to the first place";
  d.click(100, nav_y(13));
  EXPECT_EQ(m.nav_highlight_target, 528);
  d.h.pass();
  // The strict bounds on both sides catch a highlight that never left the first entry as well as
  // one that jumped straight to the last.
  const float y = m.nav_highlight_y;
  EXPECT_GT(y, 69);
  EXPECT_LT(y, 528) << "one 16 ms frame into a 45 ms glide";
  d.settle();
  EXPECT_NEAR(m.nav_highlight_y, 528, 0.01);
}

TEST(Navigation, ASwitchedOffLayerDimsItsEntry) {
  PageDriver d;
  const std::string timers = glyph_text(0xF2F2);
  d.settle();
  EXPECT_TRUE(d.drew(FONT_TEXT, "Таймеры", 13, 0xEDEAE9));
  // The colour passed here picks the texture to look for, while the opacity is read from the drawn
  // shape. Dimming the glyph therefore leaves this lookup valid and shows up only in the alpha.
  auto glyph = d.h.drawn_text(FONT_ICONS, timers, 15, 0x9B928E, 1);
  ASSERT_EQ(glyph.size(), 1u);
  EXPECT_EQ(testing::alpha_of(glyph[0].colour), 255u);

  d.settings().set("layers.timers", Json(false));
  d.settle();
  EXPECT_TRUE(d.drew(FONT_TEXT, "Таймеры", 13, 0x9B928E)) << "grey label";
  glyph = d.h.drawn_text(FONT_ICONS, timers, 15, 0x9B928E, 1);
  ASSERT_EQ(glyph.size(), 1u);
  // 0.45 x 255 is 114.75, rounded to 115.
  EXPECT_EQ(testing::alpha_of(glyph[0].colour), 115u) << "the glyph at 45 %";

  // Only an explicit false: a missing or odd value counts as on.
  d.settings().set("layers.timers", Json("off"));
  d.settle();
  EXPECT_TRUE(d.drew(FONT_TEXT, "Таймеры", 13, 0xEDEAE9));

  // The current page's glyph is lit.
  d.click(100, nav_y(8));
  d.settle();
  EXPECT_EQ(d.h.drawn_text(FONT_ICONS, timers, 15, 0xEDEAE9, 1).size(), 1u);
}

TEST(Navigation, UnsafeWarningFollowsTheSnapshotAndGivesItsHint) {
  PageDriver d;
  // Calls the menu's frame directly because the harness's own frame passes no snapshot. There is
  // no pump here, so only what the frame itself does is under test.
  auto frame_with = [&](Json snap, std::chrono::milliseconds dt = 16ms) {
    d.h.clock += dt;
    d.h.menu->frame(d.settings(), "В матче", d.h.main_ctx, std::make_shared<const Snapshot>(std::move(snap)));
  };
  const char* text = "Unsafe Features выключены";
  // The flag comes as an integer 0, then as 1.0 and later as an integer 1, so both number types
  // must count as set. Steps of 500 ms let the warning's fade finish before it is looked for.
  frame_with(Json{{"us", 0}}, 500ms);
  EXPECT_FALSE(d.drew(FONT_TEXT, text, 12, 0x24B2FF));
  EXPECT_TRUE(d.drew(FONT_TEXT, "В матче", 12, 0x9B928E, 2)) << "the status, right-aligned in the footer";

  // The pointer rests on the warning before it appears, and stays there for the dialog check, so
  // the hint's absence then is due to the dialog alone.
  d.point(30, 510);
  frame_with(Json{{"us", 1.0}}, 500ms);
  auto drawn = d.h.drawn_text(FONT_TEXT, text, 12, 0x24B2FF);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(testing::alpha_of(drawn[0].colour), 255u);
  EXPECT_TRUE(d.menu().tooltip_request.active);
  EXPECT_EQ(d.menu().tooltip_request.text, "Не будет ХП Рошана, уведомлений об атаке на него и части меток врагов");

  // Under a dialog the warning stays but gives no hint; a missing key hides it again.
  d.menu().close_dialog = CloseDialog{};
  frame_with(Json{{"us", 1}});
  EXPECT_FALSE(d.menu().tooltip_request.active);
  d.menu().close_dialog.reset();
  frame_with(Json::object(), 500ms);
  EXPECT_FALSE(d.drew(FONT_TEXT, text, 12, 0x24B2FF));
}

TEST(Navigation, FooterShowsTheStoredCode) {
  PageDriver d;
  d.settings().set("code", Json("AB12CD"));
  d.settle();
  EXPECT_TRUE(d.drew(FONT_TEXT, "AB12CD", 12, 0x9B928E));
  EXPECT_TRUE(d.drew(FONT_TEXT, "Нет связи", 12, 0x9B928E, 2));
}

TEST(PageBody, ASwitchedOffPageDimsItsRowsButKeepsItsSwitch) {
  PageDriver d;  // "fog"
  d.settings().set("layers.fog", Json(false));
  d.settle();
  EXPECT_TRUE(d.drew(FONT_TEXT, "Выключено", 13, 0x9B928E, 1)) << "the preview's cover";
  auto label = d.h.drawn_text(FONT_TEXT, "Сколько прошло", 13, 0xEDEAE9);
  ASSERT_EQ(label.size(), 1u);
  // 40 % of 255 is 102.
  EXPECT_EQ(testing::alpha_of(label[0].colour), 102u) << "rows at 40 %";

  // The "Сколько прошло" switch (row 4 under the two-line description) takes no click.
  d.click(576, 325 + 20);
  // The setting starts as true, so a click that got through would have turned it off. The same
  // click is repeated below once the layer is on, and there it must turn it off, which proves that
  // the position is right.
  EXPECT_TRUE(d.settings().get_bool("style.fog.timer"));
  // The layer switch does.
  d.click(576, 127 + 20);
  EXPECT_TRUE(d.settings().get_bool("layers.fog"));
  d.settle();
  EXPECT_FALSE(d.drew(FONT_TEXT, "Выключено", 13, 0x9B928E, 1)) << "faded away";
  d.click(576, 325 + 20);
  EXPECT_FALSE(d.settings().get_bool("style.fog.timer"));

  // "look" has no switch and is never off.
  d.open("look");
  // The page table gives "look" an empty layer key, so there is no setting that could turn it off.
  EXPECT_FALSE(d.drew(FONT_TEXT, "Включить", 13, 0xEDEAE9));
  EXPECT_FALSE(d.drew(FONT_TEXT, "Выключено", 13, 0x9B928E, 1));
}

TEST(PageBody, ResetRestoresThePageSection) {
  PageDriver d;
  // Both sizes are moved off their default of 100 to a value inside the slider's 60 to 180 range,
  // so a reset is visible on either page.
  d.settings().set("style.fog.size", Json(150));
  d.settings().set("style.tp.size", Json(150));
  // The button is as wide as its text plus 16 px and ends at x 592, so half the width back from
  // there is its middle whatever the font measures.
  const float w = text_width(FONT_TEXT, "Сбросить", 12) + 16;
  d.click(592 - w / 2, 66);
  EXPECT_EQ(d.settings().get("style.fog.size"), Json(100));
  EXPECT_EQ(d.settings().get("style.tp.size"), Json(150)) << "only this page's section";
  d.open("set");
  EXPECT_FALSE(d.drew(FONT_TEXT, "Сбросить", 12, 0x9B928E, 1)) << "the settings page has none";
}

TEST(PageBody, ScrollRangeAndBar) {
  PageDriver d;
  EXPECT_EQ(d.menu().scroll_max, 0) << "\"fog\" fits";
  d.open("set");
  EXPECT_EQ(d.menu().scroll_max, 0) << "the settings page is 419 px high";
  d.open("toasts");
  EXPECT_FLOAT_EQ(d.menu().scroll_max, 35);
  // A press on the bar at x 605 below its thumb moves the page; a switch brings it back.
  d.press(606, 590);
  EXPECT_GT(d.menu().scroll, 0);
  d.release();
  // Goes to entry 9, another page, because a click on the current entry would switch nothing and
  // leave the scroll as it was.
  d.click(100, nav_y(9));
  EXPECT_EQ(d.menu().scroll, 0);
}

// "toasts" scrolled so that its header's "Сбросить" slides under the title bar: a press there
// drags the window and writes nothing; the button's part still in sight resets the page.
TEST(PageBody, APressOnTheScrolledAwayPartReachesNothingUnderIt) {
  struct Case {
    float scroll, y;
    bool resets;
  };
  // The reset test presses this button at y 66 unscrolled, so a scroll of 35 brings that point to
  // y 31. Presses at y 35 and above on the screen belong to the title bar; the one at y 40 still
  // meets the button's lower part.
  const Case cases[] = {{35, 23, false}, {35, 19, false}, {30, 35, false}, {20, 35, false}, {35, 40, true}};
  const float w = text_width(FONT_TEXT, "Сбросить", 12) + 16;
  for (const Case& k : cases) {
    // A new driver for each case keeps the scroll, the window's position and the settings of one
    // press from reaching the next.
    PageDriver d;
    d.open("toasts");
    d.settings().set("style.toasts.alpha", Json(40));
    d.menu().scroll = k.scroll;
    d.settle();
    // Guards the table itself: a scroll beyond the page's range could not be reached by a player,
    // and the case would prove nothing.
    ASSERT_LE(k.scroll, d.menu().scroll_max);
    // Read after the test's own write, so an equal version after the click means that the press
    // changed no setting at all, not just not this one.
    const uint64_t version = d.settings().version();
    d.click(592 - w / 2, k.y);
    if (k.resets) {
      EXPECT_EQ(d.settings().get("style.toasts.alpha"), Json(100)) << k.scroll << " " << k.y;
    } else {
      EXPECT_EQ(d.settings().version(), version) << "nothing written at scroll " << k.scroll << ", y " << k.y;
      EXPECT_EQ(d.settings().get("style.toasts.alpha"), Json(40));
    }
  }
}

TEST(PageBody, HeaderSlidesUpAsThePageFadesIn) {
  PageDriver d;
  d.click(100, nav_y(1));  // "tp", one frame in
  auto title = d.h.drawn_text(FONT_TEXT_SEMIBOLD, "Телепорты", 18, 0xEDEAE9);
  ASSERT_EQ(title.size(), 1u);
  // Kept before settling, because the second lookup replaces the shapes with those of the finished
  // frame.
  const float early_top = title[0].min.y;
  const uint32_t early_alpha = testing::alpha_of(title[0].colour);
  d.settle();
  title = d.h.drawn_text(FONT_TEXT_SEMIBOLD, "Телепорты", 18, 0xEDEAE9);
  ASSERT_EQ(title.size(), 1u);
  // Screen y grows downward, so a larger top early on means that the title starts lower and rises,
  // by no more than about 6 px.
  EXPECT_GT(early_top, title[0].min.y);
  EXPECT_LT(early_top - title[0].min.y, 6.01f);
  EXPECT_LT(early_alpha, 255u);
  EXPECT_EQ(testing::alpha_of(title[0].colour), 255u);
}

}  // namespace
}  // namespace plinq
