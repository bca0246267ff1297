/*
 * Checks the Hub map's rules: line widths, card size, which store can be entered, and what a click
 * on a marker does. The click tests first group stores into a cluster at a given zoom, then ask
 * for the action at that same zoom. The last test follows an expansion through to the camera it
 * produces.
 */
#include "core/hub/hub_map_rules.h"

#include <gtest/gtest.h>

#include "hub/hub_fixtures.h"

namespace lumaro::hub {
namespace {

// The stores must form exactly one cluster at this zoom. It is returned by value, since the list
// it comes from ends with the call.
HubCluster onlyCluster(const std::vector<protocol::StoreSummary>& stores, double zoom) {
  const auto clusters = clusterStoresAtZoom(stores, zoom);
  EXPECT_EQ(clusters.size(), 1u);
  return clusters.front();
}

TEST(HubMapRules, RegionLinesThickenWithTheZoomAndProvincesAppearAtSixPointFour) {
  // The width grows evenly from zoom 1 to 11, by 0.045 a level: at 6 it is 0.7 + 5 × 0.045 =
  // 0.925. Outside that range it holds.
  const std::pair<double, double> widths[] = {{0, 0.7}, {1, 0.7}, {6, 0.925}, {11, 1.15}, {14, 1.15}};
  for (const auto& [zoom, width] : widths) EXPECT_NEAR(hubRegionLineWidth(zoom), width, 1e-12) << zoom;
  EXPECT_FALSE(hubProvincesVisible(6.39));
  EXPECT_TRUE(hubProvincesVisible(6.4));
  EXPECT_TRUE(hubProvincesVisible(11));
}

TEST(HubMapRules, CardIsTwoHundredToThreeHundredSixtyPixelsOrSeventyPercentOfTheWindow) {
  // Seventy percent of 500 is 350, within the limits; of 1280 it is 896, cut to 360; of 250 it is
  // 175, raised to 200.
  const std::pair<double, HubCardWidth> cases[] = {
      {1280, {200, 360}}, {500, {200, 350}}, {250, {200, 200}}, {0, {200, 200}}};
  for (const auto& [window, width] : cases) EXPECT_EQ(hubCardWidth(window), width) << window;
}

TEST(HubMapRules, OpeningAStoreZoomsOutByZeroPointFourFiveButNotBelowOne) {
  EXPECT_DOUBLE_EQ(hubStoreOpenZoom(6), 5.55);
  // 1.2 − 0.45 would be 0.75, below the map's lowest zoom.
  EXPECT_DOUBLE_EQ(hubStoreOpenZoom(1.2), 1);
}

TEST(HubMapRules, OnlyAnActiveStoreIsEnteredAndOnlyWhileNoneIsOpenOrClosing) {
  const auto active = storeAt("a", 45, 9);
  const auto inactive = storeAt("b", 45, 9, false);
  EXPECT_TRUE(hubCanEnterStore(active, false, false));
  EXPECT_FALSE(hubCanEnterStore(inactive, false, false));
  EXPECT_FALSE(hubCanEnterStore(active, true, false));
  EXPECT_FALSE(hubCanEnterStore(active, false, true));
}

struct ClickCase {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  std::string name;
  std::vector<protocol::StoreSummary> stores;
  double zoom;
  HubMarkerAction action;
};

class HubMarkerClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(HubMarkerClick, DecidesBetweenEnteringExpandingAndTheCard) {
  EXPECT_EQ(hubMarkerClickAction(onlyCluster(GetParam().stores, GetParam().zoom), GetParam().zoom),
            GetParam().action);
}

const std::vector<protocol::StoreSummary> TWO_APART{storeAt("a", 45.0, 9.0), storeAt("b", 45.3, 9.0)};
const std::vector<protocol::StoreSummary> TWO_TOGETHER{storeAt("a", 45.0, 9.0), storeAt("b", 45.0, 9.0)};
const std::vector<protocol::StoreSummary> NEIGHBOURS{storeAt("a", 45.0, 9.0), storeAt("b", 45.0255, 9.0)};

// A lone store answers EnterStore even when inactive; hubCanEnterStore is the rule that then
// refuses it. Stores on the same spot open the card at any zoom tried, since zooming cannot part
// them.
INSTANTIATE_TEST_SUITE_P(
    Table, HubMarkerClick,
    ::testing::Values(ClickCase{"singleStore", {storeAt("a", 45, 9)}, 5, HubMarkerAction::EnterStore},
                      ClickCase{"singleInactiveStoreStillAsks", {storeAt("a", 45, 9, false)}, 5,
                                HubMarkerAction::EnterStore},
                      ClickCase{"separableCluster", TWO_APART, 5, HubMarkerAction::ExpandCluster},
                      ClickCase{"samePlaceCluster", TWO_TOGETHER, 5, HubMarkerAction::OpenCard},
                      ClickCase{"samePlaceClusterAtMaxZoom", TWO_TOGETHER, 11, HubMarkerAction::OpenCard},
                      // 0.0255° apart: together up to zoom 10.95, apart at 11.
                      ClickCase{"closeEnoughForTheCard", NEIGHBOURS, 10.95, HubMarkerAction::OpenCard},
                      ClickCase{"justBelowTheCardZoom", NEIGHBOURS, 10.9, HubMarkerAction::ExpandCluster}),
    [](const auto& info) { return info.param.name; });

TEST(HubMapRules, ExpandingAClusterFitsItsStoresInsideTheExtraPadding) {
  const MapViewport viewport{1280, 800, HUB_MAP_FIT_PADDING};
  const auto cluster = onlyCluster(TWO_APART, 5);
  const auto camera = hubClusterExpansionCamera(cluster, viewport);
  EXPECT_GT(camera.zoom, 5);
  EXPECT_LE(camera.zoom, 11);
  // Together at the zoom of the click, apart at the camera's: otherwise the same click would
  // repeat without end.
  EXPECT_FALSE(canSeparateAtZoom({TWO_APART}, 5));
  EXPECT_TRUE(canSeparateAtZoom({TWO_APART}, camera.zoom));  // the click makes progress
  for (const auto& pin : cluster.stores) {
    const auto at = lngLatToScreen(camera, viewport, pin.position);
    // The top padding is 72 and the bottom 88, each with 48 more, so the pins lie between y = 120
    // and y = 664.
    EXPECT_GE(at.y, 72 + 48 - 1e-6);
    EXPECT_LE(at.y, 800 - 88 - 48 + 1e-6);
  }
  // Two stores on one spot make a box without size, which would fit at any zoom, so the limit
  // decides.
  const auto together = hubClusterExpansionCamera(onlyCluster(TWO_TOGETHER, 5), viewport);
  EXPECT_EQ(together.zoom, 11);
}

}  // namespace
}  // namespace lumaro::hub
