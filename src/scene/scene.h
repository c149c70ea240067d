#pragma once
// The overlay scene: the memory a drawing surface keeps between frames (notification cards,
// announced events, countdowns, mark positions, tweens), the turning of snapshots into cards,
// and the drawing frame with the helpers every layer and panel draws through.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/json.h"
#include "data/snapshot.h"
#include "scene/recent_ids.h"

namespace plinq {

class SettingsStore;
class TextureStore;
class TextureDevice;

// Notification kinds (also the keys of their switches under "notify") and card tones.
inline constexpr std::string_view KIND_TP = "tp", KIND_CHARGE = "charge", KIND_SMOKE = "smoke",
                                  KIND_SCAN = "scan", KIND_WIS = "wis", KIND_ROSH_HIT = "roshHit",
                                  KIND_ROSH_KILL = "roshKill", KIND_AEGIS = "aegis",
                                  KIND_DODGE = "dodge", KIND_UNSAFE = "unsafe";
inline constexpr std::string_view TONE_BAD = "bad", TONE_WARN = "warn", TONE_TP = "tp";

// Hash maps keyed by text that can be probed with a string_view, so per-frame lookups need no
// std::string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// A short text (image name, countdown id) built on the stack. One that would not fit reads as
// empty, which names no image and no entry.
class NameBuf {
 public:
  NameBuf() = default;
  NameBuf(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    append(a);
    append(b);
    append(c);
  }
  NameBuf& append(std::string_view s);
  std::string_view view() const { return overflow_ ? std::string_view() : std::string_view(buf_, len_); }
  operator std::string_view() const { return view(); }

 private:
  static constexpr size_t CAPACITY = 160;
  char buf_[CAPACITY];
  size_t len_ = 0;
  bool overflow_ = false;
};

struct ChargeTrack {
  double charge_id = 0;
  double x = 0, y = 0;
  double position_time = 0;
  double last_step = 0;
};

// An eased 2D position sliding to its target over 0.28 s along the curve (0.4, 0, 0.2, 1).
struct SlideTween {
  float from_x = 0, from_y = 0;
  float to_x = 0, to_y = 0;
  double start = 0;

  static SlideTween resting(float x, float y, double now) { return {x, y, x, y, now}; }
  // Retargets when the target moved by more than 0.01, then gives the position at `now`.
  ImVec2 update(float tx, float ty, double now);
  ImVec2 at(double now) const;
};

struct Notification {
  std::optional<double> progress_start;
  std::optional<double> shown_since;
  std::optional<SlideTween> card_tween;
  std::string icon;
  std::string title;
  std::string text;
  std::string_view kind;  // one of KIND_*
  std::string_view tone;  // one of TONE_*
  double expires = 0;
  double progress_duration = 0;
  double created = 0;
  uint8_t hero_icon = 0;
  uint8_t show_attackers = 0;
};

struct PanelBox {
  float x = 0, y = 0, w = 0, h = 0;
};

// The boxes of the panels drawn this frame, keyed "T", "N" and "E". Fixed slots rather than a
// node map, since it is emptied and refilled every frame.
class DrawnPanels {
 public:
  static constexpr std::array<std::string_view, 3> KEYS = {"T", "N", "E"};
  const PanelBox* find(std::string_view key) const;
  void set(std::string_view key, const PanelBox& box);
  void clear() { slots_ = {}; }
  bool empty() const { return size() == 0; }
  size_t size() const;

 private:
  std::array<std::optional<PanelBox>, 3> slots_{};
};

struct MinimapRect {
  float x = 0, y = 0, w = 0, h = 0;
};

struct PanelRect {
  float x = 0, y = 0, w = 0, h = 0;
  float s = 1;
};

struct RingStyle {
  uint32_t kind = 0;  // 1 = dashed, anything else solid
  float dash = 0;
  float gap = 0;
};
inline constexpr RingStyle RING_SOLID{0, 0, 0};
inline RingStyle ring_dashed(float dash, float gap) { return {1, dash, gap}; }

struct NotificationWho {
  std::string icon;
  std::string title;
  uint8_t hero_icon = 0;
  std::string_view tone;
};

// Hero names borrowed from a snapshot for one call, each kept once: a hash table open to linear
// probing, in place for a team far larger than a match's (so a frame allocates nothing), on the
// heap only for more names than that. Inserting n names costs O(n), whatever the snapshot lists.
class NameRefs {
 public:
  void insert(std::string_view name);
  bool contains(std::string_view name) const;
  size_t size() const { return count_; }
  void clear();

