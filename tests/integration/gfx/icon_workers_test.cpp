/*
 * Runs TextureStore with real download workers against a local IconServer. A test registers
 * answers with serve, lets the store queue names through request or preload, and waits in settle
 * until nothing is pending. It then reads the outcome from three sides: the paths the server saw,
 * the sizes and byte totals the store reports, and the pixels that reached RecordingDevice.
 * Answers are registered before the names are requested, because the workers fetch in the
 * background.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "data/http.h"
#include "support/alloc_counter.h"
#include "gfx/texture_store.h"
#include "integration/gfx/icon_server.h"
#include "unit/gfx/image_fixtures.h"
#include "unit/gfx/texture_recording_device.h"

using namespace plinq;
using namespace plinq::testing;
using namespace std::chrono_literals;

namespace {

// Gives the size as text, so that a picture that is not there compares as "none" and a mismatch
// prints readably.
std::string dims(std::optional<ImVec2> size) {
  if (!size) return "none";
  return std::to_string(static_cast<int>(size->x)) + "x" + std::to_string(static_cast<int>(size->y));
}

// GoogleTest builds a new fixture for each test, so the server's counts and paths start empty
// every time.
class IconWorkers : public ::testing::Test {
 protected:
  IconServer server;
  RecordingDevice device;
  // The sides differ, so a swapped width and height would show up as 2x4 instead of 4x2.
  std::string png = encode_png(4, 2, solid(4, 2, 200, 100, 50));
};

TEST_F(IconWorkers, PngByNameJpegMapAndPngUnderAJpgName) {
  server.serve("eye_obs.png", {png});
  server.serve("map.jpg", {encode_jpg(32, 16, solid(32, 16, 20, 120, 220))});
  // PNG bytes behind a .jpg name must still load: the format is taken from the content, not from
  // the extension.
  server.serve("other.jpg", {png});
  TextureStore store(server.source());
  for (const char* name : {"eye_obs", "map.jpg", "other.jpg"}) store.request(name);
  EXPECT_EQ(store.pending(), 3u);
  ASSERT_TRUE(settle(store));

  EXPECT_EQ(server.count("/assets/eye_obs.png"), 1u);
  EXPECT_EQ(server.count("/assets/map.jpg"), 1u);
  EXPECT_EQ(server.count("/assets/other.jpg"), 1u);
  EXPECT_EQ(dims(store.image_size("eye_obs")), "4x2");
  EXPECT_EQ(dims(store.image_size("map.jpg")), "32x16");
  EXPECT_EQ(dims(store.image_size("other.jpg")), "4x2");

  // Asked for at the picture's own 4 x 2, so the pixels can be compared exactly with the source
  // colour.
  auto tex = store.texture(device, "eye_obs", 4, 2, true);
  ASSERT_TRUE(tex);
  EXPECT_EQ(device.at(tex->GetTexID()).rgba, solid(4, 2, 200, 100, 50));
}

TEST_F(IconWorkers, ErrorStatusIsTriedTwiceThenStaysFailed) {
  TextureStore store(server.source());
  store.request("missing");
  EXPECT_EQ(store.pending(), 1u);
  ASSERT_TRUE(settle(store));
  // Nothing is served under this name, so the first try and its one retry both get an error
  // status.
  EXPECT_EQ(server.count("/assets/missing.png"), 2u);
  EXPECT_FALSE(store.image_size("missing"));
  EXPECT_FALSE(store.texture(device, "missing", 8, 8, false));

  // Asked again, under any form: nothing more goes out.
  store.request("missing");
  store.request("missing#gray");
  EXPECT_EQ(store.pending(), 0u);
  // Leaves time for a stray request to reach the server before the count is read again.
  std::this_thread::sleep_for(100ms);
  store.poll();
  EXPECT_EQ(server.count("/assets/missing.png"), 2u);
}

TEST_F(IconWorkers, TimeOutIsTriedTwiceThenFails) {
  // The answer comes after 1500 ms while the store waits 200 ms, so both tries give up long before
  // it.
  server.serve("slow.png", {png, 200, 1500ms});
  TextureStore store(server.source(200ms));
  store.request("slow");
  ASSERT_TRUE(settle(store));
  EXPECT_FALSE(store.image_size("slow"));
  EXPECT_EQ(server.count("/assets/slow.png"), 2u);
}

TEST_F(IconWorkers, BrokenPictureFailsWithoutARetry) {
  server.serve("junk.png", {"this is not a picture"});
  TextureStore store(server.source());
  store.request("junk");
  ASSERT_TRUE(settle(store));
  EXPECT_FALSE(store.image_size("junk"));
  EXPECT_EQ(server.count("/assets/junk.png"), 1u);  // the download worked; decoding failed
}

TEST_F(IconWorkers, BodyOverTheCapFails) {
  std::string big = png;
  big.resize(HTTP_BODY_CAP + 1, '\0');  // a valid PNG followed by padding past the cap
  server.serve("big.png", {big});
  // Exactly at the cap, which is still allowed. The zeros after the PNG's end do not disturb
  // decoding, so in "big" it is the size alone that fails.
  std::string fits = png;
  fits.resize(HTTP_BODY_CAP, '\0');
  server.serve("fits.png", {fits});
  TextureStore store(server.source());
  store.request("big");
  store.request("fits");
  ASSERT_TRUE(settle(store));
  EXPECT_FALSE(store.image_size("big"));
  EXPECT_EQ(dims(store.image_size("fits")), "4x2");
}

// A valid PNG of one colour at any size, made without holding its pixels: a row at a time
// through zlib, so 8192 x 8192 is a few hundred kilobytes on the wire.
std::string blank_png(uint32_t w, uint32_t h) {
  // PNG stores its integers with the highest byte first: 8192 is written as 00 00 20 00.
  auto be32 = [](std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  // Appends one PNG chunk. The length counts the data alone, while the checksum covers the kind
  // and the data together, which is why the two are joined first.
  auto chunk = [&](std::string& out, const char* kind, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    std::string body = kind + data;
    out += body;
    be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header;
  be32(header, w);
  be32(header, h);
  // The explicit length is needed because the bytes include zeros; without it the string would end
  // after the second byte.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA

  std::string idat;
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  // One filter byte and four bytes a pixel, all zero: no filter, transparent black. The same row
  // serves for the whole height. Widening w first keeps the product out of 32-bit arithmetic.
  std::vector<Bytef> row(size_t{w} * 4 + 1, 0), out(1 << 16);
  for (uint32_t y = 0; y < h; ++y) {
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    // Only the last row finishes the stream, so all rows form the single zlib stream a PNG needs.
    const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer means deflate may hold more, so it is called again until
    // some room is left over.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", idat);
  chunk(png, "IEND", "");
  return png;
}

// A name counts once the store can tell its size, which it cannot do for a picture that failed.
size_t loaded_count(const TextureStore& store, const std::vector<std::string>& names) {
  return static_cast<size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& n) {
    return store.image_size(n).has_value();
  }));
}

// Splits HERO_NAMES at its line breaks and gives two names for each hero, the ones preload asks
// for. The fixed icons are not in the list.
std::vector<std::string> preloaded_names() {
  std::vector<std::string> names;
  std::string_view rest = HERO_NAMES;
  while (!rest.empty()) {
    // The last line may have no line break; find then returns npos and the minimum turns that into
    // the rest's length. For "axe\nlina" the first pass takes 3 characters and drops 4, the second
    // takes 4 and leaves nothing.
    size_t end = std::min(rest.find('\n'), rest.size());
    std::string hero(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (hero.empty()) continue;
    names.push_back("mm_" + hero);
    names.push_back("portrait_" + hero);
  }
  return names;
}

TEST_F(IconWorkers, HugePicturesForEveryPreloadedNameAllFailWithoutBeingDecoded) {
  const std::string huge = blank_png(IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
  // The file stays small on the wire although its pixels would take side x side x 4 bytes, so the
  // refusal has to come from the dimensions in the header.
  ASSERT_LT(huge.size(), 400u * 1024);
  server.serve_every_other({huge});
  TextureStore store(server.source());
  store.preload();
  ASSERT_TRUE(settle(store, std::chrono::seconds(60)));
  const std::vector<std::string> names = preloaded_names();
  EXPECT_EQ(loaded_count(store, names), 0u);
  EXPECT_FALSE(store.texture(device, "portrait_axe", 64, 64, false));
  // The coin's 122 x 122 pixels take 59,536 bytes; a single decoded huge picture would push the
  // total far beyond that.
  EXPECT_EQ(store.image_bytes(), 122u * 122 * 4) << "the built-in coin alone";
}

TEST_F(IconWorkers, IconsPastTheirSideFailAndTheRestLoadWithinTheBudget) {
  server.serve_every_other({blank_png(ICON_MAX_SIDE, ICON_MAX_SIDE)});  // 1 MiB each decoded
  // An answer served by name takes precedence over serve_every_other, so the portraits alone come
  // at twice the allowed side.
  for (const std::string& name : preloaded_names())
    if (name.starts_with("portrait_")) server.serve(name + ".png", {blank_png(2 * ICON_MAX_SIDE, 2 * ICON_MAX_SIDE)});
  // As wide as a map may be but only 8 high, so it tests the side limit while taking little of the
  // budget.
  server.serve("map.jpg", {blank_png(MAP_MAX_SIDE, 8)});
  TextureStore store(server.source());
  store.request("map.jpg");
  store.request("g_coin");
  ASSERT_TRUE(settle(store));  // these two first, so the budget is not full before them
  store.preload();
  ASSERT_TRUE(settle(store, std::chrono::seconds(60)));

  size_t portraits = 0, icons = 0;
  // The prefix picks which counter to raise, and a name adds one when its size is known.
  for (const std::string& name : preloaded_names())
    (name.starts_with("portrait_") ? portraits : icons) += store.image_size(name) ? 1 : 0;
  EXPECT_EQ(portraits, 0u) << "over the side limit";
  EXPECT_TRUE(store.image_size("map.jpg")) << "the map may be larger";
  // The 126 icons come to 126 MiB decoded, so a size has to stay known after the pixels have been
  // dropped to keep within the budget.
  EXPECT_LE(store.image_bytes(), IMAGE_BUDGET_BYTES);
  EXPECT_EQ(icons, 126u) << "far more than the budget holds at once, and every one";
}

// Every picture at the largest side an icon may have, far more of them than the decoded budget
// holds at once: half small files the store can keep, half noisy ones too large to keep. Drawn
// frame after frame as a panel would, each must end up on its texture in its own colour, the
// decoded pixels never passing the budget.
TEST_F(IconWorkers, EveryValidLargeIconIsDrawnWithinTheBudget) {
  constexpr uint32_t side = ICON_MAX_SIDE;
  std::vector<uint8_t> noisy = solid(side, side, 0, 0, 0);
  uint32_t seed = 12345;
  // A xorshift generator with a fixed seed gives the same noise on every run. Noise hardly
  // compresses, which lifts the file over ENCODED_KEEP_MAX. Red stays in 200 to 239 and the other
  // two channels in 0 to 63, so the picture is recognisable after scaling down.
  for (size_t i = 0; i < noisy.size(); i += 4) {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    noisy[i] = static_cast<uint8_t>(200 + seed % 40);  // red, whatever the noise
    noisy[i + 1] = static_cast<uint8_t>(seed >> 8 & 63);
    noisy[i + 2] = static_cast<uint8_t>(seed >> 16 & 63);
    noisy[i + 3] = 255;
  }
  const std::string large_file = encode_png(side, side, noisy);
  const std::string small_file = encode_png(side, side, solid(side, side, 30, 90, 220));
  ASSERT_GT(large_file.size(), ENCODED_KEEP_MAX);
  ASSERT_LT(small_file.size(), ENCODED_KEEP_MAX);
  constexpr int icons = 256;
  auto name = [](int i) { return "icon" + std::to_string(i); };
  // Odd numbers get the large noisy file and even ones the small blue file; the colour check at
  // the end relies on the same split.
  for (int i = 0; i < icons; ++i) server.serve(name(i) + ".png", {i % 2 ? large_file : small_file});

  const size_t heap_before = heap_bytes_in_use();
  TextureStore store(server.source());
  std::map<int, ImTextureID> drawn;
  size_t most_bytes = 0;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (drawn.size() < icons && std::chrono::steady_clock::now() < deadline) {
    store.poll();
    // A texture may be missing for many frames until its picture is ready. The map is keyed by
    // icon, so drawing one again replaces its entry and the size counts different icons.
    for (int i = 0; i < icons; ++i)
      if (auto tex = store.texture(device, name(i), 32, 32, false)) drawn[i] = tex->GetTexID();
    store.trim_caches();
    // Sampled once a frame, after the caches are trimmed.
    most_bytes = std::max(most_bytes, store.image_bytes());
    std::this_thread::sleep_for(2ms);
  }
  const size_t heap_after = heap_bytes_in_use();
  std::printf("%zu of %d icons drawn after %zu requests; decoded pixels at most %.1f MB, heap %+.1f MB\n",
              drawn.size(), icons, server.paths().size(), most_bytes / 1e6,
              (static_cast<double>(heap_after) - static_cast<double>(heap_before)) / 1e6);
  EXPECT_EQ(drawn.size(), static_cast<size_t>(icons));
  for (const auto& [i, id] : drawn) {
    // The pixel at column 16, row 16 of the 32 x 32 texture, at byte (16 * 32 + 16) * 4 = 2112.
    const uint8_t* px = device.at(id).rgba.data() + (16 * 32 + 16) * 4;
    // The blue file has one flat colour and must match exactly; the noisy one is averaged by
    // scaling, so it gets bounds a little wider than its channels.
    const bool noisy_red = px[0] >= 190 && px[1] < 80 && px[2] < 80, blue = px[0] == 30 && px[1] == 90 && px[2] == 220;
    EXPECT_TRUE(i % 2 ? noisy_red : blue) << name(i);
  }
  EXPECT_LE(most_bytes, IMAGE_BUDGET_BYTES);
  EXPECT_LE(store.encoded_bytes(), ENCODED_BUDGET_BYTES);
  // The store is still alive at this reading, so both budgets may be full; 16 MiB is left for the
  // rest.
  EXPECT_LT(heap_after, heap_before + IMAGE_BUDGET_BYTES + ENCODED_BUDGET_BYTES + (16u << 20));
}

TEST_F(IconWorkers, GrayCopySharesOneDownload) {
  server.serve("eye_obs.png", {png});
  TextureStore store(server.source());
  store.request("eye_obs#gray");
  // A repeated suffix leads to the same base name, so these three requests make one download.
  store.request("eye_obs#gray#gray");
  store.request("eye_obs");
  EXPECT_EQ(store.pending(), 1u);
  ASSERT_TRUE(settle(store));
  EXPECT_EQ(server.count("/assets/eye_obs.png"), 1u);

  auto grey = store.texture(device, "eye_obs#gray", 4, 2, true);
  auto colour = store.texture(device, "eye_obs", 4, 2, true);
  ASSERT_TRUE(grey && colour);
  EXPECT_NE(grey->GetTexID(), colour->GetTexID());
  uint8_t g = grey_value(200, 100, 50);
  EXPECT_EQ(device.at(grey->GetTexID()).rgba, solid(4, 2, g, g, g));
  EXPECT_EQ(device.at(colour->GetTexID()).rgba, solid(4, 2, 200, 100, 50));
  EXPECT_EQ(dims(store.image_size("eye_obs#gray")), "4x2");
}

TEST_F(IconWorkers, RejectedNamesMakeNoRequest) {
  TextureStore store(server.source());
  // Path steps, a space, an unsupported extension, a query, percent escapes and a non-ASCII
  // letter: each must be turned away before a worker sees it.
  for (const char* name : {"../../etc/passwd", "a b", "x.gif", "a?b=1", "%2e%2e", "caf\xc3\xa9"}) store.request(name);
  store.request("ok_name");  // a real one, so the test knows the workers had their chance
  ASSERT_TRUE(settle(store));
  // The accepted name is not served, so it appears twice, once for the retry. Comparing the whole
  // list also catches a request for any rejected name.
  EXPECT_EQ(server.paths(), (std::vector<std::string>{"/assets/ok_name.png", "/assets/ok_name.png"}));
}

TEST_F(IconWorkers, PreloadAsksForEveryHeroAndTheFixedIcons) {
  TextureStore store(server.source());
  store.preload();
  EXPECT_EQ(store.pending(), 126u * 2 + 9);  // "g_coin#gray" only registers "g_coin"
  ASSERT_TRUE(settle(store));
  auto paths = server.paths();
  // Nothing is served here, so failed names are asked for twice; the set folds the repeats
  // together.
  std::set<std::string> asked(paths.begin(), paths.end());
  EXPECT_EQ(asked.size(), 126u * 2 + 8);  // the coin is built in
  for (const char* p : {"/assets/mm_abaddon.png", "/assets/portrait_zuus.png", "/assets/mm_kez.png",
                        "/assets/eye_sentry.png", "/assets/item_smoke_of_deceit.png"})
    EXPECT_TRUE(asked.count(p)) << p;
  EXPECT_FALSE(asked.count("/assets/g_coin.png"));
}

TEST_F(IconWorkers, PrescaleMakesOneSquarePerSize) {
  server.serve("map.jpg", {encode_jpg(64, 48, solid(64, 48, 30, 90, 150))});
  TextureStore store(server.source());
  store.request("map.jpg");
  ASSERT_TRUE(settle(store));
  const uint32_t sizes[] = {16, 40, 7};
  auto rx = store.prescale("map.jpg", sizes);
  // The answers are gathered in a set, so the test does not depend on the order in which the sizes
  // are finished.
  std::set<uint32_t> got;
  // Ends when recv has no further answer to give.
  while (auto answer = rx.recv()) {
    EXPECT_EQ(answer->second.width, answer->first);
    EXPECT_EQ(answer->second.height, answer->first);
    // The blue channel of the first pixel; JPEG is lossy, so it may be a few steps off 150.
    EXPECT_NEAR(answer->second.pixels[2], 150, 8);
    got.insert(answer->first);
  }
  EXPECT_EQ(got, (std::set<uint32_t>{7, 16, 40}));
}

TEST_F(IconWorkers, QueuedNamesAreNotFetchedOnceTheStoreIsGone) {
  for (int i = 0; i < 40; ++i) server.serve("n" + std::to_string(i) + ".png", {png, 200, 300ms});
  {
    TextureStore store(server.source());
    for (int i = 0; i < 40; ++i) store.request("n" + std::to_string(i));
    // Long enough for the workers to start, but shorter than the 300 ms each answer takes, so the
    // store goes away during the first downloads.
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(1000ms);
  // Each worker may have had one request under way. The wait of 1000 ms would have let further
  // rounds of 300 ms show up.
  EXPECT_LE(server.paths().size(), static_cast<size_t>(ICON_WORKERS));
}

}  // namespace
