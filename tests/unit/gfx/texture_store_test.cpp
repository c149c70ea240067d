/*
 * Checks how pictures, texts and shapes become device textures: first the size and name functions
 * alone, then whole stores. Most tests give the store an address where nothing answers, put
 * pictures in by hand with `image_insert`, and judge it by texture ids, byte counts and `pending`.
 * Finished requests are taken in by `poll`, and one `trim_caches` call stands for one frame, so
 * the tests move time on by calling these. The device is declared before the store throughout,
 * because a store releases its textures into the device when it is destroyed.
 */
#include "gfx/texture_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <thread>

#include "support/alloc_counter.h"
#include "text/text.h"
#include "unit/gfx/texture_recording_device.h"

using namespace plinq;
using plinq::testing::RecordingDevice;

namespace {

// Nothing listens there: a picture that is really requested fails at once.
IconSource unreachable() { return {"http://127.0.0.1:9/assets/"}; }

// The sides of an octave are 2^(k/8) apart: from 8 they run 8, 8.72, 9.51, 10.37, 11.31 and so on
// to 16. A side of 10 goes up to 10.37 and is rounded up to 11.
TEST(LinearTextureSize, EightStepsPerOctave) {
  struct Case {
    float w, h;
    uint32_t tw, th;
  };
  // The longer side picks the step and the shorter one keeps the ratio. The step at 10.3747 lies
  // between two of the cases: 10.37 still becomes 11, and 5 * 11 / 10.37 = 5.30 gives 5, while
  // 10.38 becomes 12, and 5 * 12 / 10.38 = 5.78 gives 6. NaN, zero and negative sides end as 1, so
  // a texture has at least one pixel each way.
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

// A picture that grows a little each frame must not cost a new texture each frame. The loop tries
// about 1280 sizes between 64 and 128.
TEST(LinearTextureSize, SmoothlyChangingSizesShareFewTextures) {
  std::set<uint32_t> sides;
  for (float m = 64.0f; m <= 128.0f; m += 0.05f) {
    uint32_t side = linear_texture_size(m, m).first;
    // The texture is at least as large as the asked size, so drawing it shrinks it or leaves it
    // alone and does not blur it by enlarging.
    EXPECT_GE(static_cast<float>(side), m);
    sides.insert(side);
  }
  EXPECT_LE(sides.size(), 9u);  // one octave: eight steps and its end
}

// A name without an extension gets ".png", while .png and .jpg names are kept as they are.
// Anything else yields no URL at all instead of an escaped one.
TEST(ImageNames, OnlyTheSafeFormGoesIntoAUrl) {
  EXPECT_EQ(asset_url("https://a.example/assets/", "eye_obs"), "https://a.example/assets/eye_obs.png");
  EXPECT_EQ(asset_url("https://a.example/assets/", "map.jpg"), "https://a.example/assets/map.jpg");
  EXPECT_EQ(asset_url("https://a.example/assets/", "Item_9.png"), "https://a.example/assets/Item_9.png");
  // The extension is matched with its case, a second dot is refused, and "a#gray" shows that the
  // suffix has to be stripped before a URL is built.
  const char* bad[] = {"", ".png", "../secret", "a/b", "a b", "a?x=1", "a%2e", "a.gif", "a.jpg.png", "a#gray",
                       "héro", "a\nb", "map.JPG"};
  for (const char* name : bad) EXPECT_FALSE(asset_url("https://a.example/assets/", name)) << name;
  // The limit counts the extension too: IMAGE_NAME_MAX_BYTES - 4 letters and ".png" fill it
  // exactly, and one more letter goes over.
  const std::string longest(IMAGE_NAME_MAX_BYTES - 4, 'a');
  EXPECT_TRUE(asset_url("https://a.example/assets/", longest + ".png"));
  EXPECT_FALSE(asset_url("https://a.example/assets/", longest + "a.png")) << "one byte too long";
  EXPECT_FALSE(asset_url("https://a.example/assets/", std::string(1000000, 'a')));
}

// Only the suffix with its "#" counts, so the plain name "gray" stays whole, and a name that is
// nothing but the suffix becomes empty.
TEST(ImageNames, GraySuffixesAreAllStripped) {
  EXPECT_EQ(base_image_name("g_coin#gray"), "g_coin");
  EXPECT_EQ(base_image_name("g_coin#gray#gray"), "g_coin");
  EXPECT_EQ(base_image_name("#gray"), "");
  EXPECT_EQ(base_image_name("gray"), "gray");
}

// The check applies to the name without its suffix: "#gray" fails because nothing is left of it,
// "a/b#gray" because of the slash. Asking for the size or a texture afterwards must not start a
// request either.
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

// The receiver reports Closed and not an empty channel, so a caller that waits for scaled copies
// learns at once that none will come.
TEST(TextureStore, PrescaleOfAPictureNotLoadedIsClosedAtOnce) {
  TextureStore store(unreachable());
  const uint32_t sizes[] = {64, 128};
  auto rx = store.prescale("map.jpg", sizes);
  ScaledImage out;
  EXPECT_EQ(rx.try_recv(out), RecvStatus::Closed);
}

// A texture made elsewhere can be filed under its key of name, width, height and the nearest flag.
// The store then owns it: filing another under the same key releases the first one, which nobody
// could reach any more.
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

// A square picture as an icon worker hands it over.
RgbaImage picture(uint32_t side) { return {side, side, std::vector<uint8_t>(size_t{side} * side * 4, 200)}; }

// Polls until nothing is pending; false when the time ran out first.
bool settled(TextureStore& store) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls before the first look at `pending`, since a finished request counts as pending until
  // `poll` takes it in. The 30 seconds are only a cap for a run that hangs.
  for (store.poll(); store.pending() > 0; store.poll()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Walks one store through its whole memory budget. Pictures that already have textures give up
// their pixels to make room for new ones, yet keep their size and the textures made. The pixels
// are fetched again only when a size not made so far is asked for.
TEST(TextureStore, PicturesPastTheBudgetTakeThePixelsOfThoseOnTheirTextures) {
  RecordingDevice device;
  TextureStore store(unreachable());
  // One 512 x 512 picture takes 1,048,576 bytes, and `fit` is how many of them the budget holds.
  // The pictures from `fit` on therefore each push out the pixels of one earlier picture.
  const size_t each = 512 * 512 * 4;
  const size_t fit = IMAGE_BUDGET_BYTES / each;
  auto name = [](size_t i) {
    std::string n = "p";
    return n += std::to_string(i);
  };
  std::vector<ImTextureID> made;
  for (size_t i = 0; i < fit; ++i) {
    store.image_insert(name(i), picture(512));
    // The 8 x 8 texture is what makes a picture's pixels expendable later. Its id is kept to show
    // below that the same texture is handed out again and not remade.
    made.push_back(store.texture(device, name(i), 8, 8, false).value().GetTexID());
  }
  // These three have no texture yet, so their own pixels must stay: the 8 x 8 textures asked for
  // in the next loop are made from them.
  for (size_t i = fit; i < fit + 3; ++i) store.image_insert(name(i), picture(512));
  EXPECT_EQ(store.image_bytes(), fit * each);
  for (size_t i = 0; i < fit + 3; ++i) {
    SCOPED_TRACE(name(i));
    EXPECT_TRUE(store.image_size(name(i))) << "every picture is taken in";
    const auto tex = store.texture(device, name(i), 8, 8, false);
    ASSERT_TRUE(tex);
    if (i < fit) {
      EXPECT_EQ(tex->GetTexID(), made[i]) << "made before, kept";
    }
  }
  EXPECT_EQ(store.pending(), 0u) << "no picture was asked for again";

  // A new size needs the pixels: three pictures lost theirs and are fetched again.
  size_t drawn = 0;
  for (size_t i = 0; i < fit + 3; ++i) drawn += store.texture(device, name(i), 9, 9, false) ? 1 : 0;
  EXPECT_EQ(drawn, fit);
  EXPECT_EQ(store.pending(), 3u);
  // The three pictures that lack pixels draw nothing while their requests are out, and the byte
  // count may not pass the budget meanwhile.
  EXPECT_LE(store.image_bytes(), IMAGE_BUDGET_BYTES);

  // Here that download fails: such a picture keeps its size and its textures, makes no new size
  // and is not asked for again.
  ASSERT_TRUE(settled(store));
  drawn = 0;
  for (size_t i = 0; i < fit + 3; ++i) {
    EXPECT_TRUE(store.image_size(name(i)));
    EXPECT_TRUE(store.texture(device, name(i), 8, 8, false));
    drawn += store.texture(device, name(i), 9, 9, false) ? 1 : 0;
  }
  EXPECT_EQ(drawn, fit);
  EXPECT_EQ(store.pending(), 0u);

  // A picture replaced, or failed, gives its bytes back.
  const size_t before = store.image_bytes();
  // Both pictures still hold their pixels here. The first gives back 1,048,576 bytes and takes 16
  // * 16 * 4 = 1024, and the second is replaced by an empty image, which counts as a failure and
  // takes nothing.
  store.image_insert(name(fit), picture(16));
  store.image_insert(name(fit + 1), RgbaImage{});
  EXPECT_EQ(store.image_bytes(), before - 2 * each + 16 * 16 * 4);
}

// Names that come from outside the preloaded set are limited in number, so a stream of ever new
// names cannot grow the store or its requests without end.
TEST(TextureStore, PastTheNameLimitANewNameFailsAtOnceWithoutARequest) {
  RecordingDevice device;
  TextureStore store(unreachable());
  store.preload();  // answers are only taken in by poll, so `pending` counts what went out
  const uint32_t preloaded = store.pending();
  for (size_t i = 0; i < IMAGE_EXTRA_NAMES_MAX + 200; ++i) store.request("mm_churn" + std::to_string(i));
  EXPECT_EQ(store.pending(), preloaded + IMAGE_EXTRA_NAMES_MAX) << "the preloaded names do not count";

  // Numbering starts at 0, so the names up to IMAGE_EXTRA_NAMES_MAX - 1 were taken in and this is
  // the first one turned away.
  const std::string late = "mm_churn" + std::to_string(IMAGE_EXTRA_NAMES_MAX);
  store.image_insert("mm_churn0", picture(8));
  store.image_insert("mm_abaddon", picture(8));
  EXPECT_TRUE(store.texture(device, "mm_churn0", 8, 8, false)) << "names taken in before the limit still draw";
  EXPECT_TRUE(store.texture(device, "mm_abaddon", 8, 8, false));
  EXPECT_FALSE(store.texture(device, late, 8, 8, false));
  EXPECT_FALSE(store.image_size(late));
  // Asking for the refused name again, by texture and by size, has sent nothing out.
  EXPECT_EQ(store.pending(), preloaded + IMAGE_EXTRA_NAMES_MAX);
}

// Each cache has its own limit, and going one entry past it empties that cache completely instead
// of dropping single entries. The index goes into the text and into the shape's width, so each
// call in the two loops makes an entry of its own.
TEST(TextureStore, TrimEmptiesTheTextCachePastItsLimitAndTheShapeCachePastItsOwn) {
  RecordingDevice device;
  TextureStore store(unreachable());
  for (size_t i = 0; i < TEXT_TEXTURES_MAX; ++i)
    store.text_texture(device, 0, std::to_string(i), 12, 0xFFFFFF, false, 0, 0, 1);
  for (uint32_t i = 0; i < SHAPE_TEXTURES_MAX; ++i) store.round_rect_texture(device, i + 1, 4, 1, 0xFF000000, 0);
  store.trim_caches();
  EXPECT_EQ(store.text_texture_count(), TEXT_TEXTURES_MAX) << "at the limit nothing goes";
  EXPECT_EQ(store.shape_texture_count(), SHAPE_TEXTURES_MAX);

  store.text_texture(device, 0, "one more", 12, 0xFFFFFF, false, 0, 0, 1);
  store.round_rect_texture(device, 1000, 4, 1, 0xFF000000, 0);
  store.trim_caches();
  EXPECT_EQ(store.text_texture_count(), 0u);
  EXPECT_EQ(store.shape_texture_count(), 0u);
  EXPECT_TRUE(device.live.empty()) << "every texture of both caches released";
  // An emptied cache takes new texts as before; id 0 would mean that no texture was made.
  EXPECT_NE(store.text_texture(device, 0, "again", 12, 0xFFFFFF, false, 0, 0, 1).tex.GetTexID(), ImTextureID(0));
}

// A device that makes textures without keeping anything, so only the store's own work counts.
class BareDevice final : public TextureDevice {
 public:
  // Counts up before returning, so the first id is 1 and 0 stays free to mean no texture.
  ImTextureID create_texture(uint32_t, uint32_t, const uint8_t*) override { return ++made; }
  void release_texture(ImTextureID) override { ++released; }
  void mark_linear(ImTextureID) override {}
  uint32_t max_texture_size() const override { return 4096; }
  ImTextureID made = 0;
  int released = 0;
};

// "m:ss" of a countdown at `second`.
std::string clock_text(int second) { return std::to_string(second / 60) + ":" + std::to_string(second % 60 / 10) +
                                            std::to_string(second % 10); }

// A countdown draws a new text every second (60 frames) and never its old ones again: those go
// once not drawn for TEXT_UNUSED_FRAMES, texts still drawn stay, and a text made in place of
// dropped ones allocates nothing (its entry and bitmap reuse their room).
TEST(TextureStore, TextsNotDrawnLatelyGoAndNewOnesReuseTheirRoom) {
  // `run` plays a number of seconds at 60 frames each, with one trim per frame ahead of the
  // drawing, as `trim_caches` is what tells the store that a frame has passed.
  BareDevice device;
  TextureStore store(unreachable());
  auto run = [&](int from, int seconds) {
    long allocations = 0;
    for (int s = from; s < from + seconds; ++s) {
      // Built outside `make`, so that the counter sees only what the store itself allocates. The
      // remainder repeats the same 90 texts in the second round, which therefore needs no glyph
      // that the first has not already used.
      const std::string text = clock_text(s % 90);
      for (int frame = 0; frame < 60; ++frame) {
        store.trim_caches();
        const auto make = [&] { store.text_texture(device, FONT_SEMIBOLD, text, 9, 0xFFFFFF, true, 217, 1, 1); };
        // count runs nothing where allocations are not counted
        if (plinq::testing::AllocationCounter::available()) {
          allocations += plinq::testing::AllocationCounter::count(make);
        } else {
          make();
        }
        store.text_texture(device, FONT_SEMIBOLD, "Рошан ≤1:05 — kept", 12, 0xFFFFFF, false, 0, 0, 1);
      }
    }
    return allocations;
  };
  run(0, 90);  // the first round makes every glyph's coverage and grows the pool
  const ImTextureID kept = store.text_texture(device, FONT_SEMIBOLD, "Рошан ≤1:05 — kept", 12, 0xFFFFFF, false, 0, 0,
                                              1).tex.GetTexID();
  // Room for the kept text, for one countdown text per 60 frames of the window with 64 frames of
  // slack, and for the second that the division cuts off. With a window of 236 frames, say, that
  // is 1 + 300 / 60 + 1 = 7.
  EXPECT_LE(store.text_texture_count(), 1 + (TEXT_UNUSED_FRAMES + 64) / 60 + 1);
  EXPECT_GT(device.released, 80);
  // The texts of the first round have been dropped by now, so the same strings are rendered anew,
  // in the entries and bitmaps left behind.
  const long allocations = run(90, 90);
  if (plinq::testing::AllocationCounter::available()) {
    EXPECT_EQ(allocations, 0);
  }
  EXPECT_EQ(store.text_texture(device, FONT_SEMIBOLD, "Рошан ≤1:05 — kept", 12, 0xFFFFFF, false, 0, 0, 1)
                .tex.GetTexID(),
            kept)
      << "drawn every frame: never dropped";
}

// A picture kept with its file lets its pixels go once its textures are made: what is drawn
// stays the same, a new size decodes the file again, and a picture without a file keeps its
// pixels.
TEST(TextureStore, PixelsOfAPictureKeptEncodedGoAndComeBackWhenNeeded) {
  // Two stores get the same coin, one with its encoded file and one without. The second keeps its
  // pixels throughout and so supplies the bytes that the first must reproduce.
  const auto png = coin_png();
  auto file = std::make_shared<const std::string>(reinterpret_cast<const char*>(png.data()), png.size());
  RgbaImage coin = *decode_image(*file);
  const size_t bytes = coin.pixels.size();

  RecordingDevice device, kept_device;
  TextureStore store(unreachable()), kept(unreachable());
  store.image_insert("g_coin", coin, file);
  kept.image_insert("g_coin", coin);
  ASSERT_TRUE(store.texture(device, "g_coin", 24, 24, false));
  EXPECT_EQ(store.image_bytes(), bytes);
  EXPECT_EQ(store.encoded_bytes(), file->size());

  // The 24 x 24 texture is drawn in each frame, but it comes from the cache and does not count as
  // a use of the pixels, so they still grow old and go.
  for (uint64_t i = 0; i < PIXELS_UNUSED_FRAMES + 64; ++i) {
    store.trim_caches();
    kept.trim_caches();
    ASSERT_TRUE(store.texture(device, "g_coin", 24, 24, false)) << "the made size needs no pixels";
  }
  EXPECT_EQ(store.image_bytes(), 0u);
  EXPECT_EQ(kept.image_bytes(), bytes) << "no file to decode again: the pixels stay";
  // The size outlives the pixels, and the grey name answers with the size of the picture it is
  // based on.
  const auto size = store.image_size("g_coin#gray");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->x, 122);
  EXPECT_EQ(size->y, 122);

  // No grey copy and no 30 x 30 texture exist yet, so this call has to decode the file first. It
  // returns the texture straight away, without a request or a poll.
  auto grey = store.texture(device, "g_coin#gray", 30, 30, false);
  auto want = kept.texture(kept_device, "g_coin#gray", 30, 30, false);
  ASSERT_TRUE(grey && want);
  EXPECT_EQ(device.at(grey->GetTexID()).rgba, kept_device.at(want->GetTexID()).rgba);
  EXPECT_EQ(store.image_bytes(), bytes);
}

// A store whose only picture is the built-in coin, taken in.
class CoinStore : public ::testing::Test {
 protected:
  // The address answers nothing, so the coin can only come from the program itself. It still
  // arrives through `poll`, hence the loop, which gives up after 5000 rounds of at least a
  // millisecond.
  void SetUp() override {
    store->request("g_coin");
    for (int i = 0; i < 5000 && store->pending() > 0; ++i) {
      store->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(store->pending(), 0u);
  }
  // Must stay above `store`: members are destroyed in reverse order, and the store still needs the
  // device to release its textures.
  RecordingDevice device;
  // Optional so that a test can destroy the store early with `reset` and then look at what the
  // device got back.
  std::optional<TextureStore> store{std::in_place, unreachable()};
};

TEST_F(CoinStore, CoinIsBuiltInAndItsGreyCopyIsTheSamePicture) {
  auto size = store->image_size("g_coin");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->x, 122);
  EXPECT_EQ(size->y, 122);
  EXPECT_EQ(store->image_size("g_coin#gray")->x, 122);
}

// Name, width, height and the nearest flag each make a different texture. Five calls beside the
// repeated one would be too many: `a` and `b` share one, and with `nearest`, `wide` and `grey`
// that makes the four created.
TEST_F(CoinStore, SizedTexturesAreMadeOncePerKeyAndGreyOnlyWhenAsked) {
  auto a = store->texture(device, "g_coin", 32, 32, false);
  auto b = store->texture(device, "g_coin", 32, 32, false);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetTexID(), b->GetTexID());
  auto nearest = store->texture(device, "g_coin", 32, 32, true);
  auto wide = store->texture(device, "g_coin", 40, 20, false);
  auto grey = store->texture(device, "g_coin#gray", 32, 32, false);
  ASSERT_TRUE(nearest && wide && grey);
  EXPECT_EQ(device.created, 4);
  EXPECT_EQ(device.at(wide->GetTexID()).width, 40u);
  EXPECT_EQ(device.at(wide->GetTexID()).height, 20u);

  const auto& colour_px = device.at(a->GetTexID()).rgba;
  const auto& grey_px = device.at(grey->GetTexID()).rgba;
  bool coloured = false;
  for (size_t i = 0; i < grey_px.size(); i += 4) {
    EXPECT_EQ(grey_px[i], grey_px[i + 1]);
    EXPECT_EQ(grey_px[i], grey_px[i + 2]);
    EXPECT_EQ(grey_px[i + 3], colour_px[i + 3]);
    // Where the pixel is fully transparent its colour cannot be seen, so only alpha and the
    // equality of the three channels are checked there.
    if (colour_px[i + 3] > 0) {
      EXPECT_EQ(grey_px[i], grey_value(colour_px[i], colour_px[i + 1], colour_px[i + 2]));
    }
    coloured = coloured || colour_px[i] != colour_px[i + 2];
  }
  // Guards the test itself: with a coin that had no colour, the comparison above would hold even
  // if nothing were turned grey.
  EXPECT_TRUE(coloured);
}

TEST_F(CoinStore, LinearTexturesFollowTheSizeStepsAndAreMarkedLinear) {
  auto t = store->texture_linear(device, "g_coin", 10, 10);
  ASSERT_TRUE(t);
  EXPECT_EQ(device.at(t->GetTexID()).width, 11u);
  EXPECT_EQ(device.at(t->GetTexID()).height, 11u);
  EXPECT_TRUE(device.linear.count(t->GetTexID()));
  // 10.3 lies below the same step at 10.37 as 10 does, so both sizes share the 11 x 11 texture.
  EXPECT_EQ(store->texture_linear(device, "g_coin", 10.3f, 10.3f)->GetTexID(), t->GetTexID());
  auto tiny = store->texture_linear(device, "g_coin", 0.2f, 0.1f);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(device.at(tiny->GetTexID()).width, 1u);
  EXPECT_EQ(device.at(tiny->GetTexID()).height, 1u);
  // The nearest-neighbour texture of the same size is a texture of its own, left unmarked.
  auto point = store->texture(device, "g_coin", 11, 11, true);
  EXPECT_FALSE(device.linear.count(point->GetTexID()));
}

TEST_F(CoinStore, SizesBeyondTheDeviceAndRefusedTexturesGiveNothing) {
  device.max_size = 100;
  EXPECT_FALSE(store->texture(device, "g_coin", 101, 10, false));
  EXPECT_FALSE(store->texture(device, "g_coin", 0, 10, false));
  // 1e12 does not fit into the uint32_t of a texture side; it has to count as too large and must
  // not wrap round to a small size.
  EXPECT_FALSE(store->texture_linear(device, "g_coin", 1e12f, 1e12f));
  EXPECT_EQ(device.created + device.refused, 0);  // refused before any resizing

  device.refuse_all = true;
  EXPECT_FALSE(store->texture(device, "g_coin", 50, 50, false));
  EXPECT_FALSE(store->texture(device, "g_coin", 50, 50, false));
  EXPECT_EQ(device.refused, 1);  // remembered, not tried again every frame
}

// One texture each from the sized, the linear and the hue strip path, which makes the three
// releases. `reset` is given no device, so the store itself has to reach the one it made them
// with.
TEST_F(CoinStore, DroppingTheStoreReleasesEveryTexture) {
  store->texture(device, "g_coin", 16, 16, false);
  store->texture_linear(device, "g_coin", 30, 30);
  store->hue_strip_texture(device, 2, 6);
  store.reset();
  EXPECT_TRUE(device.live.empty());
  EXPECT_EQ(device.released.size(), 3u);
}

}  // namespace
