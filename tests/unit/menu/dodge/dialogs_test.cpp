// The beta notice and the report dialog: the body sent, the send rule, the replies and their
// messages, the kind list, the thanks view and the fades.
#include <gtest/gtest.h>

#include "unit/menu/dodge/dodge_harness.h"
#include "update/version.h"

namespace plinq {
namespace {

using testing::DodgeHarness;

// The whole text is compared, so the order of the keys is part of the check. Trimming has to
// remove the ideographic space (U+3000) and the no-break space (U+00A0) around the text, not only
// ASCII blanks.
TEST(ReportBody, TrimmedFieldsKindValueAndVersionInKeyOrder) {
  DodgeHarness h;
  h.settings.set("code", "AB12CD");
  ReportDialog d;
  d.kind = 1;
  d.spell = "  Finger of Death  ";
  d.text = "\u3000Нажало не тот предмет\n\u00a0";
  EXPECT_EQ(report_body(h.settings, d), std::string(R"({"code":"AB12CD","hero":"","kind":"wrong",)") +
                                            R"("spell":"Finger of Death","text":"Нажало не тот предмет","version":")" +
                                            std::string(APP_VERSION) + R"("})");
  h.settings.set("dodge.hero", "lina");
  h.settings.set("code", 12);
  d.kind = 3;
  // The body is parsed for these checks, as only single fields matter now. Kind 3 is sent as
  // "other", just as kind 1 was sent as "wrong" above.
  EXPECT_EQ(parse_json(report_body(h.settings, d))->at("hero"), "lina");
  EXPECT_EQ(parse_json(report_body(h.settings, d))->at("code"), "") << "a code that is not a text";
  EXPECT_EQ(parse_json(report_body(h.settings, d))->at("kind"), "other");

  EXPECT_EQ(trim_white_space(" \t\u2028x y\u205f"), "x y");
  EXPECT_EQ(trim_white_space("\u200b"), "\u200b") << "a zero-width space is not White_Space";
  EXPECT_EQ(trim_white_space("   "), "");
}

// Harness with a report dialog already open. The helpers work out the box's position the way the
// dialog lays it out, so presses land on the buttons in either of its two heights.
struct Report : DodgeHarness {
  Report() {
    settings.set("code", "AB12CD");
    menu->served_base = "http://svc/api/plinq";
    page().report = ReportDialog{};
    // A fade of 1 skips the opening animation, so the first frame can already take a press.
    page().report->fade.value = 1;  // shown
  }
  ReportDialog& dialog() { return *page().report; }
  // An error message adds a line of 24 pixels to the box.
  float h() const { return page_const().report->status.empty() ? 394 : 418; }
  const DodgePage& page_const() const { return *menu->dodge; }
  // The box is centred in a height of 600: (600 - 394) / 2 = 103, or 91 with an error shown. The
  // tests below use both numbers directly.
  float top() const { return std::round((600 - h()) / 2); }
  // One frame: the input is set first, then the dialogs handle it and draw. A reply that has
  // arrived is also taken up here, so tests run a frame after sending one.
  void frame(float x = 0, float y = 0, bool press = false) {
    begin(x, y, press);
    page().dodge_dialogs(*menu, settings, dt);
  }
  void press_send() { frame(270 + 214 + 20, top() + h() - 46 + 10, true); }
};

TEST(ReportDialogTest, SendNeedsTenCharactersAndPostsTheBodyToTheServedBase) {
  Report r;
  r.dialog().kind = 1;
  r.dialog().spell = "  Finger of Death  ";
  r.dialog().text = "  123456789\n ";
  // The rule counts what is left after trimming, so the blanks and the line break around the nine
  // digits do not help. The text below has ten and is posted.
  r.press_send();
  EXPECT_TRUE(r.report_posts.empty()) << "nine characters after trimming";
  EXPECT_TRUE(r.text_at(FONT_TEXT, "Отправить", 13, 0xFFFFFF, 1));

  r.dialog().text = " 1234567890 ";
  r.press_send();
  ASSERT_EQ(r.report_posts.size(), 1u);
  EXPECT_EQ(r.report_posts[0].url, "http://svc/api/plinq/report");
  EXPECT_EQ(r.report_posts[0].body, report_body(r.settings, r.dialog()));
  // The dialog keeps the receiving end of the answer. While it is set, the second press below
  // posts nothing and the button shows the sending label.
  EXPECT_TRUE(r.dialog().reply);

  r.press_send();
  EXPECT_EQ(r.report_posts.size(), 1u) << "one report in flight";
  EXPECT_TRUE(r.text_at(FONT_TEXT, "Отправка", 13, 0xFFFFFF, 1));
}

