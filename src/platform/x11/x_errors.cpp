#include "platform/x11/x_errors.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace plinq::platform::x11 {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

struct OwnDisplay {
  Display* display;
  bool tolerant;
};

// Every X call, and so every handler call, is made on the interface thread.
std::vector<OwnDisplay> OWN;
Handler XLIB_DEFAULT = nullptr;  // what Xlib hands back before any handler was set
Handler CHAINED = nullptr;       // another library's, found in place of ours
std::atomic<bool> X_ERROR{false};

int on_x_error(Display* d, XErrorEvent* e) {
  auto own = std::find_if(OWN.begin(), OWN.end(), [&](const OwnDisplay& o) { return o.display == d; });
  // Another library's connection: its own handler knows which of its errors it expects.
  if (own == OWN.end() && CHAINED != nullptr) return CHAINED(d, e);
  if (own != OWN.end() && own->tolerant) return 0;
  if (X_ERROR.exchange(true)) return 0;
  // No protocol requests in a handler: the text comes from Xlib's own tables.
  char text[256] = "";
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "quorbel-plinq: X error: %s (request %u.%u, resource 0x%lx); ending the run\n", text,
               static_cast<unsigned>(e->request_code), static_cast<unsigned>(e->minor_code), e->resourceid);
  std::fflush(stderr);
  return 0;
}

}  // namespace

void install_x_error_handler() {
  const Handler previous = XSetErrorHandler(on_x_error);
  if (XLIB_DEFAULT == nullptr)
    XLIB_DEFAULT = previous;
  else if (previous != on_x_error && previous != XLIB_DEFAULT)
    CHAINED = previous;
}

bool x_error_received() { return X_ERROR.load(std::memory_order_relaxed); }

void own_x_display(Display* display, bool tolerant) {
  forget_x_display(display);
  OWN.push_back({display, tolerant});
}

void forget_x_display(Display* display) {
  std::erase_if(OWN, [&](const OwnDisplay& o) { return o.display == display; });
}

}  // namespace plinq::platform::x11
