#pragma once
// JSON fixtures written inline in tests; a malformed one fails the test that uses it.
#include <gtest/gtest.h>

#include <string_view>

#include "base/json.h"

namespace plinq::testing {

inline Json parse(std::string_view text) {
  auto v = parse_json(text);
  EXPECT_TRUE(v.has_value()) << "bad fixture: " << text;
  return v.value_or(Json());
}

}  // namespace plinq::testing
