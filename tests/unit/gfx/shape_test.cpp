/*
 * Checks the generated pictures for hue strips, saturation and value squares and rounded
 * rectangles, then the store that caches them as textures. The pixel functions are compared with
 * colours worked out by hand or, for one rounded rectangle, with the path rasteriser's own
 * coverage. The cache tests pass a recording device to the store and compare texture IDs and the
 * device's counts, which show whether a request made a new texture or reused one.
 */
#include <gtest/gtest.h>

#include "gfx/shapes.h"
#include "gfx/texture_store.h"
#include "text/raster.h"
#include "unit/gfx/texture_recording_device.h"

using namespace plinq;
using plinq::testing::RecordingDevice;

namespace {

using Rgba = std::array<uint8_t, 4>;

// Reads one RGBA pixel from tightly packed rows. There is no bounds check, so x must be below the
// width and y below the height.
Rgba pixel(const std::vector<uint8_t>& px, uint32_t width, uint32_t x, uint32_t y) {
  const uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(HueStrip, SixRowsAreThePrimaryAndSecondaryHues) {
  auto px = hue_strip_pixels(3, 6);
  const Rgba want[6] = {{255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255},
                        {0, 255, 255, 255}, {0, 0, 255, 255}, {255, 0, 255, 255}};
  for (uint32_t row = 0; row < 6; ++row)
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(pixel(px, 3, x, row), want[row]) << "row " << row << " x " << x;
}

// Row r of h has hue r / h, so the last row stops short of a full turn and red isn't shown twice.
// With 12 rows, row 1 is at 30 degrees, where green is 127.5, cut to 127.
TEST(HueStrip, StopsOneStepShortOfRed) {
  auto px = hue_strip_pixels(1, 12);
  EXPECT_EQ(pixel(px, 1, 0, 1), (Rgba{255, 127, 0, 255}));   // half way to yellow
  EXPECT_EQ(pixel(px, 1, 0, 11), (Rgba{255, 0, 127, 255}));  // half way back from magenta
}

// Saturation grows to the right and value falls downwards. The last column and row must reach the
// full colour and black exactly, so positions are scaled by the side less one: 15 / 15 and 8 / 8.
TEST(SvSquare, Corners) {
  struct Case {
    float hue;
    Rgba top_right;
  };
  const Case cases[] = {{0.0f, {255, 0, 0, 255}}, {0.5f, {0, 255, 255, 255}}, {2.0f / 3.0f, {0, 0, 255, 255}}};
  for (const auto& c : cases) {
    auto px = sv_square_pixels(c.hue, 16, 9);
    EXPECT_EQ(pixel(px, 16, 0, 0), (Rgba{255, 255, 255, 255})) << c.hue;
    EXPECT_EQ(pixel(px, 16, 15, 0), c.top_right) << c.hue;
    EXPECT_EQ(pixel(px, 16, 0, 8), (Rgba{0, 0, 0, 255})) << c.hue;
    EXPECT_EQ(pixel(px, 16, 15, 8), (Rgba{0, 0, 0, 255})) << c.hue;
  }
}

// A side of one pixel would make that scale divide by zero. It counts as the start of its axis
// instead, which gives white for a 1x1 square.
TEST(SvSquare, OnePixelSidesStayFinite) {
  EXPECT_EQ(pixel(sv_square_pixels(0.0f, 1, 1), 1, 0, 0), (Rgba{255, 255, 255, 255}));
  auto column = sv_square_pixels(0.0f, 1, 3);
  EXPECT_EQ(pixel(column, 1, 0, 2), (Rgba{0, 0, 0, 255}));
}

// Packed with red in the lowest byte and alpha in the highest. CLEAR_WHITE keeps its white
// channels under zero alpha, so a border that wrongly tinted the fill would show up.
constexpr uint32_t RED = 0xFF0000FF, WHITE = 0xFFFFFFFF, CLEAR_WHITE = 0x00FFFFFF, CLEAR = 0;

TEST(RoundRect, SquareCornersHaveAOnePixelMitredBorder) {
  const uint32_t w = 10, h = 6;
  auto px = round_rect_pixels(w, h, 0, RED, WHITE);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      EXPECT_EQ(pixel(px, w, x, y), edge ? (Rgba{255, 255, 255, 255}) : (Rgba{255, 0, 0, 255})) << x << "," << y;
    }
}

TEST(RoundRect, TransparentBorderLeavesExactlyTheFill) {
  const uint32_t w = 24, h = 16;
  Path outline;
  outline.add_round_rect(0, 0, w, h, 5, 5);
  auto coverage = fill_path(outline, w, h);
  auto px = round_rect_pixels(w, h, 5, RED, CLEAR_WHITE);
  for (uint32_t i = 0; i < w * h; ++i) {
    // Coverage goes into alpha and the red stays at full strength, so the colour is not
    // premultiplied. Pixels outside the shape are zero in all four bytes.
    Rgba want = coverage[i] ? Rgba{255, 0, 0, coverage[i]} : Rgba{0, 0, 0, 0};
    EXPECT_EQ(pixel(px, w, i % w, i / w), want) << i % w << "," << i / w;
  }
}

TEST(RoundRect, TransparentFillLeavesAFrameOnly) {
  const uint32_t w = 20, h = 12;
  auto px = round_rect_pixels(w, h, 3, CLEAR, WHITE);
  // The check starts two pixels in because the corner arc reaches past the outermost row and
  // column: the centre of pixel (1, 1) is 2.1 from the arc's centre (3, 3), within the border
  // between radius 2 and 3.
  for (uint32_t y = 2; y < h - 2; ++y)
    for (uint32_t x = 2; x < w - 2; ++x) EXPECT_EQ(pixel(px, w, x, y), (Rgba{0, 0, 0, 0})) << x << "," << y;
  EXPECT_EQ(pixel(px, w, w / 2, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(pixel(px, w, 0, h / 2), (Rgba{255, 255, 255, 255}));
}

TEST(RoundRect, RadiiBeyondHalfASideRoundThatSideFully) {
  const uint32_t w = 40, h = 10;
  auto capsule = round_rect_pixels(w, h, 5, RED, WHITE);
  auto ellipse = round_rect_pixels(w, h, 100, RED, WHITE);  // 20 across, 5 down
  // Radii are limited for each axis separately: 100 becomes 20 across and 5 down, which turns the
  // rectangle into an ellipse, while 5 gives straight sides with round ends.
  for (const auto* px : {&capsule, &ellipse}) {
    EXPECT_EQ(pixel(*px, w, 0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*px, w, w - 1, h - 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*px, w, w / 2, h / 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*px, w, w / 2, 0)[3], 255);
    EXPECT_GE(pixel(*px, w, w / 2, 0)[1], 240);  // the border, white
    // Symmetric both ways, up to the rasteriser's anti-aliasing.
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        EXPECT_NEAR(pixel(*px, w, x, y)[3], pixel(*px, w, w - 1 - x, y)[3], 12) << x << "," << y;
        EXPECT_NEAR(pixel(*px, w, x, y)[3], pixel(*px, w, x, h - 1 - y)[3], 12) << x << "," << y;
      }
  }
  // The centre of pixel (3, 1) is (3.5, 1.5). It lies 3.8 from the capsule's end centre (5, 5),
  // inside the radius of 5; for the ellipse, (16.5 / 20)² + (3.5 / 5)² is about 1.17, past the
  // edge at 1.
  EXPECT_GT(pixel(capsule, w, 3, 1)[3], 200);  // inside the end's half circle
  EXPECT_LT(pixel(ellipse, w, 3, 1)[3], 10);   // outside the ellipse
}

TEST(RoundRect, TranslucentBorderIsLaidOverTheFill) {
  auto px = round_rect_pixels(8, 8, 0, 0xFF0000FF, 0x80FFFFFF);
  Rgba edge = pixel(px, 8, 4, 0);
  EXPECT_EQ(edge[3], 255);
  EXPECT_EQ(edge[0], 255);
  // Alpha 0x80 is 128 / 255, and red has no green of its own, so the mix is 255 x 128 / 255 = 128.
  EXPECT_NEAR(edge[1], 128, 1);  // half white over red
  EXPECT_EQ(edge[1], edge[2]);
}

// The device is declared before the store so that it is destroyed after it: the store releases its
// textures to the device when it goes. The optional lets a test end the store early and look at
// the device afterwards.
class ShapeCache : public ::testing::Test {
 protected:
  RecordingDevice device;
  std::optional<TextureStore> store{std::in_place, IconSource{"http://127.0.0.1:9/assets/"}};
};

TEST_F(ShapeCache, SameKeySameTextureAndHueStepsShareASquare) {
  auto a = store->hue_strip_texture(device, 4, 6);
  auto b = store->hue_strip_texture(device, 4, 6);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetTexID(), b->GetTexID());
  EXPECT_NE(store->hue_strip_texture(device, 4, 7)->GetTexID(), a->GetTexID());

  auto s1 = store->sv_square_texture(device, 0.5f, 32, 32);
  auto s2 = store->sv_square_texture(device, 0.5001f, 32, 32);  // hue code 360 both
  // Hue 0.5 has code 360, so a step is about 1/720 of the circle. 0.502 comes to about 361.4,
  // which is another code and another texture.
  auto s3 = store->sv_square_texture(device, 0.502f, 32, 32);
  ASSERT_TRUE(s1 && s2 && s3);
  EXPECT_EQ(s1->GetTexID(), s2->GetTexID());
  EXPECT_NE(s1->GetTexID(), s3->GetTexID());
  EXPECT_EQ(device.created, 4);
  EXPECT_EQ(store->shape_texture_count(), 4u);
  const auto& square = device.at(s1->GetTexID());
  EXPECT_EQ(pixel(square.rgba, 32, 31, 0), (Rgba{0, 255, 255, 255}));
}

TEST_F(ShapeCache, RoundRectsAreCachedPerSizeRadiusAndColours) {
  auto a = store->round_rect_texture(device, 30, 20, 4, RED, WHITE);
  ASSERT_TRUE(a);
  EXPECT_EQ(store->round_rect_texture(device, 30, 20, 4, RED, WHITE)->GetTexID(), a->GetTexID());
  EXPECT_NE(store->round_rect_texture(device, 30, 20, 4.5f, RED, WHITE)->GetTexID(), a->GetTexID());
  EXPECT_NE(store->round_rect_texture(device, 30, 20, 4, RED, CLEAR)->GetTexID(), a->GetTexID());
  EXPECT_NE(store->round_rect_texture(device, 30, 21, 4, RED, WHITE)->GetTexID(), a->GetTexID());
  // One texture for the first request and one for each of the three variants; the repeated request
  // adds none.
  EXPECT_EQ(device.created, 4);
  EXPECT_EQ(device.at(a->GetTexID()).rgba, round_rect_pixels(30, 20, 4, RED, WHITE));
}

TEST_F(ShapeCache, ClearingAndDroppingReleaseEveryTexture) {
  store->hue_strip_texture(device, 4, 6);
  store->sv_square_texture(device, 0.1f, 8, 8);
  store->shape_textures_clear();
  EXPECT_EQ(device.released.size(), 2u);
  EXPECT_TRUE(device.live.empty());
  EXPECT_EQ(store->shape_texture_count(), 0u);

  store->hue_strip_texture(device, 4, 6);  // made again on demand
  // The count runs on from the two textures made before the clear, so 3 means exactly one new one.
  EXPECT_EQ(device.created, 3);
  store.reset();
  EXPECT_TRUE(device.live.empty());
}

TEST_F(ShapeCache, SizesTheDeviceCannotHoldGiveNothing) {
  device.max_size = 64;
  EXPECT_FALSE(store->hue_strip_texture(device, 65, 6));
  EXPECT_FALSE(store->sv_square_texture(device, 0.3f, 0, 10));
  // Neither made nor refused: the store turns the bad sizes down itself, before asking the device.
  // A side equal to the limit of 64 is still allowed.
  EXPECT_EQ(device.created + device.refused, 0);
  EXPECT_TRUE(store->hue_strip_texture(device, 64, 64));
}

}  // namespace
