/*
 * Checks the texts and bars of the statistics panel. hubStatsPanelInput gathers user, stores,
 * counts and time into one input, and hubStatsPanelTexts turns that into finished strings for a
 * reveal between 0 and 1, which hubStatsRevealAt derives from the elapsed time. The remaining
 * tests cover the name shown in the greeting and which stores a user may see.
 */
#include "core/hub/hub_stats_panel.h"

#include <gtest/gtest.h>

#include "core/protocol/iso8601.h"
#include "hub_fixtures.h"

namespace lumaro::hub {
namespace {

protocol::StoreSummary storeWith(std::string id, bool active, double tags, double products) {
  // The panel's figures need no position, so the coordinates stay empty.
  auto store = storeAt(std::move(id), std::nullopt, std::nullopt, active);
  store.tagCount = tags;
  store.productCount = products;
  return store;
}

protocol::UserProfile userNamed(std::string name, std::optional<std::string> company = std::nullopt) {
  protocol::UserProfile user;
  user.name = std::move(name);
  user.companyName = std::move(company);
  return user;
}

// The offset is in seconds and the same for any instant, which suits the winter dates used here.
const UtcOffsetAt ROME_WINTER = [](std::int64_t) { return 3600; };

// GIVEN two stores (15 labels, 100 products) and 10 synchronisations over 20 days.
HubStatsPanelInput twentyDaysOfTen() {
  // 26 November to 15 December is 5 + 15 = 20 days, with both ends counted.
  const auto now = *protocol::parseIso8601("2026-12-15T14:00:00Z");
  return hubStatsPanelInput(userNamed(" Anna "), {storeWith("a", true, 10, 100), storeWith("b", true, 5, 0)},
                            protocol::HubStats{10, "2026-11-26T08:00:00Z"}, now, ROME_WINTER);
}

TEST(HubStatsPanel, FullValuesOnceTheCountUpEnds) {
  const auto texts = hubStatsPanelTexts(twentyDaysOfTen(), 1);
  EXPECT_EQ(texts.greeting, "Hi Anna,");
  EXPECT_EQ(texts.periodLabel, "Dal 26 nov – oggi · 20 giorni");
  const std::array<HubStatsFigure, 3> figures{{{"2", "Negozi"}, {"15", "Tag Attivi"}, {"100", "SKU"}}};
  EXPECT_EQ(texts.figures, figures);
  // 10 synchronisations in 20 days fill half the bar. They save 15 200 s ≈ 4.22 h, worth 52.78 €,
  // which is 17.59% of the 300 € fee. Bars are rounded to one decimal, so exact comparison works.
  const std::array<HubStatsRow, 4> rows{{
      {"sync", "Sincronizzazioni", "Dal primo giorno", "10", 50},
      {"speedometer", "Velocità di cambio prezzo", "20x più veloce di prima", "~80 sec", 95},
      {"countdown", "Tempo risparmiato", "Dal primo giorno", "4,2 hs", 50},
      {"piggybank", "Denaro risparmiato", "vs canone · 10–15€/h", "53€", 17.6},
  }};
  EXPECT_EQ(texts.rows, rows);
}

TEST(HubStatsPanel, EveryNumberScalesFromZeroWithTheCountUp) {
  const auto start = hubStatsPanelTexts(twentyDaysOfTen(), 0);
  for (const auto& figure : start.figures) EXPECT_EQ(figure.value, "0");
  EXPECT_EQ(start.rows[0].value, "0");
  EXPECT_EQ(start.rows[1].value, "~0 sec");
  // The caption states a fixed comparison and does not count up with the value.
  EXPECT_EQ(start.rows[1].subCaption, "20x più veloce di prima");
  EXPECT_EQ(start.rows[2].value, "0 hs");
  EXPECT_EQ(start.rows[3].value, "0€");
  for (const auto& row : start.rows) EXPECT_EQ(row.barPercent, 0) << row.caption;

  const auto half = hubStatsPanelTexts(twentyDaysOfTen(), 0.5);
  EXPECT_EQ(half.figures[0].value, "1");
  EXPECT_EQ(half.figures[1].value, "8");  // 7.5 rounds up
  EXPECT_EQ(half.figures[2].value, "50");
  EXPECT_EQ(half.rows[0].value, "5");
  EXPECT_EQ(half.rows[1].value, "~40 sec");
  EXPECT_EQ(half.rows[2].value, "2,1 hs");
  // The unrounded amount is scaled first: 52.78 / 2 = 26.39 gives 26. Halving the displayed 53
  // would give 26.5 instead.
  EXPECT_EQ(half.rows[3].value, "26€");
  EXPECT_EQ(half.rows[0].barPercent, 25);
  EXPECT_EQ(half.rows[1].barPercent, 47.5);
  EXPECT_EQ(half.rows[3].barPercent, 8.8);
}

TEST(HubStatsPanel, NoStartAndNoSynchronisationsLeaveOnlyTheSpeedBar) {
  // Without a start the period is today alone, hence one day even at the epoch. The speed bar
  // needs no synchronisations, so it alone is filled.
  const auto input = hubStatsPanelInput(userNamed("Anna"), {}, protocol::HubStats{}, 0, ROME_WINTER);
  const auto texts = hubStatsPanelTexts(input, 1);
  EXPECT_TRUE(texts.periodLabel.ends_with(" – oggi · 1 giorni")) << texts.periodLabel;
  EXPECT_EQ(texts.rows[0].barPercent, 0);
  EXPECT_EQ(texts.rows[1].barPercent, 95);
  EXPECT_EQ(texts.rows[2].barPercent, 0);
  EXPECT_EQ(texts.rows[3].barPercent, 0);
}

TEST(HubStatsPanel, RevealOutsideZeroToOneIsHeldAtTheEnds) {
  // Values past either end give the same texts as the end itself.
  EXPECT_EQ(hubStatsPanelTexts(twentyDaysOfTen(), 3), hubStatsPanelTexts(twentyDaysOfTen(), 1));
  EXPECT_EQ(hubStatsPanelTexts(twentyDaysOfTen(), -1), hubStatsPanelTexts(twentyDaysOfTen(), 0));
}

TEST(HubStatsPanel, CountUpEasesOverTwoSeconds) {
  EXPECT_EQ(DEFAULT_MS, 2000);
  // Halfway gives 1 − 0.5³ = 0.875: the count runs fast at first and slows towards its end.
  const std::pair<double, double> cases[] = {{-5, 0}, {0, 0}, {1000, 0.875}, {2000, 1}, {5000, 1}};
  for (const auto& [elapsed, value] : cases) EXPECT_DOUBLE_EQ(hubStatsRevealAt(elapsed), value) << elapsed;
  // A duration of zero shows the final values at once; dividing by it would give no usable
  // progress.
  EXPECT_EQ(hubStatsRevealAt(0, 0), 1);
  EXPECT_DOUBLE_EQ(hubStatsRevealAt(250, 500), 0.875);
}

TEST(HubStatsPanel, DisplayNameFallsBackFromNameToCompany) {
  EXPECT_EQ(hubDisplayName(userNamed(" Anna ", "ACME")), "Anna");
  // A name of spaces counts as empty, and the company name is trimmed in the same way.
  EXPECT_EQ(hubDisplayName(userNamed("  ", " ACME ")), "ACME");
  EXPECT_EQ(hubDisplayName(userNamed("", " ")), "La tua azienda");
  EXPECT_EQ(hubDisplayName(userNamed("")), "La tua azienda");
}

TEST(HubStatsPanel, OwnersSeeEveryStoreMembersOnlyActiveOnes) {
  const std::vector stores{storeWith("a", true, 0, 0), storeWith("b", false, 0, 0),
                           storeWith("c", true, 0, 0)};
  EXPECT_EQ(hubVisibleStores(stores, true), stores);
  // The filter keeps the order of the stores it lets through.
  const auto visible = hubVisibleStores(stores, false);
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0].id, "a");
  EXPECT_EQ(visible[1].id, "c");
}

}  // namespace
}  // namespace lumaro::hub
