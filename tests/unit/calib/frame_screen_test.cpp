// The frame screen driven by scripted pointer and keys: frame moves and square resizes, panel
// moves and resizes, what a press hits, the cursor, the keys and the outcome.
#include <gtest/gtest.h>

#include "unit/calib/calib_harness.h"

namespace plinq {
namespace {

using testing::CalibHarness;
using testing::key;

// Panels far from the frame, so the frame's grips are free.
constexpr const char* AWAY = R"({"T":{"x":1500,"y":10},"N":{"x":1500,"y":100},"E":{"x":1800,"y":300}})";

std::string root_with(const char* lay, const char* rect) {
  return std::string(R"({"lay":)") + lay + R"(,"rect":)" + rect + "}";
}

TEST(FrameScreen, FrameDragsMoveOrResizeASquareKeepingTheOppositeCorner) {
  struct Case {
    const char* what;
    MinimapRect start;
    float fx, fy, dx, dy;
    uint32_t cursor;
    MinimapRect want;
  };
  const Case cases[] = {
      {"move", {600, 300, 200, 150}, 700, 375, 50, -20, idc::SIZEALL, {650, 280, 200, 150}},
      {"bottom-right by nothing squares it", {600, 300, 200, 150}, 800, 450, 0, 0, idc::SIZENWSE, {600, 300, 200, 200}},
      {"top-left", {600, 300, 200, 150}, 600, 300, 200, 0, idc::SIZENWSE, {650, 300, 150, 150}},
      {"top-right", {600, 300, 200, 150}, 800, 300, 30, -10, idc::SIZENESW, {600, 220, 230, 230}},
      {"bottom-left", {600, 300, 200, 150}, 600, 450, -20, 100, idc::SIZENESW, {550, 300, 250, 250}},
      // The larger of the two sides wins: a horizontal-only drag past the corner keeps 120.
      {"top-left of 120 pushed right", {600, 300, 120, 120}, 600, 300, 200, 0, idc::SIZENWSE, {600, 300, 120, 120}},
      {"top-left of 120 pushed in", {600, 300, 120, 120}, 600, 300, 200, 200, idc::SIZENWSE, {640, 340, 80, 80}},
  };
  for (const Case& c : cases) {
    const std::string rect = "{\"x\":" + std::to_string(c.start.x) + ",\"y\":" + std::to_string(c.start.y) +
                             ",\"w\":" + std::to_string(c.start.w) + ",\"h\":" + std::to_string(c.start.h) + "}";
    CalibHarness h(root_with(AWAY, rect.c_str()));
    h.settle();
    h.frame(c.fx, c.fy, false);
    h.frame(c.fx, c.fy, true);
    h.frame(c.fx + c.dx, c.fy + c.dy, true);
    EXPECT_EQ(OVERLAY_CURSOR.load(), c.cursor) << c.what;
    const MinimapRect& r = h.calib->target_rect;
    EXPECT_FLOAT_EQ(r.x, c.want.x) << c.what;
    EXPECT_FLOAT_EQ(r.y, c.want.y) << c.what;
    EXPECT_FLOAT_EQ(r.w, c.want.w) << c.what;
    EXPECT_FLOAT_EQ(r.h, c.want.h) << c.what;
    // Released, the drag is over: moving on changes nothing.
    h.frame(false);
    h.frame(c.fx + 300, c.fy + 300, false);
    EXPECT_FLOAT_EQ(h.calib->target_rect.x, c.want.x) << c.what;
  }
}

TEST(FrameScreen, APressTakesPanelsBeforeTheFrameAndLaterPanelsFirst) {
  struct Case {
    const char* what;
    const char* lay;
    float x, y;
    int kind;  // 1 move, 2 resize, 3 frame
    size_t panel;
    int corner;
  };
  const Case cases[] = {
      {"T's corner within 9 of the frame's corner", "{}", 5, 813, 2, 0, 2},
      {"inside T lying on the frame", R"({"T":{"x":50,"y":900}})", 100, 910, 1, 0, -1},
      {"inside the frame", "{}", 136, 944, 3, 0, -1},
      {"E over N over T", R"({"T":{"x":100,"y":100},"N":{"x":100,"y":100},"E":{"x":100,"y":100}})", 120, 120, 1, 2, -1},
      {"N over T", R"({"T":{"x":100,"y":100},"N":{"x":100,"y":100},"E":{"x":900,"y":100}})", 120, 110, 1, 1, -1},
      {"inside E near a corner of T", R"({"T":{"x":100,"y":100},"E":{"x":380,"y":80}})", 400, 100, 1, 2, -1},
      {"a 13-pixel T near its left end: the top-left corner", R"({"T":{"x":500,"y":500,"s":0.6}})", 502, 506, 2, 0, 0},
  };
  for (const Case& c : cases) {
    CalibHarness h(root_with(c.lay, "null"));
    h.settle();
    h.frame(c.x, c.y, false);
    h.frame(c.x, c.y, true);
    const CalibDrag& d = h.calib->drag;
    if (c.kind == 1) {
      ASSERT_TRUE(std::holds_alternative<PanelMoveDrag>(d)) << c.what;
      EXPECT_EQ(std::get<PanelMoveDrag>(d).panel, c.panel) << c.what;
    } else if (c.kind == 2) {
      ASSERT_TRUE(std::holds_alternative<PanelResizeDrag>(d)) << c.what;
      EXPECT_EQ(std::get<PanelResizeDrag>(d).panel, c.panel) << c.what;
      EXPECT_EQ(std::get<PanelResizeDrag>(d).corner, c.corner) << c.what;
    } else {
      EXPECT_TRUE(std::holds_alternative<FrameDrag>(d)) << c.what;
    }
  }
}

TEST(FrameScreen, TheCursorNamesWhatLiesUnderThePointer) {
  struct Case {
    float x, y;
    uint32_t cursor;
    const char* what;
  };
  const Case cases[] = {
      {267, 813, idc::SIZENESW, "frame top-right"},
      {260, 1070, idc::SIZENWSE, "frame bottom-right"},
      {136, 944, idc::SIZEALL, "inside the frame"},
      {150, 795, idc::SIZEALL, "inside T"},
      {305, 785, idc::SIZENESW, "T's top-right"},
      {1000, 300, idc::ARROW, "nothing"},
      {650, 1040, idc::HAND, "the Done button"},
      {670, 966, idc::HAND, "the snap switch"},
      {450, 900, idc::ARROW, "the card"},
  };
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  for (const Case& c : cases) {
    h.frame(c.x, c.y, false);
    EXPECT_EQ(OVERLAY_CURSOR.load(), c.cursor) << c.what;
  }
}

TEST(FrameScreen, PanelMovesAndResizesWriteTheWorkingLayoutOnly) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  // E dragged far past the right edge stops with its drawn box on the edge and keeps the offset
  // between that box and its stored place.
  h.calib->measured[2] = PanelBox{283, 951, 64, 124};
  h.drag(300, 1000, 2300, 1000);
  EXPECT_EQ(dump_json(h.calib->lay["E"]), R"({"s":1.0,"x":1846.0,"y":941.0})");
  h.calib->measured[2].reset();

