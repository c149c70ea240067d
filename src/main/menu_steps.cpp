#include "main/menu_steps.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "data/stream.h"

namespace plinq {

namespace {

constexpr std::chrono::seconds LOADING_LIMIT{20};
constexpr float MAP_SIZE_WEIGHT = 12;

}  // namespace

float loading_share(uint32_t total, size_t map_sizes) {
  const float t = static_cast<float>(total);
  return t / (t + MAP_SIZE_WEIGHT * static_cast<float>(map_sizes));
}

float loading_progress(uint32_t total, uint32_t pending, float share) {
  if (total == 0) return share;
  const float done = (static_cast<float>(total) - static_cast<float>(pending)) / static_cast<float>(total);
  return std::clamp(done, 0.0f, 1.0f) * share;
}

bool run_loading_screen(const LoadingParts& p) {
  auto pending = [&] { return p.overlay_textures.pending() + p.menu.textures->pending(); };
  const uint32_t total = std::max<uint32_t>(pending(), 1);
  const std::vector<uint32_t> sizes = p.menu.preview_map_sizes(p.settings);
  const float share = loading_share(total, sizes.size());

  const auto start = p.now();
  auto in_time = [&] {
    const auto t = p.now();
    return t <= start || std::chrono::duration_cast<std::chrono::seconds>(t - start) < LOADING_LIMIT;
  };
  while (pending() > 0 && in_time()) {
    // A closed overlay or a stop signal ends the run now; the caller saves.
    if (!p.platform.drain_messages()) return false;
    p.overlay_textures.poll();
    p.menu.loading_frame(loading_progress(total, pending(), share), p.overlay_ctx);
    p.platform.wait_for_compositor();
  }
  if (!p.menu.load_map_sizes(sizes, share, p.overlay_ctx)) return false;
  const Json& code = p.settings.get("code");
  if (!code.is_string() || code.get_ref<const std::string&>().empty()) open_code_dialog(p.menu, p.settings);
  return true;
}

MenuSteps::MenuSteps(Menu& menu, std::shared_ptr<StreamState> stream, std::shared_ptr<StreamGeneration> generation,
                     std::string default_base)
    : menu_(menu), stream_(std::move(stream)), generation_(std::move(generation)),
      default_base_(std::move(default_base)) {}

void MenuSteps::pump(SettingsStore& settings) { menu_.pump(settings); }

void MenuSteps::frame(SettingsStore& settings, ImGuiContext* overlay_ctx) {
  // Three short looks at the stream state, each copying only.
  std::string_view status;
  {
    std::lock_guard lock(stream_->mutex);
    status = stream_status_text(*stream_);
  }
  SnapshotRef snapshot;
  {
    std::lock_guard lock(stream_->mutex);
    snapshot = stream_->snapshot;
  }
  {
    std::lock_guard lock(stream_->mutex);
    const std::string& base = posts_base(*stream_, default_base_);
    if (base != menu_.served_base) menu_.served_base = base;
  }
  menu_.frame(settings, status, overlay_ctx, std::move(snapshot));

  // A new code always starts on the default base, never where the old stream was redirected.
  if (menu_.new_code) {
    std::string code = std::move(*menu_.new_code);
    menu_.new_code.reset();
    spawn_watch_stream(default_base_, std::move(code), stream_, generation_);
  }
}

bool MenuSteps::quit(SettingsStore& settings) {
  if (!menu_.quit_request) return false;
  menu_.remove_tray_icon();
  settings.save();
  return true;
}

bool MenuSteps::take_calibration_request() { return std::exchange(menu_.calib_request, false); }

void MenuSteps::calibration_started() {
  // A quit the menu is already fading out for goes on.
  if (menu_.visible && menu_.show_request != SHOW_QUIT) menu_.show_request = SHOW_HIDE;
}

void MenuSteps::calibration_ended() {
  // Shown as the tray's "Открыть" shows it, but a quit asked for meanwhile goes on.
  const bool quitting = menu_.show_request == SHOW_QUIT;
  menu_.show_menu();
  if (quitting) menu_.show_request = SHOW_QUIT;
}

}  // namespace plinq
