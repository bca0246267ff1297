/*
 * Converts between epoch milliseconds and ISO-8601 text with calendar arithmetic alone, without
 * using the machine's time zone. Parsing eats the text from the front: the small readers remove
 * what they matched, and whatever remains at the end refuses the whole text.
 */
#include "core/protocol/iso8601.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace lumaro::protocol {
namespace {

using namespace std::chrono;

// The digits are checked first because from_chars would accept a minus sign and stop quietly at
// the first other character. On failure neither `text` nor `value` is changed.
bool readDigits(std::string_view& text, std::size_t count, int& value) {
  if (text.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::from_chars(text.data(), text.data() + count, value);
  text.remove_prefix(count);
  return true;
}

bool expect(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::string formatIso8601(std::int64_t epochMs) {
  const sys_time<milliseconds> time{milliseconds{epochMs}};
  // floor goes to the earlier day even before 1970, so the time of day is never negative: -1 ms
  // gives 1969-12-31 and 23:59:59.999.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return buffer;
}

std::optional<std::int64_t> parseIso8601(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (!readDigits(text, 4, y) || !expect(text, '-') || !readDigits(text, 2, mo) || !expect(text, '-') ||
      !readDigits(text, 2, d)) {
    return std::nullopt;
  }
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Refuses dates that fit the pattern but do not exist, such as 2026-02-30 or month 13.
  if (!date.ok()) return std::nullopt;
  int offsetMinutes = 0;
  if (!text.empty()) {
    if (text.front() != 'T' && text.front() != ' ') return std::nullopt;
    text.remove_prefix(1);
    if (!readDigits(text, 2, h) || !expect(text, ':') || !readDigits(text, 2, mi)) return std::nullopt;
    if (!text.empty() && text.front() == ':') {
      text.remove_prefix(1);
      if (!readDigits(text, 2, s)) return std::nullopt;
      if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        std::size_t digits = 0;
        int scale = 100;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
          // The scale runs 100, 10, 1, so ".5" is 500 ms. Digits after the third are read but
          // dropped, not rounded: ".1239" gives 123.
          if (digits < 3) ms += (text.front() - '0') * scale, scale /= 10;
          ++digits;
          text.remove_prefix(1);
        }
        if (digits == 0) return std::nullopt;
      }
    }
    // A leap second written as 60 is refused too.
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    if (text == "Z") {
      text.remove_prefix(1);
    } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      const int sign = text.front() == '+' ? 1 : -1;
      text.remove_prefix(1);
      int oh = 0, om = 0;
      if (!readDigits(text, 2, oh) || !expect(text, ':') || !readDigits(text, 2, om)) return std::nullopt;
      // The offset is how far local time is ahead of UTC, so it is subtracted below: 12:00+02:00
      // gives 0 - 120 minutes on top of 12 hours, which is 10:00 UTC.
      offsetMinutes = sign * (oh * 60 + om);
    }
  }
  // Catches trailing text, including anything after "Z" or the offset.
  if (!text.empty()) return std::nullopt;
  const auto dayStart = sys_days{date}.time_since_epoch();
  const auto total = duration_cast<milliseconds>(dayStart) + hours{h} + minutes{mi - offsetMinutes} +
                     seconds{s} + milliseconds{ms};
  return total.count();
}

}  // namespace lumaro::protocol
