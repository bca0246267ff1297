/*
 * Pure decisions for the Hub map, computed from zoom, window width and cluster contents with no
 * state kept. A marker click is classified first; for ExpandCluster the camera is then worked out
 * from the same members.
 */
#include "core/hub/hub_map_rules.h"

#include <algorithm>

namespace lumaro::hub {
namespace {

std::vector<protocol::StoreSummary> membersOf(const HubCluster& cluster) {
  std::vector<protocol::StoreSummary> stores;
  for (const auto& pin : cluster.stores) stores.push_back(pin.store);
  return stores;
}

}  // namespace

double hubRegionLineWidth(double zoom) {
  // Zoom 6 is halfway from 1 to 11, so the width is 0.925.
  const double share = std::clamp((zoom - HUB_MAP_MIN_ZOOM) / (HUB_MAP_MAX_ZOOM - HUB_MAP_MIN_ZOOM), 0.0, 1.0);
  return HUB_REGION_LINE_WIDTH_MIN + share * (HUB_REGION_LINE_WIDTH_MAX - HUB_REGION_LINE_WIDTH_MIN);
}

bool hubProvincesVisible(double zoom) { return zoom >= HUB_MAP_PROVINCE_ZOOM; }

HubCardWidth hubCardWidth(double windowWidth) {
  const double max = std::min(HUB_CARD_MAX_WIDTH, windowWidth * HUB_CARD_MAX_WINDOW_SHARE);
  // A 250 pixel window allows 175, which is raised to 200 so max never drops below min.
  return {HUB_CARD_MIN_WIDTH, std::max(HUB_CARD_MIN_WIDTH, max)};
}

double hubStoreOpenZoom(double rememberedZoom) {
  return std::max(HUB_MAP_MIN_ZOOM, rememberedZoom - HUB_ENTER_ZOOM_DELTA);
}

bool hubCanEnterStore(const protocol::StoreSummary& store, bool storeOpen, bool storeClosing) {
  return store.isActive && !storeOpen && !storeClosing;
}

HubMarkerAction hubMarkerClickAction(const HubCluster& cluster, double zoom) {
  if (cluster.stores.size() <= 1) return HubMarkerAction::EnterStore;
  // Expanding is pointless when the stores would still overlap at the closest zoom, so the card
  // opens instead.
  if (zoom >= HUB_CLUSTER_CARD_ZOOM || !canSeparateAtZoom(membersOf(cluster), HUB_MAP_MAX_ZOOM)) {
    return HubMarkerAction::OpenCard;
  }
  return HubMarkerAction::ExpandCluster;
}

MapCamera hubClusterExpansionCamera(const HubCluster& cluster, const MapViewport& viewport) {
  // Without bounds, the cluster's own position serves as a single-point box.
  const auto bounds = clusterBounds(membersOf(cluster)).value_or(GeoBounds{cluster.position, cluster.position});
  return cameraForBounds(bounds, viewport, widenPadding(HUB_MAP_FIT_PADDING, HUB_CLUSTER_FIT_EXTRA_PADDING),
                         HUB_MAP_MAX_ZOOM);
}

}  // namespace lumaro::hub
