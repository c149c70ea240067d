/*
 * Checks how pictures are cropped to a target shape, resized, turned grey and sent over a channel
 * as square copies. The crop window is tested by itself first; the nearest-sampling test then uses
 * the same crop_window to judge where crop_resize took its pixels from. The other tests feed in
 * flat or checkered RGBA buffers, four bytes a pixel, to pin down alpha, colour and empty sizes.
 */
#include "gfx/image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "unit/gfx/image_fixtures.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

struct CropCase {
  uint32_t sw, sh, tw, th;
  CropWindow want;
};

// The window keeps the source's full width or height and trims the other side to the target's
// ratio. For 128x72 to 32x32 the width becomes 72 and x is (128 - 72) / 2 = 28; for 300x100 to
// 400x100 the height becomes 300 / 4 = 75.
TEST(CropResize, WindowsAndOrigins) {
  const CropCase cases[] = {
      {300, 100, 400, 100, {0, 7, 300, 75}},   // taller target: 12.5 x 0.6 keeps more of the top
      {128, 72, 32, 32, {28, 0, 72, 72}},      // wider source: centred across
      {100, 200, 100, 100, {0, 50, 100, 100}}, // portrait: cut equally top and bottom
      {101, 100, 100, 100, {0, 0, 101, 100}},  // ratios within 0.02: squeezed, not cropped
      {100, 100, 100, 100, {0, 0, 100, 100}},
      {200, 100, 100, 100, {50, 0, 100, 100}},
      {1, 1000, 1000, 1, {0, 499, 1, 1}},      // a crop that rounds to nothing keeps one pixel
  };
  for (const auto& c : cases) {
    CropWindow w = crop_window(c.sw, c.sh, c.tw, c.th);
    SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th);
    EXPECT_EQ(w.x, c.want.x);
    EXPECT_EQ(w.y, c.want.y);
    EXPECT_EQ(w.width, c.want.width);
    EXPECT_EQ(w.height, c.want.height);
  }
}

// Each pixel carries its own position: x in red (low byte) and blue (high byte), y in green.
std::vector<uint8_t> position_image(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x & 255);
      // One byte holds y, so rows past 255 would repeat; the tallest picture here has 200. Column
      // 299 needs both x bytes: 43 in red, 1 in blue.
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x >> 8);
      p[3] = 255;
    }
  return px;
}

TEST(CropResize, NearestSamplesOnlyInsideTheWindow) {
  const CropCase cases[] = {
      {300, 100, 400, 100, {0, 7, 300, 75}},
      {128, 72, 32, 32, {28, 0, 72, 72}},
      {100, 200, 100, 100, {0, 50, 100, 100}},
      {60, 40, 7, 13, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th);
    CropWindow win = crop_window(c.sw, c.sh, c.tw, c.th);
    // Nearest sampling copies source pixels whole, so the colours still decode to positions;
    // blending would garble the two bytes of x.
    RgbaImage out = crop_resize(position_image(c.sw, c.sh).data(), c.sw, c.sh, c.tw, c.th, true);
    ASSERT_EQ(out.width, c.tw);
    ASSERT_EQ(out.height, c.th);
    uint32_t min_x = UINT32_MAX, max_x = 0, min_y = UINT32_MAX, max_y = 0;
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
      uint32_t x = out.pixels[i] | (out.pixels[i + 2] << 8), y = out.pixels[i + 1];
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    // The samples stay inside the window and reach to within one step of each edge.
    uint32_t step_x = win.width / c.tw + 1, step_y = win.height / c.th + 1;
    // For 128x72 to 32x32 the step is 72 / 32 + 1 = 3, so the smallest x must lie in 28 to 31 and
    // the largest in 96 to 99.
    EXPECT_GE(min_x, win.x);
    EXPECT_LE(min_x, win.x + step_x);
    EXPECT_LT(max_x, win.x + win.width);
    EXPECT_GE(max_x + step_x, win.x + win.width - 1);
    EXPECT_GE(min_y, win.y);
    EXPECT_LE(min_y, win.y + step_y);
    EXPECT_LT(max_y, win.y + win.height);
    EXPECT_GE(max_y + step_y, win.y + win.height - 1);
  }
}