TEST(ReportDialogTest, AnErrorShowsItsMessageAndGrowsTheBoxUntilTheNextSend) {
  Report r;
  r.dialog().text = "Нажало не тот предмет";
  r.frame();
  EXPECT_EQ(r.boxes_of_size(420, 394), 1u);
  r.press_send();
  ASSERT_EQ(r.report_posts.size(), 1u);
  r.frame();
  EXPECT_TRUE(r.dialog().reply) << "nothing arrived yet";

  // An answer carrying a text is an error message, and an empty one means the report was accepted.
  // Either takes effect only in the next frame.
  r.report_posts[0].reply.send(std::string(MSG_REPORT_LIMIT));
  r.frame();
  EXPECT_FALSE(r.dialog().reply);
  EXPECT_EQ(r.dialog().status, "Слишком много отчётов, попробуй позже");
  EXPECT_EQ(r.boxes_of_size(420, 418), 1u);
  auto at = r.text_at(FONT_TEXT, MSG_REPORT_LIMIT, 12, DODGE_RED);
  ASSERT_TRUE(at);
  EXPECT_FLOAT_EQ(at->y, 91 + 418 - 62);
  // If the label is missing, value_or gives a zero position, so the check fails cleanly instead of
  // reading an empty optional.
  EXPECT_FLOAT_EQ(r.text_at(FONT_TEXT, "Отмена", 13, DODGE_LIGHT, 1).value_or(ImVec2()).y, 91 + 418 - 46 + 15)
      << "the buttons moved down";
  EXPECT_EQ(r.dialog().text, "Нажало не тот предмет") << "kept for another try";

  // press_send uses the taller box here, because the message is still shown: the press lands at 91
  // + 418 - 46 + 10 = 473 instead of 461.
  r.press_send();
  EXPECT_EQ(r.report_posts.size(), 2u);
  r.frame();
  EXPECT_EQ(r.boxes_of_size(420, 394), 1u) << "cleared at once";
}

TEST(ReportDialogTest, AcceptedReportShowsTheThanksViewUntilClosed) {
  Report r;
  r.dialog().text = "Нажало не тот предмет";
  r.press_send();
  r.report_posts[0].reply.send(std::nullopt);
  r.frame();
  EXPECT_TRUE(r.dialog().sent);
  EXPECT_TRUE(r.text_at(FONT_TEXT_SEMIBOLD, "Спасибо!", 15, DODGE_LIGHT));
  EXPECT_EQ(r.boxes_of_size(420, 120), 1u);
  // The thanks view is 120 high, so its top is at (600 - 120) / 2 = 240. The press only starts the
  // fade-out; the dialog is freed by a later frame, once the fade has run.
  r.frame(270 + 16 + 10, 240 + 74 + 10, true);  // "Закрыть"
  EXPECT_FALSE(r.dialog().fade.opening);
  for (int i = 0; i < 12; ++i) r.frame();
  EXPECT_FALSE(r.page().report) << "faded out and freed";
}

