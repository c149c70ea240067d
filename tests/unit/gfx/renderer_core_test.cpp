/*
 * Checks the parts of a renderer that need no GPU: buffer growth, texture requests, scissor
 * rectangles and the walk over Dear ImGui's draw lists. Texture requests run through a fixture
 * whose recording sink stands where a device would, and the map of made textures carries over from
 * one serve to the next. The scissor and growth tests compare plain tables of inputs and results.
 * The last test builds a real frame, has the fake renderer acknowledge its textures, and then
 * reads the draw calls.
 */
#include "gfx/renderer_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "gfx/overlay_imgui.h"
#include "unit/gfx/renderer_fake.h"

namespace plinq {
namespace {

// A capacity that covers the need is returned unchanged; otherwise the result is the need plus
// slack, whatever the old capacity was. With a vertex slack of 4096, 4098 vertices give 8194; with
// an index slack of 8192, 30000 indices give 38192.
TEST(RendererBuffers, GrowOnlyWhenTheFrameNeedsMoreAndNeverShrink) {
  struct Case {
    uint64_t capacity, needed, slack, expected;
  };
  const Case cases[] = {
      {0, 0, VERTEX_SLACK, 0},             // nothing drawn yet: no buffer
      {0, 1, VERTEX_SLACK, 4097},          // first vertices: the count plus slack
      {4097, 4097, VERTEX_SLACK, 4097},    // exactly full: no growth
      {4097, 4098, VERTEX_SLACK, 8194},    // one more: that count plus slack
      {20000, 10, VERTEX_SLACK, 20000},    // a smaller frame keeps the buffer
      {0, 30000, INDEX_SLACK, 38192},      // indices carry their own slack
  };
  for (const Case& c : cases)
    EXPECT_EQ(grown_capacity(c.capacity, c.needed, c.slack), c.expected)
        << c.capacity << " " << c.needed;
}

// Notes what serve_texture_requests asks for. Creations are listed by the request's UniqueID,
// updates and destructions by the texture ID handed out. Those IDs start at 100, so they can't be
// confused with the small unique IDs the tests use.
class RecordingSink final : public TextureRequestSink {
 public:
  ImTextureID create_request_texture(const ImTextureData& tex) override {
    // Noted before the refusal is decided, so a refused request still counts as one attempt.
    created.push_back(tex.UniqueID);
    return refuse ? ImTextureID_Invalid : next++;
  }
  void update_request_texture(ImTextureID id, const ImTextureData&) override {
    updated.push_back(id);
  }
  void destroy_request_texture(ImTextureID id) override { destroyed.push_back(id); }

  bool refuse = false;
  ImTextureID next = 100;
  std::vector<int> created;
  std::vector<ImTextureID> updated, destroyed;
};

// Keeps the requests alive in `owned` while `list` holds the raw pointers Dear ImGui would pass.
// The unique_ptrs keep those addresses valid when the vector grows, so a test may hold the pointer
// from add() while adding more.
class TextureRequests : public ::testing::Test {
 protected:
  ImTextureData* add(int unique_id, ImTextureStatus status, int unused_frames = 0) {
    auto& tex = owned.emplace_back(std::make_unique<ImTextureData>());
    tex->UniqueID = unique_id;
    tex->Status = status;
    tex->UnusedFrames = unused_frames;
    list.push_back(tex.get());
    return tex.get();
  }
  void serve() { serve_texture_requests(&list, made, sink); }

