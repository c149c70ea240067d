// The loading screen in the menu window: the title bar, the pulsing product word and a thin bar
// that eases toward the progress main hands in; then the map picture made ready at every size
// the page previews will ask for.
#include <chrono>
#include <cmath>

#include "gfx/texture_store.h"
#include "menu/menu.h"
#include "platform/input.h"

namespace plinq {

namespace {

using std::chrono::seconds;

constexpr std::string_view MAP_PICTURE = "map.jpg";
// The scaling phase's own budget, and the whole second phase's with the bar's run to the end.
constexpr seconds MAP_PHASE_LIMIT{15}, LOADING_END_LIMIT{16};

bool within(Menu::Instant start, Menu::Instant t, seconds limit) {
  // An earlier reading counts as no time at all.
  return t <= start || std::chrono::duration_cast<seconds>(t - start) < limit;
}

}  // namespace

void Menu::loading_frame(float progress, ImGuiContext* main_ctx) {
  textures->poll();
  ImGui::SetCurrentContext(imgui_ctx);
  const Instant t = now();
  const float dt = std::max(frame_seconds(t), 0.0001f);
  ImGui::GetIO().DeltaTime = dt;
  loading_shown += (progress - loading_shown) * (1 - std::exp(-dt / 0.18f));

  // Anywhere left of the window controls drags the window while it loads.
  // Taken as the menu frame takes it, so that no press made while loading waits for the menu.
  const bool held = MENU_MOUSE_PRESSES.frame_state(mouse_was_down, MENU_MOUSE_DOWN.load());
  if (!held) {
    window_drag.reset();
  } else if (!mouse_was_down) {
    const platform::PixelPoint c = window->cursor_in_client();
    if (static_cast<float>(c.x) / scale < 856) window_drag.emplace(c.x, c.y);
  }
  mouse_was_down = held;
  if (window_drag) follow_window_drag();

  ImGui::NewFrame();
  draw_list = ImGui::GetForegroundDrawList();
  alpha = 1;
  input_blocked = true;  // the pill and the window controls do not react while loading
  background();
  title_bar(dt);
  pulsing_word(t, 1);
  alpha = 1;
  rect(420, 318, 540, 320, 0xFFFFFF, alpha_byte(20), 1);
  rect(420, 318, 420 + 120 * clampf(loading_shown, 0, 1), 320, 0xE07F4F, alpha_byte(255), 1);
  input_blocked = false;
  render_and_present(main_ctx);
}

bool Menu::load_map_sizes(std::span<const uint32_t> sizes, float share, ImGuiContext* main_ctx) {
  Receiver<ScaledImage> answers = textures->prescale(MAP_PICTURE, sizes);
  const Instant start = now();
  const size_t n = sizes.size();
  size_t done = 0;
  // Ends early when the channel closes: every worker has answered, or none was started because
  // the map picture never loaded.
  bool open = n > 0;
  while (open && done < n && within(start, now(), MAP_PHASE_LIMIT)) {
    if (!platform->drain_messages()) return false;
    ScaledImage answer;
    RecvStatus got;
    while ((got = answers.try_recv(answer)) == RecvStatus::Ok) {
      const auto& [side, picture] = answer;
      ++done;
      if (picture.width != side || picture.height != side) continue;  // nothing usable came back
      ImTextureID id = renderer->create_texture(side, side, picture.pixels.data());
      textures->sized_texture_insert(*renderer, SizedImageKey{std::string(MAP_PICTURE), side, side, false}, id);
    }
    open = got != RecvStatus::Closed;
    loading_frame(share + static_cast<float>(done) * (1 - share) / static_cast<float>(n), main_ctx);
    platform->wait_for_compositor();
  }
  while (loading_shown < 0.995f && within(start, now(), LOADING_END_LIMIT)) {
    if (!platform->drain_messages()) return false;
    loading_frame(1, main_ctx);
    platform->wait_for_compositor();
  }
  const Instant t = now();
  started_at = t;
  page_switched_at = t;
  last_frame = t;
  return true;
}

}  // namespace plinq
