/*
 * Turns figures into display text in one chain: shownValue clears unusable input, roundedWhole
 * rounds, and groupedWhole adds the dots.
 */
#include "core/hub/hub_formats.h"

#include <cmath>
#include <cstdio>

#include "core/store/enqueued_prices.h"

namespace lumaro::hub {
namespace {

// Anything not finite or below 0 shows as 0.
double shownValue(double value) {
  return std::isfinite(value) && value > 0 ? value : 0;
}

double roundedWhole(double value) {
  return store::roundHalfUp(shownValue(value));
}

std::string groupedWhole(double whole) {
  // Room for the largest finite double, which prints as 309 digits.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", whole);
  const std::string plain(digits);
  std::string out;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // In "1234567" dots go in where 6 and 3 digits remain: "1.234.567".
    if (i > 0 && (plain.size() - i) % 3 == 0) out += '.';
    out += plain[i];
  }
  return out;
}

}  // namespace

std::string formatItCount(double value) {
  return groupedWhole(roundedWhole(value));
}

std::string formatHubHours(double hours) {
  const double h = shownValue(hours);
  if (h >= 10) return groupedWhole(roundedWhole(h)) + " hs";
  // Rounding in tenths carries over: 7.26 gives 73, so "7,3 hs", while 9.96 gives 100, so "10 hs".
  const double tenths = roundedWhole(h * 10);
  const double whole = std::floor(tenths / 10);
  const int decimal = static_cast<int>(tenths - whole * 10);
  std::string text = groupedWhole(whole);
  if (decimal != 0) {
    text += ',';
    text += static_cast<char>('0' + decimal);
  }
  return text + " hs";
}

std::string formatHubMoney(double euro) {
  return groupedWhole(roundedWhole(euro)) + "€";
}

}  // namespace lumaro::hub
