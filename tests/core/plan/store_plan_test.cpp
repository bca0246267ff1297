/*
 * Checks how stored plan JSON is read into StorePlan and written back, with weight on member order
 * and on values whose type does not fit the field. Table cases send text through planFromJson and
 * planToJson, then compare the result once as a value and once as spelled-out key order. The
 * separate tests change fields between reading and writing to show where new members land. A value
 * that a typed field cannot hold leaves the field empty and travels in extra, so it is still there
 * when the plan is written.
 */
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
  // Containers recurse and scalars add nothing, so {"a":[1,{"b":2}]} gives a{[][b{}]}. The
  // brackets keep nesting visible; without them a key inside an object would look like its
  // neighbour.
  std::string keys;
  if (const auto* object = value.if_object()) {
    for (const auto& member : *object) keys += std::string(member.key()) + "{" + keyOrder(member.value()) + "}";
  } else if (const auto* list = value.if_array()) {
    for (const auto& entry : *list) keys += "[" + keyOrder(entry) + "]";
  }
  return keys;
}

class PlanJsonRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PlanJsonRoundTrip, KeepsEveryMemberInItsStoredPlace) {
  const auto plan = planFromJson(json::parse(GetParam().input));
  const auto written = planToJson(plan);
  const auto expected = json::parse(GetParam().expected);
  EXPECT_EQ(written, expected) << json::serialize(written);
  // Needed beside the value comparison, because each misses what the other sees: a changed number
  // leaves the key text the same, and two swapped members still compare equal as values.
  EXPECT_EQ(keyOrder(written), keyOrder(expected));
}

// Where input and expected differ, the round trip changes something. An absent gondolas list is
// added as an empty one after the stored members, but absent doors are not invented. A gondolas
// value that is no list, or a list with one entry that is no object, stays whole as stored. The
// largest unsigned 64-bit number comes back as the nearest double, 1.8446744073709552E19.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanJsonRoundTrip,
    ::testing::Values(
        RoundTripCase{"emptyObjectGetsEmptyFixtureList", "{}", R"({"gondolas":[]})"},
        RoundTripCase{"notAnObjectGivesEmptyPlan", "[1,2]", R"({"gondolas":[]})"},
        RoundTripCase{
            "knownMembersInStoredOrder",
            R"({"doors":[{"offset":12.5,"wall":"s","id":"d"}],"planHeight":640,"gondolas":[],"planSource":"x","version":1,"planWidth":960.5})",
            R"({"doors":[{"offset":12.5,"wall":"s","id":"d"}],"planHeight":640,"gondolas":[],"planSource":"x","version":1,"planWidth":960.5})"},
        RoundTripCase{"unknownMembersBetweenKnownOnes", R"({"z":1,"version":2,"a":{"b":[true]},"m":null,"gondolas":[]})",
                      R"({"z":1,"version":2,"a":{"b":[true]},"m":null,"gondolas":[]})"},
        RoundTripCase{"missingFixtureListFollowsTheStoredMembers", R"({"zoom":2,"doors":[]})",
                      R"({"zoom":2,"doors":[],"gondolas":[]})"},
        RoundTripCase{"emptyDoorsKept", R"({"gondolas":[],"doors":[]})", R"({"gondolas":[],"doors":[]})"},
        RoundTripCase{"wrongTypedKnownMembersKeptInTheirPlace",
                      R"({"planWidth":"960","version":null,"planSource":7,"planHeight":640})",
                      R"({"planWidth":"960","version":null,"planSource":7,"planHeight":640,"gondolas":[]})"},
        RoundTripCase{"gondolasNotAListKeptAsStored", R"({"gondolas":{"a":1},"doors":"none"})",
                      R"({"gondolas":{"a":1},"doors":"none"})"},
        RoundTripCase{"listWithNonObjectKeptAsStored", R"({"gondolas":[{"id":"g"},3],"doors":[null]})",
                      R"({"gondolas":[{"id":"g"},3],"doors":[null]})"},
        RoundTripCase{
            "fixtureMembersInStoredOrder",
            R"({"gondolas":[{"note":"n","category":"c","side":"invert","fixture":"frigo","repartoId":"r","icon":"i","label":"L","elevation":2,"rotation":1.5,"depth":16,"width":120,"cy":4,"cx":3,"type":"gondola","id":"g1"}]})",
            R"({"gondolas":[{"note":"n","category":"c","side":"invert","fixture":"frigo","repartoId":"r","icon":"i","label":"L","elevation":2,"rotation":1.5,"depth":16,"width":120,"cy":4,"cx":3,"type":"gondola","id":"g1"}]})"},
        RoundTripCase{"fixtureWrongTypesInTheirPlace", R"({"gondolas":[{"id":5,"cx":"1","width":true,"cy":2}]})",
                      R"({"gondolas":[{"id":5,"cx":"1","width":true,"cy":2}]})"},
        RoundTripCase{"largeUnsignedReadAsNumber", R"({"planHeight":18446744073709551615})",
                      R"({"planHeight":1.8446744073709552E19,"gondolas":[]})"}),
    [](const auto& info) { return info.param.name; });

