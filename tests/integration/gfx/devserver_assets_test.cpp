/*
 * Runs the devserver's asset routes over real HTTP and loads images from them through the texture
 * store. The first half serves a small temporary folder, checking which files come back as images
 * and which paths are refused. The second half fills a folder with the placeholder script and
 * checks that every name the store preloads has an image. In both, the routes are registered
 * before the server starts, and the store is polled until nothing is pending before any size is
 * read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "devserver.h"
#include "gfx/texture_store.h"
#include "integration/gfx/icon_server.h"
#include "unit/gfx/image_fixtures.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

class DevserverAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("plinq-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    write("eye_obs.png", encode_png(3, 3, solid(3, 3, 1, 2, 3)));
    write("map.jpg", encode_jpg(24, 24, solid(24, 24, 100, 100, 100)));
    // This file really is in the served folder, so a 404 for it shows that it was refused and not
    // merely missing.
    write("secret.txt", "not for the asset server");
    dev::Options options;
    options.values["assets"] = dir.string();
    // Hosts needs two servers, but the test sends requests only to the first.
    httplib::Server unused;
    dev::Hosts hosts{server.http, unused, 0, 0};
    dev::register_assets(hosts, options);
    server.start();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  std::filesystem::path dir;
  LoopbackServer server;
};

TEST_F(DevserverAssets, ServesTheFolderUnderTheAssetUrlRules) {
  TextureStore store(IconSource{server.base() + "/assets/"});
  // A name without an extension is fetched as a .png, so "eye_obs" finds eye_obs.png, while
  // "map.jpg" is used as it stands. A missing file must also stop being pending, or settle would
  // time out.
  for (const char* name : {"eye_obs", "map.jpg", "absent"}) store.request(name);
  ASSERT_TRUE(settle(store));
  ASSERT_TRUE(store.image_size("eye_obs"));
  EXPECT_EQ(store.image_size("eye_obs")->x, 3);
  ASSERT_TRUE(store.image_size("map.jpg"));
  EXPECT_EQ(store.image_size("map.jpg")->x, 24);
  EXPECT_FALSE(store.image_size("absent"));

  httplib::Client client(server.base());
  auto png = client.Get("/assets/eye_obs.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(client.Get("/assets/map.jpg")->get_header_value("Content-Type"), "image/jpeg");
  // An existing file of another type, two escaped forms of "..", and an empty name.
  for (const char* path : {"/assets/secret.txt", "/assets/..%2Fsecret.txt", "/assets/%2e%2e/x.png", "/assets/"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

// The placeholder script must cover every name the loading screen asks for, and the map.
TEST(PlaceholderIcons, CoverEveryPreloadedName) {
  auto dir = std::filesystem::temp_directory_path() / ("plinq-icons-" + std::to_string(::getpid()));
  std::string command = "python3 " PLINQ_SOURCE_DIR "/tools/icons/make_icons.py --out '" + dir.string() + "' >/dev/null";
  // Without the script's output every later check would fail, so a non-zero exit ends the test
  // here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  dev::Options options;
  options.values["assets"] = dir.string();
  LoopbackServer server;
  httplib::Server unused;
  dev::Hosts hosts{server.http, unused, 0, 0};
  dev::register_assets(hosts, options);
  server.start();

  TextureStore store(IconSource{server.base() + "/assets/"});
  store.preload();
  store.request("map.jpg");
  store.request("t_lotus");
  ASSERT_TRUE(settle(store, std::chrono::seconds(60)));
  std::vector<std::string> names = {"map.jpg", "t_lotus"};
  for (std::string_view icon : PRELOAD_ICONS) names.emplace_back(icon);
  std::string_view rest = HERO_NAMES;
  // Takes one name per line, with or without a final line end. For "axe\nlina" the first pass
  // removes four characters; the second finds no line end, takes "lina" whole, and min() keeps the
  // removal within the four that are left.
  while (!rest.empty()) {
    auto line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    names.push_back("mm_" + std::string(line));
    names.push_back("portrait_" + std::string(line));
  }
  // EXPECT rather than ASSERT, so one run lists all the missing names.
  for (const auto& name : names) EXPECT_TRUE(store.image_size(name)) << name;
  std::filesystem::remove_all(dir);
}

}  // namespace
