#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gfx/icon_worker.h"
#include "gfx/image.h"
#include "unit/gfx/image_fixtures.h"
#include "unit/gfx/picture_kinds.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The largest difference of a picture's channels from one colour, over some 4096 pixels spread
// across it.
int max_difference(const std::vector<uint8_t>& px, const std::array<uint8_t, 4>& rgba) {
  const size_t pixels = px.size() / 4, step = std::max<size_t>(1, pixels / 4096);
  int most = 0;
  for (size_t p = 0; p < pixels; p += step)
    for (size_t c = 0; c < 4; ++c) most = std::max(most, std::abs(px[4 * p + c] - rgba[c]));
  return most;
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
  const size_t data = png.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  std::string bad_sum = png, bad_data = png;
  bad_sum[data + 4] ^= 0x40;      // the data no longer matches its chunk's check sum
  const PngKind palette{3, 8};    // a palette picture without its palette
  const std::vector<uint16_t> indexes(16, 0);
  const std::string bad[] = {
      "",
      "not a picture",
      std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13),
      std::string("BM") + std::string(60, '\0'),
      png.substr(0, png.size() / 2),  // cut off
      bad_sum,
      png_of_kind(4, 4, palette, indexes),
      std::string("\xff\xd8\xff\xd9", 4),  // a JPEG with no picture in it
      encode_jpg(16, 8, solid(16, 8, 1, 2, 3)).substr(0, 200),  // cut off inside its header
      encode_png(IMAGE_MAX_SIDE + 1, 1, solid(IMAGE_MAX_SIDE + 1, 1, 0, 0, 0)),
      encode_png(1, IMAGE_MAX_SIDE + 1, solid(1, IMAGE_MAX_SIDE + 1, 0, 0, 0)),
  };
  for (size_t i = 0; i < std::size(bad); ++i) EXPECT_FALSE(decode_image(bad[i])) << "case " << i;
  EXPECT_TRUE(decode_image(encode_png(IMAGE_MAX_SIDE, 1, solid(IMAGE_MAX_SIDE, 1, 0, 0, 0))));
}

// Sample values of a 5 x 5 picture (every Adam7 pass holds pixels), `channels` to a pixel.
std::vector<uint16_t> samples_of(int channels, int depth, uint32_t palette_size = 0) {
  std::vector<uint16_t> v(25 * static_cast<size_t>(channels));
  const uint32_t range = palette_size > 0 ? palette_size : 1u << depth;
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>((i * 40503u + 17) % range);
  return v;
}

// What a PNG's samples mean as 8-bit straight RGBA.
std::vector<uint8_t> meaning_of(const PngKind& kind, const std::vector<uint16_t>& samples) {
  const int channels = png_channels(kind.color_type);
  auto level = [&](uint16_t v) -> uint8_t {
    if (kind.depth == 16) return static_cast<uint8_t>(v >> 8);
    return static_cast<uint8_t>(v * 255 / ((1u << kind.depth) - 1));
  };
  auto trns16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(kind.trns[at]) << 8 | static_cast<uint8_t>(kind.trns[at + 1]));
  };
  std::vector<uint8_t> out;
  for (size_t p = 0; p < samples.size() / channels; ++p) {
    const uint16_t* s = &samples[p * channels];
    uint8_t r, g, b, a = 255;
    switch (kind.color_type) {
      case 3: {
        r = static_cast<uint8_t>(kind.plte[3 * s[0]]);
        g = static_cast<uint8_t>(kind.plte[3 * s[0] + 1]);
        b = static_cast<uint8_t>(kind.plte[3 * s[0] + 2]);
        if (s[0] < kind.trns.size()) a = static_cast<uint8_t>(kind.trns[s[0]]);
        break;
      }
      case 0:
      case 4:
        r = g = b = level(s[0]);
        if (kind.color_type == 4) a = level(s[1]);
        if (!kind.trns.empty() && s[0] == trns16(0)) a = 0;
        break;
      default:
        r = level(s[0]);
        g = level(s[1]);
        b = level(s[2]);
        if (kind.color_type == 6) a = level(s[3]);
        if (!kind.trns.empty() && s[0] == trns16(0) && s[1] == trns16(2) && s[2] == trns16(4)) a = 0;
    }
    out.insert(out.end(), {r, g, b, a});
  }
  return out;
}

// A palette of `n` entries and transparency for the first few of them.
PngKind palette_kind(uint8_t depth, uint32_t n) {
  PngKind kind{3, depth};
  for (uint32_t i = 0; i < n; ++i)
    kind.plte += {static_cast<char>(i * 61), static_cast<char>(255 - i * 13), static_cast<char>(i * 7 + 100)};
  kind.trns = std::string("\x00\x80\xff", std::min<uint32_t>(n, 3));
  return kind;
}

