// The calibration record: what it reads at creation, the fade and easing of its ticks, the
// press edge, the live hero marks and the end of the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "unit/calib/calib_harness.h"

namespace plinq {
namespace {

using testing::CalibHarness;
using testing::key;

void expect_box(const PanelRect& p, float x, float y, float w, float h, float s, const char* what) {
  EXPECT_FLOAT_EQ(p.x, x) << what;
  EXPECT_FLOAT_EQ(p.y, y) << what;
  EXPECT_FLOAT_EQ(p.w, w) << what;
  EXPECT_FLOAT_EQ(p.h, h) << what;
  EXPECT_FLOAT_EQ(p.s, s) << what;
}

TEST(CalibNew, FrameLayoutAndSnapFromTheSettings) {
  struct Case {
    const char* root;
    MinimapRect frame;
    bool snap;
  };
  const Case cases[] = {
      {R"({"lay":{}})", {5, 813, 262, 262}, false},
      {R"({"rect":null,"snap":true})", {5, 813, 262, 262}, true},
      {R"({"rect":{"x":10,"y":20},"snap":1})", {10, 20, 0, 0}, false},
      {R"({"rect":{"x":1.5,"y":"7","w":300,"h":200},"snap":"true"})", {1.5, 0, 300, 200}, false},
  };
  for (const Case& c : cases) {
    CalibHarness h(c.root);
    const Calib& calib = *h.calib;
    EXPECT_EQ(calib.target_rect.x, c.frame.x) << c.root;
    EXPECT_EQ(calib.target_rect.y, c.frame.y) << c.root;
    EXPECT_EQ(calib.target_rect.w, c.frame.w) << c.root;
    EXPECT_EQ(calib.target_rect.h, c.frame.h) << c.root;
    EXPECT_EQ(calib.shown_rect.w, c.frame.w) << c.root;
    EXPECT_EQ(calib.snap, c.snap) << c.root;
    EXPECT_EQ(calib.mode, CalibMode::Open);
    EXPECT_EQ(calib.fade, 0.0f);
  }

  CalibHarness h(R"({"lay":{}})");
  const Calib& calib = *h.calib;
  expect_box(calib.panel_rect("T"), 5, 785, 300, 22, 1, "T");
  expect_box(calib.panel_rect("N"), 5, 651, 260, 100, 1, "N");
  expect_box(calib.panel_rect("E"), 273, 941, 74, 134, 1, "E");
  expect_box(calib.panel_rect("X"), 273, 941, 74, 134, 1, "any other key");
  // The panels start at their places, without easing.
  expect_box(calib.shown_panels[1], 5, 651, 260, 100, 1, "shown N");
}

TEST(CalibNew, PanelScalesAndSizes) {
  struct Case {
    const char* lay;
    float s;
    float tw, th, nw, nh, ew, eh;
  };
  const Case cases[] = {
      {R"({"T":{"s":1.5},"N":{"s":1.5},"E":{"s":1.5}})", 1.5f, 450, 33, 390, 151, 111, 203},
      {R"({"T":{"s":0.6},"N":{"s":0.6},"E":{"s":0.6}})", 0.6f, 180, 13, 156, 60, 45, 81},
      {R"({"T":{"s":0},"N":{"s":0},"E":{"s":0}})", 1, 300, 22, 260, 100, 74, 134},
      {R"({"T":{"s":5},"N":{"s":5},"E":{"s":5}})", 2, 600, 44, 520, 200, 148, 268},
      {R"({"T":{"s":"1.5"},"N":{"s":0.1},"E":[]})", 0, 300, 22, 156, 60, 74, 134},
  };
  for (const Case& c : cases) {
    CalibHarness h(std::string(R"({"lay":)") + c.lay + "}");
    const Calib& calib = *h.calib;
    const PanelRect t = calib.panel_rect("T"), n = calib.panel_rect("N"), e = calib.panel_rect("E");
    if (c.s > 0) {
      EXPECT_FLOAT_EQ(t.s, c.s) << c.lay;
      EXPECT_FLOAT_EQ(e.s, c.s) << c.lay;
    }
    EXPECT_EQ(t.w, c.tw) << c.lay;
    EXPECT_EQ(t.h, c.th) << c.lay;
    EXPECT_EQ(n.w, c.nw) << c.lay;
    EXPECT_EQ(n.h, c.nh) << c.lay;
    EXPECT_EQ(e.w, c.ew) << c.lay;
    EXPECT_EQ(e.h, c.eh) << c.lay;
  }
}

TEST(CalibTick, FadeAndEasingFollowTheClockWithAStallCountingAsATenth) {
  CalibHarness h(R"({"lay":{}})");
  Calib& c = *h.calib;
  c.target_rect.x = 105;  // 100 pixels to go
  h.clock.now += 2.0;     // a stall
  c.tick();
  EXPECT_FLOAT_EQ(c.dt, 0.1f);
  EXPECT_NEAR(c.fade, 0.1f / 0.18f, 1e-6);
  EXPECT_NEAR(c.shown_rect.x, 5 + 100 * (1 - std::exp(-0.1 / 0.045)), 1e-3);

  // A clock that runs backwards counts as no time.
  h.clock.now -= 5;
  c.tick();
  EXPECT_EQ(c.dt, 0.0f);

  // Closer than 0.05 lands exactly; the fade is full after 0.18 s.
  for (int i = 0; i < 40; ++i) {
    h.clock.now += 1.0 / 60;
    c.tick();
  }
  EXPECT_EQ(c.shown_rect.x, 105.0f);
  EXPECT_EQ(c.fade, 1.0f);
}

TEST(CalibDraw, EnterEndsAfterTheFadeOutAndWritesTheFrameAndLayout) {
  CalibHarness h(R"({"lay":{},"rect":{"x":100.5,"y":-0.5,"w":262,"h":262}})");
  h.settle();
  ASSERT_EQ(h.calib->fade, 1.0f);
  const CalibMode modes[] = {h.frame(1900, 20, false, {key(vk::RETURN)}, 0.1), h.frame(1900, 20, false, {}, 0.1),
                             h.frame(1900, 20, false, {}, 0.1)};
  EXPECT_EQ(modes[0], CalibMode::Open);
  EXPECT_EQ(modes[1], CalibMode::Open);
  EXPECT_EQ(modes[2], CalibMode::Done);
  EXPECT_EQ(OVERLAY_CURSOR.load(), 0u);
  EXPECT_EQ(dump_json(h.settings.get("rect")), R"({"h":262.0,"w":262.0,"x":101.0,"y":-1.0})");
  EXPECT_EQ(dump_json(h.settings.get("lay")), "{}");
  EXPECT_EQ(h.settings.get("calDone"), Json(true));
}

TEST(CalibDraw, TheCursorIsZeroFromTheFirstClosingFrame) {
  CalibHarness h(R"({"lay":{}})");
  h.settle(136, 944);  // inside the frame
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::SIZEALL);
  // The frame that ends it still shows the hover's cursor; from the next one on it is 0.
  EXPECT_EQ(h.frame(136, 944, false, {key(vk::ESCAPE)}), CalibMode::Open);
  EXPECT_EQ(h.calib->mode, CalibMode::Cancelled);
  EXPECT_EQ(OVERLAY_CURSOR.load(), idc::SIZEALL);
  // Closing: presses and keys are not taken any more.
  h.frame(136, 944, true, {key(vk::RIGHT)});
  EXPECT_EQ(OVERLAY_CURSOR.load(), 0u);
  h.frame(300, 944, true);
  EXPECT_EQ(h.calib->target_rect.x, 5.0f);
  EXPECT_EQ(OVERLAY_CURSOR.load(), 0u);
  CalibMode m = CalibMode::Open;
  for (int i = 0; i < 20 && m == CalibMode::Open; ++i) m = h.frame(136, 944, false);
  EXPECT_EQ(m, CalibMode::Cancelled);
  EXPECT_TRUE(h.settings.get("calDone").is_null());
  EXPECT_TRUE(h.settings.get("rect").is_null());
}

TEST(CalibDraw, APressIsTheButtonGoingDownWhileOpen) {
  // Opened by a click whose button is still down: holding it and moving is no drag.
  CalibHarness held(R"({"lay":{}})", 1920, 1080, true);
  held.frame(136, 944, true);
  held.frame(236, 944, true);
  EXPECT_EQ(held.calib->target_rect.x, 5.0f);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(held.calib->drag));
  // Released and pressed again, it drags.
  held.drag(136, 944, 236, 944);
  EXPECT_EQ(held.calib->target_rect.x, 105.0f);

