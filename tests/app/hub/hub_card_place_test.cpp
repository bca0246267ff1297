// Where the map's address card goes: centred over its marker, inside the
// map's sides, and under the marker when there is no room above it.
#include "app/hub/hub_card_place.h"

#include <gtest/gtest.h>

namespace lumaro::app::hub {
namespace {

struct PlaceCase {
  const char* name;
  lumaro::hub::ScreenRect marker;
  double width;
  double height;
  lumaro::hub::ScreenPoint expected;
};

class HubCardPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// The map is 1000 wide; the card's bottom is 10 above the marker's top.
TEST_P(HubCardPlaceTest, PlacesTheCard) {
  const auto& c = GetParam();
  const auto at = hubCardTopLeft(c.marker, c.width, c.height, 1000);
  EXPECT_DOUBLE_EQ(at.x, c.expected.x);
  EXPECT_DOUBLE_EQ(at.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HubCardPlaceTest,
    ::testing::Values(
        PlaceCase{"above_and_centred", {486, 400, 28, 36}, 200, 100, {400, 290}},
        PlaceCase{"exactly_fits_above", {486, 118, 28, 36}, 200, 100, {400, 8}},
        PlaceCase{"under_when_no_room_above", {486, 117, 28, 36}, 200, 100, {400, 163}},
        PlaceCase{"kept_off_the_left_side", {0, 400, 28, 36}, 200, 100, {8, 290}},
        PlaceCase{"kept_off_the_right_side", {980, 400, 28, 36}, 200, 100, {792, 290}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::app::hub
