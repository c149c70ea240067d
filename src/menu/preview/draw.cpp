// The live preview right of a page: the overlay scene drawn on a sample match with the eased
// settings copy, over a cut-out of the minimap picture, cross-fading from the previous page and
// covered while the page's layer is off.
#include <cmath>

#include "config/settings.h"
#include "data/samples.h"
#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "menu/preview/preview.h"
#include "text/text.h"

namespace plinq {

namespace {

constexpr std::string_view MAP_PICTURE = "map.jpg";
constexpr float CROSS_FADE_SECONDS = 0.32f;
constexpr uint32_t MAP_BACKGROUND = 0x1a1510, PANEL_BACKGROUND = 0x171413, COVER = 0x171413;

bool has_preview(std::string_view page) { return page != "dodge" && page != "set"; }

// The preview box in physical pixels: up to the window's last column and row, which its
// 1-pixel border takes.
struct PixelBox {
  float left, top, right, bottom, radius;
};
PixelBox pixel_box(float s) {
  return {round_half_away(PREVIEW_BOX_X * s), round_half_away(PREVIEW_BOX_Y * s),
          round_half_away(MENU_WIDTH * s) - 1, round_half_away(MENU_HEIGHT * s) - 1, 10 * s - 1};
}

}  // namespace

void Menu::draw_preview(std::string_view page, bool previous, Json& eased, const SettingsStore& settings,
                        float fade) {
  Scene& scene = previous ? prev_preview_scene : preview_scene;
  const double t = scene.clock();
  // Reshaped in place rather than copied: the copy is the larger part of a preview's cost.
  PreviewFocusEdit f(page, eased, PREVIEW_BOX_W, PREVIEW_BOX_H);
  const float s = scale;
  const PixelBox box = pixel_box(s);
  const float a0 = alpha;
  alpha = a0 * fade;
  const uint8_t a = alpha_byte(255);
  const ImVec2 top_left(box.left, box.top), bottom_right(box.right, box.bottom);

  draw_list->AddRectFilled(top_left, bottom_right, rgba(f.shows_map ? MAP_BACKGROUND : PANEL_BACKGROUND, a),
                           box.radius, ImDrawFlags_RoundCornersBottomRight);
  if (f.shows_map) {
    // Asked at the size the loading screen made ready, so nothing is scaled while the menu runs.
    const uint32_t side_px = whole_pixels(f.map_side * s);
    if (auto tex = textures->texture(*renderer, MAP_PICTURE, side_px, side_px, false)) {
      const float w = (box.right - box.left) / s, h = (box.bottom - box.top) / s;
      const ImVec2 uv0(-f.map_x / f.map_side, -f.map_y / f.map_side);
      const ImVec2 uv1((w - f.map_x) / f.map_side, (h - f.map_y) / f.map_side);
      draw_list->AddImageRounded(*tex, top_left, bottom_right, uv0, uv1, rgba(0xFFFFFF, a), box.radius,
                                 ImDrawFlags_RoundCornersBottomRight);
    }
  }

  // The fog marks' age limit is the user's, not the eased copy's, so the sample's cycle does not
  // restart while the slider eases.
  const double fog_max = settings.get_number("style.fog.max", 90);
  const Json& snap = (previous ? prev_preview_sample : preview_sample).at(page, t, fog_max);
  SettingsStore shown = SettingsStore::preview(std::move(eased));
  if (page == "look" || page == "toasts") scene.demo_notifications(shown, t);

  // The scene draws with the box's corner at the origin; its vertices are moved into the box.
  draw_list->PushClipRect(top_left, bottom_right, false);
  const int first = draw_list->VtxBuffer.Size;
  DrawCtx ctx{.draw_list = draw_list, .textures = *textures, .renderer = *renderer, .scene = scene,
              .settings = shown, .scale = s, .width = PREVIEW_BOX_W, .height = PREVIEW_BOX_H, .alpha = 1,
              .preview = 1, .clamp = static_cast<uint8_t>(f.clamp_panels),
              .linear = static_cast<uint8_t>(preview_animating)};
  Scene::draw(ctx, snap, t, alpha);
  for (int i = first; i < draw_list->VtxBuffer.Size; ++i) {
    draw_list->VtxBuffer[i].pos.x += box.left;
    draw_list->VtxBuffer[i].pos.y += box.top;
  }
  draw_list->PopClipRect();

  eased = std::move(shown.root);
  f.undo();
  alpha = a0;
}

void Menu::page_preview(const SettingsStore& settings, std::string_view page, std::string_view prev_page,
                        std::string_view layer_key, float dt) {
  if (!has_preview(page)) return;  // the copy waits and catches up when a preview shows again

  // Once a frame's easing changed nothing the copy stays as it is until the settings change.
  if (!preview_settings) preview_settings = settings.root;
  if (!preview_settled || preview_eased_version != settings.version()) {
    bool changed = true;
    preview_animating = ease_preview_copy(*preview_settings, settings.root, anims, dt, &changed);
    preview_settled = !changed;
    preview_eased_version = settings.version();
  }

  const float x = std::min(1.0f, seconds_between(page_switched_at, now()) / CROSS_FADE_SECONDS);
  const float c = (3 - 2 * x) * x * x;
  if (has_preview(prev_page) && c < 1) draw_preview(prev_page, true, *preview_settings, settings, 1);
  draw_preview(page, false, *preview_settings, settings, c);

  const bool off = !layer_key.empty() && !settings.get_bool(layer_key);
  const float a = anim(NameBuf("off:", layer_key), off ? 1.0f : 0.0f, dt);
  if (a > 0) {
    const float a0 = alpha;
    alpha = a0 * a;
    const PixelBox box = pixel_box(scale);
    draw_list->AddRectFilled(ImVec2(PREVIEW_BOX_X * scale, PREVIEW_BOX_Y * scale), ImVec2(box.right, box.bottom),
                             rgba(COVER, alpha_byte(217)), box.radius, ImDrawFlags_RoundCornersBottomRight);
    label(FONT_TEXT, "Выключено", 13, 0x9B928E, 1, 786, 318);
    alpha = a0;
  }
}

void Menu::switch_preview_scenes() {
  // The new scene reads the same clock as the one it follows.
  std::function<double()> clock = preview_scene.clock;
  prev_preview_scene = std::move(preview_scene);
  preview_scene = Scene();
  preview_scene.clock = std::move(clock);
  // The sample goes along with its scene; the current slot's old one is remade for its page.
  std::swap(preview_sample, prev_preview_sample);
}

}  // namespace plinq
