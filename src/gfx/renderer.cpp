/*
 * Draws Dear ImGui frames with OpenGL 3.3. The constructor builds one program, one vertex array
 * and two buffers that every frame reuses. Each frame serves texture requests first, then grows
 * and fills the buffers, clears the window and replays the draw commands, setting scissor and
 * texture only when they change. Public methods that call GL make the surface's context current
 * first; the private helpers rely on that having been done. Set-up and allocation failures are
 * fatal, while a texture of an unusable size is merely refused.
 */
#include "gfx/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fatal.h"

namespace plinq {
namespace {

// Tied to GL_UNSIGNED_SHORT in render(): another index size would make GL misread the index
// buffer.
static_assert(sizeof(ImDrawIdx) == 2, "the renderer draws 16-bit indices");
static_assert(sizeof(ImDrawVert) == 20, "the renderer's vertex layout is Dear ImGui's default");

// The locations 0, 1 and 2 are the attribute numbers the constructor sets up, so change both
// together.
constexpr const char* VERTEX_SHADER = R"(#version 330 core
uniform mat4 projection;
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
out vec2 frag_uv;
out vec4 frag_color;
void main() {
  frag_uv = uv;
  frag_color = color;
  gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

constexpr const char* FRAGMENT_SHADER = R"(#version 330 core
uniform sampler2D tex;
in vec2 frag_uv;
in vec4 frag_color;
out vec4 out_color;
void main() {
  out_color = frag_color * texture(tex, frag_uv);
}
)";

// Only where a call can fail for a reason other than misuse (memory, a refused object).
void check_gl(const char* call) {
  // GL keeps an error until it is asked for, so the one found here may come from an earlier
  // unchecked call than the one named in the message.
  GLenum err = glGetError();
  if (err == GL_NO_ERROR) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", err);
  fatal(std::string(call) + ": GL error " + code);
}

GLuint compile(GLenum stage, const char* source, const char* name) {
  GLuint shader = glCreateShader(stage);
  if (shader == 0) fatal(std::string("glCreateShader (") + name + ")");
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    fatal(std::string("glCompileShader (") + name + "): " + log);
  }
  return shader;
}

// Undoes the cast in create_texture: a texture id is the GL name itself, and GL never hands out
// name 0, which is the invalid id.
GLuint to_name(ImTextureID id) { return static_cast<GLuint>(id); }

}  // namespace

Renderer::Renderer(platform::GlSurface& surface, uint32_t width, uint32_t height)
    : surface_(surface), width_(width), height_(height) {
  surface_.make_current();
  // epoxy gives the version as ten times the major plus the minor, so 33 is 3.3 and 46 prints as
  // 4.6.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33)
    fatal("OpenGL 3.3 core context: the context offers version " +
          std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10));
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // With a limit of 0, create_texture refuses every size.
  max_texture_size_ = max_size > 0 ? static_cast<uint32_t>(max_size) : 0;

  GLuint vs = compile(GL_VERTEX_SHADER, VERTEX_SHADER, "vertex");
  GLuint fs = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER, "fragment");
  program_ = glCreateProgram();
  if (program_ == 0) fatal("glCreateProgram");
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    fatal(std::string("glLinkProgram: ") + log);
  }
  // The linked program keeps its own code. A shader still attached would outlive glDeleteShader
  // until the program went, so detaching comes first.
  glDetachShader(program_, vs);
  glDetachShader(program_, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  projection_location_ = glGetUniformLocation(program_, "projection");
  glUseProgram(program_);
  // glUniform1i writes to the program in use, hence glUseProgram above. Unit 0 is the one
  // set_pipeline makes active.
  glUniform1i(glGetUniformLocation(program_, "tex"), 0);

  glGenVertexArrays(1, &vertex_array_);
  glGenBuffers(1, &vertex_buffer_);
  glGenBuffers(1, &index_buffer_);
  check_gl("glGenVertexArrays/glGenBuffers");
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  // The vertex array records this index buffer binding, so the vertex array has to be bound before
  // it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
  const GLsizei stride = sizeof(ImDrawVert);
  glEnableVertexAttribArray(0);
  // Each attribute remembers the buffer bound to GL_ARRAY_BUFFER at this call, and the pointer is
  // a byte offset into it. grow_buffers reallocates under the same buffer name, so this set-up
  // stays valid.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // GL_TRUE scales the bytes to 0..1, so a channel of 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  check_gl("glVertexAttribPointer");
}

