#pragma once
// Everything a scene drawing test needs in one place: a headless Dear ImGui frame, the real text
// engine, a texture store that downloads nothing, a recording device in place of the renderer,
// the user's default settings and an injectable program clock.
//
//   SceneHarness h;                        // 1920 × 1080 logical pixels at scale 1
//   inject_image(h.store, "mm_axe", 32, 32);
//   DrawCtx ctx = h.frame();               // a new frame and a context over its draw list
//   Scene::draw(ctx, snapshot, now, 1.0f);
//   auto drawn = textured_shapes(*ctx.draw_list);
#include "config/settings.h"
#include "scene/scene.h"
#include "support/fake_clock.h"
#include "support/imgui_harness.h"
#include "support/recording_device.h"
#include "support/texture_fixtures.h"

namespace plinq::testing {

struct SceneHarness {
  explicit SceneHarness(float width = 1920, float height = 1080, float scale = 1)
      : imgui(width * scale, height * scale), width(width), height(height), scale(scale) {
    scene.clock = clock.fn();
  }

  // Starts a frame and gives a context like the live overlay's (all three flags 0).
  DrawCtx frame() {
    ImDrawList* list = imgui.begin_frame();
    return DrawCtx{.draw_list = list, .textures = store, .renderer = device, .scene = scene, .settings = settings,
                   .scale = scale, .width = width, .height = height, .alpha = 1};
  }

  // The texture the store holds for a picture at a size (made now if it was not).
  ImTextureID texture_of(std::string_view name, uint32_t w, uint32_t h, bool nearest = false) {
    auto ref = store.texture(device, name, w, h, nearest);
    return ref ? ref->GetTexID() : ImTextureID(0);
  }

  ImguiHarness imgui;
  RecordingDevice device;
  TextureStore store{offline_icon_source()};
  FakeClock clock;
  Scene scene;
  SettingsStore settings = SettingsStore::preview(default_settings());
  float width, height, scale;
};

}  // namespace plinq::testing
