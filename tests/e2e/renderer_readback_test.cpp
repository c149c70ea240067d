// The renderer of the build on a real window: OpenGL under Xvfb (Mesa's software GL), or Direct3D 11
// under wine on the test run's X display (wined3d over the same). Dear ImGui draw lists rendered
// and read back.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "e2e/xvfb.h"
#endif
#include "gfx/overlay_imgui.h"
#include "gfx/renderer.h"
#include "gfx/texture_store.h"
#include "platform/platform.h"

namespace plinq {
namespace {

constexpr int W = 320, H = 240;
using Rgba = std::array<int, 4>;

class RendererReadback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifdef _WIN32
    // Wine draws on the X display the test run provides.
    if (std::getenv("DISPLAY") == nullptr) return;
#else
    if (!e2e::start_xvfb(W, H)) return;
#endif
    system = platform::create_platform().release();
    window = system->create_overlay_window(system->primary_monitor()).release();
    renderer = new Renderer(*window, W, H);
    imgui = create_overlay_imgui(W, H, renderer->max_texture_size());
  }

  // Released in order before the process ends: a device still alive at the exit can take the
  // driver's threads down with it (seen under wine).
  static void TearDownTestSuite() {
    if (imgui != nullptr) ImGui::DestroyContext(imgui);
    delete renderer;
    delete window;
    delete system;
    imgui = nullptr;
    renderer = nullptr;
    window = nullptr;
    system = nullptr;
  }

  void SetUp() override {
    if (renderer == nullptr) GTEST_SKIP() << "no X display (Xvfb is not installed)";
  }

  // Draws one frame on the foreground list, reads the back buffer, then presents.
  void frame(const std::function<void(ImDrawList*)>& draw) {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    draw(ImGui::GetForegroundDrawList());
    ImGui::Render();
    renderer->render(ImGui::GetDrawData(), ClearColor{0, 0, 0, 0});
    pixels = renderer->read_back();
    ASSERT_EQ(pixels.size(), size_t{W} * H * 4);
    window->present();
  }

  // (x, y) from the top-left, as drawn.
  Rgba at(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * W + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  static void expect_near(const Rgba& got, const Rgba& want, int tolerance, const char* what) {
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got[c], want[c], tolerance)
          << what << ": channel " << c << " of (" << got[0] << "," << got[1] << "," << got[2]
          << "," << got[3] << ")";
  }

  ImTextureID texture(uint32_t w, uint32_t h, std::vector<uint32_t> rgba) {
    return renderer->create_texture(w, h, reinterpret_cast<const uint8_t*>(rgba.data()));
  }

  static inline platform::Platform* system = nullptr;
  static inline platform::OverlayWindow* window = nullptr;
  static inline Renderer* renderer = nullptr;
  static inline ImGuiContext* imgui = nullptr;
  std::vector<uint8_t> pixels;
};

constexpr Rgba CLEAR{0, 0, 0, 0};
// Packed as in memory: red in the low byte.
constexpr uint32_t RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLUE = 0xFFFF0000, WHITE = 0xFFFFFFFF,
                   BLACK = 0xFF000000;

TEST_F(RendererReadback, ShapesLandWhereDrawnInPremultipliedColours) {
  frame([](ImDrawList* dl) {
    dl->AddRectFilled(ImVec2(10, 10), ImVec2(60, 40), IM_COL32(255, 0, 0, 255));
    dl->AddRectFilled(ImVec2(70, 10), ImVec2(90, 40), IM_COL32(0, 255, 0, 128));
    dl->AddRect(ImVec2(100, 10), ImVec2(150, 40), IM_COL32(0, 0, 255, 255), 0.0f, 0, 2.0f);
    dl->AddCircleFilled(ImVec2(200, 50), 20.0f, IM_COL32(255, 255, 255, 255), 48);
    dl->AddCircle(ImVec2(260, 50), 20.0f, IM_COL32(255, 255, 0, 255), 48, 2.0f);
  });
  expect_near(at(30, 25), {255, 0, 0, 255}, 0, "filled rectangle");
  expect_near(at(10, 10), {255, 0, 0, 255}, 0, "its top-left pixel");
  expect_near(at(60, 25), CLEAR, 0, "just right of it");
  expect_near(at(9, 25), CLEAR, 0, "just left of it");
  // Straight alpha 128 becomes premultiplied: colour and alpha both about half.
  expect_near(at(80, 25), {0, 128, 0, 128}, 1, "half-transparent rectangle");
  expect_near(at(100, 25), {0, 0, 255, 255}, 40, "outline's left edge");
  expect_near(at(125, 25), CLEAR, 0, "outline's inside");
  expect_near(at(200, 50), {255, 255, 255, 255}, 0, "circle's centre");
  expect_near(at(214, 50), {255, 255, 255, 255}, 0, "inside the circle");
  expect_near(at(224, 50), CLEAR, 0, "outside the circle");
  expect_near(at(260, 50), CLEAR, 0, "ring's centre");
  expect_near(at(5, 5), CLEAR, 0, "background");
}