Renderer::~Renderer() {
  surface_.make_current();
  // Holds just the textures made for Dear ImGui's requests. Those made by calling create_texture
  // directly are not tracked here, and their callers release them.
  for (auto& [unique_id, id] : request_textures_) {
    GLuint name = to_name(id);
    glDeleteTextures(1, &name);
  }
  glDeleteBuffers(1, &vertex_buffer_);
  glDeleteBuffers(1, &index_buffer_);
  glDeleteVertexArrays(1, &vertex_array_);
  glDeleteProgram(program_);
}

void Renderer::resize(uint32_t width, uint32_t height) {
  // The window's default framebuffer follows the window; only the drawing size is ours.
  width_ = width;
  height_ = height;
}

ImTextureID Renderer::create_texture(uint32_t width, uint32_t height, const uint8_t* rgba) {
  // Outside input can ask for any size (a very long name as text): refuse, never fail.
  if (width == 0 || height == 0 || width > max_texture_size_ || height > max_texture_size_ ||
      rgba == nullptr)
    return ImTextureID_Invalid;
  surface_.make_current();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // GL's default minifying filter needs mipmaps. With only level 0 uploaded, the texture would be
  // incomplete and not sample its pixels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Rows are tightly packed. At four bytes a pixel each row is a multiple of 4 long, so this
  // alignment adds no padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // GL has read the pixels by the time this returns, so the caller may free them afterwards.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  check_gl("glTexImage2D");
  if (name == 0) fatal("glGenTextures");
  return static_cast<ImTextureID>(name);
}

void Renderer::release_texture(ImTextureID id) {
  if (id == ImTextureID_Invalid) return;
  surface_.make_current();
  GLuint name = to_name(id);
  glDeleteTextures(1, &name);
}

void Renderer::mark_linear(ImTextureID id) {
  if (id == ImTextureID_Invalid) return;
  surface_.make_current();
  // The filter is state of the bound texture, so this leaves the texture bound on the active unit.
  // render() assumes nothing about earlier bindings.
  glBindTexture(GL_TEXTURE_2D, to_name(id));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

ImTextureID Renderer::create_request_texture(const ImTextureData& tex) {
  IM_ASSERT(tex.Format == ImTextureFormat_RGBA32 && "the renderer serves RGBA32 textures only");
  // Dear ImGui's sizes are signed: checked before the casts, a negative one cannot turn into a
  // huge unsigned size.
  if (tex.Width <= 0 || tex.Height <= 0) return ImTextureID_Invalid;
  return create_texture(static_cast<uint32_t>(tex.Width), static_cast<uint32_t>(tex.Height),
                        tex.Pixels);
}

// Runs inside render(), which has made the context current. It rewrites the existing storage
// without reallocating, so the texture must still have the size it was created with.
void Renderer::update_request_texture(ImTextureID id, const ImTextureData& tex) {
  // The whole texture from the pixels; the update rectangles are not consulted.
  glBindTexture(GL_TEXTURE_2D, to_name(id));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex.Width, tex.Height, GL_RGBA, GL_UNSIGNED_BYTE,
                  tex.Pixels);
}

void Renderer::destroy_request_texture(ImTextureID id) { release_texture(id); }

void Renderer::grow_buffers(const ImDrawData& data) {
  const auto vertices = static_cast<uint64_t>(data.TotalVtxCount);
  const auto indices = static_cast<uint64_t>(data.TotalIdxCount);
  // From capacity 0, 100 vertices give 4196, and nothing is reallocated until a frame needs more
  // than that.
  uint64_t v = grown_capacity(vertex_capacity_, vertices, VERTEX_SLACK);
  if (v != vertex_capacity_) {
    vertex_capacity_ = v;
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    // Allocates without contents; upload fills the buffer in the same frame.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v * sizeof(ImDrawVert)), nullptr,
                 GL_STREAM_DRAW);
    check_gl("glBufferData (vertices)");
  }
  uint64_t i = grown_capacity(index_capacity_, indices, INDEX_SLACK);
  if (i != index_capacity_) {
    index_capacity_ = i;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(i * sizeof(ImDrawIdx)),
                 nullptr, GL_STREAM_DRAW);
    check_gl("glBufferData (indices)");
  }
}

