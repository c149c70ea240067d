// A watch-stream reply: the bytes arrive in chunks of random sizes (drawn from the input itself),
// go through the line splitter and the stream's line reader into accept_snapshot, and every new
// snapshot is applied to a live scene and drawn for a few frames on a headless Dear ImGui
// context with an advancing clock, as the frame loop does, and read as the dodge page reads it.
// The splitter must cut the same lines whatever the chunks, and no vertex may be non-finite.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/line_splitter.h"
#include "data/samples.h"
#include "data/stream.h"
#include "fuzz_support.h"
#include "gfx/texture_store.h"
#include "menu/dodge/model.h"
#include "scene/scene.h"
#include "support/imgui_harness.h"
#include "support/texture_fixtures.h"

using namespace plinq;

namespace {

// Makes every texture it is asked for and reads each one's pixels whole, so a buffer shorter
// than its stated size shows up.
class ReadingDevice final : public TextureDevice {
 public:
  ImTextureID create_texture(uint32_t width, uint32_t height, const uint8_t* rgba) override {
    if (width == 0 || height == 0 || width > MAX || height > MAX) return 0;
    volatile uint8_t sum = 0;
    for (size_t i = 0, n = size_t{width} * height * 4; i < n; ++i) sum = static_cast<uint8_t>(sum + rgba[i]);
    return next_++;
  }
  void release_texture(ImTextureID) override {}
  void mark_linear(ImTextureID) override {}
  uint32_t max_texture_size() const override { return MAX; }

 private:
  static constexpr uint32_t MAX = 4096;
  ImTextureID next_ = 1;
};

// What lasts from one input to the next: the Dear ImGui context, the device and a texture store
// holding small pictures for every hero, the sample abilities and the fixed icons. Pictures nobody
// has are asked of an address the client refuses, so they fail without any network traffic.
struct Fixture {
  testing::ImguiHarness imgui{1920, 1080};
  ReadingDevice device;
  std::unique_ptr<TextureStore> store;
  // The defaults with the dodger switched on for a hero, as the dodge page leaves them.
  const Json defaults = [] {
    Json d = default_settings();
    merge_json(d, {{"dodge", {{"on", true}, {"hero", "lina"}}}});
    return d;
  }();
  std::string ally_escape;  // an escape the dodge page offers to teammates
  size_t inputs = 0;

  Fixture() {
    for (const Json& e : DODGE_TABLES->escapes)
      if (is_ally(snap_text(e, "id"))) ally_escape = snap_text(e, "id");
  }

