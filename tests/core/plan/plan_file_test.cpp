/*
 * Covers the way from a file's name and bytes to a normalised StorePlan. readPlanJsonFile looks at
 * the name and media type, then at the bytes, and then applies the plan checks that parsePlanJson
 * makes on an already parsed value. Both report failure in the result, where ok is false and error
 * holds the message of the first check that failed. The tables build their input from FIXTURE,
 * DOOR and planWith, so most rows differ from a valid plan in one place only.
 */
#include "core/plan/plan_file.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumaro::plan {
namespace {

namespace json = boost::json;

// Holds the members the fixture checks require. Rows that need one more member cut off the closing
// brace and append it, so the text has to end in exactly one brace.
const std::string FIXTURE = R"({"id":"a","type":"gondola","cx":1,"cy":2,"width":3,"rotation":0,"elevation":2})";
const std::string DOOR = R"({"id":"d","wall":"s","offset":400})";

// The copies share one id, so the accepted lists of 500 fixtures and 32 doors also show that
// repeated ids are not refused. A count of 0 gives an empty list.
std::string repeated(const std::string& item, std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += (i > 0 ? "," : "") + item;
  return "[" + list + "]";
}

// more is pasted in unchanged after the fixture list, so it has to be empty or start with a comma.
std::string planWith(const std::string& gondolas, const std::string& more = "") {
  return R"({"planWidth":960,"planHeight":640,"gondolas":)" + gondolas + more + "}";
}

// ---- refusals ----

struct RefusalCase {
  std::string name;
  std::string file;
  // Compared in full, including the index of the failing entry, so rewording a message breaks its
  // rows.
  std::string error;
};

class ParsePlanJsonRefusal : public ::testing::TestWithParam<RefusalCase> {};

// json::parse runs outside the function under test, so each row must be well-formed JSON;
// malformed text belongs in the file table further down.
TEST_P(ParsePlanJsonRefusal, GivesTheFirstFailingCheck) {
  const auto result = parsePlanJson(json::parse(GetParam().file));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, GetParam().error);
}

// Some rows hold several faults to fix the order of the checks. With 33 doors and the number 3 as
// a fixture the door count is reported, so list sizes come before entries. A fixture with a text
// cx and no elevation reports cx. The rows 10000.5 and 501 sit just above limits whose highest
// accepted values, 10000 and 500, are tested below. The number 1e400 is too large for a double,
// yet it gets through parsing and is refused as a coordinate.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsePlanJsonRefusal,
    ::testing::Values(
        RefusalCase{"list", "[1]", "JSON non valido: atteso un oggetto piano"},
        RefusalCase{"text", R"("plan")", "JSON non valido: atteso un oggetto piano"},
        RefusalCase{"widthMissing", R"({"planHeight":640,"gondolas":[]})", "planWidth non valido"},
        RefusalCase{"widthZero", R"({"planWidth":0,"planHeight":640,"gondolas":[]})", "planWidth non valido"},
        RefusalCase{"widthTooLarge", R"({"planWidth":10000.5,"planHeight":640,"gondolas":[]})", "planWidth non valido"},
        RefusalCase{"heightText", R"({"planWidth":960,"planHeight":"640","gondolas":[]})", "planHeight non valido"},
        RefusalCase{"wrappedPlanNotAPlan", R"({"plan":{"planWidth":"9","planHeight":640,"gondolas":[]}})",
                    "planWidth non valido"},
        RefusalCase{"gondolasNotList", planWith("{}"), "gondolas deve essere un array"},
        RefusalCase{"tooManyFixtures", planWith(repeated(FIXTURE, 501)), "troppe gondole (max 500)"},
        RefusalCase{"doorsNotList", planWith("[]", R"(,"doors":{})"), "doors deve essere un array"},
        RefusalCase{"tooManyDoorsBeforeFixtureChecks", planWith("[3]", R"(,"doors":)" + repeated(DOOR, 33)),
                    "troppe porte (max 32)"},
        RefusalCase{"fixtureNotObject", planWith("[" + FIXTURE + ",3]"), "gondolas[1]: oggetto atteso"},
        RefusalCase{"blankId", planWith(R"([{"id":"  ","type":"gondola"}])"), "gondolas[0].id non valido"},
        RefusalCase{"numericId", planWith(R"([{"id":7,"type":"gondola"}])"), "gondolas[0].id non valido"},
        RefusalCase{"unknownType", planWith(R"([{"id":"a","type":"banco"}])"), "gondolas[0].type non valido"},
        RefusalCase{"cxBeforeElevation", planWith(R"([{"id":"a","type":"isola","cx":"1"}])"), "gondolas[0].cx non valido"},
        RefusalCase{"overflowingNumber", planWith(R"([{"id":"a","type":"isola","cx":1e400}])"),
                    "gondolas[0].cx non valido"},
        RefusalCase{"secondLacksElevation",
                    planWith("[" + FIXTURE + R"(,{"id":"b","type":"wall","cx":1,"cy":2,"width":3,"rotation":0}])"),
                    "gondolas[1].elevation non valido"},
        RefusalCase{"unknownShape", planWith(R"([)" + FIXTURE.substr(0, FIXTURE.size() - 1) + R"(,"fixture":"tavolo"}])"),
                    "gondolas[0].fixture non valido"},
        RefusalCase{"nullShape", planWith(R"([)" + FIXTURE.substr(0, FIXTURE.size() - 1) + R"(,"fixture":null}])"),
                    "gondolas[0].fixture non valido"},
        RefusalCase{"unknownSide", planWith(R"([)" + FIXTURE.substr(0, FIXTURE.size() - 1) + R"(,"side":"left"}])"),
                    "gondolas[0].side non valido"},
        RefusalCase{"doorNotObject", planWith("[]", R"(,"doors":[null])"), "doors[0]: oggetto atteso"},
        RefusalCase{"doorWithoutId", planWith("[]", R"(,"doors":[{"wall":"n","offset":1}])"), "doors[0].id non valido"},
        RefusalCase{"doorWall", planWith("[]", R"(,"doors":[)" + DOOR + R"(,{"id":"x","wall":"north","offset":1}])"),
                    "doors[1].wall non valido"},
        RefusalCase{"doorOffset", planWith("[]", R"(,"doors":[{"id":"x","wall":"e","offset":"1"}])"),
                    "doors[0].offset non valido"}),
    [](const auto& info) { return info.param.name; });

