/*
 * Windows made here keep no link back to the platform; its answers come from public fields, read
 * afresh on each call.
 */
#include "platform/null_platform.h"

namespace plinq::platform {

NullPlatform::NullPlatform() : monitor_list{{0, 0, 1920, 1080}} {}

std::unique_ptr<OverlayWindow> NullPlatform::create_overlay_window(const MonitorRect& rect) {
  return std::make_unique<NullOverlayWindow>(rect);
}

std::unique_ptr<MenuWindow> NullPlatform::create_menu_window(const MonitorRect& rect,
                                                             const std::string&) {
  return std::make_unique<NullMenuWindow>(rect);
}

MonitorRect NullPlatform::primary_monitor() {
  // front() on an empty vector is undefined, so an emptied list needs this fallback.
  return monitor_list.empty() ? MonitorRect{0, 0, 1920, 1080} : monitor_list.front();
}

bool NullPlatform::drain_messages() {
  // Counts the closing call too: closed before the first drain gives false with drains at 1.
  ++drains;
  return !closed;
}

}  // namespace plinq::platform
