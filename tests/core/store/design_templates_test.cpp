/*
 * Checks how label designs, kept as loose JSON objects, are matched to a device type, ranked and
 * applied to a label. The requested type is normalised first, and only designs with exactly that
 * type stay in the running. The role, read from the design or inferred from its name, then decides
 * among them, unless a preferred id names one of them. Chosen designs come back as pointers, null
 * when none fits, so the tests hold the parsed list in a local variable while they read the ids.
 * The last tests cover the fields a label takes from a design and the way back from a label to its
 * design id.
 */
#include "core/store/design_templates.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace lumaro::store {
namespace {

namespace json = boost::json;

// Returned by value because the parsed document is a temporary. as_array() throws on text that is
// not an array, so a mistyped table fails at once.
json::array designs(std::string_view text) { return json::parse(text).as_array(); }
json::object design(std::string_view text) { return json::parse(text).as_object(); }

// The ids of the chosen designs, so failures print readably.
std::vector<std::string> idsOf(const std::vector<const json::object*>& chosen) {
  std::vector<std::string> ids;
  // at() and as_string() throw if the id is missing or not text, so a design expected to be chosen
  // needs a text id in the test data.
  for (const auto* d : chosen) ids.emplace_back(d->at("id").as_string());
  return ids;
}
std::string idOf(const json::object* chosen) { return chosen ? std::string(chosen->at("id").as_string()) : "<none>"; }

// ---- device types ----------------------------------------------------------

TEST(NormalizeTagType, TrimsOrFallsBackToTheDefaultType) {
  EXPECT_EQ(normalizeTagType(""), "ESL-35BWRY");
  // \xC2\xA0 is a no-break space in UTF-8. It is trimmed like the space and the tab, which leaves
  // nothing and gives the default type.
  EXPECT_EQ(normalizeTagType(" \t\xC2\xA0"), "ESL-35BWRY");
  EXPECT_EQ(normalizeTagType(" ESL-29BW "), "ESL-29BW");
  EXPECT_EQ(normalizeTagType("esl-35bwry"), "esl-35bwry");
}

TEST(DesignsForDeviceType, ListsExactMatchesOfTheNormalisedTypeInOrder) {
  // Entries that are not objects are skipped. Only the requested type is normalised, not the one
  // in the design: c has a leading space and does not match, and e, with no type, is not taken for
  // the default one.
  const auto list = designs(R"([
    {"id": "a", "tagType": "ESL-35BWRY"},
    42, "ESL-35BWRY", null, [],
    {"id": "b", "tagType": "ESL-29BW"},
    {"id": "c", "tagType": " ESL-35BWRY"},
    {"id": "d", "tagType": 35},
    {"id": "e"},
    {"id": "f", "tagType": "ESL-35BWRY"}
  ])");
  EXPECT_EQ(idsOf(designsForDeviceType(list, "ESL-35BWRY")), (std::vector<std::string>{"a", "f"}));
  // A blank request becomes ESL-35BWRY and so finds a and f again.
  EXPECT_EQ(idsOf(designsForDeviceType(list, "   ")), (std::vector<std::string>{"a", "f"}));
  EXPECT_EQ(idsOf(designsForDeviceType(list, " ESL-29BW")), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(designsForDeviceType(list, "ESL-42").empty());
  EXPECT_TRUE(designsForDeviceType(json::array{}, "").empty());
}

// ---- roles and picker labels -----------------------------------------------

struct RoleCase {
  const char* design;
  std::string_view role;
  std::string_view pickerLabel;
};

class DesignRole : public ::testing::TestWithParam<RoleCase> {};

// A role spelled exactly custom, default or factory wins over the name, so "Default price" with
// role custom stays custom. Otherwise the name is searched ignoring case, factory before default:
// "Factory default" is factory. A role of "Default" or 1 counts as not given, and Promo then ends
// up custom.
TEST_P(DesignRole, InfersTheRoleAndNamesTheDesign) {
  const auto d = design(GetParam().design);
  EXPECT_EQ(inferDesignRole(d), GetParam().role) << GetParam().design;
  EXPECT_EQ(designPickerLabel(d), GetParam().pickerLabel) << GetParam().design;
}

// The picker label is the role, a middle dot (\xC2\xB7) and the trimmed name. The role is left off
// when the name already holds that word in any case, as in "Big FACTORY layout", and stands alone
// when the name is blank, missing or not text.
INSTANTIATE_TEST_SUITE_P(
    Table, DesignRole,
    ::testing::Values(
        RoleCase{R"({"name": "Default price", "role": "custom"})", "custom", "Custom \xC2\xB7 Default price"},
        RoleCase{R"({"name": "Factory 35"})", "factory", "Factory 35"},
        RoleCase{R"({"name": "Shelf", "role": "default"})", "default", "Default \xC2\xB7 Shelf"},
        RoleCase{R"({"name": "Big FACTORY layout", "role": "factory"})", "factory", "Big FACTORY layout"},
        RoleCase{R"({"name": "my default"})", "default", "my default"},
        RoleCase{R"({"name": "Factory default"})", "factory", "Factory default"},
        RoleCase{R"({"name": "Promo", "role": "Default"})", "custom", "Custom \xC2\xB7 Promo"},
        RoleCase{R"({"name": "Promo", "role": 1})", "custom", "Custom \xC2\xB7 Promo"},
        RoleCase{R"({"name": "  Promo  "})", "custom", "Custom \xC2\xB7 Promo"},
        RoleCase{R"({"name": "   ", "role": "default"})", "default", "Default"},
        RoleCase{R"({"role": "factory"})", "factory", "Factory"},
        RoleCase{R"({"name": 7})", "custom", "Custom"}, RoleCase{R"({})", "custom", "Custom"}));

TEST(DesignRoleLabel, CapitalisesKnownRolesAndReadsOthersAsCustom) {
  EXPECT_EQ(designRoleLabel("factory"), "Factory");
  EXPECT_EQ(designRoleLabel("default"), "Default");
  EXPECT_EQ(designRoleLabel("custom"), "Custom");
  EXPECT_EQ(designRoleLabel("other"), "Custom");
}

// ---- choosing a design -----------------------------------------------------

struct OperationalCase {
  const char* designs;
  std::string type;
  std::string expectedId;
};

class ResolveOperationalDesign : public ::testing::TestWithParam<OperationalCase> {};

// The order of preference applies only within the requested type, and ties go to the design listed
// first.
TEST_P(ResolveOperationalDesign, PrefersDefaultThenNonFactoryThenFirst) {
  const auto list = designs(GetParam().designs);
  EXPECT_EQ(idOf(resolveOperationalDesign(list, GetParam().type)), GetParam().expectedId);
}

// In the first row c is listed last but wins as the default. Without it b wins, as fa is a factory
// design by its name. With factory designs only, the first one is taken.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveOperationalDesign,
    ::testing::Values(
        OperationalCase{R"([{"id": "fa", "name": "Factory A", "tagType": "ESL-35BWRY"},
                            {"id": "b", "name": "B", "tagType": "ESL-35BWRY"},
                            {"id": "c", "name": "C", "role": "default", "tagType": "ESL-35BWRY"}])",
                        "", "c"},
        OperationalCase{R"([{"id": "fa", "name": "Factory A", "tagType": "ESL-35BWRY"},
                            {"id": "b", "name": "B", "tagType": "ESL-35BWRY"}])",
                        "ESL-35BWRY", "b"},
        OperationalCase{R"([{"id": "fa", "name": "Factory A", "tagType": "ESL-35BWRY"}])", "", "fa"},
        OperationalCase{R"([{"id": "fa", "name": "Factory A", "tagType": "ESL-35BWRY"},
                            {"id": "fb", "name": "B", "role": "factory", "tagType": "ESL-35BWRY"}])",
                        "", "fa"},
        // a default of another type does not count; a name can make a design the default
        OperationalCase{R"([{"id": "x", "name": "X", "role": "default", "tagType": "ESL-29BW"},
                            {"id": "b", "name": "B", "tagType": "ESL-35BWRY"},
                            {"id": "d", "name": "Store default", "tagType": "ESL-35BWRY"}])",
                        "ESL-35BWRY", "d"},
        OperationalCase{R"([{"id": "x", "name": "X", "tagType": "ESL-29BW"}, 3])", "", "<none>"},
        OperationalCase{R"([])", "ESL-29BW", "<none>"}));

