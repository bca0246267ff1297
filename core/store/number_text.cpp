/*
 * Converts numbers to JavaScript-style text and reads JSON values as text on top of that. Integers
 * are printed directly and only doubles go through appendNumberText, since a 64-bit integer above
 * 2^53 could lose digits as a double.
 */
#include "core/store/number_text.h"

#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>
#include <system_error>

namespace lumaro::store {

void appendNumberText(std::string& out, double number) {
  if (number == 0) {  // both zeros
    out += '0';
    return;
  }
  char buffer[64];
  const double magnitude = std::fabs(number);
  // Plain decimals cover 0.000001 up to, but not including, 1e21; at most 21 digits stand before
  // the point, so the buffer is ample.
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    out.append(buffer, result.ptr);
    return;
  }
  // Scientific: "1.5e-07" becomes "1.5e-7" and "1e+21" stays.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // to_chars writes a sign and at least two exponent digits, so "e" is found and e + 2 is where
  // the digits start.
  const auto e = text.find('e');
  out.append(text.substr(0, e + 2));  // mantissa, "e" and the sign
  std::string_view exponent = text.substr(e + 2);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out.append(exponent);
}

std::string numberText(double number) {
  std::string text;
  appendNumberText(text, number);
  return text;
}

std::optional<std::string> numberValueText(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::int64:
      return std::to_string(value.get_int64());
    case boost::json::kind::uint64:
      return std::to_string(value.get_uint64());
    case boost::json::kind::double_:
      if (!std::isfinite(value.get_double())) return std::nullopt;
      return numberText(value.get_double());
    default:
      return std::nullopt;
  }
}

std::optional<std::string> textOf(const boost::json::value* value) {
  // Accepting null lets callers pass the result of a member lookup unchecked.
  if (value == nullptr) return std::nullopt;
  if (const auto* text = value->if_string()) return std::string(*text);
  return numberValueText(*value);
}

}  // namespace lumaro::store
