/*
 * Writes a cell's value as text, appended to the caller's string, and recognises number texts
 * already in that plain form. std::visit sends each value to the matching Appender overload;
 * numbers go on to appendNumber, which picks a notation by magnitude and never writes an exponent.
 * Empty output stands for an empty cell, and rowIsEmpty builds on that.
 */
#include "core/import/cell_to_string.h"

#include <charconv>
#include <cmath>

#include "core/protocol/iso8601.h"
#include "core/import/text_input.h"

namespace lumaro::import {
namespace {

// Shared limit: tiny numbers are rounded to it, and isCanonicalNumberText refuses longer
// fractions.
constexpr int MAX_FRACTION_DIGITS = 20;

void appendChars(std::string& out, double value, std::chars_format format) {
  // Ample for fixed notation: the largest double has 309 digits before the point.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  out.append(buffer, result.ptr);
}

// |value| < 1e-6: the shortest digits written out in plain decimal notation,
// rounded half away from zero to 20 fraction digits.
void appendTinyNumber(std::string& out, double value) {
  char buffer[64];
  // Scientific form separates digits from exponent. For -1.5e-7 the digits are "15" and the
  // exponent -7, so six zeros go in front and the result is "-0.00000015".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = text.find('e');
  std::string digits;
  for (const char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  // std::from_chars does not accept a leading plus sign, so it is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  // value = 0.<zeros><digits>; the first digit sits at fraction position -exponent.
  const int leadingZeros = -exponent - 1;
  std::string fraction(static_cast<std::size_t>(leadingZeros), '0');
  fraction += digits;
  if (fraction.size() > MAX_FRACTION_DIGITS) {
    // Looks at the first dropped digit. The sign was removed earlier, so rounding up here means
    // away from zero.
    const bool roundUp = fraction[MAX_FRACTION_DIGITS] >= '5';
    fraction.resize(MAX_FRACTION_DIGITS);
    if (roundUp) {
      // Carrying cannot pass the decimal point: the value is far below 1.
      int i = MAX_FRACTION_DIGITS - 1;
      while (i >= 0 && fraction[static_cast<std::size_t>(i)] == '9') fraction[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) ++fraction[static_cast<std::size_t>(i)];
    }
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // Everything was rounded away, as for 1e-30: the result is "0", without a minus sign.
  if (fraction.empty()) {
    out.push_back('0');
    return;
  }
  if (value < 0) out.push_back('-');
  out.append("0.");
  out.append(fraction);
}

void appendNumber(std::string& out, double value) {
  // NaN and the infinities add nothing, so such a cell reads as empty.
  if (!std::isfinite(value)) return;
  if (value == 0) {
    out.push_back('0');  // also for -0
    return;
  }
  const double magnitude = std::fabs(value);
  // A whole number is written with precision 0, so all its digits appear and no decimal point.
  if (magnitude >= 1e6 && std::trunc(value) == value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    out.append(buffer, result.ptr);
  } else if (magnitude < 1e-6) {
    appendTinyNumber(out, value);
  } else {
    // Non-integers of magnitude ≥ 1e6 stay below 2^53 and have few fraction digits.
    appendChars(out, value, std::chars_format::fixed);
  }
}

// Only text is trimmed. CellValue's alternatives each need a fitting overload here for std::visit.
struct Appender {
  std::string& out;
  void operator()(std::monostate) const {}
  void operator()(std::string_view text) const { out.append(trimCell(text)); }
  void operator()(double number) const { appendNumber(out, number); }
  void operator()(bool flag) const { out.append(flag ? "true" : "false"); }
  void operator()(CellDate date) const { out.append(protocol::formatIso8601(date.epochMs)); }
};

}  // namespace

void appendCellText(const CellValue& value, std::string& out) { std::visit(Appender{out}, value); }

std::string cellToString(const CellValue& value) {
  std::string out;
  appendCellText(value, out);
  return out;
}

// Accepts an optional minus, digits and a fraction without trailing zeros: "0.05" passes; "+1",
// "1." and "1.50" do not.
bool isCanonicalNumberText(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  const std::size_t integerStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t integerDigits = i - integerStart;
  // A leading zero would be lost if the text became a number: "012" would come back as "12".
  if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0')) return false;
  std::size_t significant = text[integerStart] == '0' ? 0 : integerDigits;
  bool nonZero = significant > 0;
  if (i < text.size()) {
    if (text[i] != '.') return false;
    const std::size_t fractionStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (text[i] != '0') nonZero = true;
      // Zeros count only after the first non-zero digit: "0.0105" has three significant digits.
      if (nonZero) ++significant;
      ++i;
    }
    const std::size_t fractionDigits = i - fractionStart;
    if (i != text.size() || fractionDigits == 0 || fractionDigits > static_cast<std::size_t>(MAX_FRACTION_DIGITS) || text.back() == '0') {
      return false;
    }
  }
  // "-0" reads as "0"; up to 15 significant digits a decimal survives a double unchanged.
  return significant <= 15 && !(negative && !nonZero);
}

// True for no cells at all. Blank text and non-finite numbers count as empty, but 0 and false do
// not, since they write "0" and "false".
bool rowIsEmpty(std::span<const CellValue> cells) {
  std::string text;
  for (const auto& cell : cells) {
    appendCellText(cell, text);
    if (!text.empty()) return false;
  }
  return true;
}

}  // namespace lumaro::import
