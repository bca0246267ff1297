/*
 * Reduces EAN texts to comparison keys. The two functions can disagree on one text ("AB-12" gives
 * "ab-12" and "12"), so both sides of a comparison must use the same one.
 */
#include "core/import/ean_keys.h"

#include <charconv>
#include <cmath>

#include "core/import/text_input.h"
#include "core/store/price.h"

namespace lumaro::import {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isQuote(char c) { return c == '"' || c == '\''; }

// digits, optional "." digits, "e"/"E", optional sign, digits.
bool isScientific(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i > start;
  };
  if (!digits()) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i >= s.size() || (s[i] != 'e' && s[i] != 'E')) return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  return digits() && i == s.size();
}

}  // namespace

std::string normalizeEan(std::string_view ean) { return store::foldCase(store::trimWhitespace(ean)); }

std::string normalizeEanForMatch(std::string_view text) {
  std::string_view s = store::trimWhitespace(text);
  if (!s.empty() && isQuote(s.front())) s.remove_prefix(1);
  // Emptiness is checked again, since a lone quote is already gone.
  if (!s.empty() && isQuote(s.back())) s.remove_suffix(1);
  if (s.empty()) return {};
  // Tested before the digit filter, which would turn "8.00123456789E+12" into "80012345678912"
  // instead of "8001234567890".
  if (isScientific(s)) {
    double value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    // A zero or out-of-range value falls through to the digit filter, so "0E5" gives "05".
    if (result.ec == std::errc{} && std::isfinite(value) && value > 0) {
      // The largest finite double has 309 integer digits, so fixed notation without a fraction
      // fits.
      char buffer[400];
      const auto written =
          std::to_chars(buffer, buffer + sizeof buffer, std::round(value), std::chars_format::fixed, 0);
      return std::string(buffer, written.ptr);
    }
  }
  std::string digits;
  for (const char c : s) {
    if (isDigit(c)) digits.push_back(c);
  }
  if (!digits.empty()) return digits;
  return normalizeEan(s);
}

}  // namespace lumaro::import