 private:
  static constexpr size_t INLINE_SLOTS = 64;  // at most half full
  std::span<const std::string_view> slots() const;
  std::span<std::string_view> slots();
  void grow();

  // A slot whose view has no data is free (the empty name has data).
  std::array<std::string_view, INLINE_SLOTS> inline_{};
  std::vector<std::string_view> heap_;
  size_t count_ = 0;
};

// ---- the snapshot as the layers read it

// What the layers read from one snapshot, read into flat arrays once when the snapshot arrives:
// a frame then walks a few kilobytes in order instead of looking members up in the JSON tree
// (every lookup is a walk through map nodes spread over the heap, and the GL driver's work
// between frames leaves none of them in the processor's caches). Every value is read with the
// lenient readers of data/snapshot.h, exactly as the layers would read it; texts and entries
// are borrowed from the snapshot, which must outlive the record.
struct SceneAbility {
  std::string_view id;          // "id"
  std::optional<double> ult;    // "u"
  double level = 0, cooldown = 0, charge = 0;  // "lv", "cd", "cl"
  bool object = false, has_charge = false;     // "cl" is a number
};

struct SceneHero {
  const Json* json = nullptr;
  std::string_view name;     // "n"
  int64_t team = 0, slot = 0;
  double x = 0, y = 0, seen = 0, buyback = 0;
  bool object = false, has_name = false;  // "n" is a text
  bool alive = false;                     // "a" is 1
  bool visible = false, shown = false;    // "v" is 1 / "v" is any number but 0
  uint32_t first_ability = 0, abilities = 0;  // in SceneRecord::abilities
};

struct SceneUnit {
  std::string_view name;
  int64_t team = 0;
  double x = 0, y = 0;
  bool object = false, alive = false, shown = false;
};

struct SceneSmoke {
  double start = 0, x = 0, y = 0;
  bool broken = false;
};

struct SceneScan {
  double time = 0, x = 0, y = 0;
  bool placed = false, allied = false;  // "x" is a number, "al" is 1
};

struct SceneWard {
  double x = 0, y = 0, radius = 0;
  bool allied = false, observer = false, flagged = false;
};

struct SceneLotus {
  double count = 0, x = 0, y = 0;
};

struct SceneWisdom {
  std::string_view capturer, state;  // "cap", "s"
  double x = 0, y = 0;
};

struct SceneTeleport {
  std::string_view name;
  double start = 0, duration = 0, tx = 0, ty = 0, fx = 0, fy = 0;
  std::optional<double> end;  // "e"
  bool drawn = false;         // a non-empty object with a numeric "tx", not cancelled
  bool has_from = false;      // "fx" is a number
};

struct SceneAttacker {
  std::string_view name;
  int64_t team = 0;
};

struct SceneRecord {
  const Json* snapshot = nullptr;
  bool object = false, filled = false;  // an object; one with at least one member
  int64_t enemy = 3;
  double time = 0;  // "t"
  bool turbo = false;
  std::optional<double> rosh_kill, aegis_end, glyph;  // "rk", "ae", "gl"
  std::string_view aegis_holder;                      // "ah"
  double scans_left = 0;                              // "scn"
  // "rosh": an object, its "a" (any number form and as the flag 1), "hp", "mhp" and "atk".
  bool rosh_object = false, rosh_flag = false;
  std::optional<double> rosh_alive, rosh_hp, rosh_max_hp;
  std::vector<SceneHero> heroes;
  std::vector<SceneAbility> abilities;
  std::vector<SceneUnit> units;
  std::vector<SceneSmoke> smokes;
  std::vector<SceneScan> scans;
  std::vector<SceneWard> wards;
  std::vector<SceneLotus> lotus;
  std::vector<SceneWisdom> wisdom;
  std::vector<SceneTeleport> teleports;
  std::vector<SceneAttacker> attackers;
  NameRefs enemy_names;  // "n" texts of the enemy team's heroes