  // The scene draws T's strip right-aligned, 95 left of its place, once it crosses the middle:
  // the drawn box stays under the pointer all the same.
  h.frame(150, 795, false);
  h.frame(150, 795, true);
  h.calib->measured[0] = PanelBox{5 - 95, 785, 395, 22};
  h.frame(1050, 795, true);
  EXPECT_EQ(dump_json(h.calib->lay["T"]), R"({"s":1.0,"x":1000.0,"y":785.0})");
  h.frame(1050, 795, false);
  h.calib->measured[0].reset();
  h.calib->lay.erase("T");
  h.settle();

  // T's bottom-right grip pulled to one and a half times its size: the top-left stays.
  h.frame(305, 807, false);
  h.frame(305, 807, true);
  h.frame(455, 818, true);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::SIZENWSE);
  EXPECT_EQ(dump_json(h.calib->lay["T"]), R"({"s":1.5,"x":5.0,"y":785.0})");
  h.frame(455, 818, false);
  // Scales stay within 0.6..2.
  h.settle();
  h.drag(455, 818, 1500, 818);
  EXPECT_EQ(dump_json(h.calib->lay["T"]), R"({"s":2.0,"x":5.0,"y":785.0})");

  // A press a few pixels off a corner already rescales by that distance.
  CalibHarness p(R"({"lay":{}})");
  p.settle();
  p.click(310, 812);
  EXPECT_EQ(dump_json(p.calib->lay["T"]), R"({"s":1.2300000190734863,"x":5.0,"y":785.0})");
  EXPECT_EQ(dump_json(p.settings.get("lay")), "{}");
  p.frame(1900, 20, false, {key(vk::RETURN)});
  EXPECT_EQ(p.settings.get("lay"), p.calib->lay);
}

TEST(FrameScreen, ArrowsNudgeAndTheLastOfEnterAndEscDecides) {
  CalibHarness h(R"({"lay":{}})");
  h.settle();
  h.frame(1900, 20, false, {key(vk::RIGHT, true), key(vk::RIGHT), key(vk::UP), key(vk::DOWN, true), key('A')});
  EXPECT_EQ(h.calib->target_rect.x, 16.0f);
  EXPECT_EQ(h.calib->target_rect.y, 822.0f);
  h.frame(1900, 20, false, {key(vk::LEFT, true), key(vk::LEFT, true)});
  EXPECT_EQ(h.calib->target_rect.x, -4.0f) << "the arrows do not clamp";

  h.frame(1900, 20, false, {key(vk::RETURN), key(vk::ESCAPE)});
  EXPECT_EQ(h.calib->mode, CalibMode::Cancelled);
  EXPECT_TRUE(h.settings.get("rect").is_null());

  // Enter in the frame of a click on "Отмена" keeps.
  CalibHarness k(R"({"lay":{}})");
  k.settle();
  k.frame(560, 1040, false);
  k.frame(560, 1040, true, {key(vk::RETURN)});
  EXPECT_EQ(k.calib->mode, CalibMode::Done);
  EXPECT_EQ(k.settings.get("calDone"), Json(true));

  // A click on "Готово" alone.
  CalibHarness d(R"({"lay":{}})");
  d.settle();
  d.click(650, 1040);
  EXPECT_EQ(d.calib->mode, CalibMode::Done);
  EXPECT_EQ(dump_json(d.settings.get("rect")), R"({"h":262.0,"w":262.0,"x":5.0,"y":813.0})");
}

TEST(FrameScreen, APressOnTheCardNeverStartsADrag) {
  // The frame near the right edge puts the card left of it, over a panel moved there.
  CalibHarness h(root_with(R"({"T":{"x":1200,"y":900}})", R"({"x":1500,"y":800,"w":262,"h":262})"));
  h.settle();
  h.frame(1250, 910, false);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::ARROW) << "the card is above the panel";
  h.frame(1250, 910, true);
  h.frame(1300, 700, true);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(h.calib->drag));
  EXPECT_EQ(dump_json(h.calib->lay["T"]), R"({"x":1200,"y":900})");

  // A drag that reaches the card goes on, without the drag's cursor there.
  h.frame(1600, 900, false);
  h.frame(1600, 900, true);
  h.frame(1300, 900, true);
  EXPECT_EQ(h.calib->target_rect.x, 1200.0f);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::ARROW);
}

}  // namespace
}  // namespace plinq
