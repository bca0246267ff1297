/*
 * Tests the two JSON readers that return either a value or a JsonParseError. parseJsonLimited
 * enforces standard syntax plus limits on size and depth. parseAnswerJson refuses the same inputs
 * but keeps the digits of long integers at the top level by turning them into strings.
 */
#include "core/protocol/json_input.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

namespace lumaro::protocol {
namespace {

struct JsonCase {
  std::string name;
  std::string text;
  bool accepted;
};

class ParseJsonLimited : public ::testing::TestWithParam<JsonCase> {};

TEST_P(ParseJsonLimited, AcceptsStandardJsonWithinLimits) {
  // Small limits let short table rows reach both bounds.
  const auto result = parseJsonLimited(GetParam().text, JsonLimits{.maxBytes = 4096, .maxDepth = 8});
  EXPECT_EQ(std::holds_alternative<boost::json::value>(result), GetParam().accepted);
  if (!GetParam().accepted) EXPECT_FALSE(std::get<JsonParseError>(result).message.empty());
}

// Eight nested arrays meet the depth limit and nine break it. The tooLarge row is 5002 bytes with
// its quotes, above 4096. A number too big for a double, such as 1e400, is refused instead of
// becoming infinity, while 1e-400 is accepted as zero.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseJsonLimited,
    ::testing::Values(JsonCase{"object", R"({"a":[1,2,{"b":null}]})", true},
                      JsonCase{"depthAtLimit", std::string(8, '[') + std::string(8, ']'), true},
                      JsonCase{"tooDeep", std::string(9, '[') + std::string(9, ']'), false},
                      JsonCase{"tooLarge", "\"" + std::string(5000, 'x') + "\"", false},
                      JsonCase{"nan", R"({"a":NaN})", false},
                      JsonCase{"hugeNumber", R"({"a":[1,{"b":1e400}]})", false},
                      JsonCase{"hugeNegativeNumber", "[-1e999]", false},
                      JsonCase{"tinyNumberIsZero", "[1e-400]", true}, JsonCase{"infinity", "[Infinity]", false},
                      JsonCase{"comment", "[1 /* c */]", false}, JsonCase{"trailingComma", "[1,]", false},
                      JsonCase{"truncated", R"({"a":)", false}, JsonCase{"empty", "", false},
                      JsonCase{"twoDocuments", "{} {}", false}),
    [](const auto& info) { return info.param.name; });

// A service may send a revision as a number of any size: a top-level member
// whose integer does not fit 64 bits keeps its digits; everything else reads
// as parseJsonLimited reads it.
TEST(ParseAnswerJson, TopLevelLongIntegersKeepTheirDigits) {
  const std::string thirty = "123456789012345678901234567890";
  // Long integers become strings only as direct members of the top-level object; nested in
  // snapshot or in an array they are read as ordinary numbers. 18446744073709551615 and
  // -9223372036854775808 are the outer bounds of 64 bits, so they stay integers. 1e30 is large
  // too, but is not written as an integer and stays a number.
  const struct {
    std::string text;
    std::string expected;  // as parsed by Boost.JSON itself
  } cases[] = {
      {R"({"snapshotRevision":)" + thirty + "}", R"({"snapshotRevision":")" + thirty + R"("})"},
      {R"({"currentRevision":-)" + thirty + R"(,"error":"x"})", R"({"currentRevision":"-)" + thirty + R"(","error":"x"})"},
      {R"({"revision":18446744073709551615})", R"({"revision":18446744073709551615})"},
      {R"({"revision":-9223372036854775808})", R"({"revision":-9223372036854775808})"},
      {R"({"lat":45.5,"big":1e30})", R"({"lat":45.5,"big":1e30})"},
      {R"({"snapshot":{"n":)" + thirty + "}}", R"({"snapshot":{"n":)" + thirty + "}}"},
      {"[" + thirty + "]", "[" + thirty + "]"},
      {R"({"a":[1,"x",null,true],"b":{"c":"d"}})", R"({"a":[1,"x",null,true],"b":{"c":"d"}})"},
  };
  for (const auto& c : cases) {
    const auto result = parseAnswerJson(c.text);
    // Must stop the test on failure, since std::get below throws when the variant holds the error.
    ASSERT_TRUE(std::holds_alternative<boost::json::value>(result)) << c.text;
    EXPECT_EQ(std::get<boost::json::value>(result), boost::json::parse(c.expected)) << c.text;
  }
}

TEST(ParseAnswerJson, RefusesWhatParseJsonLimitedRefuses) {
  const JsonLimits limits{.maxBytes = 4096, .maxDepth = 8};
  for (const std::string text : {std::string(9, '[') + std::string(9, ']'), std::string(R"({"a":NaN})"),
                                 std::string(R"({"a":{"b":1e400}})"), std::string("[1,]"), std::string("{} {}"),
                                 std::string(""), "\"" + std::string(5000, 'x') + "\"", std::string(1'000'000, '{')}) {
    // The message is cut to 40 characters because one of the inputs is a million long.
    EXPECT_TRUE(std::holds_alternative<JsonParseError>(parseAnswerJson(text, limits))) << text.substr(0, 40);
  }
  // The accepted counterpart to the nine-deep input: it shows that the limit itself is still
  // allowed.
  EXPECT_TRUE(std::holds_alternative<boost::json::value>(
      parseAnswerJson(std::string(8, '[') + std::string(8, ']'), limits)));
}

TEST(ParseJsonLimitedDeep, HostileNestingFailsCleanlyWithDefaultLimits) {
  // A parser that recursed without a bound would run out of stack on a million open brackets. An
  // ordinary error value has to come back, even when the caller sets no limits.
  const std::string hostile(1'000'000, '[');
  const auto result = parseJsonLimited(hostile);
  ASSERT_TRUE(std::holds_alternative<JsonParseError>(result));
}

}  // namespace
}  // namespace lumaro::protocol
