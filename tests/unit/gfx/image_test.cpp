#include "gfx/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "gfx/icon_worker.h"
#include "unit/gfx/image_fixtures.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

struct CropCase {
  uint32_t sw, sh, tw, th;
  CropWindow want;
};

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
  RgbaImage from_nothing = crop_resize(nullptr, 0, 0, 2, 2, false);
  EXPECT_EQ(from_nothing.pixels, std::vector<uint8_t>(16, 0));
}

TEST(Grey, Formula) {
  struct Case {
    uint8_t r, g, b, want;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 54}, {0, 255, 0, 182}, {0, 0, 255, 18}, {128, 64, 200, 87},
  };
  for (const auto& c : cases) EXPECT_EQ(grey_value(c.r, c.g, c.b), c.want) << int(c.r) << "," << int(c.g) << "," << int(c.b);

  std::vector<uint8_t> px = {255, 0, 0, 77, 128, 64, 200, 0};
  make_grey(px);
  EXPECT_EQ(px, (std::vector<uint8_t>{54, 54, 54, 77, 87, 87, 87, 0}));
}

TEST(Decode, PngAndJpegToldFromTheBytes) {
  auto px = solid(6, 3, 200, 40, 10, 255);
  px[3] = 100;  // one translucent pixel survives a PNG round trip
  auto png = decode_image(encode_png(6, 3, px));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 6u);
  EXPECT_EQ(png->height, 3u);
  EXPECT_EQ(png->pixels, px);

  auto jpg = decode_image(encode_jpg(16, 8, solid(16, 8, 200, 40, 10)));
  ASSERT_TRUE(jpg);
  EXPECT_EQ(jpg->width, 16u);
  EXPECT_EQ(jpg->height, 8u);
  EXPECT_NEAR(jpg->pixels[0], 200, 6);
  EXPECT_NEAR(jpg->pixels[1], 40, 6);
  EXPECT_EQ(jpg->pixels[3], 255);
}

TEST(Decode, RefusesOtherFormatsBrokenFilesAndOversizedPictures) {
  std::string png = encode_png(4, 4, solid(4, 4, 1, 2, 3));
  const std::string bad[] = {
      "",
      "not a picture",
      std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13),
      std::string("BM") + std::string(60, '\0'),
      png.substr(0, png.size() / 2),  // cut off
      encode_png(IMAGE_MAX_SIDE + 1, 1, solid(IMAGE_MAX_SIDE + 1, 1, 0, 0, 0)),
      encode_png(1, IMAGE_MAX_SIDE + 1, solid(1, IMAGE_MAX_SIDE + 1, 0, 0, 0)),
  };
  for (size_t i = 0; i < std::size(bad); ++i) EXPECT_FALSE(decode_image(bad[i])) << "case " << i;
  EXPECT_TRUE(decode_image(encode_png(IMAGE_MAX_SIDE, 1, solid(IMAGE_MAX_SIDE, 1, 0, 0, 0))));
}

// A Huffman table segment whose 16 code counts add up to more than the 256 codes a table holds.
std::string overfull_huffman_table() {
  std::string counts(16, '\0');
  counts[7] = '\xff';
  counts[15] = '\x02';  // 257 codes
  std::string segment = std::string("\xff\xc4\x00\x13\x10", 5) + counts;
  return segment;
}

TEST(Decode, RefusesHuffmanTablesWithMoreThan256Codes) {
  const std::string jpg = encode_jpg(16, 8, solid(16, 8, 200, 40, 10));
  ASSERT_TRUE(decode_image(jpg));
  const size_t table = jpg.find("\xff\xc4");
  const size_t end = jpg.rfind("\xff\xd9");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string counted_over = jpg;  // the first table's last count raised past the total
  counted_over[table + 5 + 15] = '\xff';
  const std::string cases[] = {
      counted_over,
      jpg.substr(0, table) + overfull_huffman_table() + jpg.substr(table),  // before the frame
      jpg.substr(0, end) + overfull_huffman_table() + jpg.substr(end),      // after the coded data
      jpg.substr(0, end) + "\x12\x34" + overfull_huffman_table() + jpg.substr(end),  // behind junk
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_FALSE(decode_image(cases[i])) << "case " << i;
}

TEST(Decode, RefusesScansNamingHuffmanTablesNeverDefined) {
  const std::string jpg = encode_jpg(16, 8, solid(16, 8, 200, 40, 10));
  const size_t scan = jpg.find("\xff\xda");
  ASSERT_NE(scan, std::string::npos);
  const size_t first_tables = scan + 6;  // marker, length, component count, first component's id
  ASSERT_EQ(jpg[first_tables], '\x00') << "the luminance uses DC and AC table 0";
  for (char tables : {'\x02', '\x30'}) {  // AC table 2, DC table 3: no segment defines them
    std::string undefined = jpg;
    undefined[first_tables] = tables;
    EXPECT_FALSE(decode_image(undefined)) << int(tables);
  }

  // A progressive picture defines its tables scan by scan, and its first DC scan names an AC
  // table that does not exist yet: it must still decode.
  std::ifstream in(PLINQ_SOURCE_DIR "/tests/unit/gfx/progressive.jpg", std::ios::binary);
  std::string progressive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(progressive.find("\xff\xc2"), std::string::npos);
  auto img = decode_image(progressive);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 24u);
  EXPECT_EQ(img->height, 16u);
}

