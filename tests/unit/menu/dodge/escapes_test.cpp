// The escapes column: the order it shows, the handle drag that writes "dodge.prio" on release
// only, the gliding rows, the skip switches and the saves popup.
#include <gtest/gtest.h>

#include "unit/menu/dodge/dodge_harness.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::DodgeHarness;
using testing::parse;

constexpr const char* ESCAPES = R"({"id":"s","n":"S","e":["item_manta","puck_phase_shift","item_blink"]})";
constexpr std::string_view HINT = "Жмётся первое сверху. ПКМ по предмету: на кого кидать.";

struct Column : DodgeHarness {
  Json entry = parse(ESCAPES);
  // The list's top: under the description's lines.
  float top = 178 + 16 * static_cast<float>(wrap_lines(FONT_TEXT, HINT, 12, 263).size());

  void column(float x, float y, bool press = false, bool held = false, bool right = false) {
    begin(x, y, press, held, right);
    page().escapes_column(*menu, entry, Json::object(), settings, dt);
  }
  // The line centre of an escape's label, or none when it was not drawn.
  std::optional<float> row_of(std::string_view label) {
    auto at = text_at(FONT_TEXT, label, 13, DODGE_LIGHT);
    if (!at) return std::nullopt;
    return at->y;
  }
  const Json& prio() { return settings.get("dodge.prio.s"); }
};

TEST(EscapesColumn, StoredOrderFirstThenTheRestWithoutUnknownIds) {
  Column c;
  c.settings.set("dodge.prio.s", parse(R"(["puck_phase_shift","item_x","item_manta"])"));
  c.column(0, 0);
  EXPECT_EQ(c.page().escape_order, (std::vector<std::string>{"puck_phase_shift", "item_manta", "item_blink"}));
  EXPECT_FLOAT_EQ(*c.row_of("Phase Shift"), c.top + 17);
  EXPECT_FLOAT_EQ(*c.row_of("Manta Style"), c.top + 34 + 17);
  EXPECT_FLOAT_EQ(*c.row_of("Blink Dagger"), c.top + 68 + 17);
  const auto hint = wrap_lines(FONT_TEXT, HINT, 12, 263);
  for (size_t i = 0; i < hint.size(); ++i)
    EXPECT_FLOAT_EQ(c.text_at(FONT_TEXT, hint[i], 12, DODGE_GREY).value_or(ImVec2()).y, 180 + 16.0f * i);
}

TEST(EscapesColumn, DragReordersAsItGoesAndWritesTheOrderOnReleaseOnly) {
  Column c;
  c.column(667, c.top + 17, true);  // the first row's handle
  ASSERT_EQ(c.page().drag_id, "item_manta");
  for (float dy : {10.0f, 40.0f, 68.0f, 400.0f}) {
    c.column(667, c.top + 17 + dy, false, true);
    EXPECT_TRUE(c.prio().is_null()) << "nothing written while held";
  }
  EXPECT_EQ(c.page().escape_order, (std::vector<std::string>{"puck_phase_shift", "item_blink", "item_manta"}))
      << "clamped at the last slot";
  EXPECT_FLOAT_EQ(c.page().drag_y, 68);
  c.column(667, c.top + 17 + 400, false, false);
  EXPECT_FALSE(c.page().drag_id);
  EXPECT_EQ(c.prio(), parse(R"(["puck_phase_shift","item_blink","item_manta"])"));

  // A drag released without moving writes the unchanged order once.
  c.settings.set("dodge.prio.s", Json(nullptr));
  c.column(667, c.top + 34 + 17, true);
  c.column(667, c.top + 34 + 17, false, false);
  EXPECT_EQ(c.prio(), parse(R"(["item_manta","puck_phase_shift","item_blink"])"));
}

TEST(EscapesColumn, RowsGlideToTheirNewSlots) {
  Column c;
  c.column(0, 0);
  c.column(667, c.top + 17, true);
  c.column(667, c.top + 17 + 34, false, true);  // manta takes slot 1 after this frame's rows
  c.column(667, c.top + 17 + 34, false, true);  // Phase Shift starts moving up
  const float start = *c.row_of("Phase Shift");
  EXPECT_GT(start, c.top + 17) << "not there yet";
  c.clock += 120ms;
  c.column(667, c.top + 17 + 34, false, true);
  const float mid = *c.row_of("Phase Shift");
  EXPECT_LT(mid, start);
  EXPECT_GT(mid, c.top + 17);
  c.clock += 200ms;
  c.column(667, c.top + 17 + 34, false, true);
  EXPECT_FLOAT_EQ(*c.row_of("Phase Shift"), c.top + 17);

  EXPECT_NEAR(escape_ease(0), 0, 1e-6);
  EXPECT_NEAR(escape_ease(1), 1, 1e-6);
  float last = 0;
  for (float w = 0.05f; w <= 1; w += 0.05f) {
    EXPECT_GT(escape_ease(w), last) << w;
    last = escape_ease(w);
  }
}

