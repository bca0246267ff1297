// The account's stores as pins on the Hub map and their grouping into
// clusters: stores closer than 36 screen pixels share one marker.
#pragma once

#include <boost/json/fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/hub/hub_map_view.h"
#include "core/protocol/wire_records.h"

namespace lumaro::hub {

inline constexpr double CLUSTER_RADIUS_PX = 36;
// The middle of ITALY_BOUNDS, where a store without coordinates is shown.
inline constexpr LngLat HUB_FALLBACK_PIN_CENTER{12.55, 41.8};


struct HubPin {
  protocol::StoreSummary store;
  LngLat position;
  bool operator==(const HubPin&) const = default;
};

// The stores with both coordinates (finite), in order.
std::vector<HubPin> storesWithCoords(const std::vector<protocol::StoreSummary>& stores);

// storesWithCoords, then every other store, in order, at the fallback centre.
std::vector<HubPin> storesForHubPins(const std::vector<protocol::StoreSummary>& stores);

// 36 × 360 / (256 × 2^max(0, zoom)) degrees.
double clusterRadiusDegrees(double zoom);

// Equirectangular distance in degrees, longitude scaled at the mean latitude.
double planarDistanceDeg(LngLat a, LngLat b);

struct HubCluster {
  std::string id;              // member ids sorted as text and joined with "+"
  LngLat position;             // mean of the members
  std::vector<HubPin> stores;  // in the order they joined

  // The store a marker of one store stands for: the first active, else the first.
  const protocol::StoreSummary& markerStore() const;
  bool operator==(const HubCluster&) const = default;
};

// Each unclustered store, in pin order, seeds a cluster that every other
// unclustered store within the radius of the seed joins. The first store of
// a group seeds it, so the result depends on the order.
std::vector<HubCluster> clusterStoresAtZoom(const std::vector<protocol::StoreSummary>& stores, double zoom);

// More than one store and more than one cluster at that zoom.
bool canSeparateAtZoom(const std::vector<protocol::StoreSummary>& stores, double zoom);

// The least and greatest longitude and latitude of the pins, each span
// widened to 0.02° when it is below 10⁻⁶°; none for no stores.
std::optional<GeoBounds> clusterBounds(const std::vector<protocol::StoreSummary>& stores);

// The trimmed address, else the trimmed city, else the name.
std::string storeAddressLine(const protocol::StoreSummary& store);

}  // namespace lumaro::hub
