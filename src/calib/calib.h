#pragma once
// The minimap calibration screen: drawn inside the overlay window over a preview of the scene
// while the overlay takes the mouse. The user fits the square minimap frame to the game's
// minimap (by dragging its corners or by clicking reference buildings for a least-squares fit)
// and moves and scales the three HUD panels with snapping guides. Only Done writes the frame and
// the layout into the settings; the snap switch writes at once.
//
// Geometry is in logical pixels throughout (the mouse, every rectangle, the settings); drawing
// multiplies by the context's scale. Interface thread only.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "scene/scene.h"

namespace plinq {

class SettingsStore;
class TextureStore;
class TextureDevice;

enum class CalibMode : uint8_t { Cancelled = 0, Done = 1, Open = 2 };

struct CalibPanel {
  std::string_view key;
  std::string_view label;
};
// Every per-panel list of the calibration uses this order.
inline constexpr std::array<CalibPanel, 3> CALIB_PANELS = {{{"T", "Таймеры"}, {"N", "Уведомления"}, {"E", "Враги"}}};

// One key press of the overlay: its virtual-key code and whether Shift was held when the frame
// took the key queue.
struct KeyPress {
  uint32_t vk = 0;
  uint8_t shift = 0;
};

// What the screens draw with; `alpha` is the screen's fade, changed for parts of the drawing.
struct CalibDrawCtx {
  TextureStore& store;
  TextureDevice& renderer;
  ImDrawList* draw_list;
  float scale = 1;
  float alpha = 1;
};

// The frame screen's drag, its values captured at the press.
struct FrameDrag {
  uint8_t part = 0;  // 0 move, 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right
  float press_x = 0, press_y = 0;
  MinimapRect start;
};
struct PanelMoveDrag {
  size_t panel = 0;
  float press_x = 0, press_y = 0;
  PanelRect box;  // the on-screen box at the press
};
struct PanelResizeDrag {
  size_t panel = 0;
  uint8_t corner = 0;  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
  float scale0 = 1;
  float anchor_x = 0, anchor_y = 0;  // the opposite corner, which stays put
  float grab_x = 0, grab_y = 0;
  float box_w = 0, box_h = 0;
  float offset_x = 0, offset_y = 0;  // box position minus the panel's placed position
};
using CalibDrag = std::variant<std::monostate, FrameDrag, PanelMoveDrag, PanelResizeDrag>;

// A snapping guide on one axis; labels are fixed texts.
struct SnapGuide {
  float position = 0;
  std::string_view label;
};
struct SnapHit {
  float line = 0;
  std::string_view label;
};
struct SnapResult {
  float start = 0;  // the snapped start of the box
  SnapHit hit;
};
using SnapGuides = std::array<SnapGuide, 12>;

struct WizardClick {
  uint64_t step = 0;
  float x = 0, y = 0;
  float ref_x = 0, ref_y = 0;  // the building's place in percent of the minimap
};

struct CalibWizard {
  std::vector<Json> refs;  // rows [label, x %, y %, side] in the order asked for
  std::vector<WizardClick> clicks;
  double started = 0;
  double step_changed = 0;
  uint64_t step = 0;
};

// The side panel's card and the outcome of its "Отмена" and "Готово".
struct SidePanelResult {
  float x = 0, y = 0, height = 0;  // the card is 340 wide
  CalibMode outcome = CalibMode::Open;
};

struct Calib {
  struct LastGuide {
    float position = 0;
    std::string_view label;
  };

  std::array<LastGuide, 2> last_guides{};
  std::optional<CalibWizard> wizard;
  std::array<std::optional<SnapHit>, 2> snap_hits{};
  double last_tick = 0;
  CalibDrag drag;
  Json lay;
  TextMap<float> anims;
  MinimapRect target_rect;
  MinimapRect shown_rect;
  std::array<std::optional<PanelBox>, 3> measured{};
  float screen_w = 0, screen_h = 0;
  float dt = 0;
  float fade = 0;
  std::array<PanelRect, 3> shown_panels{};
  bool left_was_down = false;
  bool snap = false;
  CalibMode mode = CalibMode::Open;
  // The program clock; tests put their own.
  std::function<double()> clock;

  // left_down: the button's state now, so the click that opened the calibration is no press.
  Calib(const SettingsStore& settings, float screen_w, float screen_h, bool left_down,
        std::function<double()> clock = nullptr);