TEST(Decode, RefusesASequentialPictureThatScansAComponentTwice) {
  // The decoder would decode the whole picture once for every repeated scan.
  const std::string jpg = encode_jpg(16, 8, solid(16, 8, 200, 40, 10));
  const size_t scan = jpg.find("\xff\xda"), end = jpg.rfind("\xff\xd9");
  ASSERT_NE(scan, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_FALSE(decode_image(jpg.substr(0, end) + jpg.substr(scan, end - scan) + jpg.substr(end)));
}

TEST(Decode, RefusesPngsWhoseDataInflatesFarPastThePicture) {
  // A 1024 x 1024 black picture's data under a header that says 1 x 1: it inflates to 4 MiB for
  // a picture of 5 bytes.
  std::string png = encode_png(1024, 1024, solid(1024, 1024, 0, 0, 0, 0));
  const size_t header = png.find("IHDR") + 4;
  ASSERT_NE(header, std::string::npos + 4);
  png.replace(header, 8, std::string("\0\0\0\1\0\0\0\1", 8));
  EXPECT_FALSE(decode_image(png));
  EXPECT_TRUE(decode_image(encode_png(1024, 1024, solid(1024, 1024, 0, 0, 0, 0)))) << "the honest file decodes";
}

TEST(Decode, EmptyDataChunksBeforeThePicturesDataAreNothing) {
  // The decoder copied such a chunk into a buffer it had not allocated yet.
  const auto px = solid(5, 4, 30, 60, 90, 200);
  const std::string png = encode_png(5, 4, px);
  const size_t data = png.find("IDAT") - 4;
  ASSERT_NE(png.find("IDAT"), std::string::npos);
  const std::string empty("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
  for (const std::string& file : {png.substr(0, data) + empty + png.substr(data),
                                  png.substr(0, data) + empty + empty + png.substr(data)}) {
    auto img = decode_image(file);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixels, px);
  }
  EXPECT_FALSE(decode_image(png.substr(0, data) + empty + png.substr(png.find("IEND") - 4))) << "no data at all";
  EXPECT_FALSE(decode_image(png.substr(0, data) + empty.substr(0, 8))) << "cut off before the check sum";
}

TEST(Decode, EachPictureHasItsSideLimit) {
  EXPECT_EQ(image_max_side("map.jpg"), MAP_MAX_SIDE);
  for (const char* icon : {"mm_axe", "portrait_axe", "spell_lina_laguna_blade", "g_coin", "other.jpg"})
    EXPECT_EQ(image_max_side(icon), ICON_MAX_SIDE) << icon;
  struct Case {
    uint32_t w, h, limit;
    bool decodes;
  } cases[] = {
      {ICON_MAX_SIDE, 2, ICON_MAX_SIDE, true},      {ICON_MAX_SIDE + 1, 2, ICON_MAX_SIDE, false},
      {2, ICON_MAX_SIDE + 1, ICON_MAX_SIDE, false}, {MAP_MAX_SIDE, 2, MAP_MAX_SIDE, true},
      {MAP_MAX_SIDE + 1, 2, MAP_MAX_SIDE, false},   {4, 4, IMAGE_MAX_SIDE + 100, true},
  };
  for (const Case& c : cases) {
    std::string png = encode_png(c.w, c.h, solid(c.w, c.h, 9, 9, 9));
    EXPECT_EQ(decode_image(png, c.limit).has_value(), c.decodes) << c.w << " x " << c.h << " within " << c.limit;
  }
}

TEST(MapImage, SendsOneSquareCopy) {
  auto src = std::make_shared<const RgbaImage>(RgbaImage{30, 20, solid(30, 20, 10, 20, 30)});
  auto [tx, rx] = make_channel<ScaledImage>();
  map_image_thread(src, 12, tx);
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
