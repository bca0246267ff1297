// The Hub map's look and timing, and what a click on a marker does. The map
// item draws and animates; these decide.
#pragma once

#include <optional>
#include <string_view>

#include "core/hub/hub_pins.h"

namespace lumaro::hub {

// Outlines.
inline constexpr std::string_view HUB_OUTLINE_COLOR = "#f7f7f7";
inline constexpr double HUB_REGION_OUTLINE_OPACITY = 0.5;
inline constexpr double HUB_PROVINCE_OUTLINE_OPACITY = 0.35;
inline constexpr double HUB_REGION_LINE_WIDTH_MIN = 0.7;   // at zoom 1
inline constexpr double HUB_REGION_LINE_WIDTH_MAX = 1.15;  // at zoom 11
inline constexpr double HUB_PROVINCE_LINE_WIDTH = 0.7;
inline constexpr double HUB_MAP_PROVINCE_ZOOM = 6.4;  // provinces are drawn from here on

// Motion, in milliseconds. These run even when reduced motion is asked:
// they tell where the map went.
inline constexpr int HUB_MAP_INITIAL_FIT_MS = 600;
inline constexpr int HUB_CLUSTER_FIT_MS = 550;
inline constexpr int HUB_STORE_ZOOM_MS = 420;
inline constexpr int HUB_CARD_CLOSE_DELAY_MS = 120;  // after the pointer leaves a marker or its card

// Markers and cards.
inline constexpr double HUB_MARKER_HOVER_SCALE = 1.06;
inline constexpr double HUB_CLUSTER_FIT_EXTRA_PADDING = 48;
inline constexpr double HUB_CLUSTER_CARD_ZOOM = 10.95;  // from here a cluster click opens its card
inline constexpr double HUB_ENTER_ZOOM_DELTA = 0.45;
inline constexpr double HUB_CARD_MIN_WIDTH = 200;
inline constexpr double HUB_CARD_MAX_WIDTH = 360;
inline constexpr double HUB_CARD_MAX_WINDOW_SHARE = 0.7;
inline constexpr double HUB_CARD_GAP = 10;  // between the card's bottom and the marker's top

// Region line width, linear in the zoom from zoom 1 to zoom 11, held beyond.
double hubRegionLineWidth(double zoom);

// Provinces show from HUB_MAP_PROVINCE_ZOOM on.
bool hubProvincesVisible(double zoom);

struct HubCardWidth {
  double min = HUB_CARD_MIN_WIDTH;
  double max = HUB_CARD_MAX_WIDTH;
  bool operator==(const HubCardWidth&) const = default;
};

// At least 200 pixels, at most 360 or 70 % of the window, whichever is less
// (never below the minimum).
HubCardWidth hubCardWidth(double windowWidth);

// The zoom the map eases to while a store is open over the Hub.
double hubStoreOpenZoom(double rememberedZoom);

// Entering a store from the map: only an active store, and only while no
// store is open or closing.
bool hubCanEnterStore(const protocol::StoreSummary& store, bool storeOpen, bool storeClosing);

enum class HubMarkerAction {
  EnterStore,     // a single store: ask to enter cluster.markerStore()
  OpenCard,       // show the cluster's card as on hover
  ExpandCluster,  // close the card and fit the cluster's bounds
};

HubMarkerAction hubMarkerClickAction(const HubCluster& cluster, double zoom);

// Where expanding a cluster goes: its bounds inside the map's padding plus
// 48 pixels, no closer than zoom 11.
MapCamera hubClusterExpansionCamera(const HubCluster& cluster, const MapViewport& viewport);

}  // namespace lumaro::hub
