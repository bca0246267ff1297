/*
 * Checks the built-in sample plan and the mapping that places it. mapPoint and mapLen fit a board
 * of 908 by 465 into the 960 by 640 plan with a margin of 36, shelfToGondola turns one board row
 * into a fixture, and createSamplePlan delivers the finished plan. Expected positions are worked
 * out here from S and TOP instead of being taken from the mapping, so a change in scale or
 * centring makes the tests fail.
 */
#include "core/plan/sample_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <set>
#include <string>

#include "core/plan/fixture_labels.h"
#include "core/plan/normalize_plan.h"

namespace lumaro::plan {
namespace {

// Scale of the fitted board: 888 / 908 (the width is the tighter side).
constexpr double S = 888.0 / 908.0;
// The margins leave 568 in height and the scaled board needs about 454.76, so half of the
// remaining 113.24 goes above it.
constexpr double TOP = 36 + (568 - 465 * S) / 2;  // ≈ 92.621

TEST(SamplePlanMapping, BoardIsCentredVerticallyInsideTheMargin) {
  EXPECT_NEAR(mapLen(908), 888, 1e-9);
  EXPECT_NEAR(mapPoint(0, 0).x, 36, 1e-9);
  EXPECT_NEAR(mapPoint(0, 0).y, 92.6211453744, 1e-9);
  EXPECT_NEAR(mapPoint(908, 465).x, 924, 1e-9);
  // The far corner keeps the same distance from the bottom edge as the origin has from the top,
  // which proves the centring.
  EXPECT_NEAR(mapPoint(908, 465).y, 640 - 92.6211453744, 1e-9);
}

TEST(SamplePlan, HasThe31FixturesAndTheEntrance) {
  const auto plan = createSamplePlan();
  EXPECT_EQ(plan.version, 1.0);
  EXPECT_EQ(plan.planSource, "figma-export@1");
  EXPECT_EQ(plan.planWidth, 960.0);
  EXPECT_EQ(plan.planHeight, 640.0);
  ASSERT_EQ(plan.gondolas.size(), 31u);
  // Repeated ids collapse in the set, and missing ones all become the same empty text, so a final
  // size of 31 means that each fixture has its own id.
  std::set<std::string> ids;
  for (const auto& gondola : plan.gondolas) {
    ids.insert(gondola.id.value_or(""));
    EXPECT_EQ(gondola.type, "gondola");
    EXPECT_EQ(gondola.elevation, 2.0);
    EXPECT_FALSE(shouldShowPin(&gondola));
    EXPECT_FALSE(gondola.depth || gondola.fixture || gondola.side || gondola.repartoId);
  }
  EXPECT_EQ(ids.size(), 31u);
  ASSERT_TRUE(plan.doors);
  ASSERT_EQ(plan.doors->size(), 1u);
  EXPECT_EQ((*plan.doors)[0].id, "marelo-door-entrada");
  EXPECT_EQ((*plan.doors)[0].wall, "s");
  EXPECT_NEAR(*(*plan.doors)[0].offset, 403.718, 1e-3);
  // The sample has to be in normal form already: normalising it again may not change or add
  // anything.
  EXPECT_EQ(normalizePlan(plan), plan);
}

struct SampleFixtureCase {
  std::size_t index;
  std::string id;
  std::string label;
  double cx;
  double cy;
  double width;
  double rotation;
};

class SamplePlanFixture : public ::testing::TestWithParam<SampleFixtureCase> {};

TEST_P(SamplePlanFixture, IsPlacedFromItsBoardRow) {
  const auto plan = createSamplePlan();
  const auto& gondola = plan.gondolas.at(GetParam().index);
  EXPECT_EQ(gondola.id, GetParam().id);
  EXPECT_EQ(gondola.label, GetParam().label);
  EXPECT_NEAR(*gondola.cx, GetParam().cx, 1e-6);
  EXPECT_NEAR(*gondola.cy, GetParam().cy, 1e-6);
  EXPECT_NEAR(*gondola.width, GetParam().width, 1e-6);
  EXPECT_NEAR(*gondola.rotation, GetParam().rotation, 1e-9);
}

// Expected positions are centres: Biscotti-1 starts at 126 and is 356 long, so its centre is 126 +
// 178 = 304. The longer side becomes the width, so Dolci, 24 by 321, gets width 321 and a quarter
// turn. The diagonal rows state their angle in degrees, while rotation is in radians.
INSTANTIATE_TEST_SUITE_P(
    Table, SamplePlanFixture,
    ::testing::Values(
        // Biscotti-1: (126, 0) 356 × 24, horizontal.
        SampleFixtureCase{0, "marelo-1-3", "Biscotti-1", 36 + 304 * S, TOP + 12 * S, 356 * S, 0},
        // Dolci: (126, 0) 24 × 321, vertical.
        SampleFixtureCase{1, "marelo-1-8", "Dolci", 36 + 138 * S, TOP + 160.5 * S, 321 * S, std::numbers::pi / 2},
        // Entrata-L: (280, 360) 52 × 24.
        SampleFixtureCase{18, "marelo-1-34", "Entrata-L", 36 + 306 * S, TOP + 372 * S, 52 * S, 0},
        // Diagonale-L: turned 124.89°, longer side 87.08.
        SampleFixtureCase{29, "marelo-1-36", "Diagonale-L", 36 + 161.66 * S, TOP + 364.27 * S, 87.08 * S,
                          124.89 * std::numbers::pi / 180},
        // Alcolici-diag: turned 76.64°, longer side 176.92.
        SampleFixtureCase{30, "marelo-1-33", "Alcolici-diag", 36 + 817.32 * S, TOP + 432.12 * S, 176.92 * S,
                          76.64 * std::numbers::pi / 180}),
    [](const auto& info) { return "row" + std::to_string(info.param.index); });

TEST(ShelfToGondola, ShortUnnamedRowGetsTheLeastWidthAndANumberedLabel) {
  // The longer side, 20, scales to about 19.6 and is raised to the least width of 48. The colon in
  // the id becomes a hyphen, and index 4 gives the number 5 because labels count from 1.
  const auto gondola = shelfToGondola(FigmaShelf{"9:12", "", 0, 0, 10, 20, std::nullopt}, 4);
  EXPECT_EQ(gondola.id, "marelo-9-12");
  EXPECT_EQ(gondola.label, "Scaffale 5");
  EXPECT_EQ(gondola.width, 48.0);
  EXPECT_NEAR(*gondola.rotation, std::numbers::pi / 2, 1e-12);
}

// With equal sides neither is longer, and the tie goes to no rotation.
TEST(ShelfToGondola, SquareRowCountsAsHorizontal) {
  EXPECT_EQ(shelfToGondola(FigmaShelf{"1:1", "Q", 0, 0, 60, 60, std::nullopt}, 0).rotation, 0.0);
}

TEST(SamplePlan, EachCallGivesAFreshEqualCopy) {
  auto first = createSamplePlan();
  // If the plan were shared between calls, this department would turn up in the next one.
  first.gondolas[0].repartoId = "frutta";
  EXPECT_FALSE(createSamplePlan().gondolas[0].repartoId.has_value());
}

}  // namespace
}  // namespace lumaro::plan