  // Once a frame before the preview and draw: the frame time, the fade and the easing.
  void tick();
  // The keyed animation value moved once toward target, smoothed; every id once a frame.
  float anim(std::string_view id, float target);
  // A keyed value created at its target, then eased toward it with a time constant.
  float glide(std::string_view id, float target, float time_constant);
  // One frame of the screen; the result stays Open until the fade-out after Done or Cancel.
  CalibMode draw(CalibDrawCtx ctx, const Json* snapshot, SettingsStore& settings, float mouse_x, float mouse_y,
                 bool left_down, std::vector<KeyPress> keys);

  // ---- panel layout
  // Where panel "T", "N" or "E" (any other key: "E") goes, by the scene's placement rule.
  PanelRect panel_rect(std::string_view key) const;
  void set_measured(const DrawnPanels& drawn);
  // Writes a panel's place and scale into the working layout only.
  void store_panel(std::string_view key, float x, float y, float s);
  void wheel(float mouse_x, float mouse_y, float direction);
  // The settings root with the shown frame and panels and only the three panel layers on.
  Json preview_settings(const SettingsStore& settings) const;

  // ---- frame screen
  void frame_screen(CalibDrawCtx& ctx, SettingsStore& settings, float mouse_x, float mouse_y, bool left_down,
                    bool clicked, std::span<const KeyPress> keys, uint32_t& cursor);
  void draw_guides(const CalibDrawCtx& ctx, float mouse_x, float mouse_y);
  SidePanelResult side_panel(CalibDrawCtx& ctx, SettingsStore& settings, const std::array<PanelRect, 3>& boxes,
                             float mouse_x, float mouse_y, bool clicked, uint32_t& cursor);
  bool button(const CalibDrawCtx& ctx, std::string_view label, float x, float y, float w, bool primary,
              float mouse_x, float mouse_y, bool clicked, uint32_t& cursor);

  // ---- click wizard
  void start_wizard(bool thrones_only);
  void wizard_screen(CalibDrawCtx& ctx, float mouse_x, float mouse_y, bool clicked, std::span<const KeyPress> keys,
                     uint32_t& cursor);
  // Fits the frame to the clicks when they allow it, then ends the wizard.
  void finish_wizard();

 private:
  void ease_toward_targets(float k);
  void draw_panel_boxes(const CalibDrawCtx& ctx, std::optional<size_t> hovered, std::optional<int> hovered_corner);
  void apply_drag(float mouse_x, float mouse_y);
  void wizard_back();
  void wizard_skip();
};

// The three panels' boxes on the screen once the easing has settled (T, N, E).
std::array<PanelRect, 3> calib_panel_rects(const Calib& calib);
// The x and y guides for moving panel `moved` (0..2): 12 each.
std::pair<SnapGuides, SnapGuides> build_snap_guides(const Calib& calib, size_t moved);
// The nearest guide within 8 pixels of the span's start, centre or end.
std::optional<SnapResult> snap_to_guides(float start, float size, std::span<const SnapGuide> guides);
// Greedy word wrap at blanks, measured in font 4 at 13 logical pixels.
std::vector<std::string> wrap_words(std::string_view text, float max_width);
// The built-in reference table {"points": [[x %, y %] ...], "seq": [[label, x %, y %, side] ...]}.
const Json& calib_points();

// ---- drawing helpers of the screens (logical positions, the context's scale and alpha)

// (r, g, b) with the alpha component a (0..255) times the context's alpha, packed for the draw
// calls.
uint32_t calib_colour(const CalibDrawCtx& ctx, uint8_t r, uint8_t g, uint8_t b, float a);
// A text by its left edge (align 0) or centre (align 1) and its vertical centre; tint alpha byte.
void calib_text(const CalibDrawCtx& ctx, uint8_t font, std::string_view text, float size, uint32_t rgb, uint8_t align,
                float x, float yc, uint8_t tint_alpha);
// A rounded-rectangle image at a logical box, sides max(round(w × s), 2); tint alpha byte.
void calib_round_rect(const CalibDrawCtx& ctx, float x, float y, float w, float h, float radius, uint32_t fill,
                      uint32_t border, uint8_t tint_alpha);
// Circles of 24 segments as AddCircleFilled and AddCircle draw them (physical pixels).
void calib_dot(ImDrawList* list, ImVec2 centre, float radius, uint32_t colour);
void calib_ring(ImDrawList* list, ImVec2 centre, float radius, uint32_t colour, float thickness);
// A grip: a white rounded square with a blue border, d logical pixels, centred on the point.
void calib_grip(const CalibDrawCtx& ctx, float cx, float cy, float g, uint8_t tint_alpha);
inline float smoothstep01(float v) { return (3 - 2 * v) * v * v; }
// The whole part of a colour channel worked out from an animation value.
inline uint8_t calib_trunc(float v) { return static_cast<uint8_t>(v > 255 ? 255 : (v > 0 ? v : 0)); }

}  // namespace plinq
