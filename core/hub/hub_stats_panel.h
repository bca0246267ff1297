// What the Hub's statistics panel shows, as texts and bar widths, for one
// value of its count-up. The view only lays these out.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/hub/hub_stats.h"
#include "core/protocol/wire_records.h"

namespace lumaro::hub {

// Length of the count-up, in milliseconds.
inline constexpr double DEFAULT_MS = 2000;

// The count-up value after elapsedMs: easeOutCubic of the elapsed share,
// 1 from the end on (and at once for a duration of 0 or less).
double hubStatsRevealAt(double elapsedMs, double durationMs = DEFAULT_MS);

// The stores the Hub shows: the active ones, or all of them for an owner.
std::vector<protocol::StoreSummary> hubVisibleStores(const std::vector<protocol::StoreSummary>& stores,
                                                     bool isOwner);

// The greeting's name: the user's name, else the company, else "La tua azienda".
std::string hubDisplayName(const protocol::UserProfile& user);

struct HubStatsPanelInput {
  std::string displayName;
  std::vector<protocol::StoreSummary> visibleStores;
  HubStatsPeriod period;
  HubDerivedStats stats;
};

// The panel's input from the account: the period of hubStats.startedAt and
// the default statistics over syncCount.
HubStatsPanelInput hubStatsPanelInput(const protocol::UserProfile& user,
                                      const std::vector<protocol::StoreSummary>& visibleStores,
                                      const protocol::HubStats& hubStats, std::int64_t nowMs,
                                      const UtcOffsetAt& offsetAt);

struct HubStatsFigure {
  std::string value;
  std::string caption;
  bool operator==(const HubStatsFigure&) const = default;
};

struct HubStatsRow {
  std::string icon;  // "sync", "speedometer", "countdown", "piggybank"
  std::string caption;
  std::string subCaption;
  std::string value;
  double barPercent = 0;  // filled share of the bar, one decimal
  bool operator==(const HubStatsRow&) const = default;
};

struct HubStatsPanelTexts {
  std::string greeting;
  std::string periodLabel;
  std::array<HubStatsFigure, 3> figures;
  std::array<HubStatsRow, 4> rows;
  bool operator==(const HubStatsPanelTexts&) const = default;
};

// Every shown number is its full value times reveal (0 to 1), then formatted.
HubStatsPanelTexts hubStatsPanelTexts(const HubStatsPanelInput& input, double reveal);

}  // namespace lumaro::hub
