#pragma once
// The pages' table helpers: the row makers the page table and the settings page build their rows
// with, and the ids of the pages the body treats apart. The rows and pages themselves are part of
// the Menu record (menu.h); the navigation, the body and the rows are Menu's own calls.
//
// Interface thread only.
#include <string>
#include <string_view>

#include "menu/menu.h"

namespace plinq {

SettingRow toggle_row(std::string label, std::string key, std::string hint = {});
SettingRow choice_row(std::string label, std::string key, std::vector<ChoiceOption> options);
SettingRow slider_row(float min, float max, std::string label, std::string key, std::string hint = {});
SettingRow color_row(std::string label, std::string key);
SettingRow action_row(std::string label, std::string button, std::string hint = {});
inline constexpr std::string_view PAGE_DODGE = "dodge", PAGE_SET = "set", PAGE_LOOK = "look";

}  // namespace plinq
