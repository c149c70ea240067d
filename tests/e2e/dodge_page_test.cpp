// The dodge page of the real program under Xvfb, against the devserver streaming a match whose
// snapshot holds the dodger's state ("dg") and the ally's feed ("df"), with placeholder icons made
// by ImageMagick: the chips, the status and the feed on screen; a drag in the escapes column
// saved as "dodge.prio" and posted 0.3 s later; the report dialog sent and thanked. Clicks and
// keys go through XTest as a user's would. No window manager, as in the other menu tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "data/http.h"
#include "e2e/menu_program.h"
#include "e2e/xvfb.h"
#include "integration/data/devserver_process.h"
#include "menu/dodge/page.h"
#include "text/text.h"
#include "update/version.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::MenuProgramTest;
using testing::MenuShot;

// Teammates lina (the user's hero) and pudge, the sender zuus; the ally's feed for lina names
// two enemies' spells.
constexpr const char* SNAPSHOT = R"({"st":"play","t":100,"gs":8123456789,"me":2,"hh":"npc_dota_hero_zuus",
  "h":[{"n":"npc_dota_hero_lina","tm":2,"a":1,"v":1,"x":-5000,"y":-4000},
       {"n":"npc_dota_hero_pudge","tm":2,"a":1,"v":1,"x":-4000,"y":-5000},
       {"n":"npc_dota_hero_zuus","tm":2,"a":1,"v":1,"x":-4500,"y":-4500},
       {"n":"npc_dota_hero_axe","tm":3,"a":1,"v":1,"x":4000,"y":4000},
       {"n":"npc_dota_hero_lion","tm":3,"a":1,"v":1,"x":4500,"y":3000}],
  "dg":{"lina":1},
  "df":{"lina":{"r":[
    {"h":"axe","s":[{"id":"axe_berserkers_call","n":"Berserker's Call","e":["item_manta","puck_phase_shift","item_cyclone"]},
                    {"id":"axe_culling_blade","n":"Culling Blade","e":["item_manta","item_blink"]}]},
    {"h":"lion","s":[{"id":"lion_finger_of_death","n":"Finger of Death","e":["item_manta"]}]}],
    "n":{}}}})";

// One colour per picture, so each can be told apart on screen.
constexpr std::pair<const char*, const char*> PICTURES[] = {
    {"mm_lina", "#e0a030"},           {"mm_pudge", "#d04a8a"},         {"mm_axe", "#c03030"},
    {"mm_lion", "#a040c0"},           {"spell_axe_berserkers_call", "#30c070"},
    {"spell_axe_culling_blade", "#e07030"}, {"spell_lion_finger_of_death", "#8050e0"},
    {"item_manta", "#40b0e0"},        {"spell_puck_phase_shift", "#60d060"}, {"item_cyclone", "#50c0a0"},
};

// The grey of secondary texts (#8e929b) over the dark background.
bool grey_text(const uint8_t* p) {
  const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
  return lo > 70 && hi - lo < 30;
}
// Near a picture's colour (its straight pixels, before rounding and fringes).
std::function<bool(const uint8_t*)> near_colour(const char* hex) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(hex, "#%02x%02x%02x", &r, &g, &b);
  return [=](const uint8_t* p) {
    return std::abs(p[0] - static_cast<int>(r)) < 24 && std::abs(p[1] - static_cast<int>(g)) < 24 &&
           std::abs(p[2] - static_cast<int>(b)) < 24;
  };
}

Json fetch_json(const std::string& url) {
  HttpClient client;
  HttpResult<HttpResponse> reply = client.fetch(HttpRequest{.url = url});
  if (!reply.ok()) return Json();
  return parse_json(reply.value->text()).value_or(Json());
}

class DodgePageProgram : public MenuProgramTest {
 protected:
  void SetUp() override {
    MenuProgramTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(home + "/snaps");
    fs::create_directories(home + "/assets");
    std::ofstream(home + "/snaps/001.json") << SNAPSHOT;
    for (auto [name, colour] : PICTURES)
      ASSERT_EQ(e2e::run_command("convert -size 64x64 'xc:" + std::string(colour) + "' '" + home + "/assets/" + name +
                                 ".png'"),
                0)
          << "ImageMagick's convert";
    dev = std::make_unique<testing::DevServerProcess>(std::vector<std::string>{
        "--code=DEMO42", "--snapshots=" + home + "/snaps", "--interval=1", "--assets=" + home + "/assets",
        "--mirror-version=2.0.2"});
  }
  void TearDown() override {
    MenuProgramTest::TearDown();
    dev.reset();
  }

  void start_with(const std::string& settings) {
    start(settings, dev->program_env());
    wait_for_loop();
  }
  double service_clock() { return fetch_json(dev->primary_host() + "/devserver/status")["t"].get<double>(); }

  // The dodge page's entry in the navigation column, then the beta notice read and closed.
  void open_dodge_page() {
    click(100, 477);
    std::this_thread::sleep_for(400ms);
    size_t lines = 0;
    for (const auto& p : wrap_dialog_lines(BETA_PARAGRAPHS, 340)) lines += p.size();
    const int h = 144 + 18 * static_cast<int>(lines), y = (600 - h) / 2;
    click(310 + 16 + 6, y + 66 + 18 * static_cast<int>(lines) + 8);  // "Я прочитал"
    click(480, y + h - 46 + 15);                                       // "Понятно"
    std::this_thread::sleep_for(400ms);
  }

  std::unique_ptr<testing::DevServerProcess> dev;
};

