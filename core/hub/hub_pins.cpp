/*
 * Turns stores into pins and groups the pins by distance at a given zoom. Every store gets a pin,
 * with those lacking usable coordinates placed together at the fallback centre after the others.
 * Clustering and bounds both start from that same pin list, so they agree on where each store is.
 * The radius is fixed in screen pixels and converted to degrees, so it halves with each zoom level
 * and clusters break up as the map zooms in.
 */
#include "core/hub/hub_pins.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/store/price.h"

namespace lumaro::hub {
namespace {

std::optional<double> finite(std::optional<double> value) {
  if (value && std::isfinite(*value)) return value;
  return std::nullopt;
}

std::optional<std::string> trimmedText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto trimmed = store::trimWhitespace(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

HubCluster clusterOf(std::vector<HubPin> members) {
  std::vector<std::string> ids;
  LngLat sum;
  for (const auto& member : members) {
    ids.push_back(member.store.id);
    sum.lat += member.position.lat;
    sum.lng += member.position.lng;
  }
  // Sorting makes the id depend on the members alone, not on the order they joined: "b" then "a"
  // still gives "a+b".
  std::sort(ids.begin(), ids.end());
  std::string id;
  for (const auto& each : ids) id += (id.empty() ? "" : "+") + each;
  // The mean needs at least one member. clusterStoresAtZoom meets this because a seed is at
  // distance 0 from itself and so joins its own cluster.
  const auto count = static_cast<double>(members.size());
  return {std::move(id), {sum.lng / count, sum.lat / count}, std::move(members)};
}

}  // namespace

std::vector<HubPin> storesWithCoords(const std::vector<protocol::StoreSummary>& stores) {
  std::vector<HubPin> pins;
  for (const auto& store : stores) {
    const auto lat = finite(store.lat);
    const auto lng = finite(store.lng);
    // A store with just one finite coordinate is left out here and goes to the fallback centre in
    // storesForHubPins. The position takes longitude first.
    if (lat && lng) pins.push_back({store, {*lng, *lat}});
  }
  return pins;
}

std::vector<HubPin> storesForHubPins(const std::vector<protocol::StoreSummary>& stores) {
  auto pins = storesWithCoords(stores);
  for (const auto& store : stores) {
    if (!finite(store.lat) || !finite(store.lng)) pins.push_back({store, HUB_FALLBACK_PIN_CENTER});
  }
  return pins;
}

double clusterRadiusDegrees(double zoom) {
  // The whole world, 360 degrees, spans 256 pixels at zoom 0, which makes the radius 50.625
  // degrees there and about 0.0247 at zoom 11. Negative zooms count as 0.
  return CLUSTER_RADIUS_PX * 360 / (256 * std::exp2(std::max(0.0, zoom)));
}

double planarDistanceDeg(LngLat a, LngLat b) {
  // Meridians draw together towards the poles: at a mean latitude of 60° a degree of longitude
  // counts as half a degree of latitude.
  const double meanLat = (a.lat + b.lat) / 2 * std::numbers::pi / 180;
  const double dLat = a.lat - b.lat;
  const double dLng = (a.lng - b.lng) * std::cos(meanLat);
  return std::sqrt(dLat * dLat + dLng * dLng);
}

// The cluster must hold at least one store, since front() on an empty vector is undefined. The
// reference points into this cluster and is valid no longer than its stores are.
const protocol::StoreSummary& HubCluster::markerStore() const {
  const auto active =
      std::find_if(stores.begin(), stores.end(), [](const auto& pin) { return pin.store.isActive; });
  return active != stores.end() ? active->store : stores.front().store;
}

std::vector<HubCluster> clusterStoresAtZoom(const std::vector<protocol::StoreSummary>& stores, double zoom) {
  const auto pins = storesForHubPins(stores);
  const double radius = clusterRadiusDegrees(zoom);
  std::vector<bool> taken(pins.size(), false);
  std::vector<HubCluster> clusters;
  for (std::size_t seed = 0; seed < pins.size(); ++seed) {
    if (taken[seed]) continue;
    std::vector<HubPin> members;
    for (std::size_t other = 0; other < pins.size(); ++other) {
      if (taken[other] || planarDistanceDeg(pins[seed].position, pins[other].position) > radius) continue;
      taken[other] = true;
      members.push_back(pins[other]);
    }
    clusters.push_back(clusterOf(std::move(members)));
  }
  return clusters;
}

bool canSeparateAtZoom(const std::vector<protocol::StoreSummary>& stores, double zoom) {
  return stores.size() > 1 && clusterStoresAtZoom(stores, zoom).size() > 1;
}

std::optional<GeoBounds> clusterBounds(const std::vector<protocol::StoreSummary>& stores) {
  const auto pins = storesForHubPins(stores);
  if (pins.empty()) return std::nullopt;
  GeoBounds box{pins.front().position, pins.front().position};
  for (const auto& pin : pins) {
    box.southWest = {std::min(box.southWest.lng, pin.position.lng),
                     std::min(box.southWest.lat, pin.position.lat)};
    box.northEast = {std::max(box.northEast.lng, pin.position.lng),
                     std::max(box.northEast.lat, pin.position.lat)};
  }
  constexpr double TINY = 1e-6;
  constexpr double WIDEN = 0.01;
  // Each axis is widened on its own, so two stores on one meridian gain width but keep their
  // height. A lone store at longitude 12.5 gets 12.49 to 12.51.
  if (box.northEast.lng - box.southWest.lng < TINY) {
    box.southWest.lng -= WIDEN;
    box.northEast.lng += WIDEN;
  }
  if (box.northEast.lat - box.southWest.lat < TINY) {
    box.southWest.lat -= WIDEN;
    box.northEast.lat += WIDEN;
  }
  return box;
}

std::string storeAddressLine(const protocol::StoreSummary& store) {
  if (auto address = trimmedText(store.address)) return *address;
  if (auto city = trimmedText(store.city)) return *city;
  return store.name;
}

}  // namespace lumaro::hub
