// Price values. The snapshot and every field the user sees hold a display
// string in the Italian style, "3,49 €"; arithmetic, comparison and the price
// queue use integer cents. Every conversion between the two goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro::store {

// 999.999.999,99 €.
inline constexpr std::int64_t MAX_PRICE_CENTS = 99'999'999'999;

// The outcome of reading a price: success with `cents`, or failure with
// `reason`, one of "empty", "negative", "malformed", "out_of_range". Import
// reports show the reason with the prefix "price_".
struct PriceParseResult {
  bool ok = false;
  std::int64_t cents = 0;   // set when ok
  std::string_view reason;  // set when !ok; points at a string literal

  static PriceParseResult success(std::int64_t cents) { return {true, cents, {}}; }
  static PriceParseResult failure(std::string_view reason) { return {false, 0, reason}; }

  friend bool operator==(const PriceParseResult&, const PriceParseResult&) = default;
};

inline constexpr std::string_view PRICE_REASON_EMPTY = "empty";
inline constexpr std::string_view PRICE_REASON_NEGATIVE = "negative";
inline constexpr std::string_view PRICE_REASON_MALFORMED = "malformed";
inline constexpr std::string_view PRICE_REASON_OUT_OF_RANGE = "out_of_range";

// The text without leading and trailing white space: ASCII white space and
// the Unicode spaces pasted text carries (U+00A0, U+202F, U+2000–U+200A, U+3000,
// U+FEFF, …). Text is UTF-8. Labels and types are trimmed the same way.
std::string_view trimWhitespace(std::string_view text);

// The text with one trailing "€" and the white space around it removed, then trimmed.
std::string stripEuroSuffix(std::string_view text);

// Trimmed text; empty stays empty; text already ending in "€" is returned as
// it is (trimmed); otherwise the text followed by " €".
std::string withEuroSuffix(std::string_view text);

// Reads any accepted spelling of a price ("3,49 €", "1.234,5", "1234,56",
// "1.234", "3.49", "3", with any white space anywhere and an optional leading
// "+"). Text is UTF-8; a missing value is passed as empty text.
PriceParseResult parsePriceStrict(std::string_view text);

// "3.49" for a valid price, "0.00" otherwise.
std::string parsePriceNormalized(std::string_view text);

// The cents of a valid price, 0 otherwise.
std::int64_t priceStringToCents(std::string_view text);

// "1234,56 €": euros without thousands separators, a comma, two decimals.
// Cents are never negative; a negative value is shown as "0,00 €".
std::string formatCentsForDisplay(std::int64_t cents);

// The display string of the parsed text, "0,00 €" for an invalid price.
std::string formatPriceForDisplay(std::string_view text);

// cents × (1 + percent / 100), rounded to the nearest cent (halves upwards),
// kept within 0 … MAX_PRICE_CENTS. Cents that are not finite or are negative
// give 0; a percent that is 0 or not finite leaves the (rounded) cents as they are.
std::int64_t applyPercentToCents(double cents, double percent);

// applyPercentToCents on the parsed text, formatted for display.
std::string applyPercentToPrice(std::string_view text, double percent);

// The decimal cents of a valid price ("349"), else the text without its euro suffix.
std::string priceKey(std::string_view text);

// True when both texts denote the same price, however written ("3,5" and "3.50 €").
bool pricesAreEqual(std::string_view a, std::string_view b);

}  // namespace lumaro::store
