/*
 * Checks how a gondola described in JSON is turned into a drawn shape, a side, a depth, display
 * labels and a department pin. Each table case holds a JSON text and the expected answer;
 * fixture() parses the text into a Gondola, which the test body passes to the functions under
 * test. The tables concentrate on fallbacks: absent, unknown, wrongly cased, blank or null input
 * must give a default rather than an error.
 */
#include "core/plan/fixture_kinds.h"
#include "core/plan/fixture_labels.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lumaro::plan {
namespace {

// A malformed literal makes parse throw, so a typing error in a case fails its test instead of
// passing as an empty gondola.
Gondola fixture(std::string_view json) { return gondolaFromJson(boost::json::parse(json)); }

// ---- shape and side ----

struct ShapeCase {
  std::string name;
  std::string fixture;
  FixtureShape shape;
};

class ResolveFixture : public ::testing::TestWithParam<ShapeCase> {};

// A known fixture name decides whatever the type is, and "frigo" is another name for Frigo1. With
// an unknown or absent name the type decides: isola and wall give Box, gondola and unknown types
// give Scaffale. Names are case-sensitive, so "Frigo2" on an isola falls back to Box.
TEST_P(ResolveFixture, GivesTheDrawnShape) { EXPECT_EQ(resolveFixture(fixture(GetParam().fixture)), GetParam().shape); }

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveFixture,
    ::testing::Values(ShapeCase{"frigoIsFrigo1", R"({"type":"gondola","fixture":"frigo"})", FixtureShape::Frigo1},
                      ShapeCase{"frigo1", R"({"type":"wall","fixture":"frigo1"})", FixtureShape::Frigo1},
                      ShapeCase{"frigo2", R"({"fixture":"frigo2"})", FixtureShape::Frigo2},
                      ShapeCase{"frigo3", R"({"type":"isola","fixture":"frigo3"})", FixtureShape::Frigo3},
                      ShapeCase{"boxOnGondola", R"({"type":"gondola","fixture":"box"})", FixtureShape::Box},
                      ShapeCase{"scaffaleOnIsola", R"({"type":"isola","fixture":"scaffale"})", FixtureShape::Scaffale},
                      ShapeCase{"wallWithoutShape", R"({"type":"wall"})", FixtureShape::Box},
                      ShapeCase{"unknownOnGondola", R"({"type":"gondola","fixture":"tavolo"})", FixtureShape::Scaffale},
                      ShapeCase{"unknownOnIsola", R"({"type":"isola","fixture":"tavolo"})", FixtureShape::Box},
                      ShapeCase{"unknownType", R"({"type":"banco"})", FixtureShape::Scaffale},
                      ShapeCase{"caseMatters", R"({"type":"isola","fixture":"Frigo2"})", FixtureShape::Box}),
    [](const auto& info) { return info.param.name; });

TEST(ResolveSide, OnlyInvertTurnsTheModel) {
  EXPECT_EQ(resolveSide(fixture(R"({"side":"invert"})")), FixtureSide::Invert);
  EXPECT_EQ(resolveSide(fixture(R"({"side":"normal"})")), FixtureSide::Normal);
  // The comparison is exact: another spelling, like an absent side, means Normal.
  EXPECT_EQ(resolveSide(fixture(R"({"side":"INVERT"})")), FixtureSide::Normal);
  EXPECT_EQ(resolveSide(fixture("{}")), FixtureSide::Normal);
}

TEST(FixtureKinds, ModelledShapesAndPickableTypes) {
  for (const auto shape : {FixtureShape::Scaffale, FixtureShape::Frigo1, FixtureShape::Frigo2, FixtureShape::Frigo3}) {
    // The shape name is added to the message because a failure inside the loop would not tell
    // which shape it was.
    EXPECT_TRUE(isModelledFixture(shape)) << fixtureShapeName(shape);
  }
  EXPECT_FALSE(isModelledFixture(FixtureShape::Box));
  EXPECT_TRUE(isPickableFixtureType("gondola"));
  EXPECT_TRUE(isPickableFixtureType("isola"));
  // A wall has a shape and a label of its own, but it is not offered as a type to pick.
  EXPECT_FALSE(isPickableFixtureType("wall"));
  EXPECT_FALSE(isPickableFixtureType(""));
}

