#pragma once
// The menu window: the second top-level window, the one that takes input. The Menu record holds
// its whole state for the run; main creates it, runs the loading screen in it and drives it once a
// frame (pump, then frame). Everything is drawn by the menu itself into its own Dear ImGui draw
// list: the widgets are immediate-mode operations on the record, fed by the pointer state the
// frame stores before anything is drawn.
//
// Declared here: the record, the records it holds, the hot keys and what main calls. What each
// folder defines besides the record's own calls is declared in that folder's header (widgets/,
// pages/, popup/, preview/, settings/, dodge/), so a change there rebuilds only its users.
//
// Interface thread only.
#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/num.h"
#include "data/requests.h"
#include "data/samples.h"
#include "data/stream_state.h"
#include "gfx/icon_worker.h"
#include "gfx/renderer.h"
#include "menu/widgets/widgets.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "update/update.h"

namespace plinq {

class DodgePage;
class SettingsStore;
class TextureStore;

inline constexpr std::string_view MENU_TITLE = "quorbel";  // window title and the product word
inline constexpr float MENU_WIDTH = 960, MENU_HEIGHT = 600;  // logical pixels

inline constexpr int32_t HOTKEY_MENU = 1, HOTKEY_OVERLAY = 2;
inline constexpr std::string_view HOTKEY_TAKEN = "Клавиша занята другой программой";

// What happens when the window's fade-out reaches 0.
inline constexpr uint8_t SHOW_HIDE = 0, SHOW_MINIMIZE = 1, SHOW_QUIT = 2, SHOW_NONE = 255;

// ---- hot keys

// The key name a binding text stores for a virtual-key code ("KeyA", "F5", "ArrowLeft").
std::optional<std::string> vk_name(uint32_t code);
// The short label the menu shows for a modifier word or key name ("KeyQ" -> "Q").
std::string key_label(std::string_view part);

struct HotkeyBinding {
  uint32_t modifiers = 0;  // platform::hotkey_mod bits, NOREPEAT always set
  uint32_t key = 0;        // virtual-key code
  bool operator==(const HotkeyBinding&) const = default;
};
// A binding text ("ctrl+shift+KeyA", parts in any order) as modifiers and a key; none when no
// key remains (the empty text included).
std::optional<HotkeyBinding> parse_binding(std::string_view text);
// Drops what `id` held, then registers the binding: true when it is empty or registered.
bool register_hotkey(platform::MenuWindow& window, int32_t id, std::string_view text);

// ---- small window functions

// A Unicode scalar value as UTF-8 into `out` (four bytes of room); the number of bytes.
size_t encode_utf8(uint32_t code_point, char* out);

// The first 64 UTF-16 units up to the first NUL, an unpaired surrogate as U+FFFD, as UTF-8.
std::string utf8_from_clipboard_units(std::u16string_view units);
// Every monitor's whole rectangle (not the work area), as the platform lists them.
std::vector<platform::MonitorRect> collect_monitor(platform::Platform& platform);

// ---- the page table

// One entry of a choice: what the row's key stores and what the list and the row show.
struct ChoiceOption {
  std::string value;
  std::string label;
};

enum class RowKind : uint32_t { Toggle = 0, Choice = 1, Slider = 2, Color = 3, Action = 4 };

// One control of a page, bound to one settings key; an Action row has none and asks for the
// calibration screen instead.
struct SettingRow {
  RowKind kind = RowKind::Toggle;
  std::string label;
  std::string key;
  std::string hint;                   // Toggle, Slider, Action; empty for none
  std::vector<ChoiceOption> options;  // Choice
  float min = 0, max = 0;             // Slider
  std::string button;                 // Action
  // What a missing key reads as, for the few keys the defaults leave out (the window's own
  // size and closing): a Slider's number (none: its min) and a Choice's value.
  std::optional<float> missing_number;
  std::string missing_choice;
};

struct SettingsPage {
  std::vector<SettingRow> group1_rows;
  std::vector<SettingRow> group2_rows;
  std::string id;
  std::string title;
  std::string layer_key;  // the page's on/off switch; empty when it has none
  std::string description;
  std::string group1_title;
  std::string group2_title;
  std::string icon_image;  // the navigation icon; empty when the page uses a glyph
  uint32_t glyph = 0;      // in FONT_ICONS, when there is no icon image
};
// The fourteen pages in navigation order: the eight map pages, the four screen pages, the dodge
// page and the settings page. The navigation, the page body and the previews all read it.
std::vector<SettingsPage> settings_pages();

// ---- popups

struct ChoiceList {
  std::vector<ChoiceOption> options;
  bool numeric = false;  // the value is stored as a JSON integer rather than as text
};
enum class PickerDrag : uint8_t { None = 0, Square = 1, Hue = 2 };
struct ColorPicker {
  std::string hex_text;  // the hex field's typed digits, upper case, no "#"; empty when not editing
  float hue = 0, sat = 0, val = 0;
  PickerDrag drag = PickerDrag::None;
};

// ---- records

// The dialog that asks what closing the window does.
struct CloseDialog {
  FadeRecord fade{0, 0.14f, true};
  bool choice = false;  // "Запомнить выбор" ticked
};

// The open choice list or colour picker: the settings key it writes and its top-left corner.
struct Popup {
  std::string key;
  float x = 0, y = 0;
  std::variant<ChoiceList, ColorPicker> body;
};
struct ClosingPopup {
  Popup popup;
  FadeRecord fade;
};

// The code-entry dialog while it is open.
inline constexpr size_t CODE_LENGTH = 6;
struct CodeDialog {
  using Instant = std::chrono::steady_clock::time_point;
  std::optional<Receiver<CodeCheckOutcome>> reply;  // the check in flight
  std::string checking;                             // the code that check was asked for
  std::string code;                                 // at most six of 0-9 and A-Z
  std::string error;                                // shown under the slots; empty for none
  std::string last_code;                            // offered by its button; empty for none
  Instant error_at{};
  std::array<std::optional<Instant>, CODE_LENGTH> slot_shown_at;
  FadeRecord fade{0, 0.32f, true};

