/*
 * Places the card centred above its marker, or below when the top margin would be crossed.
 */
#include "app/hub/hub_card_place.h"

#include <algorithm>

namespace lumaro::app::hub {

lumaro::hub::ScreenPoint hubCardTopLeft(const lumaro::hub::ScreenRect& marker, double width, double height, double mapWidth) {
  const auto bottomCenter = lumaro::hub::hubCardBottomCenter(marker);
  // The left margin is applied last, so it wins when the map is too narrow for both.
  const double x =
      std::max(HUB_CARD_EDGE_MARGIN, std::min(mapWidth - width - HUB_CARD_EDGE_MARGIN, bottomCenter.x - width / 2));
  if (bottomCenter.y - height >= HUB_CARD_EDGE_MARGIN) return {x, bottomCenter.y - height};
  return {x, marker.y + marker.height + lumaro::hub::HUB_CARD_GAP};
}

}  // namespace lumaro::app::hub