// ---- depth and labels ----

struct LabelCase {
  std::string name;
  std::string fixture;
  std::string typeLabel;
  std::string sizeLabel;
};

class FixtureLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(FixtureLabels, TypeAndRoundedSize) {
  const auto gondola = fixture(GetParam().fixture);
  // The type label takes a pointer because it accepts having no gondola; the size label needs a
  // real one.
  EXPECT_EQ(gondolaTypeLabel(&gondola), GetParam().typeLabel);
  EXPECT_EQ(gondolaSizeLabel(gondola), GetParam().sizeLabel);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixtureLabels,
    ::testing::Values(LabelCase{"gondolaWithoutDepth", R"({"type":"gondola","width":120.4})", "Scaffale", "120 × 16"},
                      LabelCase{"isolaTakesWidth", R"({"type":"isola","width":50})", "Isola", "50 × 50"},
                      LabelCase{"zeroDepthIsNoDepth", R"({"type":"isola","width":50,"depth":0})", "Isola", "50 × 50"},
                      LabelCase{"wallWithDepth", R"({"type":"wall","width":300,"depth":7.5})", "Muro", "300 × 8"},
                      LabelCase{"halfRoundsUp", R"({"type":"gondola","width":120.5,"depth":16.49})", "Scaffale",
                                "121 × 16"},
                      LabelCase{"negativeDepthIgnored", R"({"type":"wall","width":10,"depth":-4})", "Muro", "10 × 16"},
                      LabelCase{"unknownType", R"({"type":"banco","width":99.5})", "Scaffale", "100 × 16"},
                      LabelCase{"noWidth", R"({"type":"isola"})", "Isola", "0 × 0"}),
    [](const auto& info) { return info.param.name; });

// The table cases are registered as Table/FixtureLabels, so this plain suite of the same name does
// not clash with them.
TEST(FixtureLabels, NoFixtureReadsScaffale) { EXPECT_EQ(gondolaTypeLabel(nullptr), "Scaffale"); }

// NaN compares unequal even to itself, so only isnan can check it.
TEST(FixtureDepth, IsolaWithoutWidthHasNoDepth) { EXPECT_TRUE(std::isnan(fixtureDepth(fixture(R"({"type":"isola"})")))); }

// ---- department assignment ----

struct AssignmentCase {
  std::string name;
  std::string fixture;
  bool assigned;
};

class RepartoAssignment : public ::testing::TestWithParam<AssignmentCase> {};

TEST_P(RepartoAssignment, PinOnlyForANonBlankDepartment) {
  const auto gondola = fixture(GetParam().fixture);
  // One expected value serves both functions: the pin appears exactly when a department is
  // assigned.
  EXPECT_EQ(hasRepartoAssignment(&gondola), GetParam().assigned);
  EXPECT_EQ(shouldShowPin(&gondola), GetParam().assigned);
}

// Blank covers more than ASCII spaces: the JSON escape for U+00A0 followed by a tab also counts as
// no department. A number instead of text is treated as unassigned and does not throw.
INSTANTIATE_TEST_SUITE_P(Table, RepartoAssignment,
                         ::testing::Values(AssignmentCase{"assigned", R"({"repartoId":"frutta"})", true},
                                           AssignmentCase{"missing", "{}", false},
                                           AssignmentCase{"empty", R"({"repartoId":""})", false},
                                           AssignmentCase{"spacesOnly", R"({"repartoId":"   "})", false},
                                           AssignmentCase{"nonBreakingSpace", "{\"repartoId\":\"\\u00a0\\t\"}", false},
                                           AssignmentCase{"notText", R"({"repartoId":5})", false}),
                         [](const auto& info) { return info.param.name; });

// Both functions accept a null pointer and answer false, so a caller may ask before anything is
// selected.
TEST(RepartoAssignment, NoFixtureHasNoPin) {
  EXPECT_FALSE(hasRepartoAssignment(nullptr));
  EXPECT_FALSE(shouldShowPin(nullptr));
}

}  // namespace
}  // namespace lumaro::plan
