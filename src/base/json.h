#pragma once
// JSON as the whole program holds it: nlohmann::json with std::map objects, so keys stay in
// byte order and dump() writes them so.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace plinq {

using Json = nlohmann::json;

inline constexpr int JSON_MAX_DEPTH = 128;

// Parses one JSON text (only white space may follow), nesting at most JSON_MAX_DEPTH deep.
// None on any error.
std::optional<Json> parse_json(std::string_view text);

// Compact text, keys in byte order; invalid UTF-8 in strings is replaced, never thrown on.
std::string dump_json(const Json& value);

// Equality that looks at a number's form as well as its value: 7 and 7.0 differ, while
// integers compare by value whatever their signedness.
bool json_equal_form(const Json& a, const Json& b);

// Any JSON number as a double; none for every other value.
std::optional<double> json_number(const Json& v);

// The shared null that lookups hand out when they find nothing.
const Json& json_null();

}  // namespace plinq
