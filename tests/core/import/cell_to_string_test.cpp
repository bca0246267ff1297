/*
 * Fixes the text that a spreadsheet cell turns into on import, for empty cells, strings, booleans,
 * numbers and dates. It also ties two helpers to that conversion: the check for number texts that
 * may be kept as stored, and the check for empty rows. Both must agree with cellToString, so a
 * change to number formatting has to be carried into them.
 */
#include "core/import/cell_to_string.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace lumaro::import {
namespace {

struct CellCase {
  std::string name;
  CellValue value;
  std::string text;
};

CellValue text(std::string_view s) { return CellValue{s}; }

class CellToString : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellToString, WritesTheCellAsTheImportTableHoldsIt) {
  EXPECT_EQ(cellToString(GetParam().value), GetParam().text);
  // Starting from "x" shows that the text is added after what the buffer already holds.
  std::string appended = "x";
  appendCellText(GetParam().value, appended);
  EXPECT_EQ(appended, "x" + GetParam().text);
}

constexpr double INF = std::numeric_limits<double>::infinity();

// 1.5e-20 needs 21 fraction digits, so it is rounded to 2e-20, while 1e-21 rounds to nothing and
// gives "0". Negative zero loses its sign. CellDate counts milliseconds from 1970, so
// 1741780800123 ends in .123Z and a negative count gives an earlier date.
INSTANTIATE_TEST_SUITE_P(
    Values, CellToString,
    ::testing::Values(
        CellCase{"None", std::monostate{}, ""},
        CellCase{"TextIsTrimmed", text("  Latte \xC2\xA0"), "Latte"},
        CellCase{"True", true, "true"},
        CellCase{"False", false, "false"},
        CellCase{"NotFinite", INF, ""},
        CellCase{"NotANumber", std::nan(""), ""},
        CellCase{"Zero", 0.0, "0"},
        CellCase{"NegativeZero", -0.0, "0"},
        // integers of magnitude ≥ 1e6: every digit, no exponent
        CellCase{"BarcodeStaysWhole", 8001234567890.0, "8001234567890"},
        CellCase{"Million", 1e6, "1000000"},
        CellCase{"NegativeLargeInteger", -12345678.0, "-12345678"},
        CellCase{"HugeIntegerWithoutExponent", 1e21, "1000000000000000000000"},
        // other large numbers: plain decimals
        CellCase{"LargeWithFraction", 1234567.5, "1234567.5"},
        // shortest text that reads back
        CellCase{"PriceOneAndAHalf", 1.5, "1.5"},
        CellCase{"ThreeDecimalsStay", 1.999, "1.999"},
        CellCase{"SmallInteger", 3.0, "3"},
        CellCase{"BinaryFraction", 0.1, "0.1"},
        CellCase{"Negative", -2.25, "-2.25"},
        CellCase{"JustBelowAMillion", 999999.5, "999999.5"},
        CellCase{"OneMillionth", 0.000001, "0.000001"},
        // tiny numbers: plain notation, at most 20 fraction digits
        CellCase{"Tiny", 1e-7, "0.0000001"},
        CellCase{"TinyWithDigits", 1.25e-10, "0.000000000125"},
        CellCase{"TinyRoundedToTwentyDigits", 1.5e-20, "0.00000000000000000002"},
        CellCase{"TinyRoundedAway", 1e-21, "0"},
        CellCase{"NegativeTiny", -3e-7, "-0.0000003"},
        // dates: ISO 8601 UTC with milliseconds
        CellCase{"Date", CellDate{1741780800123}, "2025-03-12T12:00:00.123Z"},
        CellCase{"DateBeforeTheEpoch", CellDate{-2208988800000}, "1900-01-01T00:00:00.000Z"}),
    [](const auto& info) { return info.param.name; });

// Readers keep a number's stored text when it is already what cellToString
// would write; every text called canonical must really read back unchanged.
TEST(IsCanonicalNumberText, AcceptsOnlyTextsThatCellToStringWritesBack) {
  // Fifteen significant digits survive a trip through a double, so 999999999999999 is accepted and
  // a sixteen-digit number is not. Twenty fraction digits is the other limit, the same as for tiny
  // numbers above.
  const std::vector<std::pair<std::string, bool>> cases{
      {"0", true},           {"8001234567890", true},  {"0.79", true},       {"-2.25", true},
      {"1234567.5", true},   {"0.0000001", true},       {"999999999999999", true},
      {"0.00000000000000000001", true},
      {"", false},           {"-", false},              {"-0", false},        {"007", false},
      {"1.50", false},       {"1.", false},             {".5", false},        {"1e5", false},
      {"+1", false},         {"1234567890123456", false}, {"0.1234567890123456", false},
      {"0.000000000000000000001", false},               {" 1", false},        {"1,5", false}};
  for (const auto& [text, canonical] : cases) {
    EXPECT_EQ(isCanonicalNumberText(text), canonical) << text;
    // Only accepted texts are read back, since a refusal may be cautious: 1234567890123456 fits a
    // double exactly and is still refused.
    if (canonical) {
      EXPECT_EQ(cellToString(std::stod(text)), text);
    }
  }
}

// Emptiness is judged by the written text. Infinity and blanks give "", but 0.0 gives "0" and
// false gives "false", so those rows count as filled.
TEST(RowIsEmpty, IsTrueWhenEveryCellReadsEmpty) {
  EXPECT_TRUE(rowIsEmpty({}));
  EXPECT_TRUE(rowIsEmpty(std::vector<CellValue>{std::monostate{}, text("   "), INF}));
  EXPECT_FALSE(rowIsEmpty(std::vector<CellValue>{std::monostate{}, 0.0}));
  EXPECT_FALSE(rowIsEmpty(std::vector<CellValue>{false}));
  EXPECT_FALSE(rowIsEmpty(std::vector<CellValue>{text(" x ")}));
}

}  // namespace
}  // namespace lumaro::import