  // Faded in far enough that its cover is drawn opaque (alpha byte 255) this frame and until it
  // starts closing: nothing under the cover shows.
  bool covers() const;
};
// A tooltip asked for this frame, or the one on screen. Kept as a flag beside the text so its
// buffer is reused from frame to frame.
struct TooltipAt {
  bool active = false;
  std::string text;
  float x = 0, y = 0;
};

// The self-update as the menu drives it: the program's Updater, a script in tests.
class UpdatePort {
 public:
  virtual ~UpdatePort() = default;
  virtual UpdateStatus status() const = 0;
  virtual std::optional<std::string> available_version() const = 0;
  virtual void install() = 0;
};
class UpdaterPort final : public UpdatePort {
 public:
  explicit UpdaterPort(Updater updater) : updater_(std::move(updater)) {}
  UpdateStatus status() const override { return updater_.status(); }
  std::optional<std::string> available_version() const override { return updater_.available_version(); }
  void install() override { updater_.install(); }

 private:
  Updater updater_;
};

// What Menu::create needs of the program around it.
struct MenuSystem {
  using Clock = std::chrono::steady_clock;
  platform::Platform& platform;
  // The renderer of the new window at its size in physical pixels.
  std::function<std::unique_ptr<FrameRenderer>(platform::MenuWindow&, uint32_t, uint32_t)> make_renderer;
  // Where the menu's own icon workers fetch from; none: the configured asset server.
  std::optional<IconSource> icons;
  std::function<Clock::time_point()> now = Clock::now;
};

class Menu {
 public:
  using Clock = std::chrono::steady_clock;
  using Instant = Clock::time_point;

  // Menu::new: the window centred on the primary monitor at 960 x 600 x `ui_scale`, shown, with
  // its own renderer, Dear ImGui context (the current context stays current) and texture store,
  // which starts requesting the menu's pictures. A window or renderer that cannot be made is
  // fatal (in the platform and renderer).
  static std::unique_ptr<Menu> create(MenuSystem system, float ui_scale);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // ---- window commands (pump.cpp, menu.cpp)

