/*
 * Checks the share of tagged products and the cubic easing curve against known values. Missing
 * statistics are a valid input to tagCoverageRatio, passed as a null pointer.
 */
#include "core/plan/pin_stats.h"

#include <gtest/gtest.h>

#include <string>

#include "core/plan/easing.h"

namespace lumaro::plan {
namespace {

struct CoverageCase {
  std::string name;
  RepartoPinStats stats;
  double ratio;
};

class TagCoverageRatio : public ::testing::TestWithParam<CoverageCase> {};

// The first number is the products, the second the tagged ones: {4, 3} gives 0.75. Zero or
// negative products give 0 instead of a division by zero, and {2, 5}, which would be 2.5, is cut
// to 1.
TEST_P(TagCoverageRatio, ShareOfTaggedProductsWithinZeroAndOne) {
  EXPECT_DOUBLE_EQ(tagCoverageRatio(&GetParam().stats), GetParam().ratio);
}

INSTANTIATE_TEST_SUITE_P(Table, TagCoverageRatio,
                         ::testing::Values(CoverageCase{"noneTagged", {4, 0}, 0},
                                           CoverageCase{"threeOfFour", {4, 3}, 0.75},
                                           CoverageCase{"allTagged", {2, 2}, 1},
                                           CoverageCase{"noProducts", {0, 3}, 0},
                                           CoverageCase{"negativeProducts", {-1, 0}, 0},
                                           CoverageCase{"moreTaggedThanProducts", {2, 5}, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(TagCoverageRatio, NoStatisticsIsZero) { EXPECT_EQ(tagCoverageRatio(nullptr), 0); }

TEST(EaseOutCubic, StartsFastAndArrivesGently) {
  // Needs easeOutCubic to stay constexpr and to hit both ends exactly.
  static_assert(easeOutCubic(0) == 0 && easeOutCubic(1) == 1);
  // The curve is 1 - (1 - t)³, so t = 0.5 gives 1 - 0.125.
  EXPECT_DOUBLE_EQ(easeOutCubic(0.5), 0.875);
  EXPECT_DOUBLE_EQ(easeOutCubic(0.25), 1 - 0.75 * 0.75 * 0.75);
}

}  // namespace
}  // namespace lumaro::plan
