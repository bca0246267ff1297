/*
 * Builds the statistics panel in two stages. hubStatsPanelInput gathers the name, stores, period
 * and savings once for a given time, then hubStatsPanelTexts turns them into finished texts for a
 * reveal share. Calling the second stage again with growing values from hubStatsRevealAt makes the
 * numbers and bars count up together, without recomputing the savings.
 */
#include "core/hub/hub_stats_panel.h"

#include <algorithm>

#include "core/hub/hub_formats.h"
#include "core/plan/easing.h"
#include "core/store/enqueued_prices.h"
#include "core/store/number_text.h"
#include "core/store/price.h"

namespace lumaro::hub {

double hubStatsRevealAt(double elapsedMs, double durationMs) {
  // Written as a negation so that a NaN duration, like zero or a negative one, shows the final
  // figures at once and never reaches the division.
  if (!(durationMs > 0)) return 1;
  return plan::easeOutCubic(std::clamp(elapsedMs / durationMs, 0.0, 1.0));
}

std::vector<protocol::StoreSummary> hubVisibleStores(const std::vector<protocol::StoreSummary>& stores,
                                                     bool isOwner) {
  std::vector<protocol::StoreSummary> visible;
  // The owner sees every store, anyone else just the active ones; the input order is kept.
  std::copy_if(stores.begin(), stores.end(), std::back_inserter(visible),
               [isOwner](const auto& store) { return isOwner || store.isActive; });
  return visible;
}

std::string hubDisplayName(const protocol::UserProfile& user) {
  // A name made only of whitespace counts as missing, so the company name is tried next, under the
  // same rule.
  if (const auto name = store::trimWhitespace(user.name); !name.empty()) return std::string(name);
  if (user.companyName) {
    if (const auto company = store::trimWhitespace(*user.companyName); !company.empty())
      return std::string(company);
  }
  return "La tua azienda";
}

HubStatsPanelInput hubStatsPanelInput(const protocol::UserProfile& user,
                                      const std::vector<protocol::StoreSummary>& visibleStores,
                                      const protocol::HubStats& hubStats, std::int64_t nowMs,
                                      const UtcOffsetAt& offsetAt) {
  const auto period = resolveHubStatsPeriodFromStart(hubStats.startedAt, nowMs, offsetAt);
  // Session length, speedup, wage and fee keep their defaults; only the sync count and the period
  // come from the account.
  HubStatsInput stats;
  stats.syncCount = hubStats.syncCount;
  stats.periodDays = static_cast<double>(period.days);
  return {hubDisplayName(user), visibleStores, period, computeHubDerivedStats(stats)};
}

namespace {

double barPercent(double progress) {
  // Rounding happens on tenths of a percent: 0.2932 becomes 293.2, then 293, then 29.3.
  return store::roundHalfUp(progress * 1000) / 10;
}

std::string sessionText(double seconds) {
  std::string text = "~";
  text += store::numberText(store::roundHalfUp(seconds));
  text += " sec";
  return text;
}

}  // namespace

HubStatsPanelTexts hubStatsPanelTexts(const HubStatsPanelInput& input, double reveal) {
  const double r = std::clamp(reveal, 0.0, 1.0);
  double tags = 0;
  double products = 0;
  // The totals cover just the stores passed in, so stores filtered out by hubVisibleStores add
  // nothing. The sync count comes from the account's own figures and is not affected by that
  // filter.
  for (const auto& store : input.visibleStores) {
    tags += store.tagCount;
    products += store.productCount;
  }
  const auto stores = static_cast<double>(input.visibleStores.size());
  const auto& s = input.stats;

  HubStatsPanelTexts texts;
  texts.greeting = "Hi " + input.displayName + ",";
  texts.periodLabel = formatHubPeriodLabel(input.period);
  texts.figures = {HubStatsFigure{formatItCount(stores * r), "Negozi"},
                   HubStatsFigure{formatItCount(tags * r), "Tag Attivi"},
                   HubStatsFigure{formatItCount(products * r), "SKU"}};
  // Each value and its bar are scaled by the same r, so they start from zero together and reach
  // their final figures at 1. At half reveal, a session of 80 seconds is shown as 40. The speedup
  // in the second row's caption is left unscaled, because it is a fixed description and not a
  // counting figure.
  texts.rows = {
      HubStatsRow{"sync", "Sincronizzazioni", "Dal primo giorno", formatItCount(s.syncCount * r),
                  barPercent(s.syncProgress * r)},
      HubStatsRow{"speedometer", "Velocità di cambio prezzo",
                  store::numberText(s.speedupX) + "x più veloce di prima", sessionText(s.sessionSec * r),
                  barPercent(s.speedProgress * r)},
      HubStatsRow{"countdown", "Tempo risparmiato", "Dal primo giorno", formatHubHours(s.savedHours * r),
                  barPercent(s.timeProgress * r)},
      HubStatsRow{"piggybank", "Denaro risparmiato", "vs canone · 10–15€/h", formatHubMoney(s.moneyEur * r),
                  barPercent(s.moneyProgress * r)},
  };
  return texts;
}

}  // namespace lumaro::hub
