// The local calendar of Europe/Rome for the tests, without the process's time
// zone: one hour east of UTC, two from the last Sunday of March at 01:00 UTC
// to the last Sunday of October at 01:00 UTC (the rule since 1996).
#pragma once

#include <cstdint>

#include "core/workspace/local_calendar.h"

namespace lumaro::workspace::testing {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

constexpr CivilDate civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr std::int64_t DAY_MS = 86'400'000;
constexpr std::int64_t HOUR_MS = 3'600'000;

// 01:00 UTC of the last Sunday of the month (March or October).
constexpr std::int64_t lastSundayOneUtc(std::int64_t year, unsigned month) {
  const std::int64_t last = daysFromCivil(year, month, 31);
  const std::int64_t weekday = ((last % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday; 0 = Sunday
  return (last - weekday) * DAY_MS + HOUR_MS;
}

inline LocalDateTime romeTime(std::int64_t epochMs) {
  const std::int64_t utcDays = (epochMs >= 0 ? epochMs : epochMs - DAY_MS + 1) / DAY_MS;
  const std::int64_t year = civilFromDays(utcDays).year;
  const bool summer = epochMs >= lastSundayOneUtc(year, 3) && epochMs < lastSundayOneUtc(year, 10);
  const std::int64_t local = epochMs + (summer ? 2 : 1) * HOUR_MS;
  const std::int64_t days = (local >= 0 ? local : local - DAY_MS + 1) / DAY_MS;
  const std::int64_t inDay = local - days * DAY_MS;
  const CivilDate date = civilFromDays(days);
  return {static_cast<int>(date.year), static_cast<int>(date.month), static_cast<int>(date.day),
          static_cast<int>(inDay / HOUR_MS), static_cast<int>(inDay % HOUR_MS / 60'000)};
}

inline const LocalCalendar ROME = romeTime;

}  // namespace lumaro::workspace::testing
