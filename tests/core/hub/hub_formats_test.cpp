/*
 * Checks the Hub's number and version texts against tables of values and expected strings. The
 * numbers use Italian separators, a dot between thousands and a comma before the decimal, and are
 * rounded before they are grouped. Negative and NaN values come out as zero in each of the three
 * number formats.
 */
#include "core/hub/hub_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/hub/app_version_tag.h"

namespace lumaro::hub {
namespace {

struct FormatCase {
  double value;
  std::string text;
};

using Formatter = std::string (*)(double);

// Takes the formatter as a plain function, so one loop serves the three number formats; a failure
// names the value that caused it.
void expectAll(Formatter format, std::initializer_list<FormatCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(format(c.value), c.text) << "value " << c.value;
}

const double NaN = std::nan("");
const double INF = std::numeric_limits<double>::infinity();

TEST(HubFormats, CountIsWholeGroupedFromAThousandAndNeverNegative) {
  // Halves go up: 1234.5 gives 1.235, and 999.5 becomes 1000 and so gains its dot. The value just
  // under 0.5 must give 0; adding 0.5 and cutting the decimals would give 1.
  expectAll(formatItCount, {{0, "0"},
                            {12, "12"},
                            {999, "999"},
                            {999.5, "1.000"},
                            {1234, "1.234"},
                            {1234.5, "1.235"},
                            {1234.49, "1.234"},
                            {1234567, "1.234.567"},
                            {0.49999999999999994, "0"},
                            {-3, "0"},
                            {NaN, "0"},
                            {INF, "0"}});
}

TEST(HubFormats, HoursBelowTenKeepOneDecimalWithoutATrailingZero) {
  // 7.25 is an exact half in binary, so it proves that tenths round up too. 0.04 rounds to 0,0 and
  // loses its decimal.
  expectAll(formatHubHours, {{0, "0 hs"},
                             {0.04, "0 hs"},
                             {2.04, "2 hs"},
                             {4.2222, "4,2 hs"},
                             {7.25, "7,3 hs"},
                             {7.26, "7,3 hs"},
                             {9.94, "9,9 hs"},
                             {-1, "0 hs"},
                             {NaN, "0 hs"}});
}

TEST(HubFormats, HoursFromTenAreWholeAndGrouped) {
  // 9.96 is below ten, so it keeps one decimal, which rounds it to 10.
  expectAll(formatHubHours,
            {{9.96, "10 hs"}, {10, "10 hs"}, {10.5, "11 hs"}, {1520, "1.520 hs"}, {12345.4, "12.345 hs"}});
}

TEST(HubFormats, MoneyIsWholeGroupedWithTheEuroSignAttached) {
  expectAll(formatHubMoney,
            {{0, "0€"}, {52.78, "53€"}, {5278.2, "5.278€"}, {1e6, "1.000.000€"}, {-10, "0€"}, {NaN, "0€"}});
}

TEST(HubFormats, VersionTagPrefixesVUnlessThereIsOne) {
  // Either case of the letter is kept as written, and a version of blanks counts as empty.
  const std::pair<std::string, std::string> cases[] = {{"1.5.0", "V 1.5.0"}, {"v2.0", "v2.0"},
                                                       {"V3", "V3"},         {"", "V —"},
                                                       {"  ", "V —"},        {"1.5.0-rc1", "V 1.5.0-rc1"}};
  for (const auto& [version, tag] : cases) EXPECT_EQ(formatAppVersionTag(version), tag) << version;
}

}  // namespace
}  // namespace lumaro::hub
