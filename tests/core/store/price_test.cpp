/*
 * Checks the price functions with tables of text and expected results, from parsing to display,
 * percent changes and comparison. The parser's tables come first because they fix which spellings
 * count as a price and how a refusal is named. The later tables feed similar spellings to
 * functions that give integer cents, display text with a comma and euro sign, or a comparison key.
 * Invalid text has its own expected result in each group: a named reason from the strict parser,
 * zero where an amount must come back, and the bare text in a key. The cases share no state, so
 * they can run in any order.
 */
#include "core/store/price.h"

#include <cmath>
#include <limits>
#include <string>
#include <gtest/gtest.h>

namespace lumaro::store {
namespace {

// UTF-8 spellings of the spaces pasted prices carry.
#define NBSP "\xC2\xA0"         // U+00A0
// Macros let a space sit between string literals and join them at compile time, as in "3,49" NBSP
// EURO. Each macro is a literal of its own, which also ends its last hex escape: written in one
// literal, \xA0 followed by the digit 3 would be read as a single, longer escape.
#define NNBSP "\xE2\x80\xAF"    // U+202F
#define THIN "\xE2\x80\x89"     // U+2009
#define IDEO "\xE3\x80\x80"     // U+3000
#define BOM "\xEF\xBB\xBF"      // U+FEFF
#define OGHAM "\xE1\x9A\x80"    // U+1680
#define MMSP "\xE2\x81\x9F"     // U+205F
#define LSEP "\xE2\x80\xA8"     // U+2028
#define EURO "\xE2\x82\xAC"

// ---- parsePriceStrict ------------------------------------------------------

struct ParseCase {
  // A std::string rather than a char pointer, so that a case can hold a NUL byte in the middle of
  // the text.
  std::string text;
  PriceParseResult expected;
};

// Both helpers build a whole PriceParseResult, so an expected failure also fixes the cents that
// failure() sets, and an expected success fixes the reason.
PriceParseResult cents(std::int64_t value) { return PriceParseResult::success(value); }
PriceParseResult fails(std::string_view reason) { return PriceParseResult::failure(reason); }

class ParsePriceStrict : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePriceStrict, ReadsAcceptedFormsAndNamesTheFailure) {
  const auto& [text, expected] = GetParam();
  const PriceParseResult result = parsePriceStrict(text);
  // All three fields are compared in every case. A parser that refuses the text but leaves
  // half-read cents behind does not pass.
  EXPECT_EQ(result.ok, expected.ok) << text;
  EXPECT_EQ(result.cents, expected.cents) << text;
  EXPECT_EQ(result.reason, expected.reason) << text;
}

// A single decimal digit counts tens of cents, so 1.234,5 is 1234 euros and 50 cents, or 123450. A
// lone dot is settled by the digits after it: 1.234 has three and means 1234 euros (123400 cents),
// while 1.23 has two and means 123 cents. Trying the dot decimal first with a looser pattern would
// shrink the first price a thousandfold.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParsePriceStrict,
    ::testing::Values(
        // 1. Italian decimal with optional thousands dots
        ParseCase{"3,49", cents(349)}, ParseCase{"1.234,5", cents(123450)},
        ParseCase{"1.234.567,89", cents(123456789)}, ParseCase{"0,5", cents(50)},
        ParseCase{"3,5", cents(350)},
        // 2. plain decimal comma
        ParseCase{"1234,56", cents(123456)}, ParseCase{"0012,34", cents(1234)},
        // 3. Italian integer with thousands dots: before the dot decimal
        ParseCase{"1.234", cents(123400)}, ParseCase{"12.345", cents(1234500)},
        ParseCase{"12.345.678", cents(1234567800)},
        // 4. dot decimal
        ParseCase{"3.49", cents(349)}, ParseCase{"3.5", cents(350)}, ParseCase{"1.23", cents(123)},
        ParseCase{"12.34", cents(1234)}, ParseCase{"1234.5", cents(123450)},
        // 5. plain integer
        ParseCase{"3", cents(300)}, ParseCase{"1234", cents(123400)}, ParseCase{"0", cents(0)}));

