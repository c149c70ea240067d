/*
 * Pins down which texts parse_json accepts, how dump_json writes a value back and when
 * json_equal_form takes two numbers as the same; a failed parse shows as an empty optional.
 */
#include "base/json.h"

#include <gtest/gtest.h>

using namespace plinq;

TEST(ParseJson, AcceptsOneValueWithTrailingSpaceOnly) {
  EXPECT_TRUE(parse_json(" {\"a\":1} \n").has_value());
  EXPECT_FALSE(parse_json("{\"a\":1} x").has_value());
  EXPECT_FALSE(parse_json("").has_value());
  EXPECT_FALSE(parse_json("{\"a\":").has_value());
  EXPECT_FALSE(parse_json("\"\xff\"").has_value()) << "invalid UTF-8 is a parse error";
}

TEST(ParseJson, NulBytesAreNeverWhiteSpace) {
  using namespace std::string_literals;
  // The s suffix keeps each literal's full length: as a plain C string the first case would end at
  // its NUL and be valid JSON.
  for (const std::string& text : {"{\"code\":\"AB12CD\"}\0"s, "{\"code\":\"AB12CD\"}\0\0\0\0"s,
                                  "{\"code\":\"AB12CD\"} \0 \n"s, "{\"a\":1}\0{\"b\":2}"s, "\0"s,
                                  "{\"a\":\"x\0y\"}"s, "[1,\0 2]"s})
    EXPECT_FALSE(parse_json(text).has_value()) << testing::PrintToString(text);
  EXPECT_EQ((*parse_json(R"({"a":"x\u0000y"})"))["a"].get<std::string>(), "x\0y"s) << "an escaped NUL is text";
}

TEST(ParseJson, KeepsNumberForms) {
  auto v = parse_json(R"({"u":7,"s":-7,"f":7.0})");
  ASSERT_TRUE(v);
  EXPECT_TRUE((*v)["u"].is_number_unsigned());
  EXPECT_TRUE((*v)["s"].is_number_integer());
  EXPECT_TRUE((*v)["f"].is_number_float());
}

TEST(ParseJson, LimitsNestingDepth) {
  // nested(2) gives [[]]; the limit itself still parses, one level more fails.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_json(nested(JSON_MAX_DEPTH)).has_value());
  EXPECT_FALSE(parse_json(nested(JSON_MAX_DEPTH + 1)).has_value());
  EXPECT_FALSE(parse_json(std::string(100000, '[')).has_value());
}

TEST(DumpJson, CompactSortedAndReplacesBadUtf8) {
  Json v = Json::object();
  v["b"] = 1;
  v["a"] = std::string("x\xff");
  // The stray byte FF becomes U+FFFD (EF BF BD), and "a" comes first though it was added second.
  EXPECT_EQ(dump_json(v), "{\"a\":\"x\xEF\xBF\xBD\",\"b\":1}");
}

TEST(JsonEqualForm, NumbersCompareByFormAndValue) {
  // Signed and unsigned 7 share a form, 7.0 does not. Converted to unsigned 64-bit, -1 is
  // 18446744073709551615, so a comparison that merely casts would call that pair equal.
  struct Case {
    Json a, b;
    bool equal;
  } cases[] = {
      {Json(7), Json(7u), true},          {Json(7), Json(7.0), false},
      {Json(7.0), Json(7.0), true},       {Json(-1), Json(18446744073709551615u), false},
      {Json("7"), Json(7), false},        {Json::parse(R"({"a":[1,2.5]})"), Json::parse(R"({"a":[1,2.5]})"), true},
      {Json::parse(R"([1])"), Json::parse(R"([1.0])"), false}, {Json(nullptr), Json(nullptr), true},
  };
  for (const auto& c : cases) EXPECT_EQ(json_equal_form(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}
