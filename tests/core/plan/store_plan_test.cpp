#include "core/plan/store_plan.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <string>

namespace lumaro::plan {
namespace {

namespace json = boost::json;

struct RoundTripCase {
  std::string name;
  std::string input;
  std::string expected;  // planToJson(planFromJson(input)), member order included
};

// json::value equality ignores member order; this spells the keys out in order.
std::string keyOrder(const json::value& value) {
  std::string keys;
  if (const auto* object = value.if_object()) {
    for (const auto& member : *object) keys += std::string(member.key()) + "{" + keyOrder(member.value()) + "}";
  } else if (const auto* list = value.if_array()) {
    for (const auto& entry : *list) keys += "[" + keyOrder(entry) + "]";
  }
  return keys;
}

class PlanJsonRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PlanJsonRoundTrip, WritesKnownMembersFirstAndKeepsEveryOtherMember) {
  const auto plan = planFromJson(json::parse(GetParam().input));
  const auto written = planToJson(plan);
  const auto expected = json::parse(GetParam().expected);
  EXPECT_EQ(written, expected) << json::serialize(written);
  EXPECT_EQ(keyOrder(written), keyOrder(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanJsonRoundTrip,
    ::testing::Values(
        RoundTripCase{"emptyObjectGetsEmptyLists", "{}", R"({"gondolas":[],"doors":[]})"},
        RoundTripCase{"notAnObjectGivesEmptyPlan", "[1,2]", R"({"gondolas":[],"doors":[]})"},
        RoundTripCase{
            "knownMembersInDeclarationOrder",
            R"({"doors":[{"offset":12.5,"wall":"s","id":"d"}],"planHeight":640,"gondolas":[],"planSource":"x","version":1,"planWidth":960.5})",
            R"({"version":1,"planSource":"x","planWidth":960.5,"planHeight":640,"gondolas":[],"doors":[{"id":"d","wall":"s","offset":12.5}]})"},
        RoundTripCase{"unknownMembersFollowInStoredOrder", R"({"z":1,"version":2,"a":{"b":[true]},"m":null})",
                      R"({"version":2,"gondolas":[],"doors":[],"z":1,"a":{"b":[true]},"m":null})"},
        RoundTripCase{"wrongTypedKnownMembersKeptUnderTheirName",
                      R"({"planWidth":"960","version":null,"planSource":7,"planHeight":640})",
                      R"({"planHeight":640,"gondolas":[],"doors":[],"planWidth":"960","version":null,"planSource":7})"},
        RoundTripCase{"gondolasNotAListKeptAsStored", R"({"gondolas":{"a":1},"doors":"none"})",
                      R"({"gondolas":{"a":1},"doors":"none"})"},
        RoundTripCase{"listWithNonObjectKeptAsStored", R"({"gondolas":[{"id":"g"},3],"doors":[null]})",
                      R"({"gondolas":[{"id":"g"},3],"doors":[null]})"},
        RoundTripCase{
            "fixtureMembersInDeclarationOrderThenExtra",
            R"({"gondolas":[{"note":"n","category":"c","side":"invert","fixture":"frigo","repartoId":"r","icon":"i","label":"L","elevation":2,"rotation":1.5,"depth":16,"width":120,"cy":4,"cx":3,"type":"gondola","id":"g1"}]})",
            R"({"gondolas":[{"id":"g1","type":"gondola","cx":3,"cy":4,"width":120,"depth":16,"rotation":1.5,"elevation":2,"label":"L","icon":"i","repartoId":"r","fixture":"frigo","side":"invert","category":"c","note":"n"}],"doors":[]})"},
        RoundTripCase{"fixtureWrongTypesGoToExtra", R"({"gondolas":[{"id":5,"cx":"1","width":true,"cy":2}]})",
                      R"({"gondolas":[{"cy":2,"id":5,"cx":"1","width":true}],"doors":[]})"},
        RoundTripCase{"largeUnsignedReadAsNumber", R"({"planHeight":18446744073709551615})",
                      R"({"planHeight":1.8446744073709552E19,"gondolas":[],"doors":[]})"}),
    [](const auto& info) { return info.param.name; });

TEST(PlanJson, WholeNumbersComeBackAsIntegers) {
  const auto written = planToJson(planFromJson(json::parse(R"({"planWidth":960.0,"planHeight":640.5})")));
  EXPECT_TRUE(written.at("planWidth").is_int64());
  EXPECT_TRUE(written.at("planHeight").is_double());
}

TEST(GondolaJson, ReadsEveryKindOfNumberAndWrongTypesIntoExtra) {
  const auto gondola = gondolaFromJson(json::parse(R"({"cx":-3,"cy":4.25,"width":7,"label":1,"depth":"d"})"));
  EXPECT_EQ(gondola.cx, -3.0);
  EXPECT_EQ(gondola.cy, 4.25);
  EXPECT_EQ(gondola.width, 7.0);
  EXPECT_FALSE(gondola.label.has_value());
  EXPECT_FALSE(gondola.depth.has_value());
  EXPECT_EQ(json::serialize(gondola.extra), R"({"label":1,"depth":"d"})");
}

TEST(GondolaJson, TypedValueWinsOverSameNamedExtraAndNonFiniteBecomesNull) {
  Gondola gondola = gondolaFromJson(json::parse(R"({"cx":"bad"})"));
  gondola.cx = 5;
  gondola.cy = std::nan("");
  EXPECT_EQ(json::serialize(gondolaToJson(gondola)), R"({"cx":5,"cy":null})");
}

TEST(PlanDoorJson, NonObjectGivesEmptyDoor) {
  EXPECT_EQ(doorFromJson(json::value("s")), PlanDoor{});
  EXPECT_EQ(json::serialize(doorToJson(PlanDoor{})), "{}");
}

}  // namespace
}  // namespace lumaro::plan
