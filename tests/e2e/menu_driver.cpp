// The menu window with its tray icon and nothing else of the program, for the tray tests: it
// says on stdout when the icon is shown and which tray command came, and ends on "Выход" or a
// stop signal.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/input.h"
#include "platform/platform.h"

int main() {
  using namespace plinq;
  auto system = platform::create_platform();
  auto menu = system->create_menu_window({100, 100, 580, 400}, "quorbel");
  menu->add_tray_icon();
  std::printf("menu ready\n");
  std::fflush(stdout);
  bool shown = false;
  while (system->drain_messages()) {
    if (menu->tray_icon_shown() != shown) {
      shown = !shown;
      std::printf(shown ? "tray shown\n" : "tray gone\n");
    }
    if (TRAY_SHOW_REQUEST.exchange(false)) std::printf("open\n");
    if (OVERLAY_TOGGLE_REQUEST.exchange(false)) std::printf("toggle\n");
    if (TRAY_QUIT_REQUEST.exchange(false)) {
      std::printf("quit\n");
      break;
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  menu->remove_tray_icon();
  std::printf("ended\n");
  // As the program does: no exit handlers under the libraries' threads.
  std::fflush(nullptr);
  std::_Exit(0);
}