  // Once per loop pass before frame: hot keys and tray icon when due, then the hot-key, tray,
  // installer, close and pin requests.
  void pump(SettingsStore& settings);
  // Resizes the window about its centre; the renderer and the display size follow.
  void set_scale(float s);
  void remove_tray_icon();
  // The clipboard's text, at most 64 UTF-16 units.
  std::string clipboard_text();
  // Shows, restores and raises the window; a hidden one (or one fading out to hide) fades in
  // again from transparent. A pending minimise or quit is cancelled.
  void show_menu();
  // Fades out and quits when the window is on screen, quits at once otherwise.
  void quit();
  // On the desktop now: shown and not minimised.
  bool on_screen() const;

  // ---- frames (frame.cpp, layers.cpp, title_bar.cpp, loading.cpp)

  // One frame of the menu window, drawn and presented when it is on screen; `main_ctx` is
  // current again on return.
  void frame(SettingsStore& settings, std::string_view status, ImGuiContext* main_ctx, SnapshotRef snapshot);
  void title_bar(float dt);
  // The update pill, spinner and progress line, while a newer version is known.
  void update_bar(std::string_view version, float dt);
  // One loading-screen frame with the bar easing toward `progress`.
  void loading_frame(float progress, ImGuiContext* main_ctx);
  // The loading screen's second phase: "map.jpg" scaled to every size and filed as textures
  // while the bar runs from `share` to the end. False when the run must end (the overlay was
  // closed or the process asked to stop during it).
  bool load_map_sizes(std::span<const uint32_t> sizes, float share, ImGuiContext* main_ctx);
  // The pixel sizes of "map.jpg" the map pages' previews ask for at the current scale, ascending
  // and without repeats.
  std::vector<uint32_t> preview_map_sizes(const SettingsStore& settings) const;

  // ---- page previews (preview/)

  // One page's preview in the box right of the page, from the previous page's scene or the
  // current one's, faded by `fade`; only "style.fog.max" is read from `settings`.
  // `eased` is reshaped for the page while it draws and given back as it was.
  void draw_preview(std::string_view page, bool previous, Json& eased, const SettingsStore& settings, float fade);
  // The page body's preview: the settings copy eased one frame, the previous page's preview under
  // the current one while that fades in over 0.32 s, and the cover of a switched-off layer. Pages
  // without a preview ("dodge", "set") draw nothing and leave the copy as it is.
  void page_preview(const SettingsStore& settings, std::string_view page, std::string_view prev_page,
                    std::string_view layer_key, float dt);
  // On a page switch: the current preview's scene becomes the previous one, the current starts
  // empty.
  void switch_preview_scenes();

  // ---- popups (layers.cpp, popup/)

  // Makes `popup` the open one; an open one starts closing. The opening click is used up.
  void push_popup(Popup popup);
  // Draws one popup and handles its input; true when it is finished.
  bool popup_draw(Popup& popup, SettingsStore& settings, bool interactive, float dt);
  // The option list at (px, py); `act` is a press this frame on the open popup.
  bool choice_list(const Popup& popup, const ChoiceList& list, SettingsStore& settings, bool act, float px, float py,
                   float dt);
  bool color_picker(const Popup& popup, ColorPicker& picker, SettingsStore& settings, bool act, float px, float py);

  // ---- pages (pages/, popup/, settings/)

  // The left column: group labels, the fourteen entries, the unsafe warning, the code and the
  // status.
  void navigation_column(SettingsStore& settings, std::string_view status, float dt);
  // One navigation entry with its top at y; a click switches to that page.
  void nav_row(size_t index, const SettingsStore& settings, float y, float dt);
  void switch_page(size_t index);
  // The current page right of the column; its preview box, its header and rows.
  void page_content(SettingsStore& settings, float dt);
  // One 40 px row of a page at (x, y), w wide.
  void setting_row(const SettingRow& row, SettingsStore& settings, float x, float y, float w, bool last, float dt);
  // The typed value of the slider being edited: its characters, and the commit on Enter,
  // Escape or a press elsewhere.
  void type_slider_value(const SettingRow& row, SettingsStore& settings, bool pressed_elsewhere);
  // A 30 px card with the current choice and a chevron; a click opens the option list with a
  // copy of the options.
  void choice_control(std::string_view key, std::string_view shown, float size, std::span<const ChoiceOption> options,
                      bool numeric, float x, float y, float w, float dt);
  // The settings page's hand-laid layout from y; y + 346 is where it ends.
  void settings_page(SettingsStore& settings, float y, float dt);
  // One hot-key row at y for "binds.{bind}", refusing the other binding's combination.
  void bind_field(std::string_view text, std::string_view bind, std::string_view other_bind,
                  std::string_view other_label, SettingsStore& settings, float y, bool last);
  // Ends a hot-key capture without storing anything; the next pump registers both again.
  void cancel_bind_capture();
  // The frame's code dialog step: fades, draws and runs the dialog over everything so far.
  void code_dialog_step(SettingsStore& settings, float dt);
  // The dialog's moving level lines under its title, faded by the dialog's fade e.
  void code_contours(float e);

