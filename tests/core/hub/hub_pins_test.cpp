/*
 * Checks the path from raw store coordinates to clusters on the map. Coordinates are coerced to
 * numbers, stores become pins with a fallback centre for those that lack a position, and pins are
 * grouped greedily around a seed within a radius that depends on the zoom. The later tests cover
 * what is derived from such groups: ids, mean positions, the store a marker stands for, whether a
 * group can split, and its bounds. Input order matters throughout, because it decides which pin
 * becomes a seed.
 */
#include "core/hub/hub_pins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <cmath>
#include <map>
#include <random>

#include "core/protocol/wire_records.h"
#include "hub_fixtures.h"

namespace lumaro::hub {
namespace {

std::vector<std::string> idsOf(const std::vector<HubPin>& pins) {
  std::vector<std::string> ids;
  for (const auto& pin : pins) ids.push_back(pin.store.id);
  return ids;
}

std::vector<std::string> clusterIds(const std::vector<HubCluster>& clusters) {
  std::vector<std::string> ids;
  for (const auto& cluster : clusters) ids.push_back(cluster.id);
  return ids;
}

// ---- Coordinates ------------------------------------------------------------

TEST(HubPinsCoerceCoord, KeepsFiniteNumbersAndNumericTexts) {
  // The left column is raw JSON, so the escaped quotes mark string values. Spaces around a number
  // are accepted, but the rest of the text must be numeric in full: \"12abc\" gives nothing rather
  // than 12. 1e400 overflows a double and is dropped as well.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"45.5", 45.5}, {"12", 12},     {"\"45.46\"", 45.46}, {"\" 9.19 \"", 9.19}, {"\"-3.5\"", -3.5},
      {"\"\"", {}},   {"\"  \"", {}}, {"\"abc\"", {}},      {"\"12abc\"", {}},    {"\"1e400\"", {}},
      {"null", {}},   {"true", {}},   {"[1]", {}},          {"{}", {}},
  };
  for (const auto& [json, expected] : cases) {
    const auto value = boost::json::parse(json);
    EXPECT_EQ(protocol::coerceCoord(&value), expected) << json;
  }
  // A null pointer gives the same empty result as a JSON null.
  EXPECT_EQ(protocol::coerceCoord(nullptr), std::nullopt);
}

TEST(HubPinsPlacement, StoresWithoutBothCoordinatesGoToTheFallbackCentreAfterTheOthers) {
  const double nan = std::nan("");
  // storeAt takes latitude first, while LngLat holds longitude first. NaN counts as a missing
  // coordinate, and one missing half is enough to lose the position.
  const std::vector stores{storeAt("a", 45.46, 9.19), storeAt("b", std::nullopt, 9.0),
                           storeAt("c", nan, 12.0), storeAt("d", 41.9, 12.5),
                           storeAt("e", 40.0, std::nullopt)};
  EXPECT_EQ(idsOf(storesWithCoords(stores)), (std::vector<std::string>{"a", "d"}));
  const auto pins = storesForHubPins(stores);
  // Both groups keep their input order; the stores without a position are moved behind the located
  // ones, not dropped.
  EXPECT_EQ(idsOf(pins), (std::vector<std::string>{"a", "d", "b", "c", "e"}));
  EXPECT_EQ(pins[0].position, (LngLat{9.19, 45.46}));
  // The first two pins are the located stores, so the fallback centre begins at index 2.
  for (std::size_t i = 2; i < pins.size(); ++i) EXPECT_EQ(pins[i].position, HUB_FALLBACK_PIN_CENTER);
  EXPECT_EQ(HUB_FALLBACK_PIN_CENTER, (LngLat{12.55, 41.8}));
}

TEST(HubPinsPlacement, AddressLineFallsBackFromAddressToCityToName) {
  auto store = storeAt("a", 45, 9);
  store.address = " Via Roma 1 ";
  store.city = "Milano";
  EXPECT_EQ(storeAddressLine(store), "Via Roma 1");
  // Blank text counts as absent, so the city takes over; with no city either, the name is used.
  store.address = "  ";
  EXPECT_EQ(storeAddressLine(store), "Milano");
  store.city = std::nullopt;
  EXPECT_EQ(storeAddressLine(store), "Store a");
}

// ---- Distances and radius -------------------------------------------------------

TEST(HubPinsClustering, RadiusHalvesWithEveryZoomLevel) {
  // The radius is 50.625° at zoom 0 and is divided by 2 to the power of the zoom: 50.625 / 32 ≈
  // 1.58 at zoom 5. Zooms below 0 are treated as 0.
  EXPECT_DOUBLE_EQ(clusterRadiusDegrees(0), 36.0 * 360 / 256);
  EXPECT_DOUBLE_EQ(clusterRadiusDegrees(-2), clusterRadiusDegrees(0));
  EXPECT_NEAR(clusterRadiusDegrees(5), 1.58, 0.01);
  EXPECT_NEAR(clusterRadiusDegrees(8), 0.198, 0.001);
  EXPECT_NEAR(clusterRadiusDegrees(9), 0.099, 0.001);
  // Fractional zooms count in full; rounding them to a whole level would make the clusters jump.
  EXPECT_DOUBLE_EQ(clusterRadiusDegrees(6.5) / clusterRadiusDegrees(7.5), 2);
}

TEST(HubPinsClustering, DistanceShrinksLongitudeWithLatitude) {
  EXPECT_NEAR(planarDistanceDeg({9, 45}, {9, 45.18}), 0.18, 1e-12);
  EXPECT_NEAR(planarDistanceDeg({0, 0}, {1, 0}), 1, 1e-12);
  // One degree of longitude at 60° north counts as cos 60° = 0.5 of a degree of latitude.
  EXPECT_NEAR(planarDistanceDeg({9, 60}, {10, 60}), 0.5, 1e-12);
  // The two points differ in latitude, so a scale taken from only the first one would give a
  // different distance each way.
  EXPECT_NEAR(planarDistanceDeg({9, 45}, {12, 49}), planarDistanceDeg({12, 49}, {9, 45}), 1e-15);
}

// ---- Clustering -----------------------------------------------------------------

struct ZoomCase {
  double zoom;
  std::size_t clusters;
};

TEST(HubPinsClustering, TwoStoresTwentyKilometresApartSplitFromZoomEightPointOneFour) {
  const std::vector stores{storeAt("north", 45.18, 9.19), storeAt("south", 45.0, 9.19)};
  // The stores are 0.18° apart. The radius is about 0.1807° at zoom 8.13, which joins them, and
  // about 0.1782° at 8.15, which does not.
  const ZoomCase cases[] = {{1, 1}, {5, 1}, {8, 1}, {8.13, 1}, {8.15, 2}, {9, 2}, {11, 2}};
  for (const auto& c : cases) EXPECT_EQ(clusterStoresAtZoom(stores, c.zoom).size(), c.clusters) << c.zoom;
}

TEST(HubPinsClustering, MembersJoinTheSeedNotTheClusterSoOrderMatters) {
  // A–B and B–C just under the radius at zoom 8 (≈ 0.198°), A–C above it.
  const auto a = storeAt("A", 45.0, 9.0);
  const auto b = storeAt("B", 45.19, 9.0);
  const auto c = storeAt("C", 45.38, 9.0);
  // A is the seed and takes B at 0.19°. C is just as close to B, but only its 0.38° from A counts,
  // so it starts its own cluster.
  EXPECT_EQ(clusterIds(clusterStoresAtZoom({a, b, c}, 8)), (std::vector<std::string>{"A+B", "C"}));
  // With B as the seed, both others lie 0.19° away and join.
  const auto fromB = clusterStoresAtZoom({b, a, c}, 8);
  EXPECT_EQ(clusterIds(fromB), (std::vector<std::string>{"A+B+C"}));
  EXPECT_EQ(idsOf(fromB[0].stores), (std::vector<std::string>{"B", "A", "C"}));
}

TEST(HubPinsClustering, ClusterIdSortsMemberIdsAndPositionIsTheMean) {
  // The sorted id stays the same whatever the input order, while the member list keeps that order
  // with the seed in front.
  const auto clusters = clusterStoresAtZoom({storeAt("b", 45.0, 9.0), storeAt("a", 45.2, 9.4)}, 3);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0].id, "a+b");
  EXPECT_EQ(idsOf(clusters[0].stores), (std::vector<std::string>{"b", "a"}));
  EXPECT_NEAR(clusters[0].position.lat, 45.1, 1e-12);
  EXPECT_NEAR(clusters[0].position.lng, 9.2, 1e-12);
}