// White space is dropped wherever it stands, even between digits: "1 2 3" written with three
// exotic spaces is 123 euros, or 12300 cents. One leading plus and one trailing euro sign are
// accepted as well, with or without spaces around them.
INSTANTIATE_TEST_SUITE_P(
    EuroSignAndSpaces, ParsePriceStrict,
    ::testing::Values(ParseCase{"3,49 " EURO, cents(349)}, ParseCase{"3,49" EURO, cents(349)},
                      ParseCase{"+3,49", cents(349)}, ParseCase{NBSP "3,49" NBSP, cents(349)},
                      ParseCase{"3,49" NBSP EURO, cents(349)}, ParseCase{" 3,49 " EURO " ", cents(349)},
                      ParseCase{"+ 3,49 " EURO, cents(349)}, ParseCase{"1 234,50 " EURO, cents(123450)},
                      ParseCase{"1" NNBSP "234,50" NNBSP EURO, cents(123450)},
                      ParseCase{"1" THIN "234" IDEO ",5" BOM, cents(123450)},
                      ParseCase{OGHAM "1" MMSP "2" LSEP "3", cents(12300)},
                      ParseCase{"\t3,\n4\r9\v\f", cents(349)}));

// The reasons have an order. Text with nothing left after spaces, plus and euro sign is empty; a
// leading minus gives negative before the rest is looked at, so -abc is negative, yet +-3 is
// malformed. A comma does not group thousands, which rules out 3,499, and 1234.567 fails because
// its first group has four digits. The NUL case passes its length of 5, since the plain
// constructor would stop at the NUL and test "3", a valid price. The minus sign literal is split
// so that its last escape does not swallow the digit 1.
INSTANTIATE_TEST_SUITE_P(
    Failures, ParsePriceStrict,
    ::testing::Values(
        ParseCase{"", fails("empty")}, ParseCase{EURO, fails("empty")}, ParseCase{" " NBSP " ", fails("empty")},
        ParseCase{" " EURO " ", fails("empty")}, ParseCase{"+", fails("empty")},
        ParseCase{"+ " EURO, fails("empty")},  //
        ParseCase{"-1,00", fails("negative")}, ParseCase{" - 1,00 " EURO, fails("negative")},
        ParseCase{"-abc", fails("negative")},  //
        ParseCase{"3,499", fails("malformed")}, ParseCase{"3,", fails("malformed")},
        ParseCase{",5", fails("malformed")}, ParseCase{"3" EURO "50", fails("malformed")},
        ParseCase{"abc", fails("malformed")}, ParseCase{"1.2.3", fails("malformed")},
        ParseCase{"12.3456", fails("malformed")}, ParseCase{"1.23.456", fails("malformed")},
        ParseCase{"1.2345,00", fails("malformed")}, ParseCase{"1,234,56", fails("malformed")},
        ParseCase{"1234.567", fails("malformed")}, ParseCase{"3.", fails("malformed")},
        ParseCase{".5", fails("malformed")}, ParseCase{"++3", fails("malformed")},
        ParseCase{"+-3", fails("malformed")}, ParseCase{EURO "3,49", fails("malformed")},
        ParseCase{"3 " EURO " " EURO, fails("malformed")}, ParseCase{"1e3", fails("malformed")},
        ParseCase{"\xE2\x88\x92" "1,00", fails("malformed")},  // U+2212 minus sign
        ParseCase{"3\xE2\x80\x8B,49", fails("malformed")},     // U+200B is not white space
        ParseCase{std::string("3\0,49", 5), fails("malformed")}, ParseCase{"\xC2", fails("malformed")}));

