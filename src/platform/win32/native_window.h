#pragma once
// What the Direct3D 11 renderer needs of a Win32 window: its handle, and a way to have the
// window's present() show the renderer's swap chain. Only the renderer and this backend include
// it; the handle never reaches the core.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace plinq::platform::win32 {

// Shows the frame the renderer drew; the interval is in display refreshes (0: at once).
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void present_frame(unsigned sync_interval) = 0;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual HWND hwnd() const = 0;
  // The renderer that presents into this window, or none (present() then shows nothing).
  void set_presenter(Presenter* presenter) { presenter_ = presenter; }

 protected:
  void present_with(unsigned sync_interval) {
    if (presenter_ != nullptr) presenter_->present_frame(sync_interval);
  }

 private:
  Presenter* presenter_ = nullptr;
};

}  // namespace plinq::platform::win32
