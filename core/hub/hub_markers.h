// The Hub map's markers and address cards: where they sit on screen, what
// assistive technology calls them, and what a click on a marker does.
#pragma once

#include <optional>
#include <string>

#include "core/hub/hub_pins.h"

namespace lumaro::hub {

// A single store: a 28 × 36 button whose bottom centre is the store's place.
inline constexpr double HUB_PIN_WIDTH = 28;
inline constexpr double HUB_PIN_HEIGHT = 36;
// Several stores: a 41-pixel round button centred on the cluster's place.
inline constexpr double HUB_CLUSTER_MARKER_SIZE = 41;
inline constexpr double HUB_MARKER_HOVER_SCALE = 1.06;

inline constexpr double HUB_CARD_MIN_WIDTH = 200;
inline constexpr double HUB_CARD_MAX_WIDTH = 360;
inline constexpr double HUB_CARD_MAX_WINDOW_SHARE = 0.7;
inline constexpr double HUB_CARD_GAP = 10;           // between the card's bottom and the marker's top
inline constexpr int HUB_CARD_CLOSE_DELAY_MS = 120;  // after the pointer leaves a marker or its card

inline constexpr double HUB_CLUSTER_CARD_ZOOM = 10.95;  // from here a cluster click opens its card
inline constexpr double HUB_CLUSTER_FIT_EXTRA_PADDING = 48;
inline constexpr int HUB_CLUSTER_FIT_MS = 550;

struct ScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The marker's button for a cluster whose place is at `at` on screen.
ScreenRect hubMarkerRect(const HubCluster& cluster, ScreenPoint at);

// Where the card's bottom centre goes: above the marker's top centre.
ScreenPoint hubCardBottomCenter(const ScreenRect& marker);

struct HubCardWidth {
  double min = HUB_CARD_MIN_WIDTH;
  double max = HUB_CARD_MAX_WIDTH;
  bool operator==(const HubCardWidth&) const = default;
};

// At least 200 pixels, at most 360 or 70 % of the window, whichever is less
// (never below the minimum).
HubCardWidth hubCardWidth(double windowWidth);

// "Apri " + the store's name for a single store, "{n} negozi" for several.
std::string hubMarkerAccessibleName(const HubCluster& cluster);

// The card row's settings button: "Impostazioni " + the store's name.
std::string hubStoreSettingsAccessibleName(const protocol::StoreSummary& store);

// The smaller line under a card row's address: the city, only when both the
// address and the city are not blank.
std::optional<std::string> hubCardCityLine(const protocol::StoreSummary& store);

enum class HubMarkerAction {
  EnterStore,     // a single store: ask to enter cluster.markerStore()
  OpenCard,       // show the cluster's card as on hover
  ExpandCluster,  // close the card and fit hubClusterExpansionCamera
};

HubMarkerAction hubMarkerClickAction(const HubCluster& cluster, double zoom);

// Where expanding a cluster goes: its bounds inside the map's padding plus
// 48 pixels, no closer than zoom 11. The viewport carries the map's padding
// (HUB_MAP_FIT_PADDING once the map has loaded).
MapCamera hubClusterExpansionCamera(const HubCluster& cluster, const MapViewport& viewport);

}  // namespace lumaro::hub
