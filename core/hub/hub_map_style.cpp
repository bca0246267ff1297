/*
 * Maps zoom to outline styling: zoom 6 is half-way along the range, giving a region width of
 * 0.925, and zoom 6.4 itself shows provinces.
 */
#include "core/hub/hub_map_style.h"

#include <algorithm>

#include "core/hub/hub_map_view.h"

namespace lumaro::hub {

double hubRegionLineWidth(double zoom) {
  const double share =
      std::clamp((zoom - HUB_MAP_MIN_ZOOM) / (HUB_MAP_MAX_ZOOM - HUB_MAP_MIN_ZOOM), 0.0, 1.0);
  return HUB_REGION_LINE_WIDTH_MIN + share * (HUB_REGION_LINE_WIDTH_MAX - HUB_REGION_LINE_WIDTH_MIN);
}

bool hubProvincesVisible(double zoom) {
  return zoom >= HUB_MAP_PROVINCE_ZOOM;
}

}  // namespace lumaro::hub
