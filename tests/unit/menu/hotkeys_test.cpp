/*
 * Follows a hotkey from its text to a registered key and back to a name. parse_binding turns text
 * into modifier bits and a key code, and register_hotkey stores that pair under an id in a null
 * window. vk_name goes the other way, from code to name, and one test feeds its names back into
 * parse_binding so that the two cannot drift apart.
 */
#include <gtest/gtest.h>

#include "menu/menu.h"
#include "platform/null_platform.h"

namespace plinq {
namespace {

namespace mod = platform::hotkey_mod;

TEST(ParseBinding, ReadsModifiersAndKeyInAnyOrder) {
  struct Case {
    const char* text;
    uint32_t modifiers, key;
  };
  // The expected modifiers carry 0x4000 even when the text has none, as for F5. Alt adds 1, ctrl 2
  // and shift 4, so ctrl+shift gives 0x4006. Numbered keys count from a base: Numpad4 is 96 + 4 =
  // 100 and F13 is 111 + 13 = 124.
  const Case cases[] = {
      {"ctrl+shift+KeyA", 0x4006, 0x41},
      {"KeyA+ctrl+shift", 0x4006, 0x41},
      {"alt+Digit7", 0x4001, 0x37},
      {"F5", 0x4000, 116},
      {"F13", 0x4000, 124},  // registered although vk_name has no name for it
      {"ctrl+Numpad4", 0x4002, 100},
      {"shift+Space", 0x4004, 32},
      {"ctrl+ArrowLeft", 0x4002, 37},
      {"ctrl+Backquote", 0x4002, 192},
      {"KeyA+KeyB", 0x4000, 0x42},  // a later key replaces an earlier one
  };
  for (const Case& c : cases) {
    auto b = parse_binding(c.text);
    ASSERT_TRUE(b) << c.text;
    EXPECT_EQ(b->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(b->key, c.key) << c.text;
  }
}

TEST(ParseBinding, RefusesTextsThatNameNoKey) {
  // A trailing plus is refused even after a valid key. The long numbers are 2^32 - 1: added to a
  // base of 96 in 32 bits they would wrap to 95, so the range must be checked before the sum.
  for (const char* text : {"", "ctrl", "ctrl+", "ctrl+KeyA+", "ctrl+Numpad", "ctrl+NumpadX", "ctrl+Key",
                           "ctrl+Digit", "super+KeyA+super", "ctrl+Fx", "CTRL+KeyA+Ctrl", "ctrl+F-1", "ctrl+F+5", "ctrl+Numpad+4",
                           "ctrl+Numpad4294967295", "ctrl+F4294967295"})
    EXPECT_FALSE(parse_binding(text)) << text;
}

TEST(RegisterHotkey, EmptyTextClearsTheIdAndSucceeds) {
  platform::NullMenuWindow window({0, 0, 960, 600});
  ASSERT_TRUE(register_hotkey(window, 1, "ctrl+KeyQ"));
  EXPECT_EQ(window.hotkeys.at(1), std::make_pair(0x4002u, 0x51u));
  EXPECT_TRUE(register_hotkey(window, 1, ""));
  EXPECT_EQ(window.hotkeys.count(1), 0u);
}

TEST(RegisterHotkey, RefusalLeavesNothingUnderTheId) {
  platform::NullMenuWindow window({0, 0, 960, 600});
  window.taken.insert({mod::CONTROL, 0x51});
  ASSERT_TRUE(register_hotkey(window, 1, "alt+KeyQ"));
  EXPECT_FALSE(register_hotkey(window, 1, "ctrl+KeyQ"));
  EXPECT_EQ(window.hotkeys.count(1), 0u);
  // Fills the id again, since otherwise the empty slot from the first refusal would hide a failure
  // to clear on unreadable text.
  ASSERT_TRUE(register_hotkey(window, 1, "alt+KeyQ"));
  EXPECT_FALSE(register_hotkey(window, 1, "ctrl+NumpadX"));
  EXPECT_EQ(window.hotkeys.count(1), 0u);
}

TEST(KeyNames, VkNameTable) {
  EXPECT_EQ(vk_name(8), "Backspace");
  EXPECT_EQ(vk_name(34), "PageDown");
  EXPECT_EQ(vk_name('0'), "Digit0");
  EXPECT_EQ(vk_name('Z'), "KeyZ");
  EXPECT_EQ(vk_name(96), "Numpad0");
  EXPECT_EQ(vk_name(105), "Numpad9");
  EXPECT_EQ(vk_name(112), "F1");
  EXPECT_EQ(vk_name(123), "F12");
  EXPECT_EQ(vk_name(192), "Backquote");
  // 124 sits one past F12, the last function key with a name.
  for (uint32_t none : {0u, 16u, 91u, 124u, 255u, 1000u}) EXPECT_FALSE(vk_name(none)) << none;
}

TEST(KeyNames, EveryNamedKeyParsesBackToItsCode) {
  for (uint32_t code = 0; code < 256; ++code) {
    auto name = vk_name(code);
    if (!name) continue;
    auto b = parse_binding("ctrl+" + *name);
    ASSERT_TRUE(b) << *name;
    EXPECT_EQ(b->key, code) << *name;
  }
}

TEST(KeyNames, Labels) {
  const std::pair<const char*, const char*> cases[] = {
      {"KeyQ", "Q"},     {"Digit0", "0"},       {"ArrowLeft", "←"}, {"ArrowDown", "↓"}, {"Numpad7", "Numpad7"},
      {"ctrl", "Ctrl"},  {"super", "Win"},      {"PageUp", "PgUp"}, {"Delete", "Del"},  {"Backquote", "`"},
      {"F5", "F5"},      {"Digit", ""},    {"Key", ""},        {"Space", "Space"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(key_label(in), out) << in;
}

}  // namespace
}  // namespace plinq
