#include "gfx/texture_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "unit/gfx/texture_recording_device.h"

using namespace plinq;
using plinq::testing::RecordingDevice;

namespace {

// Nothing listens there: a picture that is really requested fails at once.
IconSource unreachable() { return {"http://127.0.0.1:9/assets/"}; }

TEST(LinearTextureSize, EightStepsPerOctave) {
  struct Case {
    float w, h;
    uint32_t tw, th;
  };
  const Case cases[] = {
      {10, 10, 11, 11},     {0.2f, 0.1f, 1, 1},   {16, 16, 16, 16},     {100, 50, 108, 54},
      {3, 200, 3, 216},     {10.37f, 5, 11, 5},   {10.38f, 5, 12, 6},   {1000, 999, 1024, 1023},
      {20, NAN, 21, 1},     {NAN, NAN, 1, 1},     {-5, -5, 1, 1},       {0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    auto [w, h] = linear_texture_size(c.w, c.h);
    EXPECT_EQ(w, c.tw) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.th) << c.w << " x " << c.h;
  }
}

TEST(LinearTextureSize, SmoothlyChangingSizesShareFewTextures) {
  std::set<uint32_t> sides;
  for (float m = 64.0f; m <= 128.0f; m += 0.05f) {
    uint32_t side = linear_texture_size(m, m).first;
    EXPECT_GE(static_cast<float>(side), m);
    sides.insert(side);
  }
  EXPECT_LE(sides.size(), 9u);  // one octave: eight steps and its end
}

TEST(ImageNames, OnlyTheSafeFormGoesIntoAUrl) {
  EXPECT_EQ(asset_url("https://a.example/assets/", "eye_obs"), "https://a.example/assets/eye_obs.png");
  EXPECT_EQ(asset_url("https://a.example/assets/", "map.jpg"), "https://a.example/assets/map.jpg");
  EXPECT_EQ(asset_url("https://a.example/assets/", "Item_9.png"), "https://a.example/assets/Item_9.png");
  const char* bad[] = {"", ".png", "../secret", "a/b", "a b", "a?x=1", "a%2e", "a.gif", "a.jpg.png", "a#gray",
                       "héro", "a\nb", "map.JPG"};
  for (const char* name : bad) EXPECT_FALSE(asset_url("https://a.example/assets/", name)) << name;
}

TEST(ImageNames, GraySuffixesAreAllStripped) {
  EXPECT_EQ(base_image_name("g_coin#gray"), "g_coin");
  EXPECT_EQ(base_image_name("g_coin#gray#gray"), "g_coin");
  EXPECT_EQ(base_image_name("#gray"), "");
  EXPECT_EQ(base_image_name("gray"), "gray");
}

TEST(TextureStore, RejectedNamesFailAtOnceWithoutAPendingRequest) {
  RecordingDevice device;
  TextureStore store(unreachable());
  for (const char* name : {"../x", "a b", "x.gif", "#gray", "a/b#gray"}) {
    store.request(name);
    EXPECT_EQ(store.pending(), 0u) << name;
    EXPECT_FALSE(store.image_size(name)) << name;
    EXPECT_FALSE(store.texture(device, name, 8, 8, false)) << name;
  }
  EXPECT_EQ(device.created, 0);
}

TEST(TextureStore, PrescaleOfAPictureNotLoadedIsClosedAtOnce) {
  TextureStore store(unreachable());
  const uint32_t sizes[] = {64, 128};
  auto rx = store.prescale("map.jpg", sizes);
  ScaledImage out;
  EXPECT_EQ(rx.try_recv(out), RecvStatus::Closed);
}

TEST(TextureStore, FiledTexturesAreFoundAndReplacementsReleased) {
  RecordingDevice device;
  TextureStore store(unreachable());
  std::vector<uint8_t> px(16 * 16 * 4, 9);
  ImTextureID first = device.create_texture(16, 16, px.data());
  store.sized_texture_insert(device, {"map.jpg", 16, 16, false}, first);
  auto got = store.texture(device, "map.jpg", 16, 16, false);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->GetTexID(), first);
  EXPECT_FALSE(store.texture(device, "map.jpg", 16, 16, true));  // another key: the picture is not there

  ImTextureID second = device.create_texture(16, 16, px.data());
  store.sized_texture_insert(device, {"map.jpg", 16, 16, false}, second);
  EXPECT_EQ(device.released, std::vector<ImTextureID>{first});
  EXPECT_EQ(store.texture(device, "map.jpg", 16, 16, false)->GetTexID(), second);
}

}  // namespace