  // ---- animation and widgets (widgets/)

  // Linear in 0.16 s toward target, returned smoothstepped; a new id starts at the target.
  float anim(std::string_view id, float target, float dt);
  // value += k (target - value), snapping within 0.002; returned as stored.
  float anim_exp(std::string_view id, float target, float k);

  void hover_card(std::string_view id, float x, float y, float w, float h, bool hovered, float dt);
  bool hover_bg(std::string_view id, float x, float y, float w, float h, float radius, float dt);
  bool text_button(std::string_view text, float size, float x, float y, float w, float h, float dt);
  bool button(std::string_view label, float x, float y, float w, bool primary, bool enabled, float dt);
  // Dims the window and draws a centred box; its top-left corner.
  ImVec2 modal_box(float fade, float w, float h);
  bool toggle(std::string_view id, bool on, float x, float y, float dt);
  bool checkbox(std::string_view id, bool ticked, std::string_view label, float x, float y, float dt);
  void help_label(std::string_view label, std::string_view hint, float x, float y);
  // The scroll bar of a pane; the offset after this frame's thumb drag.
  float scroll_pane(std::string_view id, float x, float y, float h, float content, float offset, float dt);
  void value_row(std::string_view label, std::string_view value, float y, bool last);
  void draw_glyph(uint32_t code_point, float size, uint32_t colour, float x, float y);
  void draw_image(std::string_view name, float x, float y, float w, float h, float radius, uint32_t tint);
  void draw_image_gray(std::string_view name, float x, float y, float w, float h, float radius);

  // Drawing rules every widget shares (widgets/draw.cpp).
  // A text whose anchor (left edge, centre or right edge by `align`) is x and whose line is
  // centred on y; colour 0xBBGGRR, tinted with the current alpha.
  void label(uint8_t font, std::string_view text, float size, uint32_t colour, uint8_t align, float x, float y);
  // A cached rounded box w x h at (x, y), snapped to whole pixels; colours 0xAABBGGRR.
  void shape(float x, float y, float w, float h, float radius, uint32_t fill, uint32_t border);
  // A filled rectangle at the scaled corners as they are; colour 0xBBGGRR with the final alpha
  // byte `a` (callers fold Menu::alpha in with alpha_byte where the base alpha should fade).
  void rect(float x0, float y0, float x1, float y1, uint32_t rgb, uint8_t a, float radius = 0, ImDrawFlags flags = 0);
  // round(base x alpha) as a byte.
  uint8_t alpha_byte(double base) const;
  // The pointer is over the box, inside the draw list's current clip rectangle, and nothing
  // blocks input.
  bool inside(float x, float y, float w, float h) const;

  // ---- the frame's steps, in the order frame runs them (tests drive some alone)
  void scale_step(const SettingsStore& settings, Instant t);
  void pointer_step();
  void window_drag_step();
  void drag_start_step();
  void wheel_step();
  void trim_caches();
  void background();
  void page_body(SettingsStore& settings, std::string_view status, float dt);
  void popup_layer(SettingsStore& settings, float dt);
  void tooltip_step(Instant t, float dt);
  void close_dialog_step(SettingsStore& settings, float dt);
  void startup_cover(Instant t);
  void window_fade_step(float dt);
  // Carries out show_request now that the window has faded out (or cannot be seen).
  void finish_fade_out();
  void hide_now();
  // Pulsing product word at (480, 294) with the current alpha as its base.
  void pulsing_word(Instant t, float base);
  void render_and_present(ImGuiContext* main_ctx);
  float frame_seconds(Instant t);
  void follow_window_drag();