// The maximum is 999999999,99 euros, so one more cent is already out of range. Shape is judged
// before size: 999.999.999,991 has three decimals and is malformed, not too large. The 32-digit
// amount must be refused without its digits overflowing an integer on the way, while a long run of
// leading zeros must still give 349.
INSTANTIATE_TEST_SUITE_P(
    Range, ParsePriceStrict,
    ::testing::Values(ParseCase{"1.000.000,00", cents(100'000'000)},
                      ParseCase{"999.999.999,99", cents(MAX_PRICE_CENTS)},
                      ParseCase{"999999999,99 " EURO, cents(MAX_PRICE_CENTS)},
                      ParseCase{"999999999.99", cents(MAX_PRICE_CENTS)},
                      ParseCase{"1.000.000.000,00", fails("out_of_range")},
                      ParseCase{"1000000000", fails("out_of_range")},
                      ParseCase{"999.999.999,991", fails("malformed")},
                      // euros at and beyond 2^53 − 1
                      ParseCase{"9007199254740991", fails("out_of_range")},
                      ParseCase{"9007199254740992", fails("out_of_range")},
                      ParseCase{"99999999999999999999999999999999,99", fails("out_of_range")},
                      // leading zeros do not count against the range
                      ParseCase{"0000000000000000000000000000003,49", cents(349)}));

// Zero stands for both a real price of 0 and unreadable text. A caller that has to tell them apart
// needs parsePriceStrict.
TEST(PriceStringToCents, GivesZeroForAnInvalidPrice) {
  EXPECT_EQ(priceStringToCents("1,29 " EURO), 129);
  EXPECT_EQ(priceStringToCents("abc"), 0);
  EXPECT_EQ(priceStringToCents("-3"), 0);
  EXPECT_EQ(priceStringToCents(""), 0);
}

// ---- euro suffix and white space -------------------------------------------

struct TextCase {
  std::string input;
  std::string expected;
};