TEST_F(DodgePageProgram, ShowsTheMatchSavesADragAndPostsIt) {
  start_with(R"({"code":"DEMO42","dodge":{"on":true,"hero":"lina"}})");
  open_dodge_page();

  // The match comes with the stream's first event.
  MenuShot page;
  EXPECT_TRUE(wait_for(
      [&] {
        page = shot("e2e-dodge-match");
        return page.count(252, 86, 34, 34, near_colour("#e0a030")) > 300 &&
               page.count(282, 175, 32, 32, near_colour("#8050e0")) > 400;
      },
      30s));
  EXPECT_GT(page.count(252, 86, 34, 34, near_colour("#e0a030")), 300) << "lina's chip in colour";
  EXPECT_GT(page.count(248, 82, 42, 42, testing::blue), 60) << "framed as the chosen hero";
  EXPECT_GT(page.count(340, 96, 200, 14, grey_text), 40) << "the status line";
  EXPECT_GT(page.count(282, 137, 32, 32, near_colour("#30c070")), 400) << "the first feed tile";
  EXPECT_GT(page.count(319, 137, 32, 32, near_colour("#e07030")), 400) << "the second";
  EXPECT_GT(page.count(282, 175, 32, 32, near_colour("#8050e0")), 400) << "the second enemy's row";
  EXPECT_GT(page.count(697, 143, 150, 14, testing::light), 40) << "the first entry's escapes column";

  // The first escape's handle, dragged two rows down and let go.
  const auto hint = wrap_lines(FONT_TEXT, "Жмётся первое сверху. ПКМ по предмету: на кого кидать.", 12, 263);
  const int top = 178 + 16 * static_cast<int>(hint.size());
  point(667, top + 17);
  button(true);
  for (int dy = 10; dy <= 72; dy += 8) point(667, top + 17 + dy);
  MenuShot dragging = shot("e2e-dodge-drag");
  EXPECT_GT(dragging.count(681, top + 68 + 5, 33, 24, near_colour("#40b0e0")), 100) << "Manta Style under the pointer";
  xp->fake_button(1, false);
  xp->sync();
  const double released = service_clock();
  next_frames();
  const double seen = service_clock();  // the menu has taken the release by now
  ASSERT_TRUE(wait_for([&] { return saved()["dodge"]["prio"].contains("axe_berserkers_call"); }, 30s));
  EXPECT_EQ(saved()["dodge"]["prio"]["axe_berserkers_call"],
            parse_json(R"(["puck_phase_shift","item_cyclone","item_manta"])").value());

  // Posted 0.3 s after the change; the ones before went out 0.3 s after the first frame and then
  // every 15 s, all for lina.
  Json posts;
  auto with_prio = [&] {
    posts = fetch_json(dev->primary_host() + "/devserver/dodge")["posts"];
    return std::any_of(posts.begin(), posts.end(), [](const Json& p) {
      return parse_json(p["body"].get<std::string>()).value()["cfg"]["prio"].contains("axe_berserkers_call");
    });
  };
  ASSERT_TRUE(wait_for(with_prio, 30s));
  for (const Json& p : posts) {
    const Json body = parse_json(p["body"].get<std::string>()).value();
    EXPECT_EQ(body["hero"], "lina");
    EXPECT_EQ(body["code"], "DEMO42");
    if (!body["cfg"]["prio"].contains("axe_berserkers_call")) continue;
    EXPECT_GT(p["t"].get<double>() - released, 0.1);
    // The send itself is a thread and a loopback request: far sooner than the 15 s cadence.
    EXPECT_LT(p["t"].get<double>() - seen, 5.0);
    break;
  }
}

TEST_F(DodgePageProgram, ReportIsSentAndThanked) {
  start_with(R"({"code":"DEMO42","dodge":{"on":true,"hero":"lina"}})");
  open_dodge_page();
  const float tw = text_width(FONT_TEXT, "Сообщить о проблеме", 12);
  click(static_cast<int>(892 - (tw + 16) / 2), 65);
  std::this_thread::sleep_for(400ms);
  click(270 + 100, 103 + 146);  // "rspell"
  type("Culling Blade");
  click(270 + 100, 103 + 230);  // "rtext"
  type("Pressed Manta too late");
  std::this_thread::sleep_for(200ms);
  MenuShot form = shot("e2e-dodge-report");
  EXPECT_GT(form.count(286, 103 + 150, 300, 14, testing::light), 40) << "the typed description";
  click(270 + 214 + 95, 103 + 394 - 46 + 15);  // "Отправить"

  Json posts;
  ASSERT_TRUE(wait_for([&] { return (posts = fetch_json(dev->primary_host() + "/devserver/report")["posts"]).size() == 1; },
                       30s));
  EXPECT_EQ(parse_json(posts[0]["body"].get<std::string>()).value(),
            parse_json(R"({"code":"DEMO42","hero":"lina","kind":"miss","spell":"Culling Blade",)"
                       R"("text":"Pressed Manta too late","version":")" + std::string(APP_VERSION) + "\"}")
                .value());
  MenuShot thanks;
  EXPECT_TRUE(
      wait_for([&] { return (thanks = shot("e2e-dodge-thanks")).count(286, 240 + 18, 80, 16, testing::light) > 40; }, 30s))
      << "\"Спасибо!\"";
  EXPECT_GT(thanks.count(286, 240 + 74, 388, 30, testing::blue), 3000) << "the close button";
}

}  // namespace
}  // namespace plinq