  // Opened with the button up, the first frame with it down is a press.
  CalibHarness fresh(R"({"lay":{}})");
  fresh.frame(136, 944, true);
  fresh.frame(236, 944, true);
  EXPECT_EQ(fresh.calib->target_rect.x, 105.0f);
  // Holding reports nothing more: a drag that ended by release does not restart without a press.
  fresh.frame(236, 944, false);
  fresh.frame(300, 944, false);
  EXPECT_EQ(fresh.calib->target_rect.x, 105.0f);
}

// The centres of the hero rings drawn this frame: their dark edges, 18 pixels across.
std::vector<ImVec2> ring_centres(const ImDrawList& list) {
  std::vector<ImVec2> out;
  for (const auto& s : testing::untextured_shapes(list)) {
    const ImVec2 size = s.size();
    if (size.x > 16 && size.x < 20 && size.y > 16 && size.y < 20 && s.colour == IM_COL32(0, 0, 0, 255))
      out.push_back({(s.min.x + s.max.x) / 2, (s.min.y + s.max.y) / 2});
  }
  return out;
}

TEST(CalibDraw, LiveHeroesOfTheOwnTeamAndVisibleEnemiesAreMarkedOnTheShownFrame) {
  CalibHarness h(R"({"lay":{},"rect":{"x":0,"y":0,"w":1000,"h":1000}})");
  h.settle();
  h.frame(1900, 20, false);
  EXPECT_TRUE(ring_centres(*h.list).empty()) << "no snapshot, no marks";

  h.snapshot = testing::parse(R"({"me":1e300,"h":[
      {"a":1,"tm":1e300,"v":0,"x":0,"y":0},
      {"a":1,"tm":3,"v":1,"x":-9472,"y":-9472},
      {"a":1,"tm":3,"x":100,"y":100},
      {"a":0,"tm":1e300,"x":200,"y":200},
      {"tm":1e300,"x":300,"y":300},
      {"a":1,"tm":1e300,"x":1e300,"y":0},
      "not a hero"]})");
  h.frame(1900, 20, false);
  const std::vector<ImVec2> centres = ring_centres(*h.list);
  // The own hero ("tm" and "me" saturate to the same team) whatever its "v", and the visible
  // enemy; not the hidden enemy, the dead, the one without "a" or the one far off the float range.
  ASSERT_EQ(centres.size(), 2u);
  EXPECT_NEAR(centres[0].x, 500, 1.5);
  EXPECT_NEAR(centres[0].y, 500, 1.5);
  EXPECT_NEAR(centres[1].x, 0, 1.5);
  EXPECT_NEAR(centres[1].y, 1000, 1.5);
}

TEST(CalibDraw, TheScreenStartsInvisibleAndDimsOutsideTheFrame) {
  CalibHarness h(R"({"lay":{}})");
  h.frame(1900, 20, false, {}, 0);
  for (const auto& s : testing::shapes(*h.list)) EXPECT_EQ(testing::alpha_of(s.colour), 0u);
  h.settle();
  h.frame(1900, 20, false);
  // The first four rectangles darken the screen around the frame at 89/255.
  auto shapes = testing::untextured_shapes(*h.list);
  ASSERT_GE(shapes.size(), 4u);
  EXPECT_EQ(shapes[0].colour, IM_COL32(0, 0, 0, 89));
  EXPECT_EQ(shapes[0].max.y, 813);
  EXPECT_EQ(shapes[1].min.y, 1075);
  EXPECT_EQ(shapes[2].max.x, 5);
  EXPECT_EQ(shapes[3].min.x, 267);
}

}  // namespace
}  // namespace plinq
