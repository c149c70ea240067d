// The code dialog: its input rules and its check protocol, against a stand-in for the check
// thread that keeps each job so the test answers it.
#include <gtest/gtest.h>

#include <cmath>

#include "text/text.h"
#include "unit/menu/pages/page_driver.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::PageDriver;

struct Dialog : PageDriver {
  std::vector<CodeCheckJob> jobs;

  Dialog() {
    menu().default_base = "https://default.example/api/plinq";
    menu().served_base = "https://second.example/api/plinq";
    menu().start_code_check = [this](CodeCheckJob job) { jobs.push_back(std::move(job)); };
    open_dialog();
  }
  void open_dialog() {
    open_code_dialog(menu(), settings());
    h.pass();
  }
  // "AB12CD" typed in one frame, which starts its check.
  void type_code() { type({'a', 'b', '1', '2', 'c', 'd'}); }
  CodeDialog& dialog() { return *menu().code_dialog; }
  std::string code() { return dialog().code; }
  void answer(size_t job, CodeCheckOutcome outcome) {
    jobs.at(job).reply.send(std::move(outcome));
    h.pass();
  }
};

TEST(CodeDialog, OpensEmptyAndOffersOnlyAWellFormedLastCode) {
  Dialog d;
  d.settings().set("last", Json("AB12CD"));
  MENU_CHAR_QUEUE.push('Q');  // typed before it opened
  d.open_dialog();
  EXPECT_EQ(d.code(), "");
  EXPECT_EQ(d.dialog().last_code, "AB12CD");
  d.settle();
  EXPECT_TRUE(d.drew(FONT_TEXT, "Последний AB12CD", 13, 0x9B928E, 1));
  EXPECT_TRUE(d.drew(FONT_TEXT_SEMIBOLD, "Введи код", 18, 0xEDEAE9, 1));

  // The settings file may hold anything under "last": only six of 0-9 and A-Z reach the check.
  for (Json bad : {Json("ab12cd"), Json("AB12C"), Json("AB12CDE"), Json("AB 2CD"), Json("AB&2CD"), Json("АБ12CD"),
                   Json(123456), Json(nullptr)}) {
    d.settings().set("last", bad);
    d.open_dialog();
    EXPECT_EQ(d.dialog().last_code, "") << bad;
  }
}

TEST(CodeDialog, TypingFillsSixSlotsUpperCasedAndStartsOneCheckOnTheDefaultBase) {
  Dialog d;
  d.type({'a', 'b', '-', ' ', '1', '2', 'c'});
  EXPECT_EQ(d.code(), "AB12C");
  EXPECT_TRUE(d.jobs.empty());
  d.type({'d', 'e', '7'});
  EXPECT_EQ(d.code(), "AB12CD") << "a seventh character changes nothing";
  ASSERT_EQ(d.jobs.size(), 1u);
  EXPECT_EQ(d.jobs[0].code, "AB12CD");
  EXPECT_EQ(d.jobs[0].base, "https://default.example/api/plinq") << "never the served base";
  d.h.passes(5);
  EXPECT_EQ(d.jobs.size(), 1u) << "one check in flight";
  EXPECT_TRUE(d.dialog().reply);

  // Escape is ignored and a press outside the slots leaves it open; the page beneath is still.
  d.type({27});
  d.click(100, 97 + 14);  // "Телепорты" in the navigation
  EXPECT_TRUE(d.menu().code_dialog);
  EXPECT_EQ(d.menu().page, 0u);
}

TEST(CodeDialog, PasteKeepsLettersAndDigitsUpToTheFreeSlots) {
  Dialog d;
  d.h.window->clipboard = u"ab-12 cd 34ef";
  d.type({22});
  EXPECT_EQ(d.code(), "AB12CD");

  d.open_dialog();
  d.type({'q', 'w', '1', '2'});
  d.type({22});
  EXPECT_EQ(d.code(), "QW12AB") << "into four characters only two more";

  d.open_dialog();
  d.h.window->clipboard = u"é-Z9 ";
  d.type({22});
  EXPECT_EQ(d.code(), "Z9") << "anything but ASCII letters and digits is skipped";
}

TEST(CodeDialog, AnAcceptedCodeIsStoredHandedToMainAndTheDialogFadesOut) {
  Dialog d;
  d.type_code();
  d.answer(0, std::nullopt);
  EXPECT_EQ(d.settings().get("code"), Json("AB12CD"));
  EXPECT_EQ(d.settings().get("last"), Json("AB12CD"));
  EXPECT_EQ(d.menu().new_code, "AB12CD");
  ASSERT_TRUE(d.menu().code_dialog);
  EXPECT_FALSE(d.dialog().fade.opening);

  // Fading out it takes no characters.
  MENU_CHAR_QUEUE.push(8);
  d.h.pass();
  EXPECT_EQ(d.code(), "AB12CD");
  d.h.pass(320ms);
  EXPECT_FALSE(d.menu().code_dialog);
}

