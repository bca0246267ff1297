/*
 * Checks both directions between epoch milliseconds and ISO 8601 text. Writing uses UTC with three
 * fraction digits; reading also takes shorter forms and offsets, and gives no value for anything
 * malformed.
 */
#include "core/protocol/iso8601.h"

#include <gtest/gtest.h>

namespace lumaro::protocol {
namespace {

TEST(FormatIso8601, WritesUtcWithMilliseconds) {
  EXPECT_EQ(formatIso8601(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(formatIso8601(1797335106123), "2026-12-15T11:45:06.123Z");
  // The year 2000 is divisible by 400 and so keeps its leap day, unlike other century years.
  EXPECT_EQ(formatIso8601(951782400000), "2000-02-29T00:00:00.000Z");
}

struct ParseCase {
  const char* text;
  std::optional<std::int64_t> epochMs;
};

class ParseIso8601 : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseIso8601, ReadsTimesOrRefuses) { EXPECT_EQ(parseIso8601(GetParam().text), GetParam().epochMs); }

// An offset is subtracted, so 12:45 at +01:00 equals 11:45Z. Fraction digits after the third are
// dropped, and a date alone means midnight UTC. Impossible dates such as 30 February are refused,
// not rolled over.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseIso8601,
    ::testing::Values(ParseCase{"2026-12-15T11:45:06.123Z", 1797335106123},
                      ParseCase{"2026-12-15T11:45:06Z", 1797335106000},
                      ParseCase{"2026-12-15T11:45Z", 1797335100000},
                      ParseCase{"2026-12-15T12:45:06.123+01:00", 1797335106123},
                      ParseCase{"2026-12-15T11:45:06.1234567Z", 1797335106123},
                      ParseCase{"2026-12-15", 1797292800000}, ParseCase{"1970-01-01T00:00:00Z", 0},
                      ParseCase{"2026-02-30", std::nullopt}, ParseCase{"2026-12-15T25:00Z", std::nullopt},
                      ParseCase{"2026-12-15T11:45:06.Z", std::nullopt}, ParseCase{"yesterday", std::nullopt},
                      ParseCase{"2026-12-15T11:45:06Zjunk", std::nullopt}, ParseCase{"", std::nullopt}));

}  // namespace
}  // namespace lumaro::protocol
