/*
 * Checks how a cluster of stores becomes a marker on the map: the rectangle it covers, the card
 * above it, its accessible name and what a click does. The marker functions get their clusters
 * from onlyCluster, which runs the real clusterStoresAtZoom, so they are tested on what clustering
 * yields. The last test follows an expanding click to its camera and projects the stores back onto
 * the screen.
 */
#include "core/hub/hub_markers.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "hub_fixtures.h"

namespace lumaro::hub {
namespace {

HubCluster onlyCluster(const std::vector<protocol::StoreSummary>& stores, double zoom) {
  const auto clusters = clusterStoresAtZoom(stores, zoom);
  // A wrong cluster count means the test data no longer fits the zoom. The exception fails that
  // test at once, before front() could be called on an empty vector.
  if (clusters.size() != 1)
    throw std::logic_error(std::to_string(clusters.size()) + " clusters, expected one");
  return clusters.front();
}

// 0.3° exceeds the cluster radius from about zoom 7.4, so these two form one cluster at zoom 5 but
// can be pulled apart.
const std::vector<protocol::StoreSummary> TWO_APART{storeAt("a", 45.0, 9.0), storeAt("b", 45.3, 9.0)};
const std::vector<protocol::StoreSummary> TWO_TOGETHER{storeAt("a", 45.0, 9.0), storeAt("b", 45.0, 9.0)};
const std::vector<protocol::StoreSummary> NEIGHBOURS{storeAt("a", 45.0, 9.0), storeAt("b", 45.0255, 9.0)};

TEST(HubMarkers, CardIsTwoHundredToThreeHundredSixtyPixelsOrSeventyPercentOfTheWindow) {
  // 70% of 500 is 350, inside the limits. 1280 gives 896, cut to 360, and 250 gives 175, raised to
  // 200.
  const std::pair<double, HubCardWidth> cases[] = {
      {1280, {200, 360}}, {500, {200, 350}}, {250, {200, 200}}, {0, {200, 200}}};
  for (const auto& [window, width] : cases) EXPECT_EQ(hubCardWidth(window), width) << window;
}

TEST(HubMarkers, APinStandsOnItsPlaceAClusterIsCentredOnIt) {
  const auto single = onlyCluster({storeAt("a", 45, 9)}, 5);
  // The pin's tip touches the place: 100 − 28/2 = 86 and 200 − 36 = 164. The card ends 10 pixels
  // above the marker's top edge.
  const auto pin = hubMarkerRect(single, {100, 200});
  EXPECT_EQ(pin, (ScreenRect{86, 164, 28, 36}));
  EXPECT_EQ(hubCardBottomCenter(pin), (ScreenPoint{100, 154}));
  const auto group = onlyCluster(TWO_TOGETHER, 5);
  // A disc has the place at its middle instead: 200 − 41/2 = 179.5.
  const auto disc = hubMarkerRect(group, {100, 200});
  EXPECT_EQ(disc, (ScreenRect{79.5, 179.5, 41, 41}));
  EXPECT_EQ(hubCardBottomCenter(disc), (ScreenPoint{100, 169.5}));
}

TEST(HubMarkers, AccessibleNamesSayWhatAMarkerOpens) {
  auto milano = storeAt("m", 45, 9);
  milano.name = "Milano Centro";
  EXPECT_EQ(hubMarkerAccessibleName(onlyCluster({milano}, 5)), "Apri Milano Centro");
  EXPECT_EQ(hubMarkerAccessibleName(onlyCluster({milano, storeAt("b", 45, 9), storeAt("c", 45, 9)}, 5)),
            "3 negozi");
  EXPECT_EQ(hubStoreSettingsAccessibleName(milano), "Impostazioni Milano Centro");
}

TEST(HubMarkers, CityLineShowsOnlyUnderARealAddress) {
  auto store = storeAt("a", 45, 9);
  store.address = "Via Roma 1";
  store.city = "Milano";
  EXPECT_EQ(hubCardCityLine(store), "Milano");
  store.city = " ";
  EXPECT_EQ(hubCardCityLine(store), std::nullopt);
  store.city = "Milano";
  // With no address, storeAddressLine already falls back to the city.
  store.address = std::nullopt;
  EXPECT_EQ(hubCardCityLine(store), std::nullopt);
}

struct ClickCase {
  std::string name;
  std::vector<protocol::StoreSummary> stores;
  // Used twice, to form the cluster and to decide the click, so both see the same map.
  double zoom;
  HubMarkerAction action;
};

class HubMarkerClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(HubMarkerClick, DecidesBetweenEnteringExpandingAndTheCard) {
  EXPECT_EQ(hubMarkerClickAction(onlyCluster(GetParam().stores, GetParam().zoom), GetParam().zoom),
            GetParam().action);
}

// An inactive single store still gives EnterStore; hubCanEnterStore is what turns it away.
INSTANTIATE_TEST_SUITE_P(
    Table, HubMarkerClick,
    ::testing::Values(ClickCase{"singleStore", {storeAt("a", 45, 9)}, 5, HubMarkerAction::EnterStore},
                      ClickCase{"singleInactiveStoreStillAsks",
                                {storeAt("a", 45, 9, false)},
                                5,
                                HubMarkerAction::EnterStore},
                      ClickCase{"separableCluster", TWO_APART, 5, HubMarkerAction::ExpandCluster},
                      ClickCase{"samePlaceCluster", TWO_TOGETHER, 5, HubMarkerAction::OpenCard},
                      ClickCase{"samePlaceClusterAtMaxZoom", TWO_TOGETHER, 11, HubMarkerAction::OpenCard},
                      // 0.0255° apart: together up to zoom 10.95, apart at 11.
                      ClickCase{"closeEnoughForTheCard", NEIGHBOURS, 10.95, HubMarkerAction::OpenCard},
                      ClickCase{"justBelowTheCardZoom", NEIGHBOURS, 10.9, HubMarkerAction::ExpandCluster}),
    [](const auto& info) { return info.param.name; });

TEST(HubMarkers, ExpandingAClusterFitsItsStoresInsideTheExtraPadding) {
  const MapViewport viewport{1280, 800, HUB_MAP_FIT_PADDING};
  const auto cluster = onlyCluster(TWO_APART, 5);
  const auto camera = hubClusterExpansionCamera(cluster, viewport);
  EXPECT_GT(camera.zoom, 5);
  EXPECT_LE(camera.zoom, 11);
  EXPECT_FALSE(canSeparateAtZoom({TWO_APART}, 5));
  EXPECT_TRUE(canSeparateAtZoom({TWO_APART}, camera.zoom));  // the click makes progress
  for (const auto& pin : cluster.stores) {
    const auto at = lngLatToScreen(camera, viewport, pin.position);
    // The stores must stay between y = 120 and y = 664, which is the map padding plus 48 pixels on
    // each side. The tiny tolerance absorbs projection rounding.
    EXPECT_GE(at.y, 72 + 48 - 1e-6);
    EXPECT_LE(at.y, 800 - 88 - 48 + 1e-6);
  }
  // Stores on one spot have no extent to fit, so the zoom stops at its upper limit.
  const auto together = hubClusterExpansionCamera(onlyCluster(TWO_TOGETHER, 5), viewport);
  EXPECT_EQ(together.zoom, 11);
}

}  // namespace
}  // namespace lumaro::hub
