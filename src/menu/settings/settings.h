#pragma once
// The settings page's helpers: the monitor choices and what the code dialog accepts. The dialog's
// state is part of the Menu record (menu.h); the page, the hot-key rows and the dialog are Menu's
// own calls.
//
// Interface thread only.
#include <span>
#include <string_view>
#include <vector>

#include "menu/menu.h"

namespace plinq {

// One option per monitor in the platform's order: value "0", "1", ..., label "W×H".
std::vector<ChoiceOption> monitor_choices(std::span<const platform::MonitorRect> rects);
// Exactly six characters, each 0-9 or A-Z: a code worth asking the service about.
bool is_watch_code(std::string_view text);

}  // namespace plinq