  // ---- the record

  platform::Platform* platform = nullptr;
  std::function<Instant()> now;

  // Declared before the store, so the store releases its textures while the renderer exists.
  std::unique_ptr<platform::MenuWindow> window;
  std::unique_ptr<FrameRenderer> renderer;
  std::unique_ptr<TextureStore> textures;
  ImGuiContext* imgui_ctx = nullptr;
  ImDrawList* draw_list = nullptr;
  std::unique_ptr<UpdatePort> updater;
  AnimMap anims;

  // The page previews: the current and the previous page's scenes (a page switch moves the one
  // into the other), the eased copy of the settings they draw with (made on the first frame that
  // shows a preview, never saved) and whether it is still easing.
  Scene preview_scene;
  Scene prev_preview_scene;
  PreviewSample preview_sample;  // each slot's sample match, written again for each frame's time
  PreviewSample prev_preview_sample;
  std::optional<Json> preview_settings;
  bool preview_animating = false;
  // The last easing changed nothing, toward the settings of this version: the copy is settled.
  bool preview_settled = false;
  uint64_t preview_eased_version = 0;

  // The pages.
  std::vector<SettingsPage> pages = settings_pages();
  size_t page = 0;       // index into pages; 0 is "fog"
  size_t prev_page = 0;  // the page shown before the last switch
  std::optional<CodeDialog> code_dialog;
  std::optional<std::pair<std::string, std::string>> slider_edit;   // key and typed text
  std::optional<std::pair<std::string, std::string>> bind_capture;  // bind id and its message
  float nav_highlight_y = 0, nav_highlight_target = 0;
  // Each page's description as wrapped to its width, made when the page is first shown.
  std::vector<std::optional<std::vector<std::string>>> description_lines;
  // Starts a code check on its own thread; tests put a stand-in here.
  std::function<void(CodeCheckJob)> start_code_check = spawn_check_code;
  std::unique_ptr<DodgePage> dodge;  // always there

  std::string default_base;  // the code check's base; set by main
  std::string served_base;   // where the dodge and report posts go; set by main when it differs
  SnapshotRef snapshot;

  std::optional<std::pair<std::string, float>> scroll_drag;  // held scroll bar and grab offset
  std::optional<std::string> dragged_slider;                  // settings key of the slider held
  TooltipAt tooltip_request;
  TooltipAt tooltip_pending;  // x and y unused
  Instant tooltip_pending_since{};
  TooltipAt tooltip_shown;
  std::optional<std::string> new_code;  // accepted watch code for main to take
  std::optional<std::string> hotkey_error;
  std::optional<Popup> popup;
  FadeRecord popup_fade{0, 0.16f, true};
  std::optional<ClosingPopup> closing_popup;
  std::optional<float> scale_target;
  struct ScaleAnim {
    float from = 0, to = 0;
    std::optional<Instant> start;
  } scale_anim;
  std::optional<CloseDialog> close_dialog;

  Instant last_frame{};
  Instant page_switched_at{};
  Instant created_at{};
  std::optional<Instant> started_at;
  std::optional<Instant> binds_changed_at;
  std::optional<std::pair<int32_t, int32_t>> window_drag;  // client pixels at the press

  float scale = 1;
  float dpi_scale = 1;
  float alpha = 1;
  float mouse_x = 0, mouse_y = 0;
  float scroll = 0, scroll_max = 0;
  float popup_offset = 0;
  float tooltip_fade = 0;
  float loading_shown = 0;
  float window_fade = 1;

  bool calib_request = false;
  bool quit_request = false;
  bool input_blocked = false;
  bool mouse_was_down = false;
  bool clicked = false;
  bool right_clicked = false;
  bool close_request = false;
  bool visible = true;
  bool tray_added = false;
  bool pinned = false;
  bool pin_request = false;
  bool hotkeys_dirty = true;
  uint8_t show_request = SHOW_NONE;

 private:
  Menu() = default;
};

// Opens the code dialog (replacing an open one) with the last code offered.
void open_code_dialog(Menu& menu, SettingsStore& settings);

}  // namespace plinq