TEST(ResolvePreferDesign, TakesThePreferredDesignOfTheTypeElseTheOperationalOne) {
  const auto list = designs(R"([
    {"id": "fa", "name": "Factory A", "tagType": "ESL-35BWRY"},
    {"id": "b", "name": "B", "tagType": "ESL-35BWRY"},
    {"id": "x", "name": "X", "tagType": "ESL-29BW"}
  ])");
  struct Case {
    std::optional<std::string_view> preferredId;
    std::string expectedId;
  };
  // x exists but has another type, so it is passed over just like an unknown id. The fallback is b
  // because no design of the type is a default and fa is a factory one.
  const std::vector<Case> cases{{"fa", "fa"}, {"b", "b"}, {"x", "b"}, {"missing", "b"}, {"", "b"}, {std::nullopt, "b"}};
  for (const auto& [preferred, expected] : cases) {
    EXPECT_EQ(idOf(resolvePreferDesign(list, "", preferred)), expected) << preferred.value_or("<none>");
  }
  // With no design of this type even an id that is in the list gives null, so callers must be
  // ready for it.
  EXPECT_EQ(resolvePreferDesign(list, "ESL-42", "fa"), nullptr);
}

// ---- applying a design to a label ------------------------------------------

TEST(DesignFieldsFromTemplate, CopiesIdLayoutKeyAndName) {
  EXPECT_EQ(designFieldsFromTemplate(design(R"({"id": "d1", "name": "Promo", "layoutKey": "promo-2", "tagType": "T"})")),
            (DesignFields{"d1", "promo-2", "Promo"}));
  EXPECT_EQ(designFieldsFromTemplate(design(R"({"id": "d1", "name": "Promo"})")),
            (DesignFields{"d1", std::nullopt, "Promo"}));
  // Values of the wrong type are not converted: the id 5 and the null name become empty text, and
  // the layout key 3 counts as absent.
  EXPECT_EQ(designFieldsFromTemplate(design(R"({"id": 5, "name": null, "layoutKey": 3})")),
            (DesignFields{"", std::nullopt, ""}));
}

