/*
 * Reads stored tag-type descriptions into typed profiles and drops entries it cannot use. Numbers
 * are read in two ways: sizes, `bpp` and the margin must already be JSON numbers, while packet
 * header elements go through a conversion that also accepts null, booleans and text. For text,
 * that conversion trims, tries the infinity spellings and the prefixed bases, and hands the rest
 * to a decimal parser after a syntax check.
 */
#include "core/store/device_profiles.h"

#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/store/price.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

// Text is not converted here: a width stored as "296" counts as absent, and its entry is skipped.
std::optional<double> finiteNumber(const json::value* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->to_number<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<std::string> stringMember(const json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

bool isDigitOf(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0' < base;
  if (base == 16) return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return false;
}

// "0x…", "0o…", "0b…": digits of the base only, no sign.
std::optional<double> radixNumber(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  double number = 0;
  for (const char c : digits) {
    if (!isDigitOf(c, base)) return std::nullopt;
    // Setting bit 0x20 turns A to F into a to f, so both cases give 10 to 15. Digits sort below
    // the letters and take the first branch.
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    // For "1A" this gives 1, then 1 * 16 + 10 = 26. Being a double, the sum cannot wrap around on
    // long input; it loses precision instead.
    number = number * base + digit;
  }
  return number;
}

// A decimal literal: optional sign, digits with an optional point (at least
// one digit), optional exponent.
bool isDecimalLiteral(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigitOf(text[i], 10)) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigitOf(text[i], 10)) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "-" do not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < text.size() && isDigitOf(text[i], 10)) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Anything left over, as in "12px", rejects the whole text.
  return i == text.size();
}

std::optional<double> stringNumber(std::string_view raw) {
  const std::string_view text = trimWhitespace(raw);
  if (text.empty()) return 0.0;
  constexpr double INFINITE = std::numeric_limits<double>::infinity();
  if (text == "Infinity" || text == "+Infinity") return INFINITE;
  if (text == "-Infinity") return -INFINITE;
  // A bare "0x" is too short for this branch and then fails the decimal check; so does "-0x1A",
  // whose first character is the sign.
  if (text.size() > 2 && text[0] == '0') {
    const char marker = static_cast<char>(text[1] | 0x20);
    if (marker == 'x') return radixNumber(text.substr(2), 16);
    if (marker == 'o') return radixNumber(text.substr(2), 8);
    if (marker == 'b') return radixNumber(text.substr(2), 2);
  }
  // from_chars would accept "inf" and "nan" and would stop quietly at the first character it
  // cannot use, so the syntax is settled beforehand.
  if (!isDecimalLiteral(text)) return std::nullopt;
  const bool negative = text.front() == '-';
  // from_chars takes no leading plus, so the sign is cut off here and a minus is applied to the
  // result at the end.
  const std::string_view magnitude = text.front() == '+' || negative ? text.substr(1) : text;
  double number = 0;
  const auto result = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), number);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large is infinite, too small is zero.
    const auto e = magnitude.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < magnitude.size() && magnitude[e + 1] == '-';
    number = tiny ? 0.0 : INFINITE;
  }
  return negative ? -number : number;
}

// Infinity equals its own truncation, so it has to be ruled out separately.
bool isWholeNumber(double number) { return std::isfinite(number) && std::trunc(number) == number; }

}  // namespace

std::optional<double> javascriptNumber(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      return 0.0;
    case json::kind::bool_:
      return value.get_bool() ? 1.0 : 0.0;
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_:
      return value.to_number<double>();
    case json::kind::string:
      return stringNumber(value.get_string());
    default:
      return std::nullopt;
  }
}

std::vector<DeviceProfile> migrateDeviceProfiles(const json::value& stored) {
  std::vector<DeviceProfile> profiles;
  const auto* list = stored.if_array();
  if (list == nullptr) return profiles;
  for (const auto& entry : *list) {
    const auto* object = entry.if_object();
    if (object == nullptr) continue;
    const auto tagType = stringMember(*object, "tagType");
    // This view points into `tagType`, which therefore has to live until the profile has copied
    // the text.
    const std::string_view trimmedType = tagType ? trimWhitespace(*tagType) : std::string_view{};
    const auto width = finiteNumber(object->if_contains("width"));
    const auto height = finiteNumber(object->if_contains("height"));
    if (trimmedType.empty() || !width || *width < 1 || !height || *height < 1) continue;

    DeviceProfile profile;
    profile.tagType = trimmedType;
    profile.width = *width;
    profile.height = *height;
    if (auto colorMode = stringMember(*object, "colorMode")) profile.colorMode = std::move(*colorMode);
    if (auto bpp = finiteNumber(object->if_contains("bpp"))) profile.bpp = *bpp;
    if (auto scanOrder = stringMember(*object, "scanOrder")) profile.scanOrder = std::move(*scanOrder);
    if (auto bitOrder = stringMember(*object, "bitOrder")) profile.bitOrder = std::move(*bitOrder);
    if (const auto* header = object->if_contains("packetHeader"); header != nullptr && header->is_array()) {
      for (const auto& byte : header->get_array()) {
        const auto number = javascriptNumber(byte);
        // Negative zero compares equal to 0 and is stored as plain 0. For example, the elements
        // "0x1A", null, 1.5 and "abc" leave 26 and 0.
        if (number && isWholeNumber(*number)) profile.packetHeader.push_back(*number == 0 ? 0.0 : *number);
      }
    }
    if (auto service = stringMember(*object, "bleWriteService")) profile.bleWriteService = std::move(*service);
    if (auto margin = finiteNumber(object->if_contains("safeMarginPx"))) profile.safeMarginPx = *margin;
    // Profiles keep the stored order, and two entries with the same tag type are both kept.
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

}  // namespace lumaro::store
