/*
 * Draws Dear ImGui frames with Direct3D 11. The constructor builds the state that stays fixed
 * (shaders, input layout, blending, samplers) and keeps it in the shared Device. Each render()
 * then serves the texture requests, grows and fills the vertex and index buffers, clears the
 * target, binds the pipeline and issues the draws. That order matters: draws name textures the
 * requests create, and the pipeline binds buffers that growing may have replaced. A texture id is
 * a view pointer carrying one reference, which release_texture() gives back.
 */
#include <d3d11.h>
#include <d3dcompiler.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "base/fatal.h"
#include "gfx/d3d11_device.h"
#include "gfx/renderer.h"

// The HLSL source is the bytes between these two symbols. Its length comes from their distance, so
// no terminating zero is needed.
extern "C" const unsigned char plinq_draw_hlsl[];
extern "C" const unsigned char plinq_draw_hlsl_end[];

namespace plinq {
namespace {

// set_pipeline() binds the indices as R16_UINT, so wider ones would be read as pairs of wrong
// indices.
static_assert(sizeof(ImDrawIdx) == 2, "the renderer draws 16-bit indices");
static_assert(sizeof(ImDrawVert) == 20, "the renderer's vertex layout is Dear ImGui's default");

constexpr DXGI_FORMAT BACK_BUFFER_FORMAT = DXGI_FORMAT_B8G8R8A8_UNORM;

// The built-in shader pair, "vs" and "ps" (assets/shaders/draw.hlsl).
ComPtr<ID3DBlob> compile_shader(const char* entry, const char* target) {
  ComPtr<ID3DBlob> code, errors;
  const auto size = static_cast<size_t>(plinq_draw_hlsl_end - plinq_draw_hlsl);
  // With no defines and no include handler, the source has to stand alone: an #include in it would
  // fail to compile.
  HRESULT hr = D3DCompile(plinq_draw_hlsl, size, nullptr, nullptr, nullptr, entry, target, 0, 0,
                          &code, &errors);
  if (FAILED(hr)) {
    // A failure may come without a message blob, so the pointer is tested before it is read.
    std::string text = errors ? std::string(static_cast<const char*>(errors->GetBufferPointer()),
                                            errors->GetBufferSize())
                              : "no compiler message";
    fatal(std::string("D3DCompile (") + entry + "): " + text);
  }
  return code;
}

ComPtr<ID3D11Buffer> dynamic_buffer(ID3D11Device* device, uint64_t bytes, UINT bind, const char* what) {
  // ByteWidth has 32 bits, and a larger size would wrap to a small buffer that the upload then
  // overruns: 214748365 vertices of 20 bytes are 4294967300 bytes, which would become 4.
  if (bytes > std::numeric_limits<UINT>::max()) fatal(std::string("CreateBuffer (") + what + "): too large");
  D3D11_BUFFER_DESC desc{};
  desc.ByteWidth = static_cast<UINT>(bytes);
  // Dynamic usage with CPU write access is what permits the WRITE_DISCARD maps in upload() and
  // set_pipeline().
  desc.Usage = D3D11_USAGE_DYNAMIC;
  desc.BindFlags = bind;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  ComPtr<ID3D11Buffer> buffer;
  check_hr(device->CreateBuffer(&desc, nullptr, &buffer), (std::string("CreateBuffer (") + what + ")").c_str());
  return buffer;
}

ComPtr<ID3D11SamplerState> clamped_sampler(ID3D11Device* device, D3D11_FILTER filter) {
  D3D11_SAMPLER_DESC desc{};
  desc.Filter = filter;
  // Clamping keeps the linear filter from mixing in texels of the opposite edge at a texture's
  // border.
  desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
  desc.MaxLOD = D3D11_FLOAT32_MAX;
  ComPtr<ID3D11SamplerState> sampler;
  check_hr(device->CreateSamplerState(&desc, &sampler), "CreateSamplerState");
  return sampler;
}

// The cast takes no reference: the pointer is good only until release_texture() is called for the
// id.
ID3D11ShaderResourceView* view_of(ImTextureID id) {
  return reinterpret_cast<ID3D11ShaderResourceView*>(static_cast<uintptr_t>(id));
}

ImTextureID id_of(ID3D11ShaderResourceView* view) {
  return static_cast<ImTextureID>(reinterpret_cast<uintptr_t>(view));
}

}  // namespace

// The device has to exist before anything else here. The vertex shader's bytecode is used twice,
// for the shader and for checking the input layout against its signature.
Renderer::Renderer(platform::GlSurface& surface, uint32_t width, uint32_t height)
    : d3d_(std::make_unique<Device>(surface, width, height)), width_(width), height_(height) {
  Device& d = *d3d_;
  ComPtr<ID3DBlob> vs = compile_shader("vs", "vs_4_0");
  ComPtr<ID3DBlob> ps = compile_shader("ps", "ps_4_0");
  check_hr(d.device->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), nullptr, &d.vertex_shader),
           "CreateVertexShader");
  check_hr(d.device->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), nullptr, &d.pixel_shader),
           "CreatePixelShader");
  const D3D11_INPUT_ELEMENT_DESC layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(ImDrawVert, pos), D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(ImDrawVert, uv), D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col), D3D11_INPUT_PER_VERTEX_DATA, 0},
  };
  check_hr(d.device->CreateInputLayout(layout, 3, vs->GetBufferPointer(), vs->GetBufferSize(), &d.input_layout),
           "CreateInputLayout");
  // 64 bytes hold the sixteen floats of the projection; Direct3D wants constant buffers in
  // multiples of 16 bytes.
  d.constant_buffer = dynamic_buffer(d.device.Get(), 64, D3D11_BIND_CONSTANT_BUFFER, "constants");

  // Straight-alpha sources written as premultiplied pixels into the premultiplied swap chain.
  D3D11_BLEND_DESC blend{};
  D3D11_RENDER_TARGET_BLEND_DESC& rt = blend.RenderTarget[0];
  rt.BlendEnable = TRUE;
  rt.SrcBlend = D3D11_BLEND_SRC_ALPHA;
  rt.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
  rt.BlendOp = D3D11_BLEND_OP_ADD;
  // Alpha takes ONE where colour takes SRC_ALPHA, because alpha must not be multiplied by itself.
  // Red at alpha 0.5 over clear pixels gives colour 1 x 0.5 = 0.5 and alpha 0.5 x 1 = 0.5, a
  // correct premultiplied pixel; SRC_ALPHA here would leave alpha at 0.25.
  rt.SrcBlendAlpha = D3D11_BLEND_ONE;
  rt.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
  rt.BlendOpAlpha = D3D11_BLEND_OP_ADD;
  rt.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
  check_hr(d.device->CreateBlendState(&blend, &d.blend_state), "CreateBlendState");

  D3D11_RASTERIZER_DESC raster{};
  raster.FillMode = D3D11_FILL_SOLID;
  // Triangles of either winding are drawn, so the order of a shape's corners does not matter.
  raster.CullMode = D3D11_CULL_NONE;
  raster.FrontCounterClockwise = FALSE;
  raster.DepthClipEnable = TRUE;
  // With this on, a draw without a rectangle set shows nothing, which is why draw_commands() sets
  // one before its first draw.
  raster.ScissorEnable = TRUE;
  check_hr(d.device->CreateRasterizerState(&raster, &d.raster_state), "CreateRasterizerState");

  d.point_sampler = clamped_sampler(d.device.Get(), D3D11_FILTER_MIN_MAG_MIP_POINT);
  d.linear_sampler = clamped_sampler(d.device.Get(), D3D11_FILTER_MIN_MAG_MIP_LINEAR);
}

