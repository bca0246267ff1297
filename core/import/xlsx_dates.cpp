/*
 * Tells whether a number format shows dates, by its id or by scanning its code, and turns serial
 * day numbers into Unix milliseconds. The public functions keep no state and don't call one
 * another: the workbook reader asks about the formats first and converts only the cells whose
 * format shows a date.
 */
#include "core/import/xlsx_dates.h"

#include <cmath>

#include "core/import/text_input.h"

namespace lumaro::import {
namespace {

constexpr double MS_PER_DAY = 86'400'000.0;
// The first serial refused, not the last one accepted: 9999-12-31 is 2,958,465, and a time on that
// day stays below this bound.
constexpr double LAST_SERIAL_1900 = 2'958'466.0;  // 10000-01-01
constexpr double LAST_SERIAL_1904 = LAST_SERIAL_1900 - 1462.0;

// Setting bit 0x20 lowers ASCII letters, so [HH] passes; a mix such as [hm] or a colour such as
// [Red] fails.
bool isElapsedTime(std::string_view inside) {
  if (inside.empty()) return false;
  const char first = static_cast<char>(inside.front() | 0x20);
  if (first != 'h' && first != 'm' && first != 's') return false;
  for (const char c : inside) {
    if ((c | 0x20) != first) return false;
  }
  return true;
}

}  // namespace

bool isBuiltInDateFormat(unsigned id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
         (id >= 71 && id <= 81);
}

bool isDateFormatCode(std::string_view code) {
  if (equalsIgnoringCase(code, "General")) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    switch (c) {
      case '"': {
        const auto close = code.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is literal text or padding
        break;
      case '[': {
        const auto close = code.find(']', i + 1);
        if (close == std::string_view::npos) return false;
        if (isElapsedTime(code.substr(i + 1, close - i - 1))) return true;
        i = close;
        break;
      }
      case 'y': case 'Y': case 'm': case 'M': case 'd': case 'D':
      case 'h': case 'H': case 's': case 'S':
        return true;
      default:
        break;
    }
  }
  return false;
}

std::optional<std::int64_t> excelSerialToEpochMs(double serial, bool date1904) {
  // NaN and infinity have to go before llround, whose result for them is unspecified.
  if (!std::isfinite(serial) || serial < 0) return std::nullopt;
  double days = 0;
  if (date1904) {
    if (serial >= LAST_SERIAL_1904) return std::nullopt;
    days = serial - 24107.0;  // 1904-01-01
  } else {
    if (serial >= LAST_SERIAL_1900) return std::nullopt;
    // Day 1 is 1900-01-01; the 1900 system counts a 29 February 1900 (day 60)
    // that never was, so days from 61 on are one lower than they look.
    days = serial < 61 ? serial - 25568.0 : serial - 25569.0;
  }
  // Rounding absorbs the inexact binary fraction of a time: serial 25569.5 gives 0.5 days and
  // 43,200,000 ms.
  return static_cast<std::int64_t>(std::llround(days * MS_PER_DAY));
}

}  // namespace lumaro::import
