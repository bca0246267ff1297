// How the Hub map draws Italy's outlines, and when it first shows the country.
#pragma once

#include <string_view>

namespace lumaro::hub {

inline constexpr std::string_view HUB_OUTLINE_COLOR = "#f7f7f7";
inline constexpr double HUB_REGION_OUTLINE_OPACITY = 0.5;
inline constexpr double HUB_PROVINCE_OUTLINE_OPACITY = 0.35;
inline constexpr double HUB_REGION_LINE_WIDTH_MIN = 0.7;   // at zoom 1
inline constexpr double HUB_REGION_LINE_WIDTH_MAX = 1.15;  // at zoom 11
inline constexpr double HUB_PROVINCE_LINE_WIDTH = 0.7;
inline constexpr double HUB_MAP_PROVINCE_ZOOM = 6.4;  // provinces are drawn from here on

// Once loaded, the map fits ITALY_BOUNDS inside HUB_MAP_FIT_PADDING in this time.
inline constexpr int HUB_MAP_INITIAL_FIT_MS = 600;

// Region line width, linear in the zoom from zoom 1 to zoom 11, held beyond.
double hubRegionLineWidth(double zoom);

// Provinces show from HUB_MAP_PROVINCE_ZOOM on.
bool hubProvincesVisible(double zoom);

}  // namespace lumaro::hub