// Releases the textures made for ImGui's requests while the device members still exist. Textures a
// caller got from create_texture() are not in this map and stay the caller's to release.
Renderer::~Renderer() {
  for (auto& [unique_id, id] : request_textures_) release_texture(id);
}

bool Renderer::composed() const { return d3d_->composition_device != nullptr; }

uint32_t Renderer::max_texture_size() const { return D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION; }

void Renderer::resize(uint32_t width, uint32_t height) {
  // An unchanged size leaves the swap chain alone, so callers may pass the current size freely.
  if (width == width_ && height == height_) return;
  d3d_->resize(width, height);
  width_ = width;
  height_ = height;
}

ImTextureID Renderer::create_texture(uint32_t width, uint32_t height, const uint8_t* rgba) {
  // Outside input can ask for any size (a very long name as text): refuse, never fail.
  if (width == 0 || height == 0 || width > max_texture_size() || height > max_texture_size() ||
      rgba == nullptr)
    return ImTextureID_Invalid;
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  // Rows are tightly packed, four bytes a pixel. The size check above keeps width * 4 far from
  // overflowing.
  D3D11_SUBRESOURCE_DATA pixels{rgba, width * 4, 0};
  ComPtr<ID3D11Texture2D> texture;
  check_hr(d3d_->device->CreateTexture2D(&desc, &pixels, &texture), "CreateTexture2D");
  // The view keeps the texture alive; releasing the view releases both.
  ID3D11ShaderResourceView* view = nullptr;
  // The raw pointer keeps the view's single reference, which passes to the caller inside the id.
  check_hr(d3d_->device->CreateShaderResourceView(texture.Get(), nullptr, &view), "CreateShaderResourceView");
  return id_of(view);
}