// ---- accepted plans ----

TEST(ParsePlanJson, TakesOnlyThePlansMembersAndNormalisesThem) {
  // planHeight sits exactly on the upper limit, and planWidth shows that a size below 1 is enough.
  // The plan's unknown member name is dropped, while the fixture's unknown member note is kept.
  // The source loses its outer spaces, and category becomes repartoId.
  const auto result = parsePlanJson(json::parse(
      R"({"name":"ignored","planSource":"  figma-export@2 ","version":4,"planHeight":10000,"planWidth":0.5,)"
      R"("gondolas":[{"id":"a","type":"isola","cx":1,"cy":2,"width":3,"rotation":0,"elevation":2,"category":"frutta",)"
      R"("fixture":"frigo","side":"invert","note":"kept"}]})"));
  ASSERT_TRUE(result.ok) << result.error;
  // The width appears as 5E-1 because Boost.JSON writes doubles in scientific notation.
  EXPECT_EQ(json::serialize(planToJson(result.plan)),
            R"({"version":4,"planSource":"figma-export@2","planWidth":5E-1,"planHeight":10000,)"
            R"("gondolas":[{"id":"a","type":"isola","cx":1,"cy":2,"width":3,"rotation":0,"elevation":2,)"
            R"("repartoId":"frutta","fixture":"frigo","side":"invert","note":"kept"}],"doors":[]})");
}

struct AcceptedCase {
  std::string name;
  std::string file;
  // A missing or blank source becomes svg-import@1 here, not the legacy-seed that normalizePlan
  // fills in by itself.
  std::string planSource;
  // The text "2" is not read as a number, so that row expects the default version 1.
  double version;
  std::size_t fixtures;
};

class ParsePlanJsonAccepted : public ::testing::TestWithParam<AcceptedCase> {};

// The error is streamed into the assertion so that an unexpected refusal says which check failed.
TEST_P(ParsePlanJsonAccepted, GivesTheNormalisedPlan) {
  const auto result = parsePlanJson(json::parse(GetParam().file));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.plan.planSource, GetParam().planSource);
  EXPECT_EQ(result.plan.version, GetParam().version);
  EXPECT_EQ(result.plan.gondolas.size(), GetParam().fixtures);
}

// The rows with 500 fixtures and 32 doors sit on the limits; one more of either is refused above.
// In the wrapped row the plan is found under its plan member and exportedBy is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsePlanJsonAccepted,
    ::testing::Values(AcceptedCase{"wrappedInPlanMember", R"({"exportedBy":"tool","plan":)" + planWith("[" + FIXTURE + "]") + "}",
                                   "svg-import@1", 1, 1},
                      AcceptedCase{"fiveHundredFixtures", planWith(repeated(FIXTURE, 500)), "svg-import@1", 1, 500},
                      AcceptedCase{"blankSourceAndTextVersion", planWith("[]", R"(,"planSource":" ","version":"2")"),
                                   "svg-import@1", 1, 0},
                      AcceptedCase{"thirtyTwoDoors", planWith("[]", R"(,"doors":)" + repeated(DOOR, 32)),
                                   "svg-import@1", 1, 0}),
    [](const auto& info) { return info.param.name; });

