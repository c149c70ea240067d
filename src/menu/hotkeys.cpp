// Hot-key texts: the key names a binding stores, the labels the menu shows, and the reading of a
// binding into modifiers and a key for the platform to register.
#include <array>
#include <charconv>
#include <limits>

#include "menu/menu.h"

namespace plinq {

namespace {

struct NamedKey {
  uint32_t code;
  std::string_view name;
};
// Virtual-key codes whose names cannot be computed from the code. vk_name searches here first and
// builds the names of digits, letters, numpad digits and F1 to F12 itself; key_by_name reads the
// same names back.
constexpr std::array<NamedKey, 15> NAMED_KEYS = {{{8, "Backspace"},
                                                  {9, "Tab"},
                                                  {13, "Enter"},
                                                  {32, "Space"},
                                                  {33, "PageUp"},
                                                  {34, "PageDown"},
                                                  {35, "End"},
                                                  {36, "Home"},
                                                  {37, "ArrowLeft"},
                                                  {38, "ArrowUp"},
                                                  {39, "ArrowRight"},
                                                  {40, "ArrowDown"},
                                                  {45, "Insert"},
                                                  {46, "Delete"},
                                                  {192, "Backquote"}}};

// Keyed by one part of a stored binding, modifier or key. A part without an entry falls through to
// the prefix rules of key_label, so "Tab" needs no line here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> LABELS = {{{"ctrl", "Ctrl"},
                                                                                  {"shift", "Shift"},
                                                                                  {"alt", "Alt"},
                                                                                  {"super", "Win"},
                                                                                  {"PageUp", "PgUp"},
                                                                                  {"PageDown", "PgDn"},
                                                                                  {"Delete", "Del"},
                                                                                  {"Insert", "Ins"},
                                                                                  {"ArrowLeft", "←"},
                                                                                  {"ArrowUp", "↑"},
                                                                                  {"ArrowRight", "→"},
                                                                                  {"ArrowDown", "↓"},
                                                                                  {"Backquote", "`"}}};

// An unsigned 32-bit decimal with an optional leading "+", nothing else.
std::optional<uint32_t> read_u32(std::string_view text) {
  // std::from_chars refuses a leading plus, so one is taken off first; a second one still fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters such as "12a"; a number too large for 32 bits
  // arrives as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// base + n as a key code; a sum past 32 bits names no key.
std::optional<uint32_t> offset_key(uint32_t base, uint32_t n) {
  // Compared by subtraction, since base + n could wrap before it was tested. For base 96 the
  // largest n let through is 4294967199.
  if (n > std::numeric_limits<uint32_t>::max() - base) return std::nullopt;
  return base + n;
}

// Inverts vk_name by trying each code, so the two cannot disagree. An unnamed code gives an empty
// optional, which equals no text, not even an empty part.
std::optional<uint32_t> key_by_name(std::string_view part) {
  for (uint32_t code = 0; code < 256; ++code) {
    if (vk_name(code) == part) return code;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> vk_name(uint32_t code) {
  for (const NamedKey& k : NAMED_KEYS)
    if (k.code == code) return std::string(k.name);
  auto named = [](std::string_view prefix, std::string_view rest) {
    std::string name(prefix);
    name += rest;
    return name;
  };
  // The cast drops the high bits, but c is used only after the full code has passed a range test:
  // 304 does not pass for '0'.
  const char c = static_cast<char>(code);
  if (code >= '0' && code <= '9') return named("Digit", std::string_view(&c, 1));
  if (code >= 'A' && code <= 'Z') return named("Key", std::string_view(&c, 1));
  // 96 gives "Numpad0" and 105 "Numpad9"; below, 112 gives "F1" and 123 "F12".
  if (code >= 96 && code <= 105) return named("Numpad", std::to_string(code - 96));
  if (code >= 112 && code <= 123) return named("F", std::to_string(code - 111));
  return std::nullopt;
}

// Takes a single part, not a whole binding: "KeyA" becomes "A", "Digit5" becomes "5", and "F5" or
// "Numpad7" stay as they are.
std::string key_label(std::string_view part) {
  for (const auto& [name, text] : LABELS)
    if (name == part) return std::string(text);
  if (part.starts_with("Key")) return std::string(part.substr(3));
  if (part.size() > 4 && part.starts_with("Digit")) return std::string(part.substr(5));
  return std::string(part);
}

// Splits at each "+": "ctrl+shift+KeyA" gives CONTROL and SHIFT besides NOREPEAT, with key 65.
// Every part that is not a modifier sets `key` anew, so the last one decides, and an unreadable
// last one discards a key read before it. Modifiers without a key give nullopt.
std::optional<HotkeyBinding> parse_binding(std::string_view text) {
  namespace mod = platform::hotkey_mod;
  HotkeyBinding binding{mod::NOREPEAT, 0};
  std::optional<uint32_t> key;
  size_t start = 0;
  // "<=" lets a trailing "+" yield one more, empty part. That part names no key, so "ctrl+KeyA+"
  // is refused.
  while (start <= text.size()) {
    size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) plus = text.size();
    const std::string_view part = text.substr(start, plus - start);
    start = plus + 1;

    if (part == "alt") {
      binding.modifiers |= mod::ALT;
    } else if (part == "ctrl") {
      binding.modifiers |= mod::CONTROL;
    } else if (part == "shift") {
      binding.modifiers |= mod::SHIFT;
    } else if (part.starts_with("Key")) {
      // The character after the prefix is itself the key code. Going through unsigned char keeps a
      // byte above 127 from being sign-extended into a huge code.
      key = part.size() > 3 ? std::optional<uint32_t>(static_cast<unsigned char>(part[3])) : std::nullopt;
    } else if (part.starts_with("Digit")) {
      key = part.size() > 5 ? std::optional<uint32_t>(static_cast<unsigned char>(part[5])) : std::nullopt;
    } else if (part.starts_with("Numpad")) {
      auto n = read_u32(part.substr(6));
      key = n ? offset_key(96, *n) : std::nullopt;
    } else if (auto n = part.size() > 1 && part[0] == 'F' ? read_u32(part.substr(1)) : std::nullopt) {
      // Reached only when a number follows the F, so "F5" gives 111 + 5 = 116; other parts
      // starting with F go on to the name search.
      key = offset_key(111, *n);
    } else {
      key = key_by_name(part);
    }
  }
  if (!key) return std::nullopt;
  binding.key = *key;
  return binding;
}

// The old hot key is released before the new text is read. An empty text therefore just clears the
// binding and succeeds, while an unreadable one returns false and leaves the id with no hot key.
bool register_hotkey(platform::MenuWindow& window, int32_t id, std::string_view text) {
  window.unregister_hotkey(id);
  if (text.empty()) return true;
  auto binding = parse_binding(text);
  if (!binding) return false;
  return window.register_hotkey(id, binding->modifiers, binding->key);
}

}  // namespace plinq