TEST(ReportDialogTest, ClosingWhileSendingDropsTheLateAnswer) {
  Report r;
  r.dialog().text = "Нажало не тот предмет";
  r.press_send();
  r.frame(270 + 16 + 10, 103 + 394 - 46 + 10, true);  // "Отмена"
  for (int i = 0; i < 12; ++i) r.frame();
  ASSERT_FALSE(r.page().report);
  // The receiving end went with the old dialog, so the late send returns false and the newly
  // opened dialog, on the same page, stays empty.
  r.page().report = ReportDialog{};
  EXPECT_FALSE(r.report_posts[0].reply.send(std::string(MSG_REPORT_BUSY))) << "nobody listens any more";
  r.frame();
  EXPECT_TRUE(r.dialog().status.empty());
  EXPECT_TRUE(r.dialog().text.empty());
}

TEST(ReportDialogTest, OpenKindListTakesEveryPressAndClosesOnOneOutside) {
  Report r;
  const float X = 270, Y = 103;
  r.frame(X + 100, Y + 84, true);  // the kind box
  ASSERT_TRUE(r.dialog().list_open);
  // The press opened the list only and gave no text field the focus.
  EXPECT_FALSE(r.page().focused_field);

  // A press on the "rtext" field beside the list closes the list and reaches nothing else.
  r.frame(X + 100, Y + 250, true);
  EXPECT_FALSE(r.dialog().list_open);
  EXPECT_FALSE(r.page().focused_field);
  EXPECT_TRUE(r.dialog().fade.opening);

  // A press on a row chooses that kind.
  r.frame(X + 100, Y + 84, true);
  for (int i = 0; i < 12; ++i) r.frame(X + 100, Y + 150);
  // The rows start at Y + 106 and are 28 high, so this is the middle of the third row, kind 2. The
  // frames before it let the list fade in.
  r.frame(X + 100, Y + 106 + 28 * 2 + 14, true);
  EXPECT_EQ(r.dialog().kind, 2u);
  EXPECT_FALSE(r.dialog().list_open);
  EXPECT_FALSE(r.page().focused_field) << "the field under the row did not take the press";
  for (int i = 0; i < 12; ++i) r.frame();  // the list fades out
  EXPECT_TRUE(r.text_at(FONT_TEXT, "Не хватает спелла или предмета", 13, DODGE_LIGHT));
}

TEST(BetaNoticeTest, UnderstoodOnlyOnceTickedAndGoneForTheRun) {
  DodgeHarness h;
  h.page().beta_notice = BetaNotice{};
  h.page().beta_notice->fade.value = 1;
  const auto lines = wrap_dialog_lines(BETA_PARAGRAPHS, 340);
  size_t n = 0;
  for (const auto& p : lines) n += p.size();
  // The notice grows by 18 for each wrapped line: ten lines would give a height of 324 and a top
  // of 138. Counting the lines here keeps the presses on target when the wording changes.
  const float H = 144 + 18 * static_cast<float>(n), Y = std::round((600 - H) / 2), X = 310;
  auto frame = [&](float x, float y, bool press) {
    h.begin(x, y, press);
    h.page().dodge_dialogs(*h.menu, h.settings, h.dt);
  };
  // This press hits the button before the box is ticked and must change nothing. The same press is
  // repeated after ticking, and only then does it start the fade-out.
  frame(X + 16 + 100, Y + H - 46 + 10, true);
  EXPECT_TRUE(h.page().beta_notice->fade.opening) << "not before it is ticked";
  EXPECT_EQ(h.text_alpha(FONT_TEXT, "Понятно", 13, 0xFFFFFF, 1), 128u) << "disabled";

  frame(X + 16 + 4, Y + 66 + 18 * static_cast<float>(n) + 6, true);  // the box
  EXPECT_TRUE(h.page().beta_notice->read);
  frame(X + 16 + 100, Y + H - 46 + 10, true);
  EXPECT_FALSE(h.page().beta_notice->fade.opening);
  // Twelve frames are enough for the fade to finish, after which the page drops the notice and its
  // text is no longer drawn.
  for (int i = 0; i < 12; ++i) frame(0, 0, false);
  EXPECT_FALSE(h.page().beta_notice);
  EXPECT_FALSE(h.text_at(FONT_TEXT, lines[0][0], 13, DODGE_LIGHT));
}

}  // namespace
}  // namespace plinq