// Each id is to be released once and must not appear in draw data rendered afterwards.
void Renderer::release_texture(ImTextureID id) {
  if (id == ImTextureID_Invalid) return;
  // The address may come back for another texture, which must start point sampled.
  linear_textures_.erase(id);
  view_of(id)->Release();
}

void Renderer::mark_linear(ImTextureID id) {
  if (id != ImTextureID_Invalid) linear_textures_.insert(id);
}

ImTextureID Renderer::create_request_texture(const ImTextureData& tex) {
  IM_ASSERT(tex.Format == ImTextureFormat_RGBA32 && "the renderer serves RGBA32 textures only");
  // The sizes are signed, so they are tested before the cast, which would turn -1 into 4294967295.
  if (tex.Width <= 0 || tex.Height <= 0) return ImTextureID_Invalid;
  return create_texture(static_cast<uint32_t>(tex.Width), static_cast<uint32_t>(tex.Height), tex.Pixels);
}

void Renderer::update_request_texture(ImTextureID id, const ImTextureData& tex) {
  // The whole texture from the pixels; the update rectangles are not consulted.
  ComPtr<ID3D11Resource> resource;
  // GetResource adds a reference, which the ComPtr drops at the end.
  view_of(id)->GetResource(&resource);
  // A null box means the full texture, so tex must still have the size the texture was created
  // with.
  d3d_->context->UpdateSubresource(resource.Get(), 0, nullptr, tex.Pixels, static_cast<UINT>(tex.Width) * 4, 0);
}

void Renderer::destroy_request_texture(ImTextureID id) { release_texture(id); }

// Capacities count elements, not bytes. A replaced buffer starts without the old contents, which
// is fine because upload() writes the whole frame again.
void Renderer::grow_buffers(const ImDrawData& data) {
  const auto vertices = static_cast<uint64_t>(data.TotalVtxCount);
  const auto indices = static_cast<uint64_t>(data.TotalIdxCount);
  uint64_t v = grown_capacity(vertex_capacity_, vertices, VERTEX_SLACK);
  if (v != vertex_capacity_) {
    d3d_->vertex_buffer = dynamic_buffer(d3d_->device.Get(), v * sizeof(ImDrawVert), D3D11_BIND_VERTEX_BUFFER, "vertices");
    vertex_capacity_ = v;
  }
  uint64_t i = grown_capacity(index_capacity_, indices, INDEX_SLACK);
  if (i != index_capacity_) {
    d3d_->index_buffer = dynamic_buffer(d3d_->device.Get(), i * sizeof(ImDrawIdx), D3D11_BIND_INDEX_BUFFER, "indices");
    index_capacity_ = i;
  }
}

