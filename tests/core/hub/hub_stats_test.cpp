/*
 * Checks the two calculations behind the hub statistics. The first turns a start time and the
 * present into a period of local calendar days, with the time zone passed in as a function so that
 * the results don't depend on the machine. The second turns a synchronisation count, a number of
 * days and a speedup into saved time, saved money and progress values between 0 and 1. Both are
 * driven by tables of named cases, including missing, future and invalid input.
 */
#include "core/hub/hub_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/protocol/iso8601.h"

namespace lumaro::hub {
namespace {

using namespace std::chrono;

// The result is dereferenced without a check, so the text must be one that parses.
std::int64_t at(const char* iso) {
  return *protocol::parseIso8601(iso);
}

// A zone takes an instant in UTC milliseconds and returns its offset in seconds.
const UtcOffsetAt UTC = [](std::int64_t) { return 0; };
const UtcOffsetAt PLUS_ONE = [](std::int64_t) { return 3600; };
// Rome in 2026: summer time from 29 March 01:00 UTC to 25 October 01:00 UTC.
const UtcOffsetAt ROME = [](std::int64_t ms) {
  // The start of summer time is included and its end excluded, so each change takes effect at its
  // exact instant.
  return ms >= at("2026-03-29T01:00:00Z") && ms < at("2026-10-25T01:00:00Z") ? 7200 : 3600;
};

// ---- The period -------------------------------------------------------------

struct PeriodCase {
  std::string name;
  std::optional<std::string> startedAt;
  const char* now;
  // Points to one of the constants above, which live as long as the tests.
  const UtcOffsetAt* zone;
  year_month_day start;
  std::int64_t days;
};

class HubStatsPeriodTable : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(HubStatsPeriodTable, RunsFromTheStartDayToTodayBothIncluded) {
  const auto& c = GetParam();
  const auto period = resolveHubStatsPeriodFromStart(c.startedAt, at(c.now), *c.zone);
  EXPECT_EQ(period.start, c.start);
  EXPECT_EQ(period.days, c.days);
  // The end is the local day of now, whatever the start was, even when that is missing or lies in
  // the future.
  EXPECT_EQ(period.end, startOfLocalDay(at(c.now), *c.zone));
}

constexpr auto DEC_15 = 2026y / December / 15;

// Days are counted on the local calendar, not from elapsed hours. 23:30 UTC on 14 December is
// 00:30 on the 15th at +1, so that case has one day; in UTC the same instant falls on the 14th and
// gives two. A missing, unreadable or future start falls back to today, so the count does not drop
// below 1.
INSTANTIATE_TEST_SUITE_P(
    Table, HubStatsPeriodTable,
    ::testing::Values(
        PeriodCase{"noStart", std::nullopt, "2026-12-15T14:00:00Z", &PLUS_ONE, DEC_15, 1},
        PeriodCase{"earlierToday", "2026-12-15T00:30:00+01:00", "2026-12-15T14:00:00Z", &PLUS_ONE, DEC_15, 1},
        PeriodCase{"yesterday", "2026-12-14T09:00:00Z", "2026-12-15T14:00:00Z", &PLUS_ONE,
                   2026y / December / 14, 2},
        PeriodCase{"aMonthAgo", "2026-11-15T10:00:00Z", "2026-12-15T14:00:00Z", &PLUS_ONE,
                   2026y / November / 15, 31},
        PeriodCase{"inTheFuture", "2027-01-01T00:00:00Z", "2026-12-15T14:00:00Z", &PLUS_ONE, DEC_15, 1},
        PeriodCase{"unreadable", "soon", "2026-12-15T14:00:00Z", &PLUS_ONE, DEC_15, 1},
        PeriodCase{"lateEveningUtcIsTomorrowInRome", "2026-12-14T23:30:00Z", "2026-12-15T14:00:00Z",
                   &PLUS_ONE, DEC_15, 1},
        PeriodCase{"sameInstantInUtcIsYesterday", "2026-12-14T23:30:00Z", "2026-12-15T14:00:00Z", &UTC,
                   2026y / December / 14, 2},
        PeriodCase{"nowJustAfterLocalMidnight", "2026-12-14T12:00:00Z", "2026-12-14T23:10:00Z", &PLUS_ONE,
                   2026y / December / 14, 2},
        // 23-hour day of the spring clock change: still one calendar day.
        PeriodCase{"acrossSpringClockChange", "2026-03-01T12:00:00Z", "2026-04-01T12:00:00Z", &ROME,
                   2026y / March / 1, 32},
        PeriodCase{"acrossAutumnClockChange", "2026-10-20T12:00:00Z", "2026-10-30T12:00:00Z", &ROME,
                   2026y / October / 20, 11}),
    [](const auto& info) { return info.param.name; });

TEST(HubStatsPeriod, LabelNamesTheStartDayAndCountsDaysInThePlural) {
  // The plural is used even for a single day.
  EXPECT_EQ(formatHubPeriodLabel({DEC_15, DEC_15, 1}), "Dal 15 dic – oggi · 1 giorni");
  EXPECT_EQ(formatHubPeriodLabel({2026y / January / 5, DEC_15, 345}), "Dal 5 gen – oggi · 345 giorni");
  EXPECT_EQ(formatHubPeriodLabel({2025y / June / 30, DEC_15, 534}), "Dal 30 giu – oggi · 534 giorni");
}

TEST(HubStatsPeriod, EveryMonthHasItsItalianAbbreviation) {
  const char* months[] = {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"};
  for (unsigned m = 1; m <= 12; ++m) {
    // The day count is printed as given and not worked out from the dates, so 2 can stand beside
    // any month.
    EXPECT_EQ(formatHubPeriodLabel({2026y / month(m) / 1, DEC_15, 2}),
              std::string("Dal 1 ") + months[m - 1] + " – oggi · 2 giorni");
  }
}

// ---- clamp01 ----------------------------------------------------------------

TEST(HubStatsClamp01, KeepsValuesInsideZeroAndOne) {
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity gives 0, not 1: a value that is not finite counts as no progress rather than full
  // progress.
  const std::pair<double, double> cases[] = {{-1, 0}, {0, 0},   {0.3, 0.3}, {1, 1},
                                             {2, 1},  {inf, 0}, {-inf, 0},  {std::nan(""), 0}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(clamp01(value), expected) << value;
}

// ---- Derived statistics -------------------------------------------------------

struct DerivedCase {
  std::string name;
  HubStatsInput input;
  HubDerivedStats expected;
};

class HubDerivedStatsTable : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(HubDerivedStatsTable, FollowTheSavingsFormulas) {
  const auto got = computeHubDerivedStats(GetParam().input);
  const auto& want = GetParam().expected;
  // The expected values in the table follow the order of these checks. One session takes 80 s and
  // saves 80 × speedup − 80 seconds, and the speed progress is 1 − 1 / speedup. An hour is worth
  // 12.50 €, and money progress compares the total with a fee of 15 € a day.
  EXPECT_DOUBLE_EQ(got.syncCount, want.syncCount);
  EXPECT_DOUBLE_EQ(got.syncProgress, want.syncProgress);
  EXPECT_DOUBLE_EQ(got.sessionSec, want.sessionSec);
  EXPECT_DOUBLE_EQ(got.speedupX, want.speedupX);
  EXPECT_DOUBLE_EQ(got.speedProgress, want.speedProgress);
  EXPECT_DOUBLE_EQ(got.savedSeconds, want.savedSeconds);
  EXPECT_DOUBLE_EQ(got.savedHours, want.savedHours);
  EXPECT_DOUBLE_EQ(got.timeProgress, want.timeProgress);
  EXPECT_NEAR(got.moneyEur, want.moneyEur, 1e-9);
  EXPECT_NEAR(got.moneyProgress, want.moneyProgress, 1e-9);
}

HubStatsInput syncsOverDays(double syncs, double days) {
  // The speedup keeps its default, which the expected values show to be 20.
  HubStatsInput input;
  input.syncCount = syncs;
  input.periodDays = days;
  return input;
}

HubStatsInput withSpeedup(double speedup) {
  // 4 synchronisations in 10 days fix the sync progress at 0.4 and the fee at 150 €, so only the
  // effect of the speedup varies.
  auto input = syncsOverDays(4, 10);
  input.speedupX = speedup;
  return input;
}

// Negative and NaN counts act as 0. In moreSyncsThanDays both ratios pass 1 and are capped: 30 /
// 10, and 158.33 € against 150 €. A speedup of 0.5 is raised to 1, so nothing is saved and the
// time progress is 0 although there were synchronisations. Doubling the speed saves 80 s each
// time, 320 s in all.
INSTANTIATE_TEST_SUITE_P(
    Table, HubDerivedStatsTable,
    ::testing::Values(
        DerivedCase{"nothingYet", syncsOverDays(0, 1), {0, 0, 80, 20, 0.95, 0, 0, 0, 0, 0}},
        // 10 × 1520 s = 15 200 s = 4.22 h, 52.78 €, against a fee of 300 € for 20 days.
        DerivedCase{"tenOverTwentyDays",
                    syncsOverDays(10, 20),
                    {10, 0.5, 80, 20, 0.95, 15200, 15200.0 / 3600, 0.5, 15200.0 / 3600 * 12.5,
                     15200.0 / 3600 * 12.5 / 300}},
        DerivedCase{"moreSyncsThanDays",
                    syncsOverDays(30, 10),
                    {30, 1, 80, 20, 0.95, 45600, 45600.0 / 3600, 1, 45600.0 / 3600 * 12.5, 1}},
        DerivedCase{"negativeSyncs", syncsOverDays(-5, 10), {0, 0, 80, 20, 0.95, 0, 0, 0, 0, 0}},
        DerivedCase{"missingSyncs", syncsOverDays(std::nan(""), 10), {0, 0, 80, 20, 0.95, 0, 0, 0, 0, 0}},
        // A period of less than a day counts as one; the fee never falls below a day's.
        DerivedCase{
            "zeroDays",
            syncsOverDays(1, 0),
            {1, 1, 80, 20, 0.95, 1520, 1520.0 / 3600, 1, 1520.0 / 3600 * 12.5, 1520.0 / 3600 * 12.5 / 15}},
        DerivedCase{"speedupBelowOneMeansNoGain", withSpeedup(0.5), {4, 0.4, 80, 1, 0, 0, 0, 0, 0, 0}},
        DerivedCase{
            "doubleSpeed",
            withSpeedup(2),
            {4, 0.4, 80, 2, 0.5, 320, 320.0 / 3600, 0.4, 320.0 / 3600 * 12.5, 320.0 / 3600 * 12.5 / 150}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumaro::hub