TEST(Decode, EveryKindOfPngBecomesStraightRgba) {
  struct Case {
    PngKind kind;
    uint32_t palette_size;
  };
  const std::vector<uint16_t> grey8 = samples_of(1, 8), grey16 = samples_of(1, 16), rgb8 = samples_of(3, 8),
                              rgb16 = samples_of(3, 16);
  // Transparent colours that some pixels of the pictures have.
  const std::string grey8_trns{'\0', static_cast<char>(grey8[3])};
  const std::string grey16_trns{static_cast<char>(grey16[3] >> 8), static_cast<char>(grey16[3] & 0xFF)};
  std::string rgb8_trns, rgb16_trns;
  for (int c = 0; c < 3; ++c) {
    rgb8_trns += {'\0', static_cast<char>(rgb8[3 * 3 + c])};
    rgb16_trns += {static_cast<char>(rgb16[3 * 3 + c] >> 8), static_cast<char>(rgb16[3 * 3 + c] & 0xFF)};
  }
  const Case cases[] = {
      {{0, 1}, 0},  {{0, 2}, 0},  {{0, 4}, 0},   {{0, 8}, 0},   {{0, 16}, 0},
      {{0, 8, {}, grey8_trns}, 0}, {{0, 16, {}, grey16_trns}, 0},
      {{4, 8}, 0},  {{4, 16}, 0},
      {{2, 8}, 0},  {{2, 16}, 0}, {{2, 8, {}, rgb8_trns}, 0}, {{2, 16, {}, rgb16_trns}, 0},
      {{6, 8}, 0},  {{6, 16}, 0},
      {palette_kind(1, 2), 2}, {palette_kind(2, 3), 3}, {palette_kind(4, 11), 11}, {palette_kind(8, 200), 200},
  };
  for (const Case& c : cases) {
    for (bool interlaced : {false, true}) {
      PngKind kind = c.kind;
      kind.interlaced = interlaced;
      const auto samples = samples_of(png_channels(kind.color_type), kind.depth, c.palette_size);
      const auto img = decode_image(png_of_kind(5, 5, kind, samples));
      const std::string what = "colour type " + std::to_string(kind.color_type) + ", " + std::to_string(kind.depth) +
                               " bits" + (kind.trns.empty() ? "" : ", tRNS") + (interlaced ? ", interlaced" : "");
      ASSERT_TRUE(img) << what;
      EXPECT_EQ(img->width, 5u) << what;
      EXPECT_EQ(img->height, 5u) << what;
      EXPECT_EQ(img->pixels, meaning_of(kind, samples)) << what;
    }
  }
}

TEST(Decode, JpegsOfEveryColourSpaceSamplingAndProgressionBecomeRgba) {
  struct Case {
    const char* what;
    uint32_t side;
    JpegKind kind;
  };
  const Case cases[] = {
      {"grey", 16, {JCS_GRAYSCALE, JCS_GRAYSCALE, 1, false}},
      {"grey, progressive", 16, {JCS_GRAYSCALE, JCS_GRAYSCALE, 1, true}},
      {"YCbCr 4:2:0", 24, {JCS_RGB, JCS_YCbCr, 2, false}},
      {"YCbCr 4:4:4, progressive", 24, {JCS_RGB, JCS_YCbCr, 1, true}},
      {"YCbCr 4:2:0, arithmetic coding", 24, {JCS_RGB, JCS_YCbCr, 2, false, true}},
      {"YCbCr 4:2:0, progressive, arithmetic coding", 24, {JCS_RGB, JCS_YCbCr, 2, true, true}},
      {"RGB as it is", 16, {JCS_RGB, JCS_RGB, 1, false}},
      {"CMYK", 16, {JCS_CMYK, JCS_CMYK, 1, false}},
      {"YCCK 4:2:0, progressive", 24, {JCS_CMYK, JCS_YCCK, 2, true}},
      // The layout that needs the most memory, at the largest side the map may have.
      {"CMYK 4:4:4, progressive, 2048 px", MAP_MAX_SIDE, {JCS_CMYK, JCS_CMYK, 1, true}},
  };
  const uint8_t want[3] = {200, 60, 20};
  // The same colour in each given colour space; CMYK is written inverted, as encoders write it.
  auto pixels = [&](J_COLOR_SPACE space, uint32_t side) {
    std::vector<uint8_t> one;
    if (space == JCS_GRAYSCALE) one = {want[0]};
    if (space == JCS_RGB) one = {want[0], want[1], want[2]};
    if (space == JCS_CMYK) one = {255, static_cast<uint8_t>(255 * want[1] / want[0]),
                                  static_cast<uint8_t>(255 * want[2] / want[0]), want[0]};
    std::vector<uint8_t> all(one.size() * side * side);
    for (size_t i = 0; i < all.size(); ++i) all[i] = one[i % one.size()];
    return all;
  };
  for (const Case& c : cases) {
    const auto img = decode_image(jpeg_of_kind(c.side, c.side, c.kind, pixels(c.kind.given, c.side)), MAP_MAX_SIDE);
    ASSERT_TRUE(img) << c.what;
    EXPECT_EQ(img->width, c.side) << c.what;
    EXPECT_EQ(img->height, c.side) << c.what;
    const bool grey = c.kind.given == JCS_GRAYSCALE;
    const uint8_t r = want[0], g = grey ? want[0] : want[1], b = grey ? want[0] : want[2];
    EXPECT_LE(max_difference(img->pixels, {r, g, b, 255}), 4) << c.what;
  }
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
  const auto intact = decode_image(jpg);
  ASSERT_TRUE(intact);
  const size_t table = jpg.find("\xff\xc4");
  const size_t end = jpg.rfind("\xff\xd9");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string counted_over = jpg;  // the first table's last count raised past the total
  counted_over[table + 5 + 15] = '\xff';
  const std::string refused[] = {
      counted_over,
      jpg.substr(0, table) + overfull_huffman_table() + jpg.substr(table),  // before the frame
  };
  for (size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(decode_image(refused[i])) << "case " << i;
  // After the picture's coded data such a segment is never read: the picture is all there.
  const std::string after[] = {
      jpg.substr(0, end) + overfull_huffman_table() + jpg.substr(end),
      jpg.substr(0, end) + "\x12\x34" + overfull_huffman_table() + jpg.substr(end),  // behind junk
  };
  for (size_t i = 0; i < std::size(after); ++i) {
    const auto img = decode_image(after[i]);
    ASSERT_TRUE(img) << "case " << i;
    EXPECT_EQ(img->pixels, intact->pixels) << "case " << i;
  }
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
  const std::string progressive = read_file(PLINQ_SOURCE_DIR "/tests/unit/gfx/progressive.jpg");
  ASSERT_NE(progressive.find("\xff\xc2"), std::string::npos);
  auto img = decode_image(progressive);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 24u);
  EXPECT_EQ(img->height, 16u);
}