void Renderer::upload(const ImDrawData& data) {
  ID3D11DeviceContext* ctx = d3d_->context.Get();
  D3D11_MAPPED_SUBRESOURCE vtx{}, idx{};
  // Discarding gives fresh memory instead of waiting for the GPU to finish with the last frame's
  // data. Both buffers are mapped together because copy_draw_lists() fills both in one call.
  check_hr(ctx->Map(d3d_->vertex_buffer.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &vtx), "Map (vertices)");
  check_hr(ctx->Map(d3d_->index_buffer.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &idx), "Map (indices)");
  copy_draw_lists(data, static_cast<ImDrawVert*>(vtx.pData), static_cast<ImDrawIdx*>(idx.pData));
  ctx->Unmap(d3d_->vertex_buffer.Get(), 0);
  ctx->Unmap(d3d_->index_buffer.Get(), 0);
}

// Binds everything anew each frame, so a buffer replaced by grow_buffers() is picked up and
// nothing depends on bindings left from before.
void Renderer::set_pipeline() {
  Device& d = *d3d_;
  ID3D11DeviceContext* ctx = d.context.Get();
  // A zero size counts as 1 to avoid dividing by zero. At 800 x 600, pixel (200, 150) lands at
  // (400/800 - 1, 1 - 300/600) = (-0.5, 0.5).
  const float w = static_cast<float>(width_ > 0 ? width_ : 1);
  const float h = static_cast<float>(height_ > 0 ? height_ : 1);
  // Column-major: pixel (x, y) to clip space (2x/w - 1, 1 - 2y/h, 0.5, 1).
  const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 0.5f, 0, -1, 1, 0.5f, 1};
  D3D11_MAPPED_SUBRESOURCE mapped{};
  check_hr(ctx->Map(d.constant_buffer.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map (constants)");
  std::memcpy(mapped.pData, projection, sizeof projection);
  ctx->Unmap(d.constant_buffer.Get(), 0);

  const UINT stride = sizeof(ImDrawVert), offset = 0;
  ctx->IASetInputLayout(d.input_layout.Get());
  ctx->IASetVertexBuffers(0, 1, d.vertex_buffer.GetAddressOf(), &stride, &offset);
  ctx->IASetIndexBuffer(d.index_buffer.Get(), DXGI_FORMAT_R16_UINT, 0);
  ctx->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  ctx->VSSetShader(d.vertex_shader.Get(), nullptr, 0);
  ctx->VSSetConstantBuffers(0, 1, d.constant_buffer.GetAddressOf());
  ctx->PSSetShader(d.pixel_shader.Get(), nullptr, 0);
  // draw_commands() assumes the point sampler is bound when it starts; the two have to change
  // together.
  ctx->PSSetSamplers(0, 1, d.point_sampler.GetAddressOf());
  const float blend_factor[4] = {0, 0, 0, 0};
  ctx->OMSetBlendState(d.blend_state.Get(), blend_factor, 0xFFFFFFFF);
  ctx->RSSetState(d.raster_state.Get());
}

void Renderer::draw_commands(const ImDrawData& data) {
  ID3D11DeviceContext* ctx = d3d_->context.Get();
  // Mirrors the sampler set_pipeline() just bound. A wrong start value would skip a needed switch.
  bool linear = false;
  ImTextureID bound = ImTextureID_Invalid;
  // Nothing matches the first call's rectangle: it is always set.
  std::optional<ScissorRect> scissor;
  for_each_draw_call(data, height_, [&](const DrawCall& call) {
    // State is set only when it changes between calls: a frame's calls nearly all share one
    // rectangle and one texture, and a software driver (as under wine) pays for every set.
    if (call.clip != scissor) {
      const D3D11_RECT rect{call.clip.left, call.clip.top, call.clip.right, call.clip.bottom};
      ctx->RSSetScissorRects(1, &rect);
      scissor = call.clip;
    }
    // Direct3D keeps the filter in the sampler slot, not in the texture, so it is looked up for
    // every call.
    const bool want_linear = linear_textures_.count(call.texture) != 0;
    if (want_linear != linear) {
      ctx->PSSetSamplers(0, 1, (want_linear ? d3d_->linear_sampler : d3d_->point_sampler).GetAddressOf());
      linear = want_linear;
    }
    if (call.texture != bound) {
      ID3D11ShaderResourceView* view = view_of(call.texture);
      ctx->PSSetShaderResources(0, 1, &view);
      bound = call.texture;
    }
    // The base vertex is added to each 16-bit index, so a frame may hold more than 65536 vertices:
    // index 10 with base 70000 reads vertex 70010.
    ctx->DrawIndexed(call.count, call.first_index, call.base_vertex);
  });
}

void Renderer::render(ImDrawData* draw_data, const ClearColor& clear) {
  if (draw_data != nullptr) {
    serve_texture_requests(draw_data->Textures, request_textures_, *this);
    grow_buffers(*draw_data);
    // An empty frame skips the upload, as there may be no buffers to map yet.
    if (draw_data->TotalVtxCount > 0 && draw_data->TotalIdxCount > 0) upload(*draw_data);
  }

  ID3D11DeviceContext* ctx = d3d_->context.Get();
  ID3D11RenderTargetView* target = d3d_->render_target_view.Get();
  // Bound every frame, because presenting a flip-model swap chain unbinds its back buffer. Without
  // a depth buffer, later draws cover earlier ones.
  ctx->OMSetRenderTargets(1, &target, nullptr);
  ctx->ClearRenderTargetView(target, clear.data());
  D3D11_VIEWPORT viewport{0, 0, static_cast<float>(width_), static_cast<float>(height_), 0, 1};
  ctx->RSSetViewports(1, &viewport);
  // A frame with nothing to draw still ends up cleared.
  if (draw_data == nullptr || draw_data->TotalIdxCount == 0) return;

  set_pipeline();
  draw_commands(*draw_data);
}

std::vector<uint8_t> Renderer::read_back() {
  Device& d = *d3d_;
  ComPtr<ID3D11Texture2D> back;
  check_hr(d.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back)), "GetBuffer (read back)");
  D3D11_TEXTURE2D_DESC desc{};
  // Starting from the back buffer's own description gives the copy the same size and format, as
  // CopyResource requires; the changes below make it a texture the CPU can read.
  back->GetDesc(&desc);
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  desc.MiscFlags = 0;
  ComPtr<ID3D11Texture2D> staging;
  check_hr(d.device->CreateTexture2D(&desc, nullptr, &staging), "CreateTexture2D (read back)");
  d.context->CopyResource(staging.Get(), back.Get());
  D3D11_MAPPED_SUBRESOURCE mapped{};
  // Waits until the GPU has finished the copy.
  check_hr(d.context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), "Map (read back)");
  std::vector<uint8_t> pixels(static_cast<size_t>(desc.Width) * desc.Height * 4);
  for (UINT y = 0; y < desc.Height; ++y) {
    // The driver may pad rows, so source and output step differently: at width 100 with a pitch of
    // 512, row 2 starts at byte 1024 here but at 800 in the output.
    const auto* row = static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch;
    uint8_t* out = pixels.data() + static_cast<size_t>(y) * desc.Width * 4;
    for (UINT x = 0; x < desc.Width; ++x) {
      // The back buffer holds BGRA.
      out[4 * x + 0] = row[4 * x + 2];
      out[4 * x + 1] = row[4 * x + 1];
      out[4 * x + 2] = row[4 * x + 0];
      // Alpha is copied and the colours stay premultiplied by it.
      out[4 * x + 3] = row[4 * x + 3];
    }
  }
  d.context->Unmap(staging.Get(), 0);
  static_assert(BACK_BUFFER_FORMAT == DXGI_FORMAT_B8G8R8A8_UNORM);
  return pixels;
}

}  // namespace plinq