class StripEuroSuffix : public ::testing::TestWithParam<TextCase> {};
// Spaces are trimmed before and after the sign is taken off, so "3,49 €" loses the inner space
// too. From "3 € €" one sign goes and "3 €" remains; a sign at the front stays.
TEST_P(StripEuroSuffix, RemovesOneTrailingEuroSign) {
  EXPECT_EQ(stripEuroSuffix(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, StripEuroSuffix,
                         ::testing::Values(TextCase{"3,49 " EURO, "3,49"}, TextCase{"3,49" EURO, "3,49"},
                                           TextCase{" 3,49 " EURO " ", "3,49"},
                                           TextCase{"3,49" NBSP EURO NNBSP, "3,49"}, TextCase{EURO, ""},
                                           TextCase{"3 " EURO " " EURO, "3 " EURO},
                                           TextCase{EURO " 3", EURO " 3"}, TextCase{"  abc ", "abc"},
                                           TextCase{"", ""}));

class WithEuroSuffix : public ::testing::TestWithParam<TextCase> {};
// A sign that is already there keeps its spacing: "3,49€" does not gain a space. Blank text gives
// an empty string rather than a lone euro sign.
TEST_P(WithEuroSuffix, AddsTheEuroSignOnce) { EXPECT_EQ(withEuroSuffix(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, WithEuroSuffix,
                         ::testing::Values(TextCase{"", ""}, TextCase{" " NBSP, ""},
                                           TextCase{"3,49", "3,49 " EURO}, TextCase{" 3,49 ", "3,49 " EURO},
                                           TextCase{"3,49" EURO, "3,49" EURO},
                                           TextCase{"3,49 " EURO " ", "3,49 " EURO}));

TEST(TrimWhitespace, RemovesAsciiAndUnicodeSpacesAtBothEndsOnly) {
  // The no-break space between a and b survives, because trimming stops at the first other
  // character from each end.
  EXPECT_EQ(trimWhitespace(" \t" NBSP NNBSP THIN IDEO BOM OGHAM MMSP LSEP "a b" NBSP "c\n" IDEO), "a b" NBSP "c");
  EXPECT_EQ(trimWhitespace(NBSP IDEO), "");
  // U+200B begins with the same two bytes, E2 80, as the thin space, so a match has to cover all
  // three bytes.
  EXPECT_EQ(trimWhitespace("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // U+200B stays
  // A0 is also the second byte of the no-break space C2 A0. Trimming single bytes instead of whole
  // sequences would remove it here.
  EXPECT_EQ(trimWhitespace("\xA0x\xA0"), "\xA0x\xA0");                 // lone continuation bytes stay
}

// ---- display ---------------------------------------------------------------

TEST(FormatCentsForDisplay, WritesEurosCommaAndTwoDecimals) {
  // Cents are padded to two digits, so 5 gives 0,05, and thousands get no separator. A negative
  // amount is shown as zero.
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {0, "0,00 " EURO},        {5, "0,05 " EURO},
      {50, "0,50 " EURO},       {100, "1,00 " EURO},
      {349, "3,49 " EURO},      {123456, "1234,56 " EURO},
      {123450, "1234,50 " EURO}, {MAX_PRICE_CENTS, "999999999,99 " EURO},
      {-5, "0,00 " EURO}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(formatCentsForDisplay(value), expected) << value;
}

TEST(FormatPriceForDisplay, ReformatsAnySpellingAndZeroesInvalidText) {
  // The parser's reading of dots carries over: 1.234 is shown as 1234,00 and not as 1,23.
  const std::vector<TextCase> cases{{"3.5", "3,50 " EURO},
                                    {"1" NBSP "234,5", "1234,50 " EURO},
                                    {"1.234", "1234,00 " EURO},
                                    {"abc", "0,00 " EURO},
                                    {"-2", "0,00 " EURO}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(formatPriceForDisplay(input), expected) << input;
}

TEST(ParsePriceNormalized, WritesDotDecimalOrZero) {
  // The normalized form has a dot, two decimals and no euro sign. Empty text also gives 0.00, so
  // the result can be read as a number.
  const std::vector<TextCase> cases{
      {"3,49 " EURO, "3.49"}, {"3,5", "3.50"}, {"1.234", "1234.00"}, {"0,05", "0.05"}, {"abc", "0.00"}, {"", "0.00"}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(parsePriceNormalized(input), expected) << input;
}

// ---- percent changes ---------------------------------------------------------

struct PercentCase {
  // A double, so that the table can pass fractions of a cent, NaN and the infinities.
  double cents;
  double percent;
  std::int64_t expected;
};

class ApplyPercentToCents : public ::testing::TestWithParam<PercentCase> {};

TEST_P(ApplyPercentToCents, RoundsHalvesUpAndStaysInRange) {
  const auto& [cents, percent, expected] = GetParam();
  EXPECT_EQ(applyPercentToCents(cents, percent), expected) << cents << " " << percent;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// 25 cents less 10 percent is 22.5 and must give 23, where rounding to even would give 22.
// Rounding applies at 0 percent too: 349.5 becomes 350. A percent that is not finite leaves the
// price alone, but cents that are not finite give 0 even at 0 percent, so the cents are judged
// first. The product of 1e300 and 1e300 overflows to infinity and must still end at the maximum;
// converting it to an integer before limiting it would be undefined.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyPercentToCents,
    ::testing::Values(
        PercentCase{349, 10, 384}, PercentCase{1000, -12.5, 875}, PercentCase{1000, 50, 1500},
        // exact halves go up, never to the even neighbour
        PercentCase{5, 10, 6}, PercentCase{25, -10, 23}, PercentCase{30, 15, 35}, PercentCase{1, -50, 1},
        PercentCase{3, -50, 2}, PercentCase{349.5, 0, 350}, PercentCase{349.4, 0, 349},
        // percent that changes nothing
        PercentCase{200, 0, 200}, PercentCase{200, NaN, 200}, PercentCase{200, INF, 200},
        PercentCase{200, -INF, 200},
        // cents that are not a price
        PercentCase{-1, 10, 0}, PercentCase{NaN, 10, 0}, PercentCase{INF, 0, 0}, PercentCase{-INF, 10, 0},
        // never below zero, never above the maximum
        PercentCase{1000, -100, 0}, PercentCase{1000, -150, 0}, PercentCase{1, -150, 0}, PercentCase{0, 50, 0},
        PercentCase{MAX_PRICE_CENTS, 10, MAX_PRICE_CENTS}, PercentCase{MAX_PRICE_CENTS, -0.0, MAX_PRICE_CENTS},
        PercentCase{1e300, 1e300, MAX_PRICE_CENTS}, PercentCase{1e300, -1e300, 0}));

TEST(ApplyPercentToPrice, ChangesTheDisplayedPrice) {
  struct Case {
    std::string text;
    double percent;
    std::string expected;
  };
  // The text is parsed, changed and written again, so even 0 percent turns "2" into "2,00 €". With
  // 10 percent, 3,49 goes from 349 through 383.9 to 384 cents.
  const std::vector<Case> cases{{"2,00 " EURO, 0, "2,00 " EURO},
                                {"2", 0, "2,00 " EURO},
                                {"abc", 10, "0,00 " EURO},
                                {"3,49", 10, "3,84 " EURO},
                                {"10,00 " EURO, -12.5, "8,75 " EURO},
                                {"999.999.999,99", 10, "999999999,99 " EURO}};
  for (const auto& [text, percent, expected] : cases) {
    EXPECT_EQ(applyPercentToPrice(text, percent), expected) << text << " " << percent;
  }
}

// ---- equality --------------------------------------------------------------

TEST(PriceKey, IsTheCentsOrTheTextWithoutEuroSign) {
  // 1000000000 euros exceed the maximum, so the key is the text itself and not an amount of cents.
  const std::vector<TextCase> cases{
      {"3,5 " EURO, "350"}, {"0", "0"}, {"abc " EURO, "abc"}, {"1000000000", "1000000000"}, {"", ""}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(priceKey(input), expected) << input;
}

struct EqualCase {
  std::string a;
  std::string b;
  bool equal;
};

class PricesAreEqual : public ::testing::TestWithParam<EqualCase> {};

TEST_P(PricesAreEqual, ComparesWhatThePricesDenote) {
  const auto& [a, b, equal] = GetParam();
  EXPECT_EQ(pricesAreEqual(a, b), equal) << a << " | " << b;
  // Equality must not depend on which price comes first, so each pair is also tried swapped.
  EXPECT_EQ(pricesAreEqual(b, a), equal) << b << " | " << a;
}

// 1.23 is 123 cents but 1.230 is 1230 euros. Invalid texts are equal when they match without the
// euro sign, and an empty text differs from a price of 0. In the last pair 10.000.000,00 is
// 1000000000 cents, so both sides have the same priceKey; comparing keys alone would wrongly make
// them equal.
INSTANTIATE_TEST_SUITE_P(
    Table, PricesAreEqual,
    ::testing::Values(EqualCase{"3,5", "3,50 " EURO, true}, EqualCase{"3,5", "3.50", true},
                      EqualCase{"1.234", "1234,00 " EURO, true}, EqualCase{"1" NBSP "234", "+1234", true},
                      EqualCase{"3,49", "3,50", false}, EqualCase{"1.23", "1.230", false},
                      EqualCase{"abc", "abc " EURO, true}, EqualCase{"abc", "abd", false},
                      EqualCase{"", EURO, true}, EqualCase{"0", "", false},
                      // an amount beyond the maximum is not the valid price its digits spell
                      EqualCase{"1000000000", "10.000.000,00", false}));

}  // namespace
}  // namespace lumaro::store
