/*
 * Places markers and cards in screen pixels and decides what a marker click does. A cluster of one
 * store is treated as a pin and a larger one as a round marker, and the shape, the name and the
 * click action all split on that same size test. For larger clusters the click depends on whether
 * zooming in can still pull the stores apart.
 */
#include "core/hub/hub_markers.h"

#include <algorithm>

#include "core/store/price.h"

namespace lumaro::hub {
namespace {

std::vector<protocol::StoreSummary> membersOf(const HubCluster& cluster) {
  std::vector<protocol::StoreSummary> stores;
  for (const auto& pin : cluster.stores) stores.push_back(pin.store);
  return stores;
}

bool blank(const std::optional<std::string>& text) {
  return !text || store::trimWhitespace(*text).empty();
}

}  // namespace

ScreenRect hubMarkerRect(const HubCluster& cluster, ScreenPoint at) {
  if (cluster.stores.size() <= 1)
    return {at.x - HUB_PIN_WIDTH / 2, at.y - HUB_PIN_HEIGHT, HUB_PIN_WIDTH, HUB_PIN_HEIGHT};
  const double half = HUB_CLUSTER_MARKER_SIZE / 2;
  return {at.x - half, at.y - half, HUB_CLUSTER_MARKER_SIZE, HUB_CLUSTER_MARKER_SIZE};
}

ScreenPoint hubCardBottomCenter(const ScreenRect& marker) {
  return {marker.x + marker.width / 2, marker.y - HUB_CARD_GAP};
}

HubCardWidth hubCardWidth(double windowWidth) {
  // A window of 400 gives a maximum of 280 and one of 1000 gives 360. At 250 the share is only
  // 175, so the maximum is raised to 200 to keep it from falling below the minimum.
  const double max = std::min(HUB_CARD_MAX_WIDTH, windowWidth * HUB_CARD_MAX_WINDOW_SHARE);
  return {HUB_CARD_MIN_WIDTH, std::max(HUB_CARD_MIN_WIDTH, max)};
}

std::string hubMarkerAccessibleName(const HubCluster& cluster) {
  if (cluster.stores.size() <= 1) return "Apri " + cluster.markerStore().name;
  return std::to_string(cluster.stores.size()) + " negozi";
}

std::string hubStoreSettingsAccessibleName(const protocol::StoreSummary& store) {
  return "Impostazioni " + store.name;
}

std::optional<std::string> hubCardCityLine(const protocol::StoreSummary& store) {
  // storeAddressLine already falls back to the city when the address is blank, so a city line
  // would then repeat it.
  if (blank(store.address) || blank(store.city)) return std::nullopt;
  return store.city;
}

HubMarkerAction hubMarkerClickAction(const HubCluster& cluster, double zoom) {
  if (cluster.stores.size() <= 1) return HubMarkerAction::EnterStore;
  // Stores that still share a cluster at the maximum zoom can't be split by zooming, so their card
  // opens at any zoom.
  if (zoom >= HUB_CLUSTER_CARD_ZOOM || !canSeparateAtZoom(membersOf(cluster), HUB_MAP_MAX_ZOOM)) {
    return HubMarkerAction::OpenCard;
  }
  return HubMarkerAction::ExpandCluster;
}

MapCamera hubClusterExpansionCamera(const HubCluster& cluster, const MapViewport& viewport) {
  // Only a cluster without stores has no bounds; its position then stands in as a box of no size.
  const auto bounds =
      clusterBounds(membersOf(cluster)).value_or(GeoBounds{cluster.position, cluster.position});
  return cameraForBounds(bounds, viewport, HUB_CLUSTER_FIT_EXTRA_PADDING, HUB_MAP_MAX_ZOOM);
}

}  // namespace lumaro::hub
