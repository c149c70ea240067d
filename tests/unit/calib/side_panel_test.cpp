// The side card: its place beside the frame and panels, the snap switch, the wizard and reset
// buttons, the button's hover, and the word wrapper.
#include <gtest/gtest.h>

#include "text/text.h"
#include "unit/calib/calib_harness.h"

namespace plinq {
namespace {

using testing::CalibHarness;

// Plays whole frames and clicks against the side card and reads the outcome from the animation
// values, the settings and the calibration record. The card's place is kept among the animations,
// so a frame must have been drawn before it is looked up: a missing key gives the end iterator,
// which must not be dereferenced. Clicks at fixed points rely on the settled default card at 363,
// 850. The word wrapper is tested by itself.
float card_x(const Calib& c) { return c.anims.find("panel:x")->second; }
float card_y(const Calib& c) { return c.anims.find("panel:y")->second; }

TEST(SidePanel, TheCardSitsBesideTheFrameAndThePanelsInItsRows) {
  struct Case {
    const char* what;
    const char* root;
    float w, h;
    float x, y;
  };
  // The places fit a card 340 wide and 214 high, 16 from its neighbour. By default E ends at 347,
  // giving 363; on the small screen T, 300 wide from 0, gives 316. Left of the frame it is 1500 -
  // 16 - 340 = 1144. The card's bottom follows the frame's, 700 - 214 = 486, unless the screen
  // margin stops it.
  const Case cases[] = {
      // Right of E, which shares its rows; its bottom 16 above the screen's.
      {"default", R"({"lay":{}})", 1920, 1080, 363, 850},
      {"E elsewhere: right of the frame", R"({"lay":{"E":{"x":1500,"y":10}},"rect":{"x":100,"y":300,"w":400,"h":400}})",
       1920, 1080, 516, 486},
      {"near the right edge: left of the frame", R"({"lay":{},"rect":{"x":1500,"y":800,"w":262,"h":262}})", 1920, 1080,
       1144, 848},
      {"top-left of a small screen: 16 from the edges", R"({"lay":{},"rect":{"x":0,"y":0,"w":100,"h":100}})", 800, 400,
       316, 16},
  };
  for (const Case& c : cases) {
    CalibHarness h(c.root, c.w, c.h);
    // A single frame is enough: the card starts at its place without gliding there.
    h.frame(1, c.h - 1, false);
    EXPECT_FLOAT_EQ(card_x(*h.calib), c.x) << c.what;
    EXPECT_FLOAT_EQ(card_y(*h.calib), c.y) << c.what;
  }

  // Moved with the frame, the card glides after it.
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  h.frame(1900, 20, false, {testing::key(vk::RIGHT, true)});
  h.frame(1900, 20, false);
  // The frame moved by 10, so the card heads for 373. The key's own frame adds no step; the next
  // one adds about 1.88.
  EXPECT_NEAR(card_x(*h.calib), 363 + 10 * (1 - std::exp(-1.0 / 60 / 0.08)), 1e-3);
}

TEST(SidePanel, TheSnapSwitchIsWrittenAtOnceWhateverTheOutcome) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  h.click(670, 966);
  EXPECT_TRUE(h.calib->snap);
  // Read before the screen is closed, so the click itself must have stored it.
  EXPECT_EQ(h.settings.get("snap"), Json(true));
  h.click(560, 1040);  // "Отмена"
  EXPECT_EQ(h.calib->mode, CalibMode::Cancelled);
  EXPECT_EQ(h.settings.get("snap"), Json(true));
}

TEST(SidePanel, ResetPutsTheDefaultsInPlaceButOnlyDoneStoresThem) {
  const char* root = R"({"lay":{"T":{"x":900,"y":100,"s":1.5}},"rect":{"x":600,"y":300,"w":300,"h":300}})";
  for (const bool done : {false, true}) {
    CalibHarness h(root);
    h.settle();
    // The card's reset button, wherever the frame put the card.
    const float x = card_x(*h.calib), y = card_y(*h.calib);
    // With the card at y 850 this is 984, and the click lands 15 below it.
    const float row = y + 54 + 18 * 3 + 26;
    h.click(x + 226 + 50, row + 15);
    // The target jumps at once, while the shown frame eases towards it.
    EXPECT_EQ(h.calib->target_rect.x, 5.0f);
    EXPECT_EQ(h.calib->target_rect.y, 813.0f);
    EXPECT_EQ(dump_json(h.calib->lay), "{}");
    EXPECT_EQ(dump_json(h.settings.get("rect")), R"({"h":300,"w":300,"x":600,"y":300})");
    // The settings are compared right after the key's frame, without waiting for the fade out.
    h.frame(1, 1, false, {testing::key(done ? vk::RETURN : vk::ESCAPE)});
    if (done) {
      EXPECT_EQ(dump_json(h.settings.get("rect")), R"({"h":262.0,"w":262.0,"x":5.0,"y":813.0})");
      EXPECT_EQ(dump_json(h.settings.get("lay")), "{}");
    } else {
      EXPECT_EQ(dump_json(h.settings.get("rect")), R"({"h":300,"w":300,"x":600,"y":300})");
      EXPECT_EQ(dump_json(h.settings.get("lay")), R"({"T":{"s":1.5,"x":900,"y":100}})");
    }
  }
}

TEST(SidePanel, TheWizardButtonsStartTheirWizards) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  h.click(530, 1000);  // "По строениям"
  ASSERT_TRUE(h.calib->wizard.has_value());
  EXPECT_EQ(h.calib->wizard->refs.size(), 20u);
  // The button takes the press, so no drag may begin from the same click.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(h.calib->drag));
}

TEST(SidePanel, AHoveredButtonLightsUpOverASixthOfASecond) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  // Five frames of 1/60 s are about 0.083 s, near half of the rise; the bounds leave room for the
  // exact duration.
  for (int i = 0; i < 5; ++i) h.frame(650, 1040, false);
  const float half = h.calib->anims.find("btn:Готово")->second;
  EXPECT_GT(half, 0.4f);
  EXPECT_LT(half, 0.7f);
  for (int i = 0; i < 5; ++i) h.frame(650, 1040, false);
  EXPECT_EQ(h.calib->anims.find("btn:Готово")->second, 1.0f);
  for (int i = 0; i < 10; ++i) h.frame(1, 1, false);
  EXPECT_EQ(h.calib->anims.find("btn:Готово")->second, 0.0f);
}

TEST(WrapWords, GreedyAtBlanksMeasuredAtThirteen) {
  EXPECT_TRUE(wrap_words("", 100).empty());
  EXPECT_EQ(wrap_words("a  b", 1000), std::vector<std::string>{"a  b"});
  const std::string word(40, 'w');
  // A word wider than the limit is not split but gets a line to itself.
  EXPECT_EQ(wrap_words("short " + word + " x", 60), (std::vector<std::string>{"short", word, "x"}));
  // Every line fits unless it is one word, and joined again the lines give the text.
  const std::string help =
      "Совместите рамку с мини-картой Dota: точки на вышки. Панели тянутся за любой угол или колесом, двигаются мышью.";
  const auto lines = wrap_words(help, 312);
  ASSERT_EQ(lines.size(), 3u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(text_width(FONT_TEXT, l, 13), 312) << l;
    // One blank stands for each break, so equality shows that no word is lost and no line keeps
    // the blank it was broken at.
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, help);
}

}  // namespace
}  // namespace plinq