TEST(EscapesColumn, DragEndsWithoutAWriteWhenItsColumnWasNotDrawnOrShowsAnotherEntry) {
  {
    // Released while the column showed another entry with the same escapes.
    Column c;
    c.column(667, c.top + 17, true);
    c.entry = parse(R"({"id":"t","n":"T","e":["item_manta","puck_phase_shift","item_blink"]})");
    c.column(667, c.top + 17 + 68, false, false);
    EXPECT_FALSE(c.page().drag_id);
    EXPECT_TRUE(c.settings.get("dodge.prio.t").is_null());
    EXPECT_TRUE(c.prio().is_null());
    EXPECT_EQ(c.page().escape_order, (std::vector<std::string>{"item_manta", "puck_phase_shift", "item_blink"}));
  }
  {
    // Released during frames in which no column was drawn.
    Column c;
    c.column(667, c.top + 17, true);
    c.column(667, c.top + 17 + 34, false, true);
    c.begin(667, c.top + 17 + 68, false, false);  // a frame without the column
    c.column(667, c.top + 17 + 68, false, false);
    EXPECT_FALSE(c.page().drag_id);
    EXPECT_TRUE(c.prio().is_null());
  }
}

TEST(EscapesColumn, SkipSwitchAndSavesPopupOfAllyEscapes) {
  Column c;
  c.entry = parse(R"({"id":"s","n":"S","e":["item_manta","item_glimmer_cape"]})");
  c.column(915, c.top + 9 + 5, true);  // the first row's switch
  EXPECT_EQ(c.settings.get("dodge.skip.s.item_manta"), Json(true));
  c.column(0, 0);
  EXPECT_TRUE(c.text_at(FONT_TEXT, "Manta Style", 13, DODGE_GREY)) << "a skipped escape is grey";

  c.column(800, c.top + 5, false, false, true);
  EXPECT_FALSE(c.page().saves_popup_open) << "Manta Style is not cast on allies";
  c.column(800, c.top + 34 + 30, false, false, true);
  ASSERT_TRUE(c.page().saves_popup_open);
  EXPECT_EQ(c.page().saves_popup_open->escape_id, "item_glimmer_cape");
}

// A long list scrolled so that a row hidden by the list's clip lies under a press: under the
// header, over the description or below the list's bottom. The hidden row takes nothing; what is
// drawn there (the entry's switch) does.
TEST(EscapesColumn, RowsClippedAwayTakeNoPress) {
  enum class Act { Press, RightClick };
  struct Case {
    const char* what;
    size_t row;  // the hidden row whose line centre is scrolled to the pointer's y
    float x, y;
    Act act;
    bool switches_entry_off;
  };
  const Case cases[] = {
      {"the entry's switch over row 0", 0, 915, 150, Act::Press, true},
      {"the entry's switch over row 1", 1, 915, 150, Act::Press, true},
      {"the entry's switch over row 2", 2, 915, 150, Act::Press, true},
      {"the description over a row's switch", 0, 915, 185, Act::Press, false},
      {"below the list over a row's switch", 11, 915, 596, Act::Press, false},
      {"a hidden row's drag handle", 0, 667, 150, Act::Press, false},
      {"a hidden ally-castable row", 0, 800, 150, Act::RightClick, false},
  };
  for (const Case& k : cases) {
    Column c;
    Json escapes = Json::array({"item_glimmer_cape"});
    for (int i = 1; i < 20; ++i) escapes.push_back("esc_" + std::to_string(i));
    c.entry = Json{{"id", "s"}, {"n", "S"}, {"e", escapes}};
    c.column(0, 0);
    const Json before = c.settings.get("dodge");
    c.page().right_scroll = c.top + 34 * static_cast<float>(k.row) + 17 - k.y;
    ASSERT_LE(c.page().right_scroll, c.page().right_scroll_max) << k.what;

    c.column(k.x, k.y, k.act == Act::Press, false, k.act == Act::RightClick);
    EXPECT_FALSE(c.page().drag_id) << k.what;
    EXPECT_FALSE(c.page().saves_popup_open) << k.what;
    c.column(k.x, k.y);  // the release
    Json want = before;
    if (k.switches_entry_off) want["off"]["s"] = true;
    EXPECT_EQ(c.settings.get("dodge"), want) << k.what;
  }
}

TEST(EscapesColumn, OffEntryOrNoEscapesShowsOnlyTheHeader) {
  Column c;
  c.settings.set("dodge.off.s", true);
  c.column(0, 0);
  EXPECT_TRUE(c.text_at(FONT_TEXT, "Этот спелл не доджится", 12, DODGE_GREY));
  EXPECT_FALSE(c.row_of("Manta Style"));
  c.column(915, 150, true);  // the entry's switch
  EXPECT_EQ(c.settings.get("dodge.off.s"), Json(false));

  c.entry = parse(R"({"id":"u","n":"U","e":"item_manta"})");
  c.column(0, 0);
  EXPECT_FALSE(c.row_of("Manta Style"));
  const auto none = wrap_lines(FONT_TEXT, "Пока нечем. Варианты появятся, когда купишь подходящий предмет.", 12, 263);
  EXPECT_TRUE(c.text_at(FONT_TEXT, none.at(0), 12, DODGE_GREY));
}

}  // namespace
}  // namespace plinq
