// Where the map's address card goes on screen.
#pragma once

#include "core/hub/hub_markers.h"

namespace lumaro::app::hub {

// The card stays this far inside the map's sides and top.
inline constexpr double HUB_CARD_EDGE_MARGIN = 8;

// The top-left corner of a card of `width` × `height` for `marker` on a map
// `mapWidth` wide: centred on the marker and kept inside the map's sides;
// above the marker, or under it when there is no room above.
lumaro::hub::ScreenPoint hubCardTopLeft(const lumaro::hub::ScreenRect& marker, double width, double height, double mapWidth);

}  // namespace lumaro::app::hub
