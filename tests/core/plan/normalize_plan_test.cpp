/*
 * Checks how stored plan JSON becomes a StorePlan and how it is written back. Most tests send a
 * literal through normalizePlan and compare the serialized planToJson result, so member order and
 * unknown members are checked along with the values. The category and migration tests also run
 * migratePlanGondolas directly on what planFromJson read, which shows the fixture step without
 * defaults or reordering. json::parse throws on malformed text, so a mistyped literal fails its
 * test instead of giving an empty plan.
 */
#include "core/plan/normalize_plan.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <string>

namespace lumaro::plan {
namespace {

namespace json = boost::json;

// The parsed value is a temporary that dies when this returns, so the plan has to own everything
// the tests read from it.
StorePlan normalized(std::string_view text) { return normalizePlan(json::parse(text)); }

// ---- the plan's own members ----

TEST(NormalizePlan, EmptyObjectGetsEveryDefault) {
  const auto plan = normalized("{}");
  EXPECT_EQ(plan.version, 1.0);
  EXPECT_EQ(plan.planSource, "legacy-seed");
  EXPECT_EQ(plan.planWidth, 960.0);
  EXPECT_EQ(plan.planHeight, 640.0);
  EXPECT_TRUE(plan.gondolas.empty());
  // The next line dereferences doors, so the test has to stop here when it is absent.
  ASSERT_TRUE(plan.doors);
  EXPECT_TRUE(plan.doors->empty());
  // Boost.JSON writes the double 960 as 9.6E2, so this text also requires planToJson to put whole
  // numbers out as integers.
  EXPECT_EQ(json::serialize(planToJson(plan)),
            R"({"version":1,"planSource":"legacy-seed","planWidth":960,"planHeight":640,"gondolas":[],"doors":[]})");
}

// width and height are expected twice: in the StorePlan and in the JSON written from it.
struct SizeCase {
  std::string name;
  std::string plan;
  double width;
  double height;
};

class NormalizePlanSize : public ::testing::TestWithParam<SizeCase> {};

// Zero counts as missing, but a negative size does not: -5 stays -5. The text "1200" is not
// converted to a number and falls back to 960, just as null falls back to 640.
TEST_P(NormalizePlanSize, DefaultsOnlyMissingZeroOrNonNumericSizes) {
  const auto plan = normalized(GetParam().plan);
  EXPECT_EQ(plan.planWidth, GetParam().width);
  EXPECT_EQ(plan.planHeight, GetParam().height);
  const auto written = planToJson(plan).as_object();
  // to_number accepts integer and double values alike, so the check works for 1200 and for 300.5.
  EXPECT_EQ(written.at("planWidth").to_number<double>(), GetParam().width);
  EXPECT_EQ(written.at("planHeight").to_number<double>(), GetParam().height);
}

// The name field becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, NormalizePlanSize,
                         ::testing::Values(SizeCase{"zero", R"({"planWidth":0,"planHeight":0.0})", 960, 640},
                                           SizeCase{"text", R"({"planWidth":"1200","planHeight":null})", 960, 640},
                                           SizeCase{"stored", R"({"planWidth":1200,"planHeight":300.5})", 1200, 300.5},
                                           SizeCase{"negativeKept", R"({"planWidth":-5,"planHeight":7})", -5, 7}),
                         [](const auto& info) { return info.param.name; });

// An object for doors and a text for gondolas give empty lists rather than an error. Known members
// come out first in a fixed order; name and z follow in the order they were stored.
TEST(NormalizePlan, KeepsStoredValuesAndOtherMembersInOrder) {
  const auto plan = normalized(
      R"({"name":"Piano terra","version":3,"planSource":"svg-import@2","doors":{"bad":1},"gondolas":"x","z":[1]})");
  EXPECT_EQ(json::serialize(planToJson(plan)),
            R"({"version":3,"planSource":"svg-import@2","planWidth":960,"planHeight":640,"gondolas":[],"doors":[],)"
            R"("name":"Piano terra","z":[1]})");
}

// Skipped entries leave no gap: fixture b is stored at index 3 and ends up at index 1.
TEST(NormalizePlan, LeavesOutListEntriesThatAreNotObjects) {
  const auto plan = normalized(R"({"gondolas":[{"id":"a"},3,null,{"id":"b"}],"doors":["n",{"id":"d"}]})");
  ASSERT_EQ(plan.gondolas.size(), 2u);
  EXPECT_EQ(plan.gondolas[1].id, "b");
  ASSERT_TRUE(plan.doors);
  ASSERT_EQ(plan.doors->size(), 1u);
  EXPECT_EQ((*plan.doors)[0].id, "d");
}

// ---- departments of fixtures ----

struct FoldCase {
  std::string name;
  std::string fixture;
  std::string normalized;  // known members first
  std::string migrated;    // the fixture step alone: members as stored, repartoId in category's place
};

class FoldCategory : public ::testing::TestWithParam<FoldCase> {};

// Presence decides, not content: an empty or null repartoId still wins and category is dropped.
// Only when repartoId is absent does category's value move over, unchanged even if it is the
// number 7.
TEST_P(FoldCategory, CategoryMovesToRepartoIdOnlyWhenRepartoIdIsAbsent) {
  const auto plan = normalized(R"({"gondolas":[)" + GetParam().fixture + "]}");
  ASSERT_EQ(plan.gondolas.size(), 1u);
  EXPECT_EQ(json::serialize(gondolaToJson(plan.gondolas[0])), GetParam().normalized);
  // This path leaves out normalizePlan, so member order stays as stored. In the categoryFirst row
  // repartoId stays in front here, while the normalised text starts with id.
  const auto migrated = migratePlanGondolas(planFromJson(json::parse(R"({"gondolas":[)" + GetParam().fixture + "]}")));
  ASSERT_EQ(migrated.gondolas.size(), 1u);
  EXPECT_EQ(json::serialize(gondolaToJson(migrated.gondolas[0])), GetParam().migrated);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FoldCategory,
    ::testing::Values(
        FoldCase{"categoryOnly", R"({"id":"g","category":"frutta","x":1})", R"({"id":"g","repartoId":"frutta","x":1})",
                 R"({"id":"g","repartoId":"frutta","x":1})"},
        FoldCase{"categoryFirst", R"({"category":"frutta","label":"F","id":"g"})",
                 R"({"id":"g","label":"F","repartoId":"frutta"})", R"({"repartoId":"frutta","label":"F","id":"g"})"},
        FoldCase{"emptyRepartoIdWins", R"({"id":"g","repartoId":"","category":"frutta"})", R"({"id":"g","repartoId":""})",
                 R"({"id":"g","repartoId":""})"},
        FoldCase{"repartoIdWins", R"({"category":"frutta","repartoId":"pane"})", R"({"repartoId":"pane"})",
                 R"({"repartoId":"pane"})"},
        FoldCase{"neither", R"({"label":"A","id":"g"})", R"({"id":"g","label":"A"})", R"({"label":"A","id":"g"})"},
        FoldCase{"nonTextCategoryMovesAsStored", R"({"y":2,"category":7})", R"({"repartoId":7,"y":2})",
                 R"({"y":2,"repartoId":7})"},
        FoldCase{"nonTextRepartoIdIsPresent", R"({"repartoId":null,"category":"frutta","y":2})",
                 R"({"repartoId":null,"y":2})", R"({"repartoId":null,"y":2})"}),
    [](const auto& info) { return info.param.name; });

// A gondolas value that is not a list becomes an empty one, but doors keeps its text "none", and
// no version, source or size is filled in.
TEST(MigratePlanGondolas, TouchesOnlyTheFixtures) {
  const auto stored = planFromJson(json::parse(R"({"doors":"none","gondolas":{"a":1},"extra":true})"));
  const auto migrated = migratePlanGondolas(stored);
  EXPECT_TRUE(migrated.gondolas.empty());
  EXPECT_EQ(json::serialize(planToJson(migrated)), R"({"doors":"none","gondolas":[],"extra":true})");
}

TEST(MigratePlanGondolas, KeepsMembersAsStoredAndAddsNoDoors) {
  const std::string stored =
      R"({"zoom":2,"planWidth":800,"gondolas":[{"cx":1,"id":"g","note":"n","type":"isola"}],"version":2})";
  // Comparing with the input text works because the literal has no spaces and Boost.JSON keeps
  // object members in insertion order.
  EXPECT_EQ(json::serialize(planToJson(migratePlanGondolas(planFromJson(json::parse(stored))))), stored);
  // Normalising is where the doors and the model's order come in.
  EXPECT_EQ(json::serialize(planToJson(normalizePlan(json::parse(stored)))),
            R"({"version":2,"planSource":"legacy-seed","planWidth":800,"planHeight":640,)"
            R"("gondolas":[{"id":"g","type":"isola","cx":1,"note":"n"}],"doors":[],"zoom":2})");
}

// The fixture carries a category, which normalising moves, so a change made in place would show up
// against the copy taken beforehand.
TEST(NormalizePlan, DoesNotChangeItsInput) {
  const auto stored = planFromJson(json::parse(R"({"gondolas":[{"id":"g","category":"frutta"}]})"));
  const auto copy = stored;
  (void)normalizePlan(stored);
  EXPECT_EQ(stored, copy);
}

}  // namespace
}  // namespace lumaro::plan
