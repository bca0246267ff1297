#include "core/store/price.h"

#include <cmath>
#include <optional>

namespace lumaro::store {

namespace {

// Largest integer a double holds exactly; euro amounts beyond it are refused
// rather than silently rounded.
constexpr std::int64_t MAX_EXACT_INTEGER = (std::int64_t{1} << 53) - 1;

constexpr std::string_view EURO = "\xE2\x82\xAC";  // U+20AC

// Multi-byte UTF-8 white space: U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000, U+FEFF.
bool isMultiByteSpace(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 2) return b(0) == 0xC2 && b(1) == 0xA0;
  if (s.size() != 3) return false;
  switch (b(0)) {
    case 0xE1: return b(1) == 0x9A && b(2) == 0x80;
    case 0xE2:
      if (b(1) == 0x80) return b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF;
      return b(1) == 0x81 && b(2) == 0x9F;
    case 0xE3: return b(1) == 0x80 && b(2) == 0x80;
    case 0xEF: return b(1) == 0xBB && b(2) == 0xBF;
    default: return false;
  }
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white-space character starting at `at`, 0 when there is none.
std::size_t spaceLengthAt(std::string_view s, std::size_t at) {
  if (isAsciiSpace(s[at])) return 1;
  for (std::size_t n : {2, 3}) {
    if (at + n <= s.size() && isMultiByteSpace(s.substr(at, n))) return n;
  }
  return 0;
}

// Length of the white-space character ending just before `end`, 0 when there is none.
std::size_t spaceLengthBefore(std::string_view s, std::size_t end) {
  if (isAsciiSpace(s[end - 1])) return 1;
  for (std::size_t n : {2, 3}) {
    if (n <= end && isMultiByteSpace(s.substr(end - n, n))) return n;
  }
  return 0;
}

std::string_view trimEnd(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = spaceLengthBefore(s, s.size());
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}

std::string removeAllSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = spaceLengthAt(s, i);
    if (n == 0) out += s[i++];
    else i += n;
  }
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return true;
}

bool isDecimalPart(std::string_view s) { return (s.size() == 1 || s.size() == 2) && allDigits(s); }

// \d{1,3}(\.\d{3})* with at least `minGroups` dotted groups.
bool isDottedThousands(std::string_view s, std::size_t minGroups) {
  const std::size_t lead = s.find('.');
  const std::string_view head = s.substr(0, lead);
  if (head.size() > 3 || !allDigits(head)) return false;
  std::size_t groups = 0;
  for (std::size_t at = lead; at != std::string_view::npos; ++groups) {
    const std::string_view group = s.substr(at + 1, 3);
    if (group.size() != 3 || !allDigits(group)) return false;
    at += 4;
    if (at == s.size()) at = std::string_view::npos;
    else if (s[at] != '.') return false;
  }
  return groups >= minGroups;
}

std::string withoutDots(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '.') out += c;
  }
  return out;
}

struct PriceParts {
  std::string euros;
  std::string_view decimals;  // one or two digits, or empty for whole euros
};

// Splits at the only occurrence of `separator`; none when it appears 0 or 2+ times.
std::optional<std::pair<std::string_view, std::string_view>> splitOnce(std::string_view s, char separator) {
  const std::size_t at = s.find(separator);
  if (at == std::string_view::npos || s.find(separator, at + 1) != std::string_view::npos) return std::nullopt;
  return std::pair{s.substr(0, at), s.substr(at + 1)};
}

// The five accepted forms, tried in this order; the first match wins.
std::optional<PriceParts> matchPriceForm(std::string_view s) {
  // 1. Italian decimal with optional thousands dots: 3,49 and 1.234,5
  // 2. Plain decimal comma: 1234,56
  if (const auto parts = splitOnce(s, ',')) {
    const auto [whole, decimals] = *parts;
    if (!isDecimalPart(decimals)) return std::nullopt;
    if (isDottedThousands(whole, 0)) return PriceParts{withoutDots(whole), decimals};
    if (allDigits(whole)) return PriceParts{std::string(whole), decimals};
    return std::nullopt;
  }
  if (s.find(',') != std::string_view::npos) return std::nullopt;
  // 3. Italian integer with at least one thousands dot: 1.234 and 12.345.678
  if (isDottedThousands(s, 1)) return PriceParts{withoutDots(s), {}};
  // 4. Dot decimal: 3.49 and 3.5
  if (const auto parts = splitOnce(s, '.')) {
    const auto [whole, decimals] = *parts;
    if (allDigits(whole) && isDecimalPart(decimals)) return PriceParts{std::string(whole), decimals};
    return std::nullopt;
  }
  // 5. Plain integer: 3 and 1234
  if (allDigits(s)) return PriceParts{std::string(s), {}};
  return std::nullopt;
}