  // Reads `snap` into the record, reusing its room (so reading the next snapshot allocates
  // nothing once the lists have grown to it).
  void read(const Json& snap);
  std::span<const SceneAbility> abilities_of(const SceneHero& h) const {
    return std::span<const SceneAbility>(abilities).subspan(h.first_ability, h.abilities);
  }
};

// ---- the settings as the layers read them

// Notification kinds with a switch under "notify", in this order in SceneSettings::notify.
inline constexpr std::array<std::string_view, 10> NOTIFY_KINDS = {KIND_TP,       KIND_CHARGE,    KIND_SMOKE, KIND_SCAN,
                                                                  KIND_WIS,      KIND_ROSH_HIT,  KIND_ROSH_KILL,
                                                                  KIND_AEGIS,    KIND_DODGE,     KIND_UNSAFE};

// What the layers read of the settings, read once per change of them (the live overlay reads
// them again when SettingsStore::version changes) instead of by dotted path every frame. Each
// value is read as the layer read it; texts and objects are borrowed from the store's tree,
// which must not change while they are used.
struct SceneSettings {
  struct Layer {
    bool shown = false;      // its "layers" switch is the JSON value true
    float alpha = 100;       // its "style" "alpha", 100 when not a number
    float size = 1;          // its "style" "size" / 100, 1 when not a number
    float fade = 0;          // get_fade of its "layers" switch
  };
  const SettingsStore* store = nullptr;
  const Json* rect = nullptr;      // "rect"
  const Json* lay = nullptr;       // "lay"
  const Json* charge_off = nullptr;  // "chargeOff"
  const Json* picks = nullptr;     // "enemy.pick"
  float scale = 100, opacity = 100;
  std::array<Layer, 11> layers{};  // as SCENE_LAYERS
  bool charge_layer = false;       // "layers.charge" is true
  uint32_t smoke = 0, scan = 0, obs = 0, sentry = 0, lotus = 0, tp = 0, charge = 0, fog_ring = 0;  // colours
  float ward_vision = 0;           // fade of "layers.wardr"
  std::string_view fog_style, fog_ring_style;
  float fog_max = 90, fog_timer = 0, fog_fade = 0;
  float tp_arrow = 0, tp_timer = 0, charge_line = 0;
  std::string_view enemy_abilities;  // "enemy.abil"
  float enemy_bb = 0;
  float timer_rosh = 0, timer_aegis = 0, timer_glyph = 0, timer_scan = 0;
  uint32_t panel_rgb = 0;           // "panel.bg"
  float panel_alpha = 100, panel_line = 0, panel_radius = 100;
  // Per NOTIFY_KINDS: none when the kind has no switch stored (or a null one), else its fade.
  std::array<std::optional<float>, NOTIFY_KINDS.size()> notify{};

  void read(const SettingsStore& settings);
  // Reads them again when they are another store's or the store's version moved since.
  void refresh(const SettingsStore& settings);
  std::optional<float> notify_switch(std::string_view kind) const;

