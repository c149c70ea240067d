// The report dialog with its real post thread against the devserver: a refusal's message and the
// taller box, then an accepted report's thanks view, and the bodies the service received.
#include <gtest/gtest.h>

#include "data/http.h"
#include "integration/data/devserver_process.h"
#include "integration/data/wait.h"
#include "unit/menu/dodge/dodge_harness.h"
#include "update/version.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::DevServerProcess;
using testing::DodgeHarness;
using testing::parse;
using testing::wait_for;

// A failed fetch gives a null Json, in which "posts" is empty, so the caller's count check reports
// it.
Json service_record(const DevServerProcess& dev, const std::string& path) {
  HttpClient client;
  HttpResult<HttpResponse> reply = client.fetch(HttpRequest{.url = dev.primary_host() + path});
  return reply.ok() ? parse(reply.value->text()) : Json();
}

TEST(ReportDevServer, RefusalShowsItsMessageThenAnAcceptedReportThanks) {
  DevServerProcess dev({"--code=AB12CD", "--report-error=limit"});
  DodgeHarness h;
  *h.menu->dodge = DodgePage(h.clock);  // the real post threads
  h.menu->dodge->beta_seen = true;
  h.settings.set("code", "AB12CD");
  h.menu->served_base = dev.primary();
  DodgePage& page = h.page();
  page.report = ReportDialog{};
  page.report->fade.value = 1;
  // The spaces around the spell must be gone from the body that is sent, as the last check shows.
  page.report->spell = "  Chronosphere ";
  page.report->text = "Не нажался BKB под Chronosphere";

  auto frame = [&](float x = 0, float y = 0, bool press = false) {
    h.begin(x, y, press);
    page.dodge_dialogs(*h.menu, h.settings, h.dt);
  };
  // Presses the send button, placed from the bottom of a box centred in 600: a height of 394 gives
  // y = 103 + 394 - 46 + 10 = 461, and 418 gives 473.
  auto send = [&](float box_h) { frame(270 + 214 + 20, std::round((600 - box_h) / 2) + box_h - 46 + 10, true); };
  // The reply is taken in while a frame is drawn, so each poll has to draw one before looking.
  auto answered = [&] {
    frame();
    return !page.report->reply;
  };

  send(394);
  ASSERT_TRUE(page.report->reply);
  ASSERT_TRUE(wait_for(answered, 10s));
  EXPECT_EQ(page.report->status, MSG_REPORT_LIMIT);
  // The message makes the box 24 taller, and so the second send uses 418.
  EXPECT_EQ(h.boxes_of_size(420, 418), 1u);
  EXPECT_TRUE(h.text_at(FONT_TEXT, MSG_REPORT_LIMIT, 12, DODGE_RED));

  HttpClient client;
  // An empty value turns the refusal off for the next report.
  ASSERT_TRUE(client.fetch(HttpRequest{.method = "POST", .url = dev.primary_host() + "/devserver/switch?report-error="}).ok());
  send(418);
  ASSERT_TRUE(wait_for(answered, 10s));
  EXPECT_TRUE(page.report->sent);
  EXPECT_TRUE(h.text_at(FONT_TEXT_SEMIBOLD, "Спасибо!", 15, DODGE_LIGHT));

  const Json posts = service_record(dev, "/devserver/report")["posts"];
  // The refused report was recorded as well, so the accepted one is the second.
  ASSERT_EQ(posts.size(), 2u);
  // The service keeps each body as text, so it is parsed a second time; comparing parsed values
  // leaves the order of keys out of it.
  const Json body = parse(posts[1]["body"].get<std::string>());
  EXPECT_EQ(body, parse(R"({"code":"AB12CD","hero":"","kind":"miss","spell":"Chronosphere",
                            "text":"Не нажался BKB под Chronosphere","version":")" + std::string(APP_VERSION) + "\"}"));
}

}  // namespace
}  // namespace plinq