TEST(CropResize, PremultipliedResamplingKeepsHalfTransparentRedRed) {
  // Half-transparent red next to fully transparent white: resampled straight, the white would
  // bleed in and turn the red pink.
  const uint32_t n = 8;
  std::vector<uint8_t> px;
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      bool red = (x + y) % 2 == 0;
      px.insert(px.end(), {255, static_cast<uint8_t>(red ? 0 : 255), static_cast<uint8_t>(red ? 0 : 255),
                           static_cast<uint8_t>(red ? 128 : 0)});
    }
  for (auto [tw, th] : {std::pair{5u, 5u}, {3u, 7u}, {16u, 16u}}) {
    RgbaImage out = crop_resize(px.data(), n, n, tw, th, false);
    int coloured = 0;
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
      // A pixel with zero alpha shows no colour, so it is skipped; the count checked after the
      // loop proves that some pixels were compared.
      if (out.pixels[i + 3] == 0) continue;
      ++coloured;
      EXPECT_GE(out.pixels[i], 250) << "pixel " << i / 4;
      EXPECT_EQ(out.pixels[i + 1], 0) << "pixel " << i / 4;
      EXPECT_EQ(out.pixels[i + 2], 0) << "pixel " << i / 4;
    }
    EXPECT_GT(coloured, 0);
  }
}

TEST(CropResize, TransparentStaysTransparentAndOpaqueStaysOpaque) {
  for (bool nearest : {false, true}) {
    for (auto [tw, th] : {std::pair{1u, 1u}, {7u, 3u}, {40u, 40u}}) {
      RgbaImage clear = crop_resize(solid(20, 12, 90, 160, 30, 0).data(), 20, 12, tw, th, nearest);
      RgbaImage opaque = crop_resize(solid(20, 12, 90, 160, 30, 255).data(), 20, 12, tw, th, nearest);
      for (size_t i = 0; i < clear.pixels.size(); i += 4) {
        ASSERT_EQ(clear.pixels[i + 3], 0);
        ASSERT_EQ(opaque.pixels[i + 3], 255);
        ASSERT_EQ(opaque.pixels[i], 90);
        ASSERT_EQ(opaque.pixels[i + 1], 160);
        ASSERT_EQ(opaque.pixels[i + 2], 30);
      }
    }
  }
}

TEST(CropResize, EmptySizesGiveAnEmptyPicture) {
  auto px = solid(4, 4, 1, 2, 3);
  EXPECT_TRUE(crop_resize(px.data(), 4, 4, 0, 5, false).pixels.empty());
  // With an empty source the null pointer is accepted and the target keeps its size: 2 x 2 x 4 =
  // 16 zero bytes.
  RgbaImage from_nothing = crop_resize(nullptr, 0, 0, 2, 2, false);
  EXPECT_EQ(from_nothing.pixels, std::vector<uint8_t>(16, 0));
}

TEST(Grey, Formula) {
  struct Case {
    uint8_t r, g, b, want;
  };
  // The values fit weights of about 0.2126, 0.7152 and 0.0722: the last case is 27.2 + 45.8 + 14.4
  // = 87.4, giving 87. The primaries add up to 254 but white is 255, so rounding must come after
  // the sum.
  const Case cases[] = {
      {0, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 54}, {0, 255, 0, 182}, {0, 0, 255, 18}, {128, 64, 200, 87},
  };
  for (const auto& c : cases) EXPECT_EQ(grey_value(c.r, c.g, c.b), c.want) << int(c.r) << "," << int(c.g) << "," << int(c.b);

  std::vector<uint8_t> px = {255, 0, 0, 77, 128, 64, 200, 0};
  make_grey(px);
  EXPECT_EQ(px, (std::vector<uint8_t>{54, 54, 54, 77, 87, 87, 87, 0}));
}

TEST(MapImage, SendsOneSquareCopy) {
  auto src = std::make_shared<const RgbaImage>(RgbaImage{30, 20, solid(30, 20, 10, 20, 30)});
  auto [tx, rx] = make_channel<ScaledImage>();
  map_image_thread(src, 12, tx);
  // The test drops its own sender, so the last recv can report the end of the channel instead of
  // waiting for more.
  tx.reset();
  auto answer = rx.recv();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first, 12u);
  EXPECT_EQ(answer->second.width, 12u);
  EXPECT_EQ(answer->second.height, 12u);
  EXPECT_EQ(answer->second.pixels[0], 10);
  EXPECT_FALSE(rx.recv());
}

}  // namespace