 private:
  uint64_t version_ = 0;
};

// The directions of a dashed ring's arcs, for one dash and gap (as shares of the circle): every
// dash's points as PathArcTo works them out, so a ring drawn again needs no sine or cosine.
struct DashPattern {
  std::vector<ImVec2> directions;
  std::vector<uint32_t> points;  // per dash
};

struct DrawCtx;
struct LayerFrame;

// The scene's maps keyed by names from the snapshots (fog marks, countdowns) are emptied once
// past this many entries, far above any match, so invented names cannot grow them without end.
inline constexpr size_t SCENE_NAMED_ENTRIES_MAX = 1024;

struct Scene {
  std::optional<ChargeTrack> charge_track;
  std::optional<double> rosh_last_hp;
  std::optional<double> last_rosh_kill;
  std::optional<double> last_aegis_pickup;
  std::optional<double> unsafe_warned_gs;
  std::optional<std::string> charge_notification_id;
  std::optional<std::string> rosh_hit_episode_id;
  TextMap<double> countdown_ends;
  TextMap<double> countdown_shown;
  TextMap<ImVec2> fog_positions;
  TextMap<Notification> notifications;
  RecentIds seen_events;
  TextMap<SlideTween> row_tweens;
  DrawnPanels drawn_panels;
  // Where a snapshot drawn without its owner's record is read (kept for its room), and the
  // settings without their owner's reading.
  SceneRecord own_record;
  SceneSettings own_settings;
  // Keyed by the bits of the dash and gap angles.
  std::unordered_map<uint64_t, DashPattern> dash_patterns;
  double rosh_hp_drop_time = 0;
  double rosh_episode_last_hit = 0;
  double next_demo_time = 0;
  uint64_t demo_counter = 0;
  // The program clock this scene reads (slide-ins, pulses, demo throttle); tests put their own.
  std::function<double()> clock;

  Scene();

  // The one way a card enters `notifications`: a replace keeps the old created, shown_since and
  // card_tween.
  void upsert_notification(std::string id, double now, Notification card);
  // Turns one new snapshot into cards; `now` is on the service clock.
  void update(const Json& snap, const SettingsStore& settings, double now);
  // Adds one sample card every 2.4 s of the program clock.
  void demo_notifications(const SettingsStore& settings, double now);

  // The end time kept under `id`: a new end replaces it only when more than 1.5 s away, so
  // snapshot jitter does not make a countdown jump. None drops the id.
  std::optional<double> store_countdown(std::string_view id, std::optional<double> end);
  // The seconds to show for a countdown the snapshot states as `remaining` (0 when nothing
  // runs); a shown value never climbs back by less than 1.5 s.
  double countdown(std::string_view id, double remaining, const Json& snap, double now);
  // The same with the snapshot's "t" read already.
  double countdown_at(std::string_view id, double remaining, double t, double now);

  // One frame of the scene on ctx.draw_list; ctx.scene is the scene drawn.
  static void draw(DrawCtx& ctx, const Json& snap, double now, float alpha);
  // Where panel "T", "N" or "E" goes in the drawing area.
  static PanelRect panel_rect(const DrawCtx& ctx, std::string_view key, const MinimapRect& rect);

