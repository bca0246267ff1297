// The Hub's figures: the period since the account's first day and what the
// labels saved over it. Local days come from a zone given as a function, so
// the rules stay free of the clock and of the system's time zone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumaro::hub {

inline constexpr double HUB_STATS_SESSION_SEC = 80;
inline constexpr double HUB_STATS_SPEEDUP_X = 20;
inline constexpr double HUB_STATS_WAGE_EUR_PER_HOUR = 12.5;
inline constexpr double HUB_STATS_MONTHLY_FEE_EUR = 450;

// The local zone: seconds east of UTC in force at an instant (ms since the
// epoch). The program passes the system zone; tests pass fixed rules.
using UtcOffsetAt = std::function<std::int32_t(std::int64_t epochMs)>;

// The local calendar day of an instant (the day that starts at its midnight).
std::chrono::year_month_day startOfLocalDay(std::int64_t epochMs, const UtcOffsetAt& offsetAt);

struct HubStatsPeriod {
  std::chrono::year_month_day start;
  std::chrono::year_month_day end;
  std::int64_t days = 1;

  bool operator==(const HubStatsPeriod&) const = default;
};

// From the day of startedAt (ISO-8601 text; none, unreadable or in the
// future counts as today) to today, both included. Days are counted on the
// calendar, so a day shortened by a clock change still counts as one.
HubStatsPeriod resolveHubStatsPeriodFromStart(const std::optional<std::string>& startedAt, std::int64_t nowMs,
                                              const UtcOffsetAt& offsetAt);

// "Dal 3 mar – oggi · 12 giorni".
std::string formatHubPeriodLabel(const HubStatsPeriod& period);

// 0 when not finite or at most 0, 1 when at least 1, else the value.
double clamp01(double value);

struct HubStatsInput {
  double syncCount = 0;
  double periodDays = 1;
  double sessionSec = HUB_STATS_SESSION_SEC;
  double speedupX = HUB_STATS_SPEEDUP_X;
  double wageEurPerHour = HUB_STATS_WAGE_EUR_PER_HOUR;
  double monthlyFeeEur = HUB_STATS_MONTHLY_FEE_EUR;
};

struct HubDerivedStats {
  double syncCount = 0;
  double syncProgress = 0;
  double sessionSec = 0;
  double speedupX = 1;
  double speedProgress = 0;
  double savedSeconds = 0;
  double savedHours = 0;
  double timeProgress = 0;
  double moneyEur = 0;
  double moneyProgress = 0;

  bool operator==(const HubDerivedStats&) const = default;
};

HubDerivedStats computeHubDerivedStats(const HubStatsInput& input);

}  // namespace lumaro::hub
