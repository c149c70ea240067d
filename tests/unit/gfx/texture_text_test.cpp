/*
 * Checks the store's text cache: what is uploaded, which arguments tell one cached text from
 * another, and when textures are released. Each test asks for texts through a recording device and
 * compares ids, where equal ids mean that the cached texture was reused. The requests are made
 * directly, with no polling, because texts are rendered within the call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/texture_store.h"
#include "text/text.h"
#include "unit/gfx/texture_recording_device.h"

using namespace plinq;
using plinq::testing::RecordingDevice;

namespace {

class TextTextures : public ::testing::Test {
 protected:
  // Returns only the texture id, with defaults for all but the text, so a test can vary one
  // argument at a time.
  ImTextureID make(std::string_view text, float size = 14, uint32_t colour = 0xFFFFFF, bool outline = false,
                   uint8_t outline_alpha = 0, uint8_t align = 0, float scale = 1) {
    return store->text_texture(device, FONT_TEXT, text, size, colour, outline, outline_alpha, align, scale).tex.GetTexID();
  }
  // Declared before the store so that it is still there when the store releases its textures.
  RecordingDevice device;
  std::optional<TextureStore> store{std::in_place, IconSource{"http://127.0.0.1:9/assets/"}};
};

TEST_F(TextTextures, UploadsTheRenderedBitmapOnce) {
  TextTexture a = store->text_texture(device, FONT_TEXT_SEMIBOLD, "Рошан 8:00", 16, 0x30A0FF, true, 200, 1, 1.5f);
  TextTexture b = store->text_texture(device, FONT_TEXT_SEMIBOLD, "Рошан 8:00", 16, 0x30A0FF, true, 200, 1, 1.5f);
  // Renders the same text without the store; size, anchor, baseline and pixels must all reach the
  // device and the caller unchanged.
  TextBitmap want = render_text(FONT_TEXT_SEMIBOLD, "Рошан 8:00", 16, 0x30A0FF, true, 200, 1, 1.5f);
  ASSERT_NE(a.tex.GetTexID(), 0u);
  EXPECT_EQ(a.tex.GetTexID(), b.tex.GetTexID());
  EXPECT_EQ(device.created, 1);
  EXPECT_EQ(a.width, want.width);
  EXPECT_EQ(a.height, want.height);
  EXPECT_EQ(a.anchor_x, want.anchor_x);
  EXPECT_EQ(a.baseline_y, want.baseline_y);
  EXPECT_EQ(device.at(a.tex.GetTexID()).rgba, want.pixels);
}

TEST_F(TextTextures, KeyLeavesOutScaleColourHighByteAndUnusedOutlineAlpha) {
  ImTextureID base = make("abc", 14, 0x112233, false, 10);
  EXPECT_EQ(make("abc", 14, 0x112233, false, 200), base);      // outline off: its alpha plays no part
  EXPECT_EQ(make("abc", 14, 0xFF112233, false, 10), base);     // high byte ignored
  // Asking at scale 3 returns the bitmap made at scale 1. After a change of scale the old entries
  // have to go before texts are rendered at the new one.
  EXPECT_EQ(make("abc", 14, 0x112233, false, 10, 0, 3), base);  // scale is not in the key
  EXPECT_EQ(device.created, 1);

  ImTextureID outlined = make("abc", 14, 0x112233, true, 10);
  EXPECT_NE(outlined, base);
  EXPECT_NE(make("abc", 14, 0x112233, true, 200), outlined);  // outline on: its alpha counts
  EXPECT_NE(make("abc", 14, 0x112234, false, 10), base);
  // The next float above 14 is already another key: sizes are compared exactly, not rounded.
  EXPECT_NE(make("abc", std::nextafter(14.0f, 15.0f), 0x112233, false, 10), base);
  EXPECT_NE(make("abc", 14, 0x112233, false, 10, 2), base);
  EXPECT_NE(make("abd", 14, 0x112233, false, 10), base);
  // The base, two outlined texts, and one each for colour, size, alignment and text.
  EXPECT_EQ(store->text_texture_count(), 7u);
}

// A text too wide for the device is cut and still drawn, whereas a picture beyond the limit gives
// no texture.
TEST_F(TextTextures, BitmapsAreCutToTheDeviceWidth) {
  device.max_size = 64;
  std::string long_text(200, 'W');
  TextTexture t = store->text_texture(device, FONT_TEXT, long_text, 20, 0xFFFFFF, false, 0, 0, 1);
  ASSERT_NE(t.tex.GetTexID(), 0u);
  EXPECT_LE(t.width, 64u);
  EXPECT_LE(t.height, 64u);
}

TEST_F(TextTextures, ClearingReleasesAndTheCacheRefills) {
  ImTextureID first = make("one");
  make("two");
  store->text_textures_clear();
  EXPECT_EQ(device.released.size(), 2u);
  EXPECT_EQ(store->text_texture_count(), 0u);
  // A new id shows that the text was uploaded again and the released texture not handed out.
  EXPECT_NE(make("one"), first);
  store.reset();
  EXPECT_TRUE(device.live.empty());
}

}  // namespace