TEST(HubPinsClustering, StoresWithoutCoordinatesAlwaysShareTheFallbackMarker) {
  // x and y land on exactly the same point, so their distance is 0 and no zoom splits them. They
  // come after milan because pins without coordinates are placed last.
  const std::vector stores{storeAt("x", std::nullopt, std::nullopt), storeAt("milan", 45.46, 9.19),
                           storeAt("y", std::nullopt, 3.0)};
  const auto clusters = clusterStoresAtZoom(stores, 11);
  EXPECT_EQ(clusterIds(clusters), (std::vector<std::string>{"milan", "x+y"}));
  EXPECT_EQ(clusters[1].position, HUB_FALLBACK_PIN_CENTER);
  EXPECT_TRUE(clusterStoresAtZoom({}, 5).empty());
}

TEST(HubPinsClustering, MarkerStandsForTheFirstActiveStore) {
  const std::vector stores{storeAt("a", 45, 9, false), storeAt("b", 45, 9, true), storeAt("c", 45, 9, true)};
  EXPECT_EQ(clusterStoresAtZoom(stores, 5)[0].markerStore().id, "b");
  // With no active store the first member stands in, so a marker has a store even then.
  const std::vector inactive{storeAt("a", 45, 9, false), storeAt("b", 45, 9, false)};
  EXPECT_EQ(clusterStoresAtZoom(inactive, 5)[0].markerStore().id, "a");
}