void Renderer::upload(const ImDrawData& data) {
  // Invalidating drops the old contents, so the driver need not wait for a frame still being drawn
  // from them. Mapping a zero length is a GL error, which is why render() uploads only when both
  // counts are above zero.
  const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  auto* vtx = static_cast<ImDrawVert*>(glMapBufferRange(
      GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.TotalVtxCount * sizeof(ImDrawVert)), access));
  if (vtx == nullptr) fatal("glMapBufferRange (vertices)");
  auto* idx = static_cast<ImDrawIdx*>(glMapBufferRange(
      GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.TotalIdxCount * sizeof(ImDrawIdx)),
      access));
  if (idx == nullptr) fatal("glMapBufferRange (indices)");
  copy_draw_lists(data, vtx, idx);
  // Both buffers must be unmapped before the draw calls read them.
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

void Renderer::set_pipeline() {
  // A window of zero size counts as one pixel, which avoids dividing by zero.
  const float w = static_cast<float>(width_ > 0 ? width_ : 1);
  const float h = static_cast<float>(height_ > 0 ? height_ : 1);
  // Column-major: pixel (x, y) to clip space (2x/w - 1, 1 - 2y/h).
  const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0,
                                0,        0, 0.5f, 0, -1, 1,      0.5f, 1};
  glUseProgram(program_);
  glUniformMatrix4fv(projection_location_, 1, GL_FALSE, projection);
  glBindVertexArray(vertex_array_);
  glActiveTexture(GL_TEXTURE0);
  // Straight-alpha sources written as premultiplied pixels.
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Colour is multiplied by its alpha, but alpha itself is not: half-transparent white over a
  // cleared window gives 0.5 in all four channels. With GL_SRC_ALPHA for alpha too, it would store
  // 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
}

std::vector<uint8_t> Renderer::read_back() {
  surface_.make_current();
  std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads the back buffer, so call it before presenting: a swap leaves the contents there
  // undefined.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA,
               GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom to top.
  const size_t row = static_cast<size_t>(width_) * 4;
  // Swaps rows from both ends towards the middle. With three rows, 0 and 2 trade places and 1
  // stays; a height of 0 or 1 swaps nothing.
  for (size_t top = 0, bottom = height_ > 0 ? height_ - 1 : 0; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(top * row),
                     pixels.begin() + static_cast<ptrdiff_t>((top + 1) * row),
                     pixels.begin() + static_cast<ptrdiff_t>(bottom * row));
  return pixels;
}

void Renderer::render(ImDrawData* draw_data, const ClearColor& clear) {
  surface_.make_current();
  // Must come before the draw calls are built, since they read the texture ids that this step
  // assigns.
  if (draw_data != nullptr) serve_texture_requests(draw_data->Textures, request_textures_, *this);
  if (draw_data != nullptr) grow_buffers(*draw_data);
  if (draw_data != nullptr && draw_data->TotalVtxCount > 0 && draw_data->TotalIdxCount > 0)
    upload(*draw_data);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  // The clear covers the whole target whatever scissor the last frame left.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  if (draw_data == nullptr || draw_data->TotalIdxCount == 0) return;

  set_pipeline();
  ImTextureID bound = ImTextureID_Invalid;
  // No call has a negative scissor width, so the first one always differs and sets the scissor.
  // Likewise no call carries the invalid texture, so the first one always binds its own.
  std::array<int32_t, 4> scissor{-1, -1, -1, -1};
  for_each_draw_call(*draw_data, height_, [&](const DrawCall& call) {
    // Set only when it changes: a software GL (llvmpipe, as under Xvfb) pays for every set, and a
    // frame's calls nearly all share one rectangle.
    const std::array<int32_t, 4> wanted{call.scissor_x, call.scissor_y, call.scissor_w, call.scissor_h};
    if (wanted != scissor) {
      glScissor(call.scissor_x, call.scissor_y, call.scissor_w, call.scissor_h);
      scissor = wanted;
    }
    if (call.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, to_name(call.texture));
      bound = call.texture;
    }
    // The start is a byte offset: first index 300 is byte 600. GL adds base_vertex to each 16-bit
    // index, which lets later lists reach vertices beyond 65,535.
    glDrawElementsBaseVertex(
        GL_TRIANGLES, static_cast<GLsizei>(call.count), GL_UNSIGNED_SHORT,
        reinterpret_cast<void*>(static_cast<uintptr_t>(call.first_index) * sizeof(ImDrawIdx)),
        call.base_vertex);
  });
}

}  // namespace plinq
