/*
 * Checks the plan's geometry with numbers that can be worked out by hand: the corners and bounds
 * of fixtures, the frame around all content, and the gaps that doors open. Fixtures are read from
 * short JSON texts, and turned ones get their rotation set in code because it is in radians. Plan
 * coordinates become world coordinates by dividing by 20, with plan y turning into world z.
 */
#include "core/plan/plan_geometry.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace lumaro::plan {
namespace {

Gondola fixture(std::string_view json) { return gondolaFromJson(boost::json::parse(json)); }

// Turned corners go through sine and cosine, so exact equality would fail on rounding.
void expectNear(const PlanPoint& actual, const PlanPoint& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// ---- footprints ----

TEST(FixtureCorners, UnturnedGondolaUsesDefaultDepth) {
  // The width of 40 gives x = 100 ± 20. No depth is stored, so 16 is used and y = 50 ± 8. Corners
  // start at the fixture's own low x and low y and go round from there.
  const auto corners = fixtureCorners(fixture(R"({"type":"gondola","cx":100,"cy":50,"width":40,"rotation":0})"));
  expectNear(corners[0], {80, 42});
  expectNear(corners[1], {120, 42});
  expectNear(corners[2], {120, 58});
  expectNear(corners[3], {80, 58});
}

TEST(FixtureCorners, QuarterTurnSwingsOwnXAxisTowardsPlanY) {
  auto gondola = fixture(R"({"type":"gondola","cx":100,"cy":50,"width":40})");
  // A quarter turn maps an offset (x, y) from the centre to (-y, x). The first corner's (-20, -8)
  // becomes (8, -20), which lands on (108, 30).
  gondola.rotation = std::numbers::pi / 2;
  const auto corners = fixtureCorners(gondola);
  expectNear(corners[0], {108, 30});
  expectNear(corners[1], {108, 70});
  expectNear(corners[2], {92, 70});
  expectNear(corners[3], {92, 30});
  const auto bounds = fixtureBounds(gondola);
  EXPECT_NEAR(bounds.minX, 92, 1e-9);
  EXPECT_NEAR(bounds.maxX, 108, 1e-9);
  EXPECT_NEAR(bounds.minY, 30, 1e-9);
  EXPECT_NEAR(bounds.maxY, 70, 1e-9);
}

// An island without a depth is as deep as it is wide, here 20 by 20. Turned by 45° it reaches half
// its diagonal, 10·√2 ≈ 14.14, from the centre.
TEST(FixtureBounds, TurnedIslandIsASquareOnItsCorner) {
  auto island = fixture(R"({"type":"isola","cx":0,"cy":0,"width":20})");
  island.rotation = std::numbers::pi / 4;
  const auto bounds = fixtureBounds(island);
  EXPECT_NEAR(bounds.maxX, 10 * std::numbers::sqrt2, 1e-9);
  EXPECT_NEAR(bounds.minY, -10 * std::numbers::sqrt2, 1e-9);
}

// ---- content frame ----

constexpr auto SMALL = R"({"type":"gondola","cx":100,"cy":50,"width":40,"rotation":0})";
constexpr auto LARGE = R"({"type":"wall","cx":300,"cy":200,"width":100,"depth":20,"rotation":0})";

// Together the fixtures cover x 80 to 350 and y 42 to 210, which divided by 20 gives 4 to 17.5 and
// 2.1 to 10.5. The span is the larger extent, 13.5 against 8.4, with no margin added.
TEST(PlanContentBounds, FramesAllFixturesInWorldUnits) {
  const auto bounds = planContentBounds({fixture(SMALL), fixture(LARGE)});
  ASSERT_TRUE(bounds.has_value());
  EXPECT_NEAR(bounds->minX, 4, 1e-9);
  EXPECT_NEAR(bounds->maxX, 17.5, 1e-9);
  EXPECT_NEAR(bounds->minZ, 2.1, 1e-9);
  EXPECT_NEAR(bounds->maxZ, 10.5, 1e-9);
  EXPECT_NEAR(bounds->cx, 10.75, 1e-9);
  EXPECT_NEAR(bounds->cz, 6.3, 1e-9);
  EXPECT_NEAR(bounds->span, 13.5, 1e-9);
}

// This fixture is only 2 by 0.8 world units, so the lower limit applies.
TEST(PlanContentBounds, SmallContentGetsTheLeastSpan) {
  const auto bounds = planContentBounds({fixture(SMALL)});
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->span, MIN_CONTENT_SPAN);
}

// One fixture without cx or cy voids the whole frame instead of being skipped, whether it comes
// first or last.
TEST(PlanContentBounds, NothingWithoutFixturesOrWithAnUnplacedOne) {
  EXPECT_FALSE(planContentBounds({}).has_value());
  EXPECT_FALSE(planContentBounds({fixture(SMALL), fixture(R"({"type":"gondola","cy":5,"width":40,"rotation":0})")})
                   .has_value());
  EXPECT_FALSE(planContentBounds({fixture(R"({"type":"gondola","cx":5,"width":40,"rotation":0})"), fixture(SMALL)})
                   .has_value());
}

TEST(PlanToWorld, ReferencePlanIs48By32) { EXPECT_EQ(planToWorld(960, 640), (WorldPoint{48, 32})); }

// ---- doors ----

struct DoorCase {
  std::string name;
  std::string wall;
  double offset;
  DoorGap gap;
};

class DoorGaps : public ::testing::TestWithParam<DoorCase> {};

// The gap reaches 80 to each side of the offset and is then cut to the wall. Offset 30 gives -50
// to 110, cut to 0 to 110. The north wall ends at 960, so 950 gives 870 to 960; the east wall ends
// at 640, so 600 gives 520 to 640.
TEST_P(DoorGaps, OpenA160GapClampedToTheReferenceWall) {
  PlanDoor door;
  door.wall = GetParam().wall;
  door.offset = GetParam().offset;
  EXPECT_EQ(doorGap(door), GetParam().gap);
}

INSTANTIATE_TEST_SUITE_P(Table, DoorGaps,
                         ::testing::Values(DoorCase{"nearWestCorner", "n", 30, {0, 110}},
                                           DoorCase{"nearEastCorner", "n", 950, {870, 960}},
                                           DoorCase{"southMiddle", "s", 480, {400, 560}},
                                           DoorCase{"eastWallIs640", "e", 600, {520, 640}},
                                           DoorCase{"westWall", "w", 30, {0, 110}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumaro::plan