TEST_F(RendererReadback, ImagesArePointSampledUnlessMarkedLinear) {
  ImTextureID quad = texture(2, 2, {RED, GREEN, BLUE, WHITE});
  ImTextureID sharp = texture(2, 1, {WHITE, BLACK});
  ImTextureID smooth = texture(2, 1, {WHITE, BLACK});
  renderer->mark_linear(smooth);
  frame([&](ImDrawList* dl) {
    dl->AddImage(ImTextureRef(quad), ImVec2(10, 100), ImVec2(50, 140));
    dl->AddImage(ImTextureRef(sharp), ImVec2(100, 100), ImVec2(164, 110));
    dl->AddImage(ImTextureRef(smooth), ImVec2(100, 120), ImVec2(164, 130));
  });
  expect_near(at(15, 105), {255, 0, 0, 255}, 0, "top-left texel");
  expect_near(at(29, 105), {255, 0, 0, 255}, 0, "top-left texel's last column");
  expect_near(at(30, 105), {0, 255, 0, 255}, 0, "top-right texel's first column");
  expect_near(at(15, 135), {0, 0, 255, 255}, 0, "bottom-left texel");
  expect_near(at(45, 135), {255, 255, 255, 255}, 0, "bottom-right texel");
  // Point: a hard edge in the middle. Linear: a ramp through grey.
  expect_near(at(131, 105), {255, 255, 255, 255}, 0, "point, left of the edge");
  expect_near(at(132, 105), {0, 0, 0, 255}, 0, "point, right of the edge");
  expect_near(at(132, 125), {128, 128, 128, 255}, 12, "linear, the middle");
  expect_near(at(110, 125), {255, 255, 255, 255}, 0, "linear, near the left end");
  for (ImTextureID id : {quad, sharp, smooth}) renderer->release_texture(id);
}

// A texture made after a linear one was released usually gets the same GL name; it must start
// point sampled all the same.
TEST_F(RendererReadback, AReusedTextureNameDoesNotInheritLinearSampling) {
  ImTextureID first = texture(2, 1, {WHITE, BLACK});
  renderer->mark_linear(first);
  renderer->release_texture(first);
  ImTextureID second = texture(2, 1, {WHITE, BLACK});
  frame([&](ImDrawList* dl) {
    dl->AddImage(ImTextureRef(second), ImVec2(100, 120), ImVec2(164, 130));
  });
  expect_near(at(131, 125), {255, 255, 255, 255}, 0, "left of the edge");
  expect_near(at(132, 125), {0, 0, 0, 255}, 0, "right of the edge");
  renderer->release_texture(second);
}

TEST_F(RendererReadback, TheClipRectangleCutsDrawing) {
  frame([](ImDrawList* dl) {
    dl->PushClipRect(ImVec2(20, 20), ImVec2(40, 30));
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(100, 100), IM_COL32(255, 255, 255, 255));
    dl->PopClipRect();
  });
  expect_near(at(20, 20), {255, 255, 255, 255}, 0, "clip's top-left");
  expect_near(at(39, 29), {255, 255, 255, 255}, 0, "clip's bottom-right");
  expect_near(at(19, 25), CLEAR, 0, "left of the clip");
  expect_near(at(40, 25), CLEAR, 0, "right of the clip");
  expect_near(at(30, 19), CLEAR, 0, "above the clip");
  expect_near(at(30, 30), CLEAR, 0, "below the clip");
}

// Outside input (a very long name rendered as text) can ask for more than the device allows:
// no texture, nothing drawn, never a fatal error.
TEST_F(RendererReadback, TexturesBeyondTheDeviceLimitAreRefusedAndDrawNothing) {
  const uint32_t max = renderer->max_texture_size();
  ASSERT_GE(max, 2048u);
  std::vector<uint32_t> row(4, WHITE);
  EXPECT_EQ(renderer->create_texture(max + 1, 1, reinterpret_cast<uint8_t*>(row.data())), 0u);
  EXPECT_EQ(renderer->create_texture(1, max + 1, reinterpret_cast<uint8_t*>(row.data())), 0u);
  EXPECT_EQ(renderer->create_texture(0, 4, reinterpret_cast<uint8_t*>(row.data())), 0u);
  frame([](ImDrawList* dl) {
    dl->AddImage(ImTextureRef(ImTextureID_Invalid), ImVec2(0, 0), ImVec2(50, 50));
  });
  expect_near(at(25, 25), CLEAR, 0, "where the missing image would be");
}