TEST(CodeDialog, ThePageIsNotDrawnUnderItsOpaqueCover) {
  // What the page and its column draw: the page's title and a navigation entry.
  auto page_drawn = [](Dialog& d) {
    return d.drew(FONT_TEXT_SEMIBOLD, d.menu().pages[0].title, 18, 0xEDEAE9) ||
           d.drew(FONT_TEXT, "Телепорты", 13, 0xEDEAE9);
  };
  Dialog d;  // one frame into its fade-in
  EXPECT_TRUE(page_drawn(d)) << "the page shows through while the cover fades in";
  d.settle();  // faded in by the end of this frame
  d.h.pass();
  EXPECT_FALSE(page_drawn(d)) << "covered";
  EXPECT_TRUE(d.drew(FONT_TEXT_SEMIBOLD, "Введи код", 18, 0xEDEAE9, 1));
  EXPECT_TRUE(d.drew(FONT_TEXT_SEMIBOLD, MENU_TITLE, 13, 0xEDEAE9)) << "the title bar is above the cover";

  // Accepted, the dialog fades out and the page is drawn again from its first closing frame.
  d.type_code();
  d.answer(0, std::nullopt);
  d.h.pass();
  EXPECT_TRUE(page_drawn(d));
  d.settle();
  EXPECT_FALSE(d.menu().code_dialog);
  EXPECT_TRUE(page_drawn(d));
}

TEST(CodeDialog, ARefusedCodeShakesAndStoresNothingUntilTheUserTypesAgain) {
  Dialog d;
  d.type_code();
  d.answer(0, std::string(MSG_CODE_NOT_FOUND));
  EXPECT_EQ(d.dialog().error, "Код не найден");
  EXPECT_TRUE(d.drew(FONT_TEXT, "Код не найден", 12, 0x6963FF, 1));
  EXPECT_TRUE(d.settings().get("code").is_string() && d.settings().get_str("code").empty());
  EXPECT_TRUE(d.settings().get("last").is_null());
  EXPECT_FALSE(d.menu().new_code);
  EXPECT_EQ(d.dialog().error_at, d.h.clock);

  // The slots shake and settle within 0.32 s.
  auto slot_x = [&] {
    for (const testing::Shape& s : testing::textured_shapes(*d.menu().draw_list))
      if (s.size().x == 44 && s.size().y == 52) return s.min.x;
    return -1.0f;
  };
  d.h.pass(30ms);
  EXPECT_NE(slot_x(), 328);
  d.h.pass(400ms);
  EXPECT_EQ(slot_x(), 328);

  d.type({'z'});
  EXPECT_EQ(d.code(), "AB12CD");
  EXPECT_EQ(d.jobs.size(), 1u) << "no new check while the error stands";
  d.type({8});
  EXPECT_EQ(d.code(), "AB12C");
  EXPECT_TRUE(d.dialog().error.empty());
  d.type({'x'});
  ASSERT_EQ(d.jobs.size(), 2u);
  EXPECT_EQ(d.jobs[1].code, "AB12CX");
}

TEST(CodeDialog, AnAnswerForACodeTheUserHasSinceChangedIsDropped) {
  Dialog d;
  d.type_code();
  d.type({8, 'x'});  // typing goes on while the service is asked
  EXPECT_EQ(d.code(), "AB12CX");
  d.answer(0, std::nullopt);
  EXPECT_TRUE(d.settings().get("last").is_null()) << "the accepted code is not the one in the slots";
  EXPECT_FALSE(d.menu().new_code);
  EXPECT_TRUE(d.dialog().fade.opening);
  d.h.pass();
  ASSERT_EQ(d.jobs.size(), 2u) << "the slots are checked anew";
  EXPECT_EQ(d.jobs[1].code, "AB12CX");

  // A refusal of a stale code is not shown either; an incomplete code waits for its sixth.
  d.type({8});
  d.answer(1, std::string(MSG_CODE_NOT_FOUND));
  EXPECT_TRUE(d.dialog().error.empty());
  d.h.passes(3);
  EXPECT_EQ(d.jobs.size(), 2u);
  d.type({'y'});
  ASSERT_EQ(d.jobs.size(), 3u);
  d.answer(2, std::nullopt);
  EXPECT_EQ(d.settings().get("code"), Json("AB12CY"));
  EXPECT_EQ(d.menu().new_code, "AB12CY");
}

TEST(CodeDialog, LastCodeButtonChecksTheLastAcceptedCode) {
  Dialog d;
  d.settings().set("last", Json("ZX98CV"));
  d.open_dialog();
  d.type({'q'});
  d.settle();
  d.click(480, 417);
  EXPECT_EQ(d.code(), "ZX98CV");
  ASSERT_EQ(d.jobs.size(), 1u);
  EXPECT_EQ(d.jobs[0].code, "ZX98CV");
}

TEST(CodeDialog, ACheckThatNeverAnswersKeepsTheSlotsPulsing) {
  Dialog d;
  d.type_code();
  d.jobs.clear();  // the thread ended without a word
  d.h.passes(3);
  EXPECT_TRUE(d.dialog().reply);
  EXPECT_TRUE(d.dialog().fade.opening);
}

TEST(CodeDialog, ContourLinesStayBelowTheTitleBarAndClearOfTheMiddle) {
  testing::MenuHarness h;
  h.widget_frame(0, 0);
  h.menu->code_contours(1);
  const std::vector<testing::Shape> lines = testing::untextured_shapes(*h.menu->draw_list);
  ASSERT_GT(lines.size(), 50u);
  for (const testing::Shape& l : lines) {
    const float x = (l.min.x + l.max.x) / 2, y = (l.min.y + l.max.y) / 2 - 36;
    const float dx = (x - 480) / 350, dy = (y - 282) / 220;
    EXPECT_GE(std::sqrt(dx * dx + dy * dy), 0.6f) << x << ", " << y << ": inside the faded middle";
    EXPECT_GE(l.min.y, 34.0f);
    EXPECT_LE(l.max.x, 962.0f);  // the window edge and the line's soft fringe
    const uint32_t a = testing::alpha_of(l.colour);
    EXPECT_TRUE(a <= 128) << a;
  }
}

}  // namespace
}  // namespace plinq
