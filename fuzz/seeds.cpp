// Writes the seed corpora that the program itself can make: replies of the watch stream carrying
// the sample matches, the default settings, update manifests, service replies and small pictures.
// Usage: fuzz_seeds <corpus folder>; fuzz/make_corpus runs it and adds the minisign seeds.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/samples.h"
#include "update/update.h"

using namespace plinq;
namespace fs = std::filesystem;

namespace {

// Root folder of the corpora. main sets it before the first seeding function runs, and seed builds
// each path from it.
fs::path OUT;

// Each seed is one file at OUT/target/name. Opening it truncates what is there, so a second run
// replaces the files, and two seeds with the same target and name would leave only the later one.
void seed(const std::string& target, const std::string& name, std::string_view bytes) {
  fs::create_directories(OUT / target);
  // Binary mode keeps the "\r\n" line ends and the picture bytes exactly as given; text mode on
  // Windows would rewrite each "\n".
  std::ofstream(OUT / target / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Frames one snapshot as a server-sent event: a "data: " line, then `end`, which has to hold both
// the line's end and the blank line that closes the event.
std::string event(const Json& snap, std::string_view end = "\n\n") {
  return "data: " + dump_json(Json{{"snap", snap}}) + std::string(end);
}

// Takes the snapshot by value, so the merge changes this copy and the caller's own stays as it
// was.
Json with(Json snap, const Json& extra) {
  merge_json(snap, extra);
  return snap;
}

// One match in three snapshots that between them raise every kind of card (teleport, charge,
// smoke, scan, wisdom capture and pickup, Roshan hit and kill, aegis, dodger without control,
// unsafe features), with units, an own hero and the dodge feed in both of its forms.
std::string match_events() {
  // The attackers are named once in the long form and once in the short one ("lina"), so readers
  // meet both.
  const Json rosh_attackers = Json::array({{{"n", "npc_dota_hero_lion"}, {"tm", 3}}, {{"n", "lina"}, {"tm", 2}}});
  // The event times lie just before the snapshot's 200 (Roshan hit and charge at 199, rune at
  // 199.5), so they are recent when it is read.
  Json first = with(demo_snapshot(200), {
      {"gs", 7}, {"us", 1}, {"turbo", 1}, {"hh", "npc_dota_hero_lina"}, {"dg", {{"lina", 0}}},
      {"df", {{"lina", {{"r", Json::array({{{"h", "antimage"}, {"s", Json::array({{{"id", "antimage_blink"}, {"n", "Blink"}}})}}})},
                        {"n", {{"item_blink", "Blink Dagger"}}}}},
              {"axe", Json::array({{{"h", "axe"}, {"s", Json::array({{{"id", "axe_berserkers_call"}}})}}})}}},
      {"rosh", {{"a", 1}, {"hp", 6000}, {"mhp", 6000}, {"ht", 199}, {"atk", rosh_attackers}}},
      {"charge", {{"n", "npc_dota_hero_spirit_breaker"}, {"tg", "npc_dota_hero_lina"}, {"st", 199}, {"x", -2000},
                  {"y", 1000}, {"pt", 199.5}, {"spd", 600}, {"tx", 1500}, {"ty", -800}, {"demo", 1}}},
      {"rp", Json::array({{{"k", 8}, {"t", 199.5}, {"by", "npc_dota_hero_lion"}, {"x", -3000}}})},
      {"wis", Json::array({{{"s", "no"}, {"cap", "npc_dota_hero_lion"}, {"cs", 199}, {"x", 5000}, {"y", 0}}})},
      {"cl", Json::array({{{"n", "npc_dota_hero_lion"}, {"tm", 3}, {"a", 1}, {"v", 1}, {"x", 100}, {"y", 200}}})}});
  // Appended after the merge, so the entries demo_snapshot put in the list stay. The name equals
  // "hh" above.
  first["h"].push_back({{"n", "npc_dota_hero_lina"}, {"tm", 2}, {"sl", 5}, {"a", 1}, {"v", 1}, {"x", -500}, {"y", -500}});
  // The same charge 1.5 s on: "st" is still 199, while its position, speed and target point have
  // moved. Roshan's 6000 hit points are down to 4800, with a new hit time of 201.
  Json second = with(demo_snapshot(201.5), {
      {"gs", 7}, {"us", 1},
      {"rosh", {{"a", 1}, {"hp", 4800}, {"mhp", 6000}, {"ht", 201}, {"atk", rosh_attackers}}},
      {"charge", {{"n", "npc_dota_hero_spirit_breaker"}, {"tg", "lina"}, {"st", 199}, {"x", -1000}, {"y", 500},
                  {"pt", 201}, {"spd", 650}, {"tx", 1400}, {"ty", -700}}},
      {"scans", Json::array({{{"t", 201}}, {{"t", 201.2}, {"x", 10}, {"y", 20}, {"al", 1}}})},
      {"smoke", Json::array({{{"st", 201}, {"x", 0}, {"y", 0}, {"id", "lion"}}, {{"st", 200}, {"broken", true}}})},
      {"tp", Json::array({{{"n", "npc_dota_hero_axe"}, {"st", 200}, {"d", 3}, {"fx", 0}, {"fy", 0}, {"tx", 500},
                           {"ty", 500}, {"e", 202}}})}});
  // Closes what the second snapshot left open: Roshan is dead, and the teleport with the same hero
  // and start time 200 now carries "c". "ae" is "ak" plus 300 (202.8 gives 502.8), and "gs" is a
  // float here where the others send an integer.
  Json third = with(demo_snapshot(203), {
      {"gs", 7.0}, {"rosh", {{"a", 0}, {"hp", 0}, {"mhp", 6000}}}, {"rk", 202.5}, {"ak", 202.8},
      {"ah", "npc_dota_hero_lion"}, {"ae", 502.8},
      {"tp", Json::array({{{"n", "npc_dota_hero_axe"}, {"st", 200}, {"c", 1}}})}});
  // The events go out in time order, 200, 201.5, 203, so a reader that compares snapshots sees the
  // changes happen.
  return event(first) + event(second) + event(third);
}

void stream_seeds() {
  // int(t) drops the fraction in the file name (95.5 gives "demo-95"), so times added here need
  // different whole seconds.
  for (double t : {30.0, 95.5, 401.25}) seed("stream", "demo-" + std::to_string(int(t)), event(demo_snapshot(t)));
  for (const char* page : {"fog", "tp", "smoke", "scan", "wards", "lotus", "wis", "charge", "timers"})
    seed("stream", std::string("preview-") + page, event(preview_snapshot(page, 12.5, 90)));
  seed("stream", "match-events", match_events());
  // One reply as a service sends it over time: a comment, no match, a match in two snapshots
  // (the second with Windows line ends), then the match over.
  seed("stream", "reply",
       ": hello\n\n" + event({{"st", "idle"}}) + event(demo_snapshot(60)) + event(demo_snapshot(60.1), "\r\n\r\n") +
           "event: other\ndata: {\"note\":1}\n\n" + event({{"st", "play"}, {"h", Json::array()}}));
}

// Each seed is a dotted settings path on the first line and a JSON document after the newline. The
// last one holds an array where the others hold an object.
void settings_seeds() {
  std::string defaults = dump_json(default_settings());
  seed("settings", "defaults", "show\n" + defaults);
  seed("settings", "style", "style.fog.color\n{\"style\":{\"fog\":{\"color\":\"#00ff00\"}},\"enemy\":{\"pick\":[1,2]}}");
  seed("settings", "layout", "lay.T\n{\"lay\":{\"T\":{\"x\":0.5,\"y\":-3}},\"rect\":{\"x\":1,\"y\":2,\"w\":300,\"h\":300}}");
  seed("settings", "not-an-object", "binds.menu\n[1,2,3]");
}

void update_seeds() {
  const std::string base = "https://dl.quorbel.app/app";
  // Both platforms get the same URL and signature text, so a seed offers the same update whichever
  // platform's entry is looked up.
  auto manifest = [&](const std::string& version, const std::string& url) {
    Json m = {{"version", version},
              {"notes", "fixes"},
              {"platforms",
               {{std::string(LINUX_INSTALLER.platform_key), {{"signature", "dW50cnVzdGVk"}, {"url", url}}},
                {std::string(WINDOWS_INSTALLER.platform_key), {{"signature", "dW50cnVzdGVk"}, {"url", url}}}}}};
    return dump_json(m);
  };
  seed("update_check", "newer", manifest("2.0.4", installer_url(base, "2.0.4")));
  seed("update_check", "older", manifest("1.9.9", installer_url(base, "1.9.9")));
  // Unlike the two above, the version has a leading "+" and the URL does not come from
  // installer_url.
  seed("update_check", "elsewhere", manifest("+3.0.0", "https://example.com/x.run"));
}

void reply_seeds() {
  const char* bodies[] = {R"({"ok":true})", R"({"ok":false,"error":"busy"})", R"({"error":"no_session"})",
                          R"({"busy":true})", R"({"ok":false,"error":"banned"})"};
  // Files are numbered by position, reply-0 to reply-4, so a body inserted in the middle renames
  // those after it.
  int i = 0;
  for (const char* b : bodies) seed("replies", "reply-" + std::to_string(i++), b);
}

// Output callback of stb_image_write, used for the JPEG as well. It appends because the writer may
// deliver one picture in several calls; `context` is the string that collects them, so it must be
// cleared between pictures.
void write_png(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

void image_seeds() {
  auto picture = [](int w, int h, int channels) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * channels);
    // A fixed pattern that wraps at 256 (i = 7 gives 259 + 1 = 260, stored as 4), so the pixels
    // vary but are the same on every run.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 37 + i / 7);
    return px;
  };
  std::string bytes;
  auto px = picture(8, 8, 4);
  // The last argument is the length of a row in bytes, width times channels.
  stbi_write_png_to_func(write_png, &bytes, 8, 8, 4, px.data(), 8 * 4);
  seed("image", "rgba-8x8.png", bytes);
  bytes.clear();
  px = picture(3, 5, 1);
  stbi_write_png_to_func(write_png, &bytes, 3, 5, 1, px.data(), 3);
  seed("image", "grey-3x5.png", bytes);
  bytes.clear();
  px = picture(16, 9, 3);
  // For JPEG the last argument is the quality, not a row length.
  stbi_write_jpg_to_func(write_png, &bytes, 16, 9, 3, px.data(), 80);
  seed("image", "rgb-16x9.jpg", bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
    return 2;
  }
  OUT = argv[1];
  stream_seeds();
  settings_seeds();
  update_seeds();
  reply_seeds();
  image_seeds();
  return 0;
}