PriceParseResult toCents(const PriceParts& parts) {
  std::int64_t euros = 0;
  for (char c : parts.euros) {
    euros = euros * 10 + (c - '0');
    if (euros > MAX_EXACT_INTEGER) return PriceParseResult::failure(PRICE_REASON_OUT_OF_RANGE);
  }
  std::int64_t fraction = 0;
  if (!parts.decimals.empty()) {
    fraction = std::int64_t{parts.decimals[0] - '0'} * 10;
    if (parts.decimals.size() == 2) fraction += parts.decimals[1] - '0';
  }
  // euros ≤ 2^53 − 1, so euros × 100 fits comfortably in 64 bits.
  const std::int64_t cents = euros * 100 + fraction;
  if (cents > MAX_PRICE_CENTS) return PriceParseResult::failure(PRICE_REASON_OUT_OF_RANGE);
  return PriceParseResult::success(cents);
}

std::string twoDigits(std::int64_t value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::string_view trimWhitespace(std::string_view text) {
  text = trimEnd(text);
  while (!text.empty()) {
    const std::size_t n = spaceLengthAt(text, 0);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  return text;
}

std::string stripEuroSuffix(std::string_view text) {
  std::string_view rest = trimEnd(text);
  if (rest.ends_with(EURO)) rest.remove_suffix(EURO.size());
  return std::string(trimWhitespace(rest));
}

std::string withEuroSuffix(std::string_view text) {
  const std::string_view trimmed = trimWhitespace(text);
  if (trimmed.empty() || trimmed.ends_with(EURO)) return std::string(trimmed);
  std::string out(trimmed);
  out += ' ';
  out += EURO;
  return out;
}

PriceParseResult parsePriceStrict(std::string_view text) {
  std::string cleaned = removeAllSpaces(stripEuroSuffix(text));
  std::string_view s = cleaned;
  if (s.empty()) return PriceParseResult::failure(PRICE_REASON_EMPTY);
  if (s.front() == '-') return PriceParseResult::failure(PRICE_REASON_NEGATIVE);
  if (s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return PriceParseResult::failure(PRICE_REASON_EMPTY);
  const auto parts = matchPriceForm(s);
  if (!parts) return PriceParseResult::failure(PRICE_REASON_MALFORMED);
  return toCents(*parts);
}

std::string parsePriceNormalized(std::string_view text) {
  const std::int64_t cents = priceStringToCents(text);
  return std::to_string(cents / 100) + '.' + twoDigits(cents % 100);
}

std::int64_t priceStringToCents(std::string_view text) {
  const PriceParseResult result = parsePriceStrict(text);
  return result.ok ? result.cents : 0;
}

std::string formatCentsForDisplay(std::int64_t cents) {
  if (cents < 0) cents = 0;
  std::string out = std::to_string(cents / 100);
  out += ',';
  out += twoDigits(cents % 100);
  out += ' ';
  out += EURO;
  return out;
}

std::string formatPriceForDisplay(std::string_view text) { return formatCentsForDisplay(priceStringToCents(text)); }

std::int64_t applyPercentToCents(double cents, double percent) {
  if (!std::isfinite(cents) || cents < 0) return 0;
  // cents + cents × percent / 100 is cents × (1 + percent / 100) written so
  // that whole percents of whole cents are computed exactly: an exact half
  // stays a half and rounds upwards as it should.
  const double changed = (std::isfinite(percent) && percent != 0) ? cents + cents * percent / 100 : cents;
  if (!(changed > 0)) return 0;
  if (changed >= static_cast<double>(MAX_PRICE_CENTS)) return MAX_PRICE_CENTS;
  double rounded = std::floor(changed);
  if (changed - rounded >= 0.5) rounded += 1;
  return static_cast<std::int64_t>(rounded);
}

std::string applyPercentToPrice(std::string_view text, double percent) {
  return formatCentsForDisplay(applyPercentToCents(static_cast<double>(priceStringToCents(text)), percent));
}

std::string priceKey(std::string_view text) {
  const PriceParseResult result = parsePriceStrict(text);
  return result.ok ? std::to_string(result.cents) : stripEuroSuffix(text);
}

bool pricesAreEqual(std::string_view a, std::string_view b) {
  const PriceParseResult left = parsePriceStrict(a);
  const PriceParseResult right = parsePriceStrict(b);
  // Compared apart, so an unreadable text made of digits (an amount beyond
  // the maximum) never equals the valid price whose cents it spells.
  if (left.ok != right.ok) return false;
  if (left.ok) return left.cents == right.cents;
  return stripEuroSuffix(a) == stripEuroSuffix(b);
}

}  // namespace lumaro::store