  void renew_store() {
    store = std::make_unique<TextureStore>(IconSource{"fuzz:/"});
    auto add = [&](std::string_view name) { testing::inject_image(*store, name, 8, 8, 0xC0FF8040u); };
    for (std::string_view rest = HERO_NAMES; !rest.empty();) {
      size_t end = std::min(rest.find('\n'), rest.size());
      std::string hero(rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
      if (hero.empty()) continue;
      add("mm_" + hero);
      add("portrait_" + hero);
    }
    for (std::string_view icon : PRELOAD_ICONS) add(icon);
    for (const auto* heroes : {&DEMO_HEROES, &PREVIEW_HEROES})
      for (const SampleHero& h : *heroes)
        for (std::string_view ability : h.abilities) add("spell_" + std::string(ability));
  }

  // The store's caches only grow; a fresh one now and then keeps a long run's memory flat.
  void next_input() {
    if (inputs++ % 512 == 0) renew_store();
    store->poll();
    store->text_textures_clear();
    store->shape_textures_clear();
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture;  // never destroyed: detached icon workers may outlive main
  return *f;
}

uint64_t splitmix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Chunk lengths drawn from a hash of the input: mostly short, now and then long.
std::vector<std::string_view> chunks_of(std::string_view bytes) {
  uint64_t state = 0xCBF29CE484222325ull;
  for (unsigned char c : bytes) state = (state ^ c) * 0x100000001B3ull;
  std::vector<std::string_view> out;
  while (!bytes.empty()) {
    uint64_t r = splitmix(state);
    size_t n = 1 + (r >> 8) % ((r & 3) == 0 ? 4096 : 24);
    n = std::min(n, bytes.size());
    out.push_back(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  return out;
}

struct Cut {
  std::vector<std::string> lines;
  LineFeed end = LineFeed::More;
};

// The lines a splitter with a small cap gives for these chunks, and how it ended.
Cut cut(const std::vector<std::string_view>& chunks) {
  Cut c;
  LineSplitter splitter(64);
  auto keep = [&](std::string_view line) {
    c.lines.emplace_back(line);
    return true;
  };
  for (std::string_view chunk : chunks) {
    c.end = splitter.feed(chunk, keep);
    if (c.end != LineFeed::More) return c;
  }
  c.end = splitter.finish(keep);
  return c;
}

// What the dodge page reads of a snapshot: the match id, the teammates, the feed for every hero
// it names and each feed entry's escapes.
void read_as_dodge_page(const Snapshot& snap, SettingsStore& settings, DodgeSync& sync, const Fixture& fx) {
  sync.apply_match_id(settings, &snap);
  match_heroes(&snap);
  save_targets(&snap, fx.ally_escape, settings);
  const Json& df = snap_member(snap, "df");
  if (!df.is_object()) return;
  size_t heroes = 0;
  for (auto it = df.begin(); it != df.end() && heroes++ < 8; ++it) {
    DodgeFeed feed = dodge_feed(&snap, it.key());
    for (const Json& row : feed.rows) {
      for (const Json& spell : snap_array(row, "s")) {
        spell_is_dodged(spell, settings);
        escape_order(spell, settings);
        ability_icon_name(spell);
        display_name(snap_text(spell, "id"));
      }
    }
  }
}

// The live part: program clock, stream state, settings, scene, the dodge sync and the snapshot
// last applied.
struct Live {
  Fixture& fx;
  double now = 1000.0;
  StreamState state;
  SettingsStore settings;
  Scene scene;
  DodgeSync dodge;
  SnapshotRef applied;

  explicit Live(Fixture& f) : fx(f), settings(SettingsStore::preview(f.defaults)) {
    scene.clock = [this] { return now; };
  }

  bool line(std::string_view text) {
    StreamLine read = read_stream_line(text);
    if (read.kind == StreamLine::ReadError) return false;
    if (read.kind == StreamLine::Skip) return true;
    {
      std::lock_guard lock(state.mutex);
      accept_snapshot(state, std::move(read.snap), now);
    }
    for (int frame = 0; frame < 3; ++frame) this->frame();
    return true;
  }

  void frame() {
    now += 1.0 / 60.0;
    StreamFrame taken = take_stream_frame(state);
    ImDrawList* list = fx.imgui.begin_frame();
    if (taken.snapshot) {
      const double ts = now + taken.clock_offset;
      if (taken.snapshot != applied) {
        read_as_dodge_page(*taken.snapshot, settings, dodge, fx);
        scene.update(*taken.snapshot, settings, ts);
        applied = taken.snapshot;
      }
      DrawCtx ctx{.draw_list = list, .textures = *fx.store, .renderer = fx.device, .scene = scene,
                  .settings = settings, .scale = 1, .width = 1920, .height = 1080, .alpha = 1};
      Scene::draw(ctx, *taken.snapshot, ts, 1.0f);
    }
    ImDrawData* drawn = fx.imgui.end_frame();
    for (const ImDrawList* l : drawn->CmdLists)
      for (const ImDrawVert& v : l->VtxBuffer)
        fuzz::check(std::isfinite(v.pos.x) && std::isfinite(v.pos.y), "a vertex is not finite");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz::as_text(data, size);
  std::vector<std::string_view> chunks = chunks_of(bytes);

  Cut whole = cut({bytes});
  Cut pieces = cut(chunks);
  fuzz::check(whole.lines == pieces.lines && whole.end == pieces.end, "the chunks changed the lines");

  Fixture& fx = fixture();
  fx.next_input();
  Live live(fx);
  LineSplitter lines(STREAM_LINE_CAP);
  auto on_line = [&](std::string_view line) { return live.line(line); };
  LineFeed fed = LineFeed::More;
  for (std::string_view chunk : chunks) {
    fed = lines.feed(chunk, on_line);
    if (fed != LineFeed::More) break;
  }
  if (fed == LineFeed::More) lines.finish(on_line);
  return 0;
}