// Both sizes have to be finite numbers, so the text "640" and the overflowing 1e400 fail. The
// fixture list may be empty but has to be a list. A value that is not an object gives false rather
// than an exception.
TEST(LooksLikePlan, NeedsNumericSizesAndAFixtureList) {
  EXPECT_TRUE(looksLikePlan(json::parse(planWith("[]"))));
  EXPECT_FALSE(looksLikePlan(json::parse(R"({"planWidth":960,"planHeight":"640","gondolas":[]})")));
  EXPECT_FALSE(looksLikePlan(json::parse(R"({"planWidth":960,"planHeight":640,"gondolas":{}})")));
  EXPECT_FALSE(looksLikePlan(json::parse("[]")));
  EXPECT_FALSE(looksLikePlan(json::parse(R"({"planWidth":1e400,"planHeight":640,"gondolas":[]})")));
}

// Addresses are compared because the function returns a reference into its argument, not a copy.
// The argument therefore has to outlive the result.
TEST(ExtractPlanPayload, PrefersTheValueThenItsPlanMember) {
  // The outer value already looks like a plan, so its own plan member is not followed.
  const auto direct = json::parse(R"({"planWidth":1,"planHeight":1,"gondolas":[],"plan":{}})");
  EXPECT_EQ(&extractPlanPayload(direct), &direct);
  const auto wrapped = json::parse(R"({"plan":{"planWidth":1,"planHeight":1,"gondolas":[]}})");
  EXPECT_EQ(&extractPlanPayload(wrapped), &wrapped.at("plan"));
  // When neither level fits, the input itself comes back, so callers get no separate signal that
  // nothing was found.
  const auto neither = json::parse(R"({"plan":3})");
  EXPECT_EQ(&extractPlanPayload(neither), &neither);
}

// ---- files ----

struct FileCase {
  std::string name;
  std::string fileName;
  std::string mediaType;
  // nullopt stands for a file whose bytes could not be read, which is different from a file that
  // was read and is empty.
  std::optional<std::string> bytes;
  std::string error;  // empty when the file is accepted
};

class ReadPlanJsonFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadPlanJsonFile, ChecksNameThenBytesThenPlan) {
  const auto& param = GetParam();
  // The view borrows the text held by the test parameter, which outlives the call. Without bytes,
  // nullopt is passed on.
  const auto result = readPlanJsonFile(param.fileName, param.mediaType,
                                       param.bytes ? std::optional<std::string_view>(*param.bytes) : std::nullopt);
  EXPECT_EQ(result.ok, param.error.empty());
  EXPECT_EQ(result.error, param.error);
}

// Needs FIXTURE to be built already; objects at namespace scope are initialised from top to bottom
// within a file, so this cannot move above it.
const std::string VALID = planWith("[" + FIXTURE + "]");

// With an empty media type piano.txt is accepted, because the content then decides; with
// text/plain the same name is refused. The image row has no bytes either, so its message shows
// that the name is checked first. The 200 nested lists go past Boost.JSON's default depth limit of
// 32 and count as ordinary bad JSON. The bytes EF BB BF are the UTF-8 byte order mark, which is
// tolerated in front of the text.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadPlanJsonFile,
    ::testing::Values(FileCase{"json", "piano.json", "application/json", VALID, ""},
                      FileCase{"upperCaseName", "PIANO.JSON", "text/plain", VALID, ""},
                      FileCase{"jsonMediaType", "piano", "application/json", VALID, ""},
                      FileCase{"unknownMediaType", "piano.txt", "", VALID, ""},
                      FileCase{"otherFile", "piano.txt", "text/plain", VALID, "Solo file JSON (.json)"},
                      FileCase{"nameCheckedBeforeReading", "piano.svg", "image/svg+xml", std::nullopt,
                               "Solo file JSON (.json)"},
                      FileCase{"unreadable", "piano.json", "", std::nullopt, "Impossibile leggere il file"},
                      FileCase{"notJson", "piano.json", "", "{\"planWidth\":", "JSON non valido"},
                      FileCase{"tooDeep", "piano.json", "", std::string(200, '[') + std::string(200, ']'),
                               "JSON non valido"},
                      FileCase{"byteOrderMark", "piano.json", "", "\xEF\xBB\xBF" + VALID, ""},
                      FileCase{"notAPlan", "piano.json", "", "[]", "JSON non valido: atteso un oggetto piano"}),
    [](const auto& info) { return info.param.name; });

// Stricter than reading: piano.txt with an empty media type is not a match here, although
// readPlanJsonFile accepts it. The extension matches in any case but needs its dot, so the bare
// name "json" fails.
TEST(IsJsonMapFile, ByNameOrMediaType) {
  EXPECT_TRUE(isJsonMapFile("Piano.Json", ""));
  EXPECT_TRUE(isJsonMapFile("piano", "application/json"));
  EXPECT_FALSE(isJsonMapFile("piano.txt", ""));
  EXPECT_FALSE(isJsonMapFile("json", "text/plain"));
}

}  // namespace
}  // namespace lumaro::plan