TEST(TagDesignTemplateId, UsesTheTagsIdElseTheDesignNamedLikeItsTemplate) {
  const auto list = designs(R"([
    "junk",
    {"id": "d1", "name": "Promo"},
    {"id": "d2", "name": "ESL-35 Product"},
    {"id": "d3", "name": "ESL-35 Product"},
    {"name": "Nameless id"}
  ])");
  struct Case {
    std::optional<std::string_view> designTemplateId;
    std::optional<std::string_view> templateName;
    std::string expected;
  };
  // The tag's own id is returned without being looked up: own is not in the list. An empty id
  // counts as none. Names must match exactly, case included, and the first of two equal names
  // wins, so d2 and not d3. A match without an id gives empty text, the same result as no match.
  const std::vector<Case> cases{{"own", "Promo", "own"},
                                {"", "Promo", "d1"},
                                {std::nullopt, "ESL-35 Product", "d2"},
                                {std::nullopt, "promo", ""},
                                {std::nullopt, "Nameless id", ""},
                                {std::nullopt, std::nullopt, ""}};
  for (const auto& [id, name, expected] : cases) {
    EXPECT_EQ(tagDesignTemplateId(id, name, list), expected) << id.value_or("<none>") << " " << name.value_or("<none>");
  }
}

}  // namespace
}  // namespace lumaro::store
