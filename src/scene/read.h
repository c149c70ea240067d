#pragma once
// Lenient snapshot readers used inside the scene: a missing or wrongly typed member reads as
// its default, never as an error.
#include <cstdint>
#include <string_view>

#include "base/json.h"
#include "base/num.h"

namespace plinq::read {

// The member, or null when `obj` is no object or lacks the key.
inline const Json& at(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return json_null();
  auto it = obj.find(key);
  return it == obj.end() ? json_null() : *it;
}

inline double num(const Json& obj, std::string_view key, double fallback = 0) {
  return json_number(at(obj, key)).value_or(fallback);
}

// Exactly the number 1 (any form).
inline bool is_one(const Json& v) {
  auto n = json_number(v);
  return n && *n == 1.0;
}
inline bool is_one(const Json& obj, std::string_view key) { return is_one(at(obj, key)); }

// Truncated toward zero, saturating; anything but a number is 0.
inline int64_t integer(const Json& obj, std::string_view key) { return saturate<int64_t>(num(obj, key)); }

inline std::string_view text(const Json& v) {
  return v.is_string() ? std::string_view(v.get_ref<const std::string&>()) : std::string_view();
}
inline std::string_view text(const Json& obj, std::string_view key) { return text(at(obj, key)); }

// The member when it is an array, else an empty one.
inline const Json& list(const Json& obj, std::string_view key) {
  static const Json EMPTY = Json::array();
  const Json& v = at(obj, key);
  return v.is_array() ? v : EMPTY;
}

// True, or a number other than 0 (the "broken" and ward "gs" flags).
inline bool flag_set(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  auto n = json_number(v);
  return n && *n != 0.0;
}

}  // namespace plinq::read
