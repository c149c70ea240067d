#pragma once
// The Direct3D 11 renderer's device, swap chain and how it reaches the screen: DirectComposition
// where it exists, else the window's own flip-model swap chain. Private to the renderer.
#include <d3d11.h>
#include <dcomp.h>
#include <dxgi1_3.h>
#include <wrl/client.h>

#include <cstdint>

#include "gfx/renderer.h"
#include "platform/win32/native_window.h"

namespace plinq {

using Microsoft::WRL::ComPtr;

// A failed call ends the program with its name and result code.
void check_hr(HRESULT hr, const char* call);

struct Renderer::Device final : platform::win32::Presenter {
  Device(platform::GlSurface& surface, uint32_t width, uint32_t height);
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Presents with the window's sync interval; the result is not acted upon.
  void present_frame(unsigned sync_interval) override;
  // New buffers of the new size and a view of the first; a refused resize keeps the old ones.
  void resize(uint32_t width, uint32_t height);

  platform::win32::NativeWindow& window;
  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11DeviceContext> context;
  ComPtr<IDXGISwapChain1> swap_chain;
  ComPtr<ID3D11VertexShader> vertex_shader;
  ComPtr<ID3D11PixelShader> pixel_shader;
  ComPtr<ID3D11InputLayout> input_layout;
  ComPtr<ID3D11Buffer> constant_buffer;
  ComPtr<ID3D11BlendState> blend_state;
  ComPtr<ID3D11RasterizerState> raster_state;
  ComPtr<ID3D11SamplerState> point_sampler;
  ComPtr<ID3D11SamplerState> linear_sampler;
  // Absent when composition is unavailable and the window's own swap chain shows the frames.
  ComPtr<IDCompositionDevice> composition_device;
  ComPtr<IDCompositionTarget> composition_target;
  ComPtr<IDCompositionVisual> composition_visual;
  ComPtr<ID3D11RenderTargetView> render_target_view;
  ComPtr<ID3D11Buffer> vertex_buffer;
  ComPtr<ID3D11Buffer> index_buffer;

 private:
  void make_target_view();
};

}  // namespace plinq
