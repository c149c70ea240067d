/*
 * Brings up a Direct3D 11 device with a two-buffer swap chain for one window and carries its
 * frames to the screen. The constructor tries DirectComposition first and falls back to a chain
 * bound to the window; either way it then makes a view of buffer 0 and registers itself as the
 * window's presenter. After that, present_frame shows what was drawn, and resize replaces the
 * buffers and remakes the view. Setup calls without a substitute go through check_hr, which ends
 * the program on failure.
 */
#include "gfx/d3d11_device.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "base/fatal.h"

namespace plinq {
namespace {

constexpr DXGI_FORMAT BACK_BUFFER_FORMAT = DXGI_FORMAT_B8G8R8A8_UNORM;
constexpr UINT BUFFER_COUNT = 2;

// Missing composition is reported once, however many windows there are.
std::atomic<bool> FALLBACK_REPORTED{false};

std::string hr_text(HRESULT hr) {
  // Ten characters and the terminator fit; E_FAIL, for example, prints as 0x80004005.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return code;
}

// The pointer form of dynamic_cast yields null instead of throwing, so a foreign surface ends with
// a readable message. This runs in the constructor's initialiser, before any Direct3D call.
platform::win32::NativeWindow& native_window_of(platform::GlSurface& surface) {
  auto* window = dynamic_cast<platform::win32::NativeWindow*>(&surface);
  if (window == nullptr) fatal("Renderer: the surface is not a window of the Win32 platform");
  return *window;
}

// Both presentation paths share this description and differ only in alpha mode. Flip-model chains
// need at least two buffers and take no multisampling, hence a sample count of 1.
DXGI_SWAP_CHAIN_DESC1 chain_desc(uint32_t width, uint32_t height, DXGI_ALPHA_MODE alpha) {
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = width;
  desc.Height = height;
  desc.Format = BACK_BUFFER_FORMAT;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = BUFFER_COUNT;
  desc.Scaling = DXGI_SCALING_STRETCH;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = alpha;
  return desc;
}

}  // namespace

// FAILED looks at the sign bit, so success codes such as S_FALSE pass.
void check_hr(HRESULT hr, const char* call) {
  if (FAILED(hr)) fatal(std::string(call) + ": HRESULT " + hr_text(hr));
}

Renderer::Device::Device(platform::GlSurface& surface, uint32_t width, uint32_t height)
    : window(native_window_of(surface)) {
  // Only the factory's DXGI 1.2 calls are made, so that interface is asked for.
  ComPtr<IDXGIFactory2> factory;
  check_hr(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)), "CreateDXGIFactory2");
  ComPtr<IDXGIAdapter1> adapter;
  check_hr(factory->EnumAdapters1(0, &adapter), "EnumAdapters1");
  const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
  // An explicitly chosen adapter requires the UNKNOWN driver type; naming a hardware type beside
  // it is rejected. With one feature level listed, an adapter below 11_0 fails here.
  check_hr(D3D11CreateDevice(adapter.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr,
                             D3D11_CREATE_DEVICE_BGRA_SUPPORT, &level, 1, D3D11_SDK_VERSION, &device,
                             nullptr, &context),
           "D3D11CreateDevice");
  ComPtr<IDXGIDevice> dxgi;
  check_hr(device.As(&dxgi), "QueryInterface (IDXGIDevice)");

  // A premultiplied swap chain that the desktop compositor blends over what lies beneath.
  std::string failed;
  const DXGI_SWAP_CHAIN_DESC1 composed = chain_desc(width, height, DXGI_ALPHA_MODE_PREMULTIPLIED);
  // Keeps the first failure only and returns false from then on. Together with && this stops the
  // chain, so when DCompositionCreateDevice fails, the next argument never dereferences a null
  // composition_device.
  auto step = [&](HRESULT hr, const char* call) {
    if (FAILED(hr) && failed.empty()) failed = std::string(call) + ": HRESULT " + hr_text(hr);
    return failed.empty();
  };
  step(factory->CreateSwapChainForComposition(device.Get(), &composed, nullptr, &swap_chain),
       "CreateSwapChainForComposition") &&
      step(DCompositionCreateDevice(dxgi.Get(), IID_PPV_ARGS(&composition_device)),
           "DCompositionCreateDevice") &&
      step(composition_device->CreateTargetForHwnd(window.hwnd(), TRUE, &composition_target),
           "CreateTargetForHwnd") &&
      step(composition_device->CreateVisual(&composition_visual), "CreateVisual") &&
      step(composition_visual->SetContent(swap_chain.Get()), "SetContent") &&
      step(composition_target->SetRoot(composition_visual.Get()), "SetRoot") &&
      step(composition_device->Commit(), "Commit");

  if (!failed.empty()) {
    // No composition (as under wine): the window's own flip-model swap chain, which cannot be
    // see-through, so its alpha is ignored.
    composition_visual.Reset();
    composition_target.Reset();
    composition_device.Reset();
    // A later step may have failed after this chain was made. It belongs to composition and cannot
    // be bound to the window, so a new one replaces it.
    swap_chain.Reset();
    if (!FALLBACK_REPORTED.exchange(true))
      std::fprintf(stderr, "quorbel-plinq: no DirectComposition (%s); presenting through the window's own swap chain\n",
                   failed.c_str());
    const DXGI_SWAP_CHAIN_DESC1 own = chain_desc(width, height, DXGI_ALPHA_MODE_IGNORE);
    check_hr(factory->CreateSwapChainForHwnd(device.Get(), window.hwnd(), &own, nullptr, nullptr, &swap_chain),
             "CreateSwapChainForHwnd");
  }
  make_target_view();
  // Registered last, because the window may call present_frame once it has the pointer, and by
  // then the chain and the view exist.
  window.set_presenter(this);
}

Renderer::Device::~Device() {
  // The window must drop its pointer before this object goes. ClearState then releases what the
  // context still has bound.
  window.set_presenter(nullptr);
  context->ClearState();
}

void Renderer::Device::make_target_view() {
  ComPtr<ID3D11Texture2D> back;
  check_hr(swap_chain->GetBuffer(0, IID_PPV_ARGS(&back)), "GetBuffer");
  check_hr(device->CreateRenderTargetView(back.Get(), nullptr, &render_target_view), "CreateRenderTargetView");
}

void Renderer::Device::present_frame(unsigned sync_interval) { swap_chain->Present(sync_interval, 0); }

void Renderer::Device::resize(uint32_t width, uint32_t height) {
  // ResizeBuffers is refused while anything still refers to a back buffer: the view here, the
  // context's bindings, or releases that Direct3D has deferred, which Flush pushes through.
  // ClearState also wipes the rest of the pipeline state, so it has to be bound again before the
  // next draw.
  render_target_view.Reset();
  context->ClearState();
  context->Flush();
  // Refused: the old buffers stay and a view of the first is made as usual.
  swap_chain->ResizeBuffers(BUFFER_COUNT, width, height, BACK_BUFFER_FORMAT, 0);
  make_target_view();
}

}  // namespace plinq