size_t count_of(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Decode, ScansPastTheBoundAreRefused) {
  // Every scan goes over the whole picture again: a few bytes of repeated scans made a decode
  // take seconds. A progressive picture with its last scan repeated up to the bound decodes.
  const std::string jpg = jpeg_of_kind(64, 64, {JCS_RGB, JCS_YCbCr, 2, true}, solid(64, 64, 9, 99, 199, 0));
  const size_t last = jpg.rfind("\xff\xda"), end = jpg.rfind("\xff\xd9");
  ASSERT_NE(last, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const size_t scans = count_of(jpg, "\xff\xda");  // 0xFF in coded data is followed by 0 or a restart
  ASSERT_LT(scans, size_t{JPEG_MAX_SCANS});
  auto with_scans = [&](size_t n) {
    std::string out = jpg.substr(0, end);
    for (size_t i = scans; i < n; ++i) out += jpg.substr(last, end - last);
    return out + jpg.substr(end);
  };
  EXPECT_TRUE(decode_image(with_scans(JPEG_MAX_SCANS)));
  EXPECT_FALSE(decode_image(with_scans(JPEG_MAX_SCANS + 1)));
  EXPECT_FALSE(decode_image(with_scans(4 * JPEG_MAX_SCANS)));

  // A sequential picture that scans its components again: the picture of the first scan.
  const std::string baseline = encode_jpg(16, 8, solid(16, 8, 200, 40, 10));
  const size_t scan = baseline.find("\xff\xda"), stop = baseline.rfind("\xff\xd9");
  const auto twice = decode_image(baseline.substr(0, stop) + baseline.substr(scan, stop - scan) + baseline.substr(stop));
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->pixels, decode_image(baseline)->pixels);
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
    const auto px = solid(c.w, c.h, 9, 9, 9);
    for (const std::string& file : {encode_png(c.w, c.h, px), encode_jpg(c.w, c.h, px)})
      EXPECT_EQ(decode_image(file, c.limit).has_value(), c.decodes)
          << c.w << " x " << c.h << " within " << c.limit << (file[0] == '\xff' ? " (JPEG)" : " (PNG)");
  }
}

TEST(Decode, FaultsTheFuzzerFoundAreRefused) {
  // The inputs that once broke the decoder, within the sides the program allows its pictures.
  size_t found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PLINQ_SOURCE_DIR "/fuzz/corpus/image")) {
    if (!entry.path().filename().string().starts_with("found-")) continue;
    ++found;
    const std::string file = read_file(entry.path());
    EXPECT_FALSE(decode_image(file, MAP_MAX_SIDE)) << entry.path().filename();
    decode_image(file);  // at the largest sides too: decoded or refused, but without a fault
  }
  EXPECT_GT(found, 0u);
}

}  // namespace
