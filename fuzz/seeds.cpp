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

fs::path OUT;

void seed(const std::string& target, const std::string& name, std::string_view bytes) {
  fs::create_directories(OUT / target);
  std::ofstream(OUT / target / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string event(const Json& snap, std::string_view end = "\n\n") {
  return "data: " + dump_json(Json{{"snap", snap}}) + std::string(end);
}

void stream_seeds() {
  for (double t : {30.0, 95.5, 401.25}) seed("stream", "demo-" + std::to_string(int(t)), event(demo_snapshot(t)));
  for (const char* page : {"fog", "tp", "smoke", "scan", "wards", "lotus", "wis", "charge", "timers"})
    seed("stream", std::string("preview-") + page, event(preview_snapshot(page, 12.5, 90)));
  // One reply as a service sends it over time: a comment, no match, a match in two snapshots
  // (the second with Windows line ends), then the match over.
  seed("stream", "reply",
       ": hello\n\n" + event({{"st", "idle"}}) + event(demo_snapshot(60)) + event(demo_snapshot(60.1), "\r\n\r\n") +
           "event: other\ndata: {\"note\":1}\n\n" + event({{"st", "play"}, {"h", Json::array()}}));
}

void settings_seeds() {
  std::string defaults = dump_json(default_settings());
  seed("settings", "defaults", "show\n" + defaults);
  seed("settings", "style", "style.fog.color\n{\"style\":{\"fog\":{\"color\":\"#00ff00\"}},\"enemy\":{\"pick\":[1,2]}}");
  seed("settings", "layout", "lay.T\n{\"lay\":{\"T\":{\"x\":0.5,\"y\":-3}},\"rect\":{\"x\":1,\"y\":2,\"w\":300,\"h\":300}}");
  seed("settings", "not-an-object", "binds.menu\n[1,2,3]");
}

void update_seeds() {
  const std::string base = "https://dl.quorbel.app/app";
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
  seed("update_check", "elsewhere", manifest("+3.0.0", "https://example.com/x.run"));
}

void reply_seeds() {
  const char* bodies[] = {R"({"ok":true})", R"({"ok":false,"error":"busy"})", R"({"error":"no_session"})",
                          R"({"busy":true})", R"({"ok":false,"error":"banned"})"};
  int i = 0;
  for (const char* b : bodies) seed("replies", "reply-" + std::to_string(i++), b);
}

void write_png(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

void image_seeds() {
  auto picture = [](int w, int h, int channels) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * channels);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 37 + i / 7);
    return px;
  };
  std::string bytes;
  auto px = picture(8, 8, 4);
  stbi_write_png_to_func(write_png, &bytes, 8, 8, 4, px.data(), 8 * 4);
  seed("image", "rgba-8x8.png", bytes);
  bytes.clear();
  px = picture(3, 5, 1);
  stbi_write_png_to_func(write_png, &bytes, 3, 5, 1, px.data(), 3);
  seed("image", "grey-3x5.png", bytes);
  bytes.clear();
  px = picture(16, 9, 3);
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
