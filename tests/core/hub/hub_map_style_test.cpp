/*
 * Checks how region lines and province borders of the Hub map depend on the zoom, on both sides of
 * each limit.
 */
#include "core/hub/hub_map_style.h"

#include <gtest/gtest.h>

namespace lumaro::hub {
namespace {

TEST(HubMapStyle, RegionLinesThickenWithTheZoomAndHoldBeyondTheRange) {
  // Zooms 0 and 14 lie outside the range and take its end values.
  const std::pair<double, double> widths[] = {{0, 0.7}, {1, 0.7}, {6, 0.925}, {11, 1.15}, {14, 1.15}};
  for (const auto& [zoom, width] : widths) EXPECT_NEAR(hubRegionLineWidth(zoom), width, 1e-12) << zoom;
}

TEST(HubMapStyle, ProvincesAppearFromZoomSixPointFour) {
  EXPECT_FALSE(hubProvincesVisible(1));
  EXPECT_FALSE(hubProvincesVisible(6.39));
  EXPECT_TRUE(hubProvincesVisible(6.4));
  EXPECT_TRUE(hubProvincesVisible(11));
}

}  // namespace
}  // namespace lumaro::hub