  // The eleven layer steps, in drawing order (one file each).
  static void draw_smoke(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_scan(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_wards(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_fog(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_lotus(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_wis(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_tp(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_charge(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_enemies(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_timers(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
  static void draw_toasts(DrawCtx& ctx, const Json& snap, const LayerFrame& f);
};

// What a drawing surface hands to Scene::draw. Positions given to the helpers are logical
// pixels; the draw list gets physical ones (logical × scale).
struct DrawCtx {
  ImDrawList* draw_list;
  TextureStore& textures;
  TextureDevice& renderer;
  Scene& scene;
  const SettingsStore& settings;
  float scale = 1;
  float width = 0, height = 0;
  float alpha = 1;
  uint8_t preview = 0;
  uint8_t clamp = 0;
  uint8_t linear = 0;
  // The drawn snapshot read once by its owner (the live overlay reads each new one); without it
  // Scene::draw reads the snapshot itself. The same for `settings`.
  const SceneRecord* record = nullptr;
  const SceneSettings* read_settings = nullptr;

  // Draws the image at the given height keeping its aspect; gives the logical width it takes.
  float image(std::string_view name, float x, float y, float height);
  // One line of text placed by its anchor x (logical) and baseline y (PHYSICAL pixels).
  void text(uint8_t font, std::string_view text, float size, uint32_t rgb, bool outline,
            uint8_t outline_alpha, uint8_t align, float x, float baseline_y);
  void area_circle(float cx, float cy, float r, uint32_t fill, uint32_t ring, RingStyle style);
  void icon(std::string_view name, float x, float y, float side, float rounding);

  // Baselines for text(), in physical pixels: the one that centres a text of `size` (logical)
  // on the logical y, and the one that hangs it below the logical top edge y.
  float baseline_centred(uint8_t font, float size, float y) const;
  float baseline_below(uint8_t font, float size, float top) const;

  // Preview drawing at exact fractional sizes with the linear sampler.
  bool exact() const { return preview != 0 && linear != 0; }
  // White with the context's alpha.
  uint32_t tint() const;
  // Rounds a physical coordinate to a whole pixel unless in preview.
  float snap(float physical) const;
};

// The values the frame works out once per call and hands to each layer step.
struct LayerFrame {
  MinimapRect rect;
  double now = 0;
  float map_scale = 0;
  float size = 1;  // this layer's size factor
  float scan_radius = 0;
  float smoke_radius = 0;
  float target_radius = 0;
};

struct SceneLayer {
  std::string_view name;  // its key under the settings "layers" and "style"
  void (*step)(DrawCtx&, const Json&, const LayerFrame&);
  std::string_view panel_key;  // empty for map layers
};

inline constexpr std::array<SceneLayer, 11> SCENE_LAYERS = {{
    {"smoke", &Scene::draw_smoke, ""},
    {"scan", &Scene::draw_scan, ""},
    {"wards", &Scene::draw_wards, ""},
    {"fog", &Scene::draw_fog, ""},
    {"lotus", &Scene::draw_lotus, ""},
    {"wis", &Scene::draw_wis, ""},
    {"tp", &Scene::draw_tp, ""},
    {"charge", &Scene::draw_charge, ""},
    {"enemy", &Scene::draw_enemies, "E"},
    {"timers", &Scene::draw_timers, "T"},
    {"toasts", &Scene::draw_toasts, "N"},
}};

// The record of `snap` for a layer step: the context's when it is that snapshot's, else the
// snapshot read now into the scene's own.
const SceneRecord& scene_record(DrawCtx& ctx, const Json& snap);
// The context's settings as the layers read them: its reading when it is of that store, else
// read now into the scene's own.
const SceneSettings& scene_settings(DrawCtx& ctx);

// The frame values of one Scene::draw (size left at 1: it is per layer).
LayerFrame scene_frame(const SettingsStore& settings, float area_height, double now);
// The same from the minimap frame and the setting "scale" read already.
LayerFrame scene_frame(const MinimapRect& rect, float scale_setting, double now);
// The alpha a layer is drawn with; none when its switch is not the JSON value true.
std::optional<float> layer_alpha(const SettingsStore& settings, std::string_view layer, float base_alpha);

// ---- geometry

// World units (x right, y up, ±9472) to logical pixels on the minimap frame; not clamped.
ImVec2 world_to_minimap(const MinimapRect& rect, float x, float y);
inline float world_to_minimap_distance(const MinimapRect& rect, float d) {
  return d / static_cast<float>(WORLD_SIZE) * rect.w;
}
// The frame in the bottom-left corner of an area `height` logical pixels high.
MinimapRect default_minimap_rect(float height);
// The frame from a "rect" setting's value (an object of x, y, w, h), else the default.
MinimapRect minimap_rect_from(const Json& rect, float area_height);
// The frame from the setting "rect", else the default for the area.
MinimapRect minimap_rect_from_settings(const SettingsStore& settings, float area_height);

// The panel placement rule shared with the calibration screen: panel `key` ("T", "N", "E") of
// the layout object `lay` (the setting "lay" or a working copy) next to the minimap frame
// `rect`, kept inside an area of width × height logical pixels.
PanelRect place_panel(const Json& lay, std::string_view key, const MinimapRect& rect, float width,
                      float height);
// The size of panel `key` at scale s (each term rounded by itself); any key but "T" and "N"
// has the enemies panel's size.
ImVec2 panel_size(std::string_view key, float s);

// AddCircleFilled and AddCircle with 64 segments, vertex for vertex, from directions worked out
// once: Dear ImGui works out a sine and a cosine for every point, and a busy frame draws hundreds.
void add_circle_filled_64(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour);
void add_circle_64(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour, float thickness);
// The same with 24 segments, for small dots and rings.
void add_circle_filled_24(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour);
void add_circle_24(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour, float thickness);

// ---- drawing lookups

// The image to draw a hero at radius `size`: its portrait when large enough (or in preview) and
// loaded, else its minimap icon.
NameBuf hero_icon_name(const DrawCtx& ctx, std::string_view short_name, float size);
// The panel background from "panel.bg" and "panel.alpha" with the panel's base alpha (0..255).
uint32_t panel_bg_color(const SettingsStore& settings, float base_alpha);
// The same from "panel.bg" (0xBBGGRR) and "panel.alpha" read already.
uint32_t panel_bg_color(uint32_t rgb, float alpha_setting, float base_alpha);
// v rounded half away from zero and clamped to 0..255 (NaN: 0): every alpha byte.
uint8_t byte_of(float v);
// Alpha byte of a 0..1 factor: byte_of(a × 255).
inline uint8_t alpha_byte(float a) { return byte_of(a * 255.0f); }
// The same colour with another alpha byte.
inline uint32_t with_alpha(uint32_t abgr, uint8_t a) { return (abgr & 0x00FFFFFFu) | (uint32_t(a) << 24); }

// ---- snapshot lookups (the snapshot readers themselves are in data/snapshot.h)

// The key's number when `value` is an object holding one (any form); else none.
inline std::optional<double> json_f64(const Json& value, std::string_view key) { return snap_number_opt(value, key); }
inline bool json_is_number(const Json& value, std::string_view key) { return snap_member(value, key).is_number(); }
// "n" texts of the hero objects of `team` ("tm" truncated), borrowed from the snapshot.
NameRefs team_name_refs(const Json& heroes, int64_t team);

// A panel's background colour and 1-pixel border from the "panel" settings, for its base alpha
// (0..255); read once per panel and frame.
struct PanelLook {
  uint32_t fill = 0, border = 0;
};
PanelLook panel_look(const SettingsStore& settings, float base_alpha);
PanelLook panel_look(const SceneSettings& cfg, float base_alpha);
// The rounded background box at a logical box with a logical corner radius, tinted with the
// context's alpha; corners on whole physical pixels in every mode.
void draw_panel_box(DrawCtx& ctx, const PanelLook& look, const PanelBox& box, float radius);
// A panel's corner radius: round(unit × "panel.radius" / 100), the setting 100 when not a number.
float panel_corner_radius(const SettingsStore& settings, float unit);
float panel_corner_radius(const SceneSettings& cfg, float unit);

// ---- names and notifications

// Names from a snapshot become texts only cut to this many characters, so no title, card, card
// id or icon name grows without bound.
inline constexpr size_t SNAPSHOT_NAME_MAX_CHARS = 64;
// The first SNAPSHOT_NAME_MAX_CHARS characters (UTF-8 sequences) of name.
std::string_view limit_snapshot_name(std::string_view name);

inline std::string_view hero_short_name(std::string_view name) { return strip_hero_prefix(name); }
// Both forms cut the name first; the second writes into buf and allocates nothing, leaving off
// whole pieces that do not fit.
std::string hero_display_name(std::string_view short_name);
std::string_view hero_display_name(std::string_view short_name, std::span<char> buf);
NotificationWho notification_who(std::string_view name, const TextSet& enemy_names);
TextSet team_name_set(const Json& heroes, int64_t team);
// The snapshot's "charge" unless "chargeOff" mutes its target for this match.
const Json* active_charge(const Json& snap, const SettingsStore& settings);
// The same with the setting "chargeOff" looked up already.
const Json* active_charge(const Json& snap, const Json& charge_off);
// Whether the samples of `kind` may be shown: a stored boolean switch, or on when none is stored.
bool notify_enabled(const SettingsStore& settings, std::string_view kind);
// A number as card ids write it: the shortest decimal that reads back as the same double,
// without exponent and without a fraction when whole.
std::string id_decimal(double v);

struct HeroDisplayName {
  std::string_view short_name;
  std::string_view display;
};
extern const std::array<HeroDisplayName, 21> HERO_DISPLAY_NAMES;

}  // namespace plinq
