/*
 * Works out the account's period in local calendar days and the savings over it. Instants become
 * local dates through the given offset function, and the resulting day count is meant to feed the
 * savings as periodDays. Inputs to the savings are given lower limits first, so the later
 * divisions have no zero divisor, and progress values pass through clamp01.
 */
#include "core/hub/hub_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/protocol/iso8601.h"

namespace lumaro::hub {
namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 12> MONTHS_SHORT{"gen", "feb", "mar", "apr", "mag", "giu",
                                                        "lug", "ago", "set", "ott", "nov", "dic"};

}  // namespace

year_month_day startOfLocalDay(std::int64_t epochMs, const UtcOffsetAt& offsetAt) {
  // The offset is added before flooring to a day: 23:30 UTC with an offset of 3600 seconds is
  // 00:30 on the next date. Flooring also puts instants before 1970 on the right day, where
  // truncation would round them up.
  const auto local = milliseconds(epochMs) + seconds(offsetAt(epochMs));
  return year_month_day{floor<days>(sys_time<milliseconds>(local))};
}

HubStatsPeriod resolveHubStatsPeriodFromStart(const std::optional<std::string>& startedAt, std::int64_t nowMs,
                                              const UtcOffsetAt& offsetAt) {
  const auto end = startOfLocalDay(nowMs, offsetAt);
  auto start = end;
  if (startedAt) {
    if (const auto startMs = protocol::parseIso8601(*startedAt)) start = startOfLocalDay(*startMs, offsetAt);
  }
  if (sys_days(start) > sys_days(end)) start = end;
  // Both ends count, so 3 March to 14 March is 11 + 1 = 12 days, and a start today gives 1.
  const auto days = (sys_days(end) - sys_days(start)).count() + 1;
  return {start, end, std::max<std::int64_t>(1, days)};
}

std::string formatHubPeriodLabel(const HubStatsPeriod& period) {
  const auto month = static_cast<unsigned>(period.start.month());
  return "Dal " + std::to_string(static_cast<unsigned>(period.start.day())) + " " +
         std::string(MONTHS_SHORT.at(month - 1)) + " – oggi · " + std::to_string(period.days) + " giorni";
}

double clamp01(double value) {
  // Positive infinity also returns 0 here, not 1.
  if (!std::isfinite(value) || value <= 0) return 0;
  return value >= 1 ? 1 : value;
}

HubDerivedStats computeHubDerivedStats(const HubStatsInput& input) {
  const double s = input.sessionSec;
  const double x = std::max(1.0, input.speedupX);
  const double n = std::max(0.0, input.syncCount);
  const double d = std::max(1.0, input.periodDays);
  // With the default 80 seconds and a speedup of 20, each session saves 80 × 20 - 80 = 1520
  // seconds.
  const double savedPerSession = std::max(0.0, s * x - s);

  HubDerivedStats stats;
  stats.syncCount = n;
  stats.sessionSec = s;
  stats.speedupX = x;
  stats.savedSeconds = n * savedPerSession;
  stats.savedHours = stats.savedSeconds / 3600;
  stats.moneyEur = stats.savedHours * input.wageEurPerHour;
  stats.syncProgress = clamp01(n / d);
  stats.speedProgress = clamp01(1 - 1 / x);
  stats.timeProgress = clamp01(stats.savedSeconds / std::max(1.0, d * savedPerSession));
  const double periodFee = input.monthlyFeeEur * std::max(d / 30, 1.0 / 30);
  // Ten syncs in 12 days save 15200 seconds, about 4.22 hours or 52.78 euros at the default wage.
  // The fee for those days is 450 × 12 / 30 = 180, so progress is about 0.29.
  stats.moneyProgress = clamp01(stats.moneyEur / std::max(1.0, periodFee));
  return stats;
}

}  // namespace lumaro::hub