TEST(HubPinsClustering, EveryStoreIsCountedOnceAndLiesWithinReachOfItsSeedAtEveryZoom) {
  // The fixed seed gives repeated runs of one build the same stores.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> lat(37.0, 46.5);
  std::uniform_real_distribution<double> lng(7.0, 18.0);
  std::vector<protocol::StoreSummary> stores;
  for (int i = 0; i < 60; ++i) stores.push_back(storeAt("s" + std::to_string(i), lat(random), lng(random)));
  stores.push_back(storeAt("nowhere", std::nullopt, std::nullopt));

  std::size_t atZoomOne = 0;
  // Steps of 0.25 are exact in binary, so the loop really reaches 11 and the comparison with 1
  // below is reliable.
  for (double zoom = 1; zoom <= 11; zoom += 0.25) {
    const auto clusters = clusterStoresAtZoom(stores, zoom);
    std::map<std::string, int> seen;
    for (const auto& cluster : clusters) {
      for (const auto& pin : cluster.stores) {
        ++seen[pin.store.id];
        // The first member is the seed. The limit applies to the distance from it, not from the
        // cluster's mean position or between two other members.
        EXPECT_LE(planarDistanceDeg(cluster.stores.front().position, pin.position),
                  clusterRadiusDegrees(zoom));
      }
    }
    // The size check finds lost stores, and the counts below find stores placed in two clusters.
    EXPECT_EQ(seen.size(), stores.size()) << zoom;
    for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id << " at zoom " << zoom;
    if (zoom == 1) atZoomOne = clusters.size();
  }
  EXPECT_LT(atZoomOne, 10u);
  EXPECT_EQ(clusterStoresAtZoom(stores, 11).size(), stores.size());  // random stores lie kilometres apart
}

TEST(HubPinsClustering, SeparableOnlyWithTwoStoresThatSplit) {
  EXPECT_FALSE(canSeparateAtZoom({}, 11));
  EXPECT_FALSE(canSeparateAtZoom({storeAt("a", 45, 9)}, 11));
  EXPECT_FALSE(canSeparateAtZoom({storeAt("a", 45, 9), storeAt("b", 45, 9)}, 11));
  // 0.1° is more than the radius of about 0.025° at zoom 11, but far less than the 1.58° at zoom
  // 5.
  EXPECT_TRUE(canSeparateAtZoom({storeAt("a", 45, 9), storeAt("b", 45.1, 9)}, 11));
  EXPECT_FALSE(canSeparateAtZoom({storeAt("a", 45, 9), storeAt("b", 45.1, 9)}, 5));
}

// ---- Bounds -------------------------------------------------------------------

void expectBounds(const std::vector<protocol::StoreSummary>& stores, GeoBounds expected) {
  const auto bounds = clusterBounds(stores);
  // The assertion leaves this helper before the empty optional would be read; the calling test
  // carries on.
  ASSERT_TRUE(bounds.has_value());
  EXPECT_NEAR(bounds->southWest.lng, expected.southWest.lng, 1e-12);
  EXPECT_NEAR(bounds->southWest.lat, expected.southWest.lat, 1e-12);
  EXPECT_NEAR(bounds->northEast.lng, expected.northEast.lng, 1e-12);
  EXPECT_NEAR(bounds->northEast.lat, expected.northEast.lat, 1e-12);
}

TEST(HubPinsBounds, SpanTheStoresAndWidenAPointToTwoHundredthsOfADegree) {
  EXPECT_EQ(clusterBounds({}), std::nullopt);
  expectBounds({storeAt("a", 45.0, 9.5), storeAt("b", 44.0, 11.0), storeAt("c", 44.5, 10.0)},
               {{9.5, 44.0}, {11.0, 45.0}});
  // An axis without extent is widened by 0.01° on each side. Each axis is treated on its own, so
  // the next case widens latitude and leaves longitude as it is.
  expectBounds({storeAt("a", 45.0, 9.5), storeAt("b", 45.0, 9.5)}, {{9.49, 44.99}, {9.51, 45.01}});
  expectBounds({storeAt("a", 45.0, 9.0), storeAt("b", 45.0, 10.0)}, {{9.0, 44.99}, {10.0, 45.01}});
  // A store without coordinates counts at the fallback centre and stretches the bounds to it.
  expectBounds({storeAt("a", 45.0, 9.0), storeAt("x", std::nullopt, std::nullopt)},
               {{9.0, 41.8}, {12.55, 45.0}});
}

}  // namespace
}  // namespace lumaro::hub
