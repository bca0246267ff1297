/*
 * Checks how a newly read plan takes over assignments from the current one. Both sides go through
 * normalizePlan first, so an old category already counts as repartoId when fixtures are matched by
 * id. The incoming plan decides which fixtures exist and in what order; the current one only fills
 * in what a matching fixture lacks.
 */
#include "core/plan/plan_merge.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <string>

#include "core/plan/normalize_plan.h"

namespace lumaro::plan {
namespace {

namespace json = boost::json;

// Shared by the tests and built before main runs, so an exception while parsing this text would
// end the program before a single test starts.
const StorePlan CURRENT = normalizePlan(json::parse(R"({"gondolas":[
  {"id":"a","repartoId":"frutta","label":"Frutta","icon":"F","fixture":"frigo2","side":"invert"},
  {"id":"b","repartoId":"pane","label":"Pane"},
  {"id":"c","fixture":"box","label":"C"},
  {"id":"gone","repartoId":"latte"}]})"));

struct MergeCase {
  std::string name;
  std::string incoming;
  std::string merged;
};

class MergePlanPreservingAssignments : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergePlanPreservingAssignments, KeepsCurrentAssignmentsOfMatchingFixtures) {
  const auto incoming = normalizePlan(json::parse(R"({"gondolas":[)" + GetParam().incoming + "]}"));
  const auto merged = mergePlanPreservingAssignments(CURRENT, incoming);
  ASSERT_EQ(merged.gondolas.size(), 1u);
  EXPECT_EQ(json::serialize(gondolaToJson(merged.gondolas[0])), GetParam().merged);
}

// Label and icon come over only together with the department. Fixture b brings its own latte and
// so does not get the label Pane, and c has no current department, so only its shape box passes
// on. A repartoId of spaces counts as unassigned, but an empty label counts as present and stays.
// Shape and side are filled in one by one.
INSTANTIATE_TEST_SUITE_P(
    Table, MergePlanPreservingAssignments,
    ::testing::Values(
        MergeCase{"unassignedTakesEverything", R"({"id":"a","cx":5})",
                  R"({"id":"a","cx":5,"label":"Frutta","icon":"F","repartoId":"frutta","fixture":"frigo2","side":"invert"})"},
        MergeCase{"presentLabelAndIconStay", R"({"id":"a","label":"","icon":"X","repartoId":"  "})",
                  R"({"id":"a","label":"","icon":"X","repartoId":"frutta","fixture":"frigo2","side":"invert"})"},
        MergeCase{"ownShapeAndSideStay", R"({"id":"a","fixture":"scaffale","side":"normal"})",
                  R"({"id":"a","label":"Frutta","icon":"F","repartoId":"frutta","fixture":"scaffale","side":"normal"})"},
        MergeCase{"ownDepartmentStays", R"({"id":"b","repartoId":"latte"})", R"({"id":"b","repartoId":"latte"})"},
        MergeCase{"currentWithoutDepartmentGivesOnlyShape", R"({"id":"c"})", R"({"id":"c","fixture":"box"})"},
        MergeCase{"newFixtureUnchanged", R"({"id":"z","label":"Z"})", R"({"id":"z","label":"Z"})"},
        MergeCase{"legacyCategoryCountsAsDepartment", R"({"id":"b","category":"surgelati"})",
                  R"({"id":"b","repartoId":"surgelati"})"}),
    [](const auto& info) { return info.param.name; });

// Fixtures b, c and gone are not in the incoming plan and disappear, while z stays in front of a
// as the file lists them.
TEST(MergePlanPreservingAssignments, TheFileDecidesWhichFixturesExist) {
  auto incoming = normalizePlan(json::parse(R"({"planSource":"svg-import@1","gondolas":[{"id":"z"},{"id":"a"}]})"));
  const auto merged = mergePlanPreservingAssignments(CURRENT, incoming);
  ASSERT_EQ(merged.gondolas.size(), 2u);
  EXPECT_EQ(merged.gondolas[0].id, "z");
  EXPECT_EQ(merged.gondolas[1].repartoId, "frutta");
  EXPECT_EQ(merged.planSource, "svg-import@1");
}

}  // namespace
}  // namespace lumaro::plan
