/*
 * Checks the questions asked about a plan: whether its source is a design export or import,
 * whether it has fixtures, whether its layout was authored, and whether it is an early seed that
 * the sample should replace. The functions that take a pointer accept null as "no plan" and answer
 * false. Plans go through normalizePlan first, so one without a planSource arrives as legacy-seed,
 * and several rows depend on that.
 */
#include "core/plan/plan_status.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

#include "core/plan/normalize_plan.h"
#include "core/plan/plan_sources.h"

namespace lumaro::plan {
namespace {

StorePlan normalized(std::string_view text) { return normalizePlan(boost::json::parse(text)); }

// Fixtures with the ids gond-1 … gond-n.
std::string seedFixtures(int count) {
  std::string list;
  // The std::string in the middle is needed because two character pointers cannot be added. A
  // count of 2 gives the ids gond-1 and gond-2.
  for (int i = 1; i <= count; ++i) list += (i > 1 ? "," : "") + std::string(R"({"id":"gond-)") + std::to_string(i) + "\"}";
  return "[" + list + "]";
}

// ---- sources ----

TEST(IsAuthoredPlanSource, OnlyDesignExportsAndImports) {
  // The number after @ is free, but leaving out the @ part or changing the letter case makes the
  // source unknown.
  for (const auto* source : {"figma-export@1", "svg-import@1", "svg-import@2", "figma-export@7"}) {
    EXPECT_TRUE(isAuthoredPlanSource(std::string_view(source))) << source;
  }
  for (const auto* source : {"", "legacy-seed", "empty", "svg-import", "SVG-import@1"}) {
    EXPECT_FALSE(isAuthoredPlanSource(std::string_view(source))) << source;
  }
  // A source that is absent counts like an unknown one.
  EXPECT_FALSE(isAuthoredPlanSource(std::optional<std::string>()));
}

// ---- readiness and layout ----

TEST(IsPlanReady, NeedsAPlanWithAFixture) {
  EXPECT_FALSE(isPlanReady(nullptr));
  const auto empty = normalized("{}");
  EXPECT_FALSE(isPlanReady(&empty));
  const auto one = normalized(R"({"gondolas":[{"id":"a"}]})");
  EXPECT_TRUE(isPlanReady(&one));
}

struct LayoutCase {
  std::string name;
  std::string plan;
  bool authored;
};

class HasAuthoredLayout : public ::testing::TestWithParam<LayoutCase> {};

// An svg-import is authored even without fixtures. Otherwise a single wall or a single numeric,
// nonzero depth is enough; 0 and the text "12" do not count. A figma-export@1 source alone gives
// false, although isAuthoredPlanSource accepts it, so the two functions are not interchangeable.
TEST_P(HasAuthoredLayout, ImportedOrWithWallsOrDepths) {
  const auto plan = normalized(GetParam().plan);
  EXPECT_EQ(hasAuthoredLayout(&plan), GetParam().authored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HasAuthoredLayout,
    ::testing::Values(LayoutCase{"svgImport", R"({"planSource":"svg-import@3"})", true},
                      LayoutCase{"wall", R"({"gondolas":[{"type":"gondola"},{"type":"wall"}]})", true},
                      LayoutCase{"depth", R"({"gondolas":[{"type":"gondola","depth":12}]})", true},
                      LayoutCase{"zeroDepth", R"({"gondolas":[{"type":"gondola","depth":0}]})", false},
                      LayoutCase{"textDepth", R"({"gondolas":[{"type":"gondola","depth":"12"}]})", false},
                      LayoutCase{"figmaSample", R"({"planSource":"figma-export@1","gondolas":[{"type":"gondola"}]})",
                                 false}),
    [](const auto& info) { return info.param.name; });

TEST(HasAuthoredLayout, NoPlanHasNone) { EXPECT_FALSE(hasAuthoredLayout(nullptr)); }

// ---- outdated plans ----

struct OutdatedCase {
  std::string name;
  std::string plan;
  bool replaced;
};

class ShouldReplaceWithSamplePlan : public ::testing::TestWithParam<OutdatedCase> {};

// A legacy-seed plan with at least one fixture is replaced whatever its ids or size, as the rows
// with nine fixtures and with banco-frigo show. The sources empty, svg-import@1 and figma-export@1
// keep their plan.
TEST_P(ShouldReplaceWithSamplePlan, OnlyEarlySeeds) {
  EXPECT_EQ(shouldReplaceWithSamplePlan(normalized(GetParam().plan)), GetParam().replaced);
}

// For another source such as manual the fixtures decide: eight with seed ids are replaced, nine
// are not. A seed id needs a number after gond-, so gond-x and the bare prefix do not qualify, and
// one such id keeps the whole plan.
INSTANTIATE_TEST_SUITE_P(
    Table, ShouldReplaceWithSamplePlan,
    ::testing::Values(
        OutdatedCase{"legacySeedThreeFixtures", R"({"planSource":"legacy-seed","gondolas":)" + seedFixtures(3) + "}", true},
        OutdatedCase{"svgImportStays", R"({"planSource":"svg-import@1","gondolas":)" + seedFixtures(3) + "}", false},
        OutdatedCase{"nineWithoutTag", R"({"gondolas":)" + seedFixtures(9) + "}", true},
        OutdatedCase{"untaggedOtherIds", R"({"gondolas":[{"id":"banco-frigo"}]})", true},
        OutdatedCase{"emptySource", R"({"planSource":"empty","gondolas":)" + seedFixtures(2) + "}", false},
        OutdatedCase{"noFixtures", R"({"planSource":"legacy-seed","gondolas":[]})", false},
        OutdatedCase{"otherSourceEightSeeds", R"({"planSource":"manual","gondolas":)" + seedFixtures(8) + "}", true},
        OutdatedCase{"otherSourceNineSeeds", R"({"planSource":"manual","gondolas":)" + seedFixtures(9) + "}", false},
        OutdatedCase{"otherSourceOtherId", R"({"planSource":"manual","gondolas":[{"id":"gond-1"},{"id":"gond-x"}]})",
                     false},
        OutdatedCase{"otherSourceBarePrefix", R"({"planSource":"manual","gondolas":[{"id":"gond-"}]})", false},
        OutdatedCase{"figmaStays", R"({"planSource":"figma-export@1","gondolas":)" + seedFixtures(1) + "}", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumaro::plan
