#include "platform/win32/win32_platform.h"

#include <dwmapi.h>

#include <string>
#include <thread>

#include "base/fatal.h"
#include "platform/input.h"
#include "platform/win32/menu_window.h"
#include "platform/win32/overlay_window.h"

namespace plinq::platform::win32 {
namespace {

// The EnumDisplayMonitors callback: appends each monitor's whole rectangle (not its work area)
// to the list behind `data`; one whose information cannot be read is skipped.
BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info))
    reinterpret_cast<std::vector<MonitorRect>*>(data)->push_back(rect_of(info.rcMonitor));
  return TRUE;
}

void declare_dpi_awareness() {
  // Looked up rather than linked, so that a system without the call still starts; the
  // manifest declares the same awareness, which makes this call fail as already set.
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto set = user32 != nullptr ? reinterpret_cast<SetContext>(reinterpret_cast<void (*)()>(
                                     GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                               : nullptr;
  if (set != nullptr) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

}  // namespace

HINSTANCE module_handle() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (module == nullptr) fatal(last_error_text("GetModuleHandleW"));
  return module;
}

HCURSOR arrow_cursor() {
  HCURSOR cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(idc::ARROW));
  if (cursor == nullptr) fatal(last_error_text("LoadCursorW (IDC_ARROW)"));
  return cursor;
}

HICON app_icon() { return LoadIconW(module_handle(), MAKEINTRESOURCEW(1)); }

std::string last_error_text(const char* call) {
  return std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")";
}

void fatal_in_procedure(const char* procedure, const char* what) noexcept {
  fatal(std::string(procedure) + ": " + what);
}

MonitorRect rect_of(const RECT& r) {
  return {static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right),
          static_cast<int32_t>(r.bottom)};
}

double refresh_rate_of(HWND window) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info)) return 0.0;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return 0.0;
  // 0 and 1 stand for the hardware's default rate.
  return mode.dmDisplayFrequency > 1 ? static_cast<double>(mode.dmDisplayFrequency) : 0.0;
}

Win32Platform::Win32Platform() { declare_dpi_awareness(); }

std::unique_ptr<OverlayWindow> Win32Platform::create_overlay_window(const MonitorRect& rect) {
  auto window = std::make_unique<Win32OverlayWindow>(*this, rect);
  overlay_ = window.get();
  return window;
}

std::unique_ptr<MenuWindow> Win32Platform::create_menu_window(const MonitorRect& rect,
                                                              const std::string& title) {
  return std::make_unique<Win32MenuWindow>(rect, title);
}

void Win32Platform::overlay_destroyed(Win32OverlayWindow* window) {
  if (overlay_ == window) overlay_ = nullptr;
}

const std::vector<MonitorRect>& Win32Platform::monitors() {
  monitors_.clear();
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors_));
  return monitors_;
}

MonitorRect Win32Platform::primary_monitor() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

float Win32Platform::ui_scale() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 1.0f;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<float>(dpi) / 96.0f : 1.0f;
}

bool Win32Platform::drain_messages() {
  if (quit_) return false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Posted only when the overlay window is destroyed: the run ends at once.
    if (msg.message == WM_QUIT) {
      quit_ = true;
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void Win32Platform::wait_for_compositor() {
  // Its result is not acted upon: without composition (or under wine) it returns at once, and
  // the pacer's sleep below keeps the loop from spinning.
  DwmFlush();
  const double hz = overlay_ != nullptr ? overlay_->refresh_hz() : 0.0;
  auto sleep = pacer_.wait(FramePacer::Clock::now(), hz);
  if (sleep > FramePacer::Clock::duration::zero()) std::this_thread::sleep_for(sleep);
}

}  // namespace plinq::platform::win32

namespace plinq::platform {

std::unique_ptr<Platform> create_platform() { return std::make_unique<win32::Win32Platform>(); }

}  // namespace plinq::platform
