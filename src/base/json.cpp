#include "base/json.h"

#include <cstdint>

namespace plinq {
namespace {

// Forwards to nlohmann's own DOM builder and refuses nesting deeper than JSON_MAX_DEPTH, so a
// hostile text cannot exhaust the stack of whoever later walks or frees the tree.
class DepthLimitedSax {
 public:
  explicit DepthLimitedSax(Json& out) : dom_(out, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool end_object() { --depth_; return dom_.end_object(); }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() { --depth_; return dom_.end_array(); }
  template <class E>
  bool parse_error(std::size_t, const std::string&, const E&) {
    failed_ = true;
    return false;
  }
  bool failed() const { return failed_ || dom_.is_errored(); }

 private:
  bool enter() {
    if (++depth_ > JSON_MAX_DEPTH) {
      failed_ = true;
      return false;
    }
    return true;
  }
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;
  bool failed_ = false;
};


}  // namespace

std::optional<Json> parse_json(std::string_view text) {
  // The parser takes a NUL byte for the end of the input, so a value followed by NULs would
  // pass. No JSON text holds a raw NUL (inside a string it must be escaped), so any is an error.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  Json out;
  DepthLimitedSax sax(out);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  } catch (...) {
    return std::nullopt;
  }
  if (!ok || sax.failed()) return std::nullopt;
  return out;
}

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool json_equal_form(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() != b.is_number_float()) return false;
    if (a.is_number_float()) return a.get<double>() == b.get<double>();
    // Both integers: compare by value across signed and unsigned.
    if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<uint64_t>() == b.get<uint64_t>();
    if (!a.is_number_unsigned() && !b.is_number_unsigned()) return a.get<int64_t>() == b.get<int64_t>();
    const Json& s = a.is_number_unsigned() ? b : a;
    const Json& u = a.is_number_unsigned() ? a : b;
    int64_t sv = s.get<int64_t>();
    return sv >= 0 && static_cast<uint64_t>(sv) == u.get<uint64_t>();
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!json_equal_form(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    auto ib = b.begin();
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !json_equal_form(ia.value(), ib.value())) return false;
    return true;
  }
  return a == b;
}

std::optional<double> json_number(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<double>(v.get<uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<int64_t>());
  if (v.is_number_float()) return v.get<double>();
  return std::nullopt;
}

const Json& json_null() {
  static const Json null_value;
  return null_value;
}

}  // namespace plinq