TEST(PlanJson, MembersSetAfterReadingFollowTheStoredOnes) {
  auto plan = planFromJson(json::parse(R"({"z":1,"planWidth":"wide","gondolas":[{"x":0,"id":"g"}]})"));
  plan.planWidth = 960;  // replaces the stored text in its place
  // Neither version nor doors had a place in the input, so they follow gondolas, and the extra
  // member added below comes after them. The z read from the input keeps its first place.
  plan.version = 1;
  plan.doors.emplace();
  plan.gondolas[0].label = "L";
  plan.gondolas[0].repartoId = "r";
  plan.extra.emplace("added", true);
  EXPECT_EQ(json::serialize(planToJson(plan)),
            R"({"z":1,"planWidth":960,"gondolas":[{"x":0,"id":"g","label":"L","repartoId":"r"}],)"
            R"("version":1,"doors":[],"added":true})");
}

TEST(PlanJson, WithoutAStoredOrderKnownMembersComeFirst) {
  StorePlan plan;
  // Set first but written last: with no order read from JSON, typed members go ahead of extra
  // ones.
  plan.extra.emplace("zoom", 2);
  plan.planSource = "x";
  // Reading records the order offset, id. The next statement clears it, which is why the door is
  // written with id first.
  plan.doors.emplace().push_back(doorFromJson(json::parse(R"({"offset":3,"id":"d"})")));
  (*plan.doors)[0].storedOrder.clear();
  EXPECT_EQ(json::serialize(planToJson(plan)),
            R"({"planSource":"x","gondolas":[],"doors":[{"id":"d","offset":3}],"zoom":2})");
}

TEST(PlanJson, WholeNumbersComeBackAsIntegers) {
  const auto written = planToJson(planFromJson(json::parse(R"({"planWidth":960.0,"planHeight":640.5})")));
  // 960.0 is parsed as a double and written as an integer because it has no fraction, while 640.5
  // has to stay a double. Comparing serialized text alone would not show the kind as directly.
  EXPECT_TRUE(written.at("planWidth").is_int64());
  EXPECT_TRUE(written.at("planHeight").is_double());
}

TEST(GondolaJson, ReadsEveryKindOfNumberAndWrongTypesIntoExtra) {
  // JSON integers such as -3 and 7 arrive as a different kind from 4.25, yet both must fill the
  // same floating-point fields. The number in label and the text in depth fit neither field.
  const auto gondola = gondolaFromJson(json::parse(R"({"cx":-3,"cy":4.25,"width":7,"label":1,"depth":"d"})"));
  EXPECT_EQ(gondola.cx, -3.0);
  EXPECT_EQ(gondola.cy, 4.25);
  EXPECT_EQ(gondola.width, 7.0);
  EXPECT_FALSE(gondola.label.has_value());
  EXPECT_FALSE(gondola.depth.has_value());
  // Rejected values keep their input order in extra, so writing the gondola can give them back.
  EXPECT_EQ(json::serialize(gondola.extra), R"({"label":1,"depth":"d"})");
}

TEST(GondolaJson, TypedValueWinsOverSameNamedExtraAndNonFiniteBecomesNull) {
  // The text lands in extra under cx, so after the assignment below the name exists twice. Only
  // the typed 5 may be written, since an object must not carry the key two times.
  Gondola gondola = gondolaFromJson(json::parse(R"({"cx":"bad"})"));
  gondola.cx = 5;
  // JSON has no spelling for NaN, so the member is kept and written as null.
  gondola.cy = std::nan("");
  EXPECT_EQ(json::serialize(gondolaToJson(gondola)), R"({"cx":5,"cy":null})");
}

TEST(PlanDoorJson, NonObjectGivesEmptyDoor) {
  EXPECT_EQ(doorFromJson(json::value("s")), PlanDoor{});
  // A door has no member that is filled in when absent, unlike the plan with its gondolas list.
  EXPECT_EQ(json::serialize(doorToJson(PlanDoor{})), "{}");
}

}  // namespace
}  // namespace lumaro::plan