// Text comes from Dear ImGui's font atlas, made through its texture requests.
TEST_F(RendererReadback, TextDrawsThroughTheFontAtlasRequest) {
  frame([](ImDrawList* dl) { dl->AddText(ImVec2(10, 10), IM_COL32_WHITE, "MMMM"); });
  int lit = 0;
  for (int y = 10; y < 24; ++y)
    for (int x = 10; x < 40; ++x) lit += at(x, y)[3] > 0;
  EXPECT_GT(lit, 20);
}

TEST_F(RendererReadback, BuffersGrowForABigFrameKeepTheirSizeAndAnEmptyFrameIsClear) {
  frame([](ImDrawList* dl) {
    for (int i = 0; i < 2000; ++i)
      dl->AddRectFilled(ImVec2(i % 300, 150), ImVec2(i % 300 + 1, 160), IM_COL32_WHITE);
  });
  const uint64_t vertices = renderer->vertex_capacity();
  EXPECT_GE(vertices, 8000u + 4096u);
  expect_near(at(150, 155), {255, 255, 255, 255}, 0, "the last of many rectangles");
  frame([](ImDrawList*) {});
  EXPECT_EQ(renderer->vertex_capacity(), vertices);
  expect_near(at(150, 155), CLEAR, 0, "an empty frame");
}

// The texture store's pictures and texts reach the screen through the real renderer: the built-in
// coin (no network), a rounded rectangle and an outlined text.
TEST_F(RendererReadback, TextureStoreUploadsThroughTheRenderer) {
  TextureStore store(IconSource{"http://127.0.0.1:9/assets/", std::chrono::milliseconds(100)});
  store.request("g_coin");
  for (int i = 0; i < 200 && store.pending() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    store.poll();
  }
  ASSERT_EQ(store.pending(), 0u);
  auto coin = store.texture(*renderer, "g_coin", 64, 64, false);
  ASSERT_TRUE(coin);
  auto panel = store.round_rect_texture(*renderer, 40, 20, 0.0f, 0xFF0000FF, 0x00000000);
  ASSERT_TRUE(panel);
  TextTexture text = store.text_texture(*renderer, 3, "8888", 20.0f, 0xFFFFFFFF, true, 255, 0, 1.0f);
  ASSERT_NE(text.tex.GetTexID(), ImTextureID_Invalid);
  frame([&](ImDrawList* dl) {
    dl->AddImage(*coin, ImVec2(0, 0), ImVec2(64, 64));
    dl->AddImage(*panel, ImVec2(100, 0), ImVec2(140, 20));
    dl->AddImage(text.tex, ImVec2(100, 50), ImVec2(100.0f + text.width, 50.0f + text.height));
  });
  Rgba centre = at(32, 32);
  EXPECT_EQ(centre[3], 255) << "the coin's face is opaque";
  EXPECT_GT(centre[0], centre[2] + 60) << "and golden (more red than blue)";
  expect_near(at(0, 0), CLEAR, 8, "the coin's transparent corner");
  expect_near(at(120, 10), {255, 0, 0, 255}, 0, "the rounded rectangle's fill");
  int white = 0;
  for (uint32_t y = 0; y < text.height; ++y)
    for (uint32_t x = 0; x < text.width; ++x) {
      Rgba p = at(100 + static_cast<int>(x), 50 + static_cast<int>(y));
      white += p[0] > 240 && p[1] > 240 && p[2] > 240 && p[3] == 255;
    }
  EXPECT_GT(white, 40) << "the text's white fill";
}

TEST_F(RendererReadback, ResizingToTheSameSizeKeepsDrawingAndAnotherSizeComesBack) {
  renderer->resize(W, H);
  frame([](ImDrawList* dl) { dl->AddRectFilled(ImVec2(10, 10), ImVec2(20, 20), IM_COL32_WHITE); });
  expect_near(at(15, 15), {255, 255, 255, 255}, 0, "after a resize to the same size");
  renderer->resize(200, 100);
  EXPECT_EQ(renderer->width(), 200u);
  renderer->resize(W, H);
  frame([](ImDrawList* dl) { dl->AddRectFilled(ImVec2(300, 200), ImVec2(310, 210), IM_COL32_WHITE); });
  expect_near(at(305, 205), {255, 255, 255, 255}, 0, "back at the full size");
}

#ifdef _WIN32
// Wine has no DirectComposition: the window's own flip-model swap chain shows the frames, and
// everything above was drawn through it.
TEST_F(RendererReadback, WithoutCompositionTheWindowsOwnSwapChainStandsIn) {
  using WineVersion = const char*(__cdecl*)();
  auto wine = reinterpret_cast<WineVersion>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
  if (wine == nullptr) GTEST_SKIP() << "on Windows itself composition is there";
  EXPECT_FALSE(renderer->composed());
}
#endif

}  // namespace
}  // namespace plinq
