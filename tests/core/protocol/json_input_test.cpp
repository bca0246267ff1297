#include "core/protocol/json_input.h"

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
  const auto result = parseJsonLimited(GetParam().text, JsonLimits{.maxBytes = 4096, .maxDepth = 8});
  EXPECT_EQ(std::holds_alternative<boost::json::value>(result), GetParam().accepted);
  if (!GetParam().accepted) EXPECT_FALSE(std::get<JsonParseError>(result).message.empty());
}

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

TEST(ParseJsonLimitedDeep, HostileNestingFailsCleanlyWithDefaultLimits) {
  const std::string hostile(1'000'000, '[');
  const auto result = parseJsonLimited(hostile);
  ASSERT_TRUE(std::holds_alternative<JsonParseError>(result));
}

}  // namespace
}  // namespace lumaro::protocol