  std::vector<std::unique_ptr<ImTextureData>> owned;
  ImVector<ImTextureData*> list;
  RequestTextures made;
  RecordingSink sink;
};

TEST_F(TextureRequests, CreateStoresTheTextureAndReplacesOneMadeBefore) {
  ImTextureData* tex = add(3, ImTextureStatus_WantCreate);
  serve();
  EXPECT_EQ(tex->Status, ImTextureStatus_OK);
  EXPECT_EQ(tex->TexID, 100u);
  EXPECT_EQ(made.at(3), 100u);

  // Asking again under the same unique ID must release texture 100, or it would leak once the map
  // points to 101.
  tex->Status = ImTextureStatus_WantCreate;
  serve();
  EXPECT_EQ(sink.destroyed, std::vector<ImTextureID>{100});
  EXPECT_EQ(tex->TexID, 101u);
  EXPECT_EQ(made.at(3), 101u);
}

// A texture the device refuses (beyond its size) is settled as no texture; it is not asked for
// again every frame and nothing is stored.
TEST_F(TextureRequests, ARefusedCreateLeavesNoTexture) {
  sink.refuse = true;
  ImTextureData* tex = add(1, ImTextureStatus_WantCreate);
  serve();
  serve();
  EXPECT_EQ(tex->Status, ImTextureStatus_OK);
  EXPECT_EQ(tex->TexID, ImTextureID_Invalid);
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(sink.created.size(), 1u);
}

TEST_F(TextureRequests, UpdatesRewriteKnownTexturesAndSettleUnknownOnes) {
  ImTextureData* known = add(1, ImTextureStatus_WantCreate);
  serve();
  known->Status = ImTextureStatus_WantUpdates;
  // Unique ID 2 was never created, so there is nothing to rewrite. It is still marked OK, and the
  // sink sees one update, for texture 100.
  ImTextureData* unknown = add(2, ImTextureStatus_WantUpdates);
  serve();
  EXPECT_EQ(sink.updated, std::vector<ImTextureID>{100});
  EXPECT_EQ(known->Status, ImTextureStatus_OK);
  EXPECT_EQ(unknown->Status, ImTextureStatus_OK);
}

TEST_F(TextureRequests, DestroyWaitsUntilTheTextureWentUnusedForAFrame) {
  ImTextureData* tex = add(5, ImTextureStatus_WantCreate);
  serve();
  tex->Status = ImTextureStatus_WantDestroy;
  // Zero unused frames means the current frame may still draw with the texture, so the request
  // stays open and is looked at again on the next serve.
  tex->UnusedFrames = 0;
  serve();
  EXPECT_EQ(tex->Status, ImTextureStatus_WantDestroy);
  EXPECT_EQ(tex->TexID, 100u);
  EXPECT_TRUE(sink.destroyed.empty());

  tex->UnusedFrames = 1;
  serve();
  EXPECT_EQ(tex->Status, ImTextureStatus_Destroyed);
  EXPECT_EQ(tex->TexID, ImTextureID_Invalid);
  EXPECT_EQ(sink.destroyed, std::vector<ImTextureID>{100});
  EXPECT_TRUE(made.empty());
}

TEST_F(TextureRequests, SettledTexturesAreLeftAlone) {
  add(1, ImTextureStatus_OK);
  add(2, ImTextureStatus_Destroyed);
  serve();
  EXPECT_TRUE(sink.created.empty());
  EXPECT_TRUE(sink.updated.empty());
  EXPECT_TRUE(sink.destroyed.empty());
}

TEST(RendererScissor, ClipRectanglesBecomeScissorsInEitherOrigin) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
  constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
  struct Case {
    ImVec4 clip;
    int32_t x, y, w, h;
    ScissorRect top_left;  // Direct3D's form of the same rectangle
  };
  const Case cases[] = {
      {{10, 20, 50, 60}, 10, 40, 40, 40, {10, 20, 50, 60}},       // flipped to GL's origin (height 100)
      {{10.9f, 20.9f, 50.9f, 60.9f}, 10, 40, 40, 40, {10, 20, 50, 60}},  // truncated toward zero
      {{0, 0, 100, 100}, 0, 0, 100, 100, {0, 0, 100, 100}},
      {{50, 50, 40, 40}, 50, 60, 0, 0, {50, 50, 40, 40}},         // inverted: empty, never negative
      {{NaN, NaN, 30, 30}, 0, 70, 30, 30, {0, 0, 30, 30}},        // NaN as 0
      {{-1e30f, -1e30f, 1e30f, 1e30f}, MIN, 100 - MAX, MAX, MAX, {MIN, MIN, MAX, MAX}},
  };
  for (const Case& c : cases) {
    // GL counts y from the bottom, so y is the height less the clip's lower edge: 100 - 60 = 40.
    // In the huge case the edges are clamped to the int32 range, and the width is held at MAX
    // because MAX - MIN would overflow.
    DrawCall call = scissor_call(c.clip, 100);
    EXPECT_EQ(call.scissor_x, c.x);
    EXPECT_EQ(call.scissor_y, c.y);
    EXPECT_EQ(call.scissor_w, c.w);
    EXPECT_EQ(call.scissor_h, c.h);
    EXPECT_EQ(call.clip, c.top_left);
  }
}

// Draw data from a real headless Dear ImGui frame: commands of two lists, laid back to back.
TEST(RendererCommands, EachDrawingCommandBecomesOneCallWithRunningOffsets) {
  ImGuiContext* context = create_overlay_imgui(200, 100, 4096);
  testing::FakeRenderer acknowledge;
  ImGui::GetIO().DeltaTime = 0.016f;
  ImGui::NewFrame();
  ImDrawList* background = ImGui::GetBackgroundDrawList();
  background->AddImage(ImTextureRef(ImTextureID{7}), ImVec2(0, 0), ImVec2(10, 10));
  ImDrawList* foreground = ImGui::GetForegroundDrawList();
  foreground->AddRectFilled(ImVec2(0, 0), ImVec2(50, 50), IM_COL32(255, 0, 0, 255));
  foreground->PushClipRect(ImVec2(10, 20), ImVec2(50, 60));
  foreground->AddImage(ImTextureRef(ImTextureID{9}), ImVec2(10, 20), ImVec2(50, 60));
  // A texture that could not be made draws nothing.
  foreground->AddImage(ImTextureRef(ImTextureID_Invalid), ImVec2(10, 20), ImVec2(50, 60));
  foreground->PopClipRect();
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  // Must come before the walk over the draw calls: the filled rectangle samples the font atlas,
  // which has no texture ID until a renderer has served its request.
  acknowledge.render(data, {});

  std::vector<DrawCall> calls;
  for_each_draw_call(*data, 100, [&](const DrawCall& c) { calls.push_back(c); });
  ASSERT_EQ(calls.size(), 3u);
  // The background list is drawn first. Its one image is a quad of 4 vertices and 6 indices, so
  // the second list starts at vertex 4 and index 6.
  const ImDrawList* first = data->CmdLists[0];
  EXPECT_EQ(calls[0].texture, 7u);
  EXPECT_EQ(calls[0].first_index, 0u);
  EXPECT_EQ(calls[0].base_vertex, 0);
  EXPECT_EQ(calls[0].count, 6u);
  // The second list's offsets start after the first list's vertices and indices.
  EXPECT_EQ(calls[1].base_vertex, first->VtxBuffer.Size);
  EXPECT_EQ(calls[1].first_index, static_cast<uint32_t>(first->IdxBuffer.Size));
  EXPECT_EQ(calls[2].texture, 9u);
  EXPECT_EQ(calls[2].scissor_x, 10);
  EXPECT_EQ(calls[2].scissor_y, 40);
  EXPECT_EQ(calls[2].scissor_w, 40);
  EXPECT_EQ(calls[2].scissor_h, 40);
  // Both calls come from the second list, so the image starts right after the rectangle's indices:
  // 6 + 6 = 12.
  EXPECT_EQ(calls[2].first_index, calls[1].first_index + calls[1].count);
  uint32_t total = 0;
  for (const DrawCall& c : calls) total += c.count;
  EXPECT_EQ(total + 6, static_cast<uint32_t>(data->TotalIdxCount));  // the skipped image's 6
  // The draw data belongs to the context, so it goes after the last read of `data`.
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace plinq
