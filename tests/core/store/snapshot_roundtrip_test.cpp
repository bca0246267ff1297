// Snapshot text in and out: the streaming reader against the tree migration,
// stable writing, exact numbers, limits on hostile input, and the writers.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <random>
#include <string>
#include <variant>

#include "core/protocol/json_input.h"
#include "core/store/json_text_writer.h"
#include "core/store/migrate_snapshot.h"
#include "core/store/number_text.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "fuzz/snapshot_invariants.h"
#include "snapshot_samples.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;
using samples::NOW_MS;

// The word returned for a refused text is not JSON, so it can never equal a written snapshot, and
// it shows up plainly in a failure message.
std::string readAndWrite(std::string_view text) {
  const auto snapshot = readSnapshotText(text, NOW_MS);
  return snapshot ? writeSnapshotText(*snapshot) : std::string("<none>");
}

// ---------------------------------------------------------------- stability and agreement

struct TextCase {
  // Becomes part of the test name, so it must be unique in the table and hold only letters, digits
  // and underscores.
  std::string name;
  std::string text;
};

// The order matters: two tests below take the entries at index 3 (membersTwice) and 4
// (laterMemberOfOtherKindWins). Add new cases at the end. The vector is built at the first call
// and then shared by reference.
const std::vector<TextCase>& snapshotTexts() {
  static const std::vector<TextCase> cases{
      {"legacy", std::string(samples::LEGACY_SNAPSHOT)},
      {"current", std::string(samples::CURRENT_SNAPSHOT)},
      {"minimal", R"({"plan":{},"storeId":"s"})"},
      {"membersTwice",
       R"({"storeId":"s","plan":{},"productsByReparto":{"a":[{"id":"1"}]},"eslTags":[{"id":"t1"}],)"
       R"("productsByReparto":{"b":[{"id":"2"}],"b":[{"id":"3"}]},"eslTags":[{"id":"t2"}]})"},
      {"laterMemberOfOtherKindWins",
       R"({"storeId":"s","plan":{},"productsByReparto":{"a":[{"id":"1"}]},"productsByReparto":[],)"
       R"("productsByCategory":{"c":[{"id":"2"}]},"eslTags":[{"id":"t"}],"eslTags":{}})"},
      {"legacyBeforeCurrent",
       R"({"productsByCategory":{"c":[{"id":"2"}]},"storeId":"s","plan":{},"productsByReparto":{"a":[{"id":"1"}]}})"},
      {"nestedInsideProducts",
       R"({"storeId":"s","plan":{},"productsByReparto":{"a":[{"id":"1","attributes":{"x":[[{"y":[]}]],"e":"\u0000\"\\"}},)"
       R"([[{"id":"nested"}]],{"id":"2","name":"\ud83d\ude00 caff\u00e8"}],"b":{"id":{"id":"x"}}}})"},
      {"numbersOfEveryKind",
       R"({"storeId":"s","plan":{"planWidth":1e3,"gondolas":[{"id":"g","cx":-0.0,"cy":1e-320,"width":123456789012345678901234}]},)"
       R"("designTemplates":[0.1,-0,9223372036854775807,-9223372036854775808,18446744073709551615,1e19,-1e19,5e-324,1.7976931348623157e308]})"},
      {"rootKeysLookLikeOurs", R"({"storeId":"s","plan":{"productsByReparto":{"a":[{"id":"p"}]},"eslTags":[1]}})"},
  };
  return cases;
}

class SnapshotText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SnapshotText, HoldsEveryInvariant) {
  // An unreadable text can pass this check too, so the next line is needed to prove that each case
  // really is read.
  EXPECT_EQ(fuzz::checkSnapshotInvariants(GetParam().text), "");
  EXPECT_NE(readAndWrite(GetParam().text), "<none>");
}

TEST_P(SnapshotText, WrittenOnceIsStableThrough) {
  // The same snapshot, read from the tree that the program's JSON input gives.
  auto parsed = protocol::parseJsonLimited(GetParam().text);
  // ASSERT, not EXPECT: std::get on the error alternative would throw in the next statement.
  ASSERT_TRUE(std::holds_alternative<json::value>(parsed));
  const auto migrated = migrateSnapshot(std::get<json::value>(parsed), NOW_MS);
  ASSERT_TRUE(migrated);
  const std::string once = writeSnapshotText(*migrated);
  // The left side goes through the streaming reader, while the text itself came from the tree
  // migration. Equality shows that the reader takes in everything the writer puts out, and that a
  // second save changes no byte.
  EXPECT_EQ(readAndWrite(once), once);
}

INSTANTIATE_TEST_SUITE_P(Table, SnapshotText, ::testing::ValuesIn(snapshotTexts()),
                         [](const auto& info) { return info.param.name; });

TEST(SnapshotReader, DuplicateMembersKeepTheirFirstPlaceAndLastValue) {
  // The second productsByReparto replaces the first as a whole, so department a is gone and
  // nothing is merged. Inside it b occurs twice, and the list with product 3 wins over the one
  // with product 2.
  const auto snapshot = readSnapshotText(snapshotTexts()[3].text, NOW_MS);
  ASSERT_TRUE(snapshot);
  const std::string written = writeSnapshotText(*snapshot);
  EXPECT_NE(written.find(R"("productsByReparto":{"b":[{"id":"3"}]})"), std::string::npos) << written;
  // The label had no productId in the input; the written form has the member with null.
  EXPECT_NE(written.find(R"("eslTags":[{"id":"t2","productId":null}])"), std::string::npos) << written;
}

TEST(SnapshotReader, LaterMemberOfAnotherKindReplacesTheListRead) {
  // The later productsByReparto is an array, which discards the object read before it. That leaves
  // no usable current member, so the legacy productsByCategory supplies department c.
  const auto snapshot = readSnapshotText(snapshotTexts()[4].text, NOW_MS);
  ASSERT_TRUE(snapshot);
  const std::string written = writeSnapshotText(*snapshot);
  EXPECT_NE(written.find(R"("productsByReparto":{"c":[{"id":"2"}]})"), std::string::npos) << written;
  // The later eslTags is an object, so label t is dropped and an empty list is written.
  EXPECT_NE(written.find(R"("eslTags":[])"), std::string::npos) << written;
}

TEST(SnapshotReader, NumbersAreReadExactly) {
  // Boost.JSON 1.81 reads this number one unit off; the snapshot must not drift on each save.
  const std::string text =
      R"({"storeId":"s","plan":{"gondolas":[{"id":"g","cx":523705588974.33997,"cy":7.436486465295713e-15}]}})";
  // Both numbers must come back digit for digit. They sit in a fixture of the plan, whose members
  // are kept as they were read.
  const std::string written = readAndWrite(text);
  EXPECT_NE(written.find(R"("cx":523705588974.33997,"cy":7.436486465295713e-15)"), std::string::npos) << written;
}

TEST(SnapshotReader, ZeroWithAHugeExponentIsZero) {
  // Boost.JSON 1.81 alone reads 0e400 as NaN.
  const std::string written = readAndWrite(R"({"storeId":"s","plan":{"planWidth":0e400,"planHeight":-0.0e-999}})");
  // The comma after the last 0 ends the number, so a height such as 0.5 would not match.
  EXPECT_NE(written.find(R"("plan":{"planWidth":0,"planHeight":0,)"), std::string::npos) << written;
}

// ---------------------------------------------------------------- hostile and broken input

struct RefusedCase {
  std::string name;
  std::string text;
  // An empty initializer in the table takes the default limits.
  protocol::JsonLimits limits;
};

class RefusedText : public ::testing::TestWithParam<RefusedCase> {};

// Three ways of reading must agree: the snapshot reader, the exact parser and the snapshot parser.
// The last one forgives some faults inside a member, and these cases mark where that ends.
TEST_P(RefusedText, ReadsAsNoSnapshot) {
  EXPECT_FALSE(readSnapshotText(GetParam().text, NOW_MS, GetParam().limits).has_value());
  EXPECT_TRUE(std::holds_alternative<protocol::JsonParseError>(parseJsonExact(GetParam().text, GetParam().limits)));
  EXPECT_TRUE(std::holds_alternative<protocol::JsonParseError>(parseSnapshotJson(GetParam().text, GetParam().limits)));
}

// Repeats open and close depth times around inner: nested("[", "]", 2, "0") gives [[0]]. With an
// open text such as {"a": each level is an object with one member.
std::string nested(std::string_view open, std::string_view close, std::size_t depth, std::string_view inner) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// The tooLarge text is valid JSON of 25 bytes, so only the limit of 10 can refuse it. In
// brokenEscapeBesideALoneSurrogate the lone surrogate alone would be forgiven, but the cut-off
// escape must still refuse the whole text. The depth cases put 70 levels in the plan and in a
// product, so the limit is tested in both places. The million open brackets must end in an
// ordinary refusal, not in a stack overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedText,
    ::testing::Values(
        RefusedCase{"empty", "", {}}, RefusedCase{"truncated", R"({"storeId":"s","plan":{)", {}},
        RefusedCase{"trailingData", R"({"storeId":"s","plan":{}} {})", {}},
        RefusedCase{"nan", R"({"storeId":"s","plan":{"planWidth":NaN}})", {}},
        RefusedCase{"infinity", R"({"storeId":"s","plan":{},"enqueuedPrices":{"p":Infinity}})", {}},
        RefusedCase{"comment", R"({"storeId":"s",/* c */"plan":{}})", {}},
        RefusedCase{"trailingComma", R"({"storeId":"s","plan":{},})", {}},
        RefusedCase{"invalidUtf8", "{\"storeId\":\"s\xff\",\"plan\":{}}", {}},
        RefusedCase{"brokenEscapeBesideALoneSurrogate", R"({"storeId":"s","plan":{},"a":"\ud800","b":"\u12"})", {}},
        RefusedCase{"tooLarge", R"({"storeId":"s","plan":{}})", {.maxBytes = 10, .maxDepth = 64}},
        RefusedCase{"tooDeepInPlan",
                    R"({"storeId":"s","plan":{"x":)" + nested("[", "]", 70, "0") + "}}", {}},
        RefusedCase{"tooDeepInsideAProduct",
                    R"({"storeId":"s","plan":{},"productsByReparto":{"a":[{"attributes":)" +
                        nested(R"({"a":)", "}", 70, "0") + "}]}}",
                    {}},
        RefusedCase{"hostileNesting", std::string(1'000'000, '['), {}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- one bad member

// Text that standard JSON refuses in one member; a snapshot is read all the
// same, the member read as the JavaScript client reads it and then defaulted
// or dropped by its rule, or kept (and written as null).
struct BadMemberCase {
  // Also serves as the test name, under the same naming rules as the tables above.
  std::string name;
  std::string members;  // added to a snapshot with storeId and plan
  std::string written;  // found in the snapshot as written
};

// Each case adds its members to a sound snapshot, so whatever the result shows comes from those
// members alone.
class OneBadMember : public ::testing::TestWithParam<BadMemberCase> {};

TEST_P(OneBadMember, IsReadWithoutRefusingTheSnapshot) {
  // The members follow a comma, so an empty text here would leave a trailing comma and the
  // snapshot would be refused.
  const std::string text = R"({"storeId":"s","plan":{"gondolas":[]},)" + GetParam().members + "}";
  const std::string written = readAndWrite(text);
  // Only a part of the output is compared, so each expected text carries enough of its
  // surroundings to show the place and the neighbours of the member.
  EXPECT_NE(written.find(GetParam().written), std::string::npos) << written;
  EXPECT_EQ(fuzz::checkSnapshotInvariants(text), "");
  // The general reading of JSON is not lenient.
  EXPECT_TRUE(std::holds_alternative<protocol::JsonParseError>(parseJsonExact(text)));
}

// A lone surrogate becomes U+FFFD, while a true pair right after it still joins into one
// character. Numbers beyond the double range, such as 1e400, follow the rule of their member: a
// profile width drops the profile, a margin falls back to 8, a queue entry goes, and kept data
// gets null. Very long exponents are judged by value: -2E+0...01 is -20, and a hugely negative one
// gives 0. In exponentLikeTextIsNotANumber the second member makes strict reading fail, so the
// string before it is tested on the forgiving path.
INSTANTIATE_TEST_SUITE_P(
    Table, OneBadMember,
    ::testing::Values(
        BadMemberCase{"loneLeadingSurrogate", R"("storeName":"a\ud800b")", "\"storeName\":\"a\uFFFDb\""},
        BadMemberCase{"loneTrailingSurrogateInAKey", R"("designTemplates":[{"\udc00":1}])",
                      "\"designTemplates\":[{\"\uFFFD\":1}]"},
        BadMemberCase{"leadingSurrogateBeforeAnotherEscape", R"("storeName":"\ud800\u0041\n")",
                      "\"storeName\":\"\uFFFDA\\n\""},
        BadMemberCase{"pairInTheWrongOrder", R"("storePlan":"\uDC00\uD800")", "\"storePlan\":\"\uFFFD\uFFFD\""},
        BadMemberCase{"pairAfterALoneOne", R"("storePlan":"\ud800\ud83d\ude00")", "\"storePlan\":\"\uFFFD😀\""},
        BadMemberCase{"escapedBackslashIsNoEscape", R"("storeName":"\\ud800","storePlan":"\ud800")",
                      "\"storeName\":\"\\\\ud800\",\"storePlan\":\"\uFFFD\""},
        BadMemberCase{"inAProductName",
                      R"("productsByReparto":{"a":[{"id":"p","name":"caff\ud83d","price":"1,00 €"}]})",
                      "\"name\":\"caff\uFFFD\""},
        BadMemberCase{"deviceProfileSizeBeyondDoubleDropsTheProfile",
                      R"("deviceProfiles":[{"tagType":"A","width":1e400,"height":10},{"tagType":"B","width":10,"height":10}])",
                      R"("deviceProfiles":[{"tagType":"B",)"},
        BadMemberCase{"deviceProfileMarginBeyondDoubleDefaults",
                      R"("deviceProfiles":[{"tagType":"A","width":10,"height":10,"safeMarginPx":-1e999}])",
                      R"("safeMarginPx":8})"},
        BadMemberCase{"queueEntryBeyondDoubleDropped", R"("enqueuedPrices":{"p":1e400,"q":5})",
                      R"("enqueuedPrices":{"q":5})"},
        BadMemberCase{"unknownProductMemberBeyondDouble",
                      R"("productsByReparto":{"a":[{"id":"p","x":-1e999,"name":"N"}]})",
                      R"("productsByReparto":{"a":[{"id":"p","name":"N"}]})"},
        BadMemberCase{"keptMembersWrittenAsNull",
                      R"("designTemplates":[{"scale":1e400,"n":[-1e999]}],"repartos":[{"id":"r","label":1e400}])",
                      R"("repartos":[{"id":"r","label":null}],"productsByReparto":{},"eslTags":[],"designTemplates":[{"scale":null,"n":[null]}])"},
        BadMemberCase{"droppedMemberBeyondDouble", R"("storePlan":"P","x":{"a":[1e400]})", R"("storePlan":"P",)"},
        BadMemberCase{"exponentBeyondTheParser",
                      R"("designTemplates":[1e99999999999999999999,-2E+0000000000000000000001,1e-99999999999999999999,-0.5e-123456789012])",
                      R"("designTemplates":[null,-20,0,0])"},
        BadMemberCase{"exponentLikeTextIsNotANumber",
                      R"("storeName":"1e99999999999","designTemplates":[1e99999999999])",
                      R"("storeName":"1e99999999999",)"}),
    [](const auto& info) { return info.param.name; });

TEST(SnapshotReader, BadMembersDoNotMakeUpForAMissingPlan) {
  const std::string text = R"({"storeId":"s","storeName":"\ud800","x":1e400})";
  // The text does parse as JSON here, which shows that the refusal in the next line comes from the
  // missing plan and not from the odd members.
  EXPECT_TRUE(std::holds_alternative<json::value>(parseSnapshotJson(text)));
  EXPECT_FALSE(readSnapshotText(text, NOW_MS).has_value());
}

TEST(SnapshotReader, FixtureNumbersBeyondDoubleKeepTheirPlace) {
  const std::string written =
      readAndWrite(R"({"storeId":"s","plan":{"gondolas":[{"id":"g","cx":1e400,"cy":2,"w":-1e400}]}})");
  // Both overflowing numbers become null where they stood, so cy stays between them.
  EXPECT_NE(written.find(R"("plan":{"gondolas":[{"id":"g","cx":null,"cy":2,"w":null}]})"), std::string::npos)
      << written;
  // Once written, the nulls are plain JSON, and reading them again must neither drop nor move
  // them.
  EXPECT_EQ(readAndWrite(written), written);
}

TEST(SnapshotReader, LargeButSaneInputIsRead) {
  std::string text = R"({"storeId":"s","plan":{},"productsByReparto":{)";
  for (int department = 0; department < 200; ++department) {
    if (department > 0) text += ',';
    text += "\"d" + std::to_string(department) + "\":[";
    for (int product = 0; product < 50; ++product) {
      if (product > 0) text += ',';
      // The id counts through all departments, so the 10,000 products have distinct ids, from p0
      // to p9999.
      text += R"({"id":"p)" + std::to_string(department * 50 + product) + R"(","price":"1,00 €"})";
    }
    text += ']';
  }
  text += R"(},"eslTags":[)";
  // The nulls are not labels and must be dropped. They come first, so each label added after them
  // can start with a comma.
  for (int i = 0; i < 10'000; ++i) text += (i > 0 ? ",null" : "null");
  // Enough labels for the list to be sized from the text, and a big member after them.
  for (int i = 0; i < 3'000; ++i) text += R"(,{"id":"t)" + std::to_string(i) + R"(","eslCode":"E"})";
  text += R"(],"designTemplates":[{"name":")" + std::string(200'000, 'x') + R"("}]})";

  const auto snapshot = readSnapshotText(text, NOW_MS);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->productsByReparto->size(), 200u);
  // The last product of the last department is 199 * 50 + 49 = 9999, which shows that nothing was
  // lost or shifted on the way.
  EXPECT_EQ(snapshot->productsByReparto->find("d199")->get()->at(49)->id, "p9999");
  // Of the 13,000 list entries only the 3,000 objects remain. ASSERT protects the call of back()
  // below, which needs a list that is not empty.
  ASSERT_EQ(snapshot->eslTags->size(), 3'000u);
  EXPECT_EQ(snapshot->eslTags->back().id, "t2999");
  EXPECT_EQ(readAndWrite(writeSnapshotText(*snapshot)), writeSnapshotText(*snapshot));
}

TEST(SnapshotReader, DepthAtTheLimitIsRead) {
  // Root object, plan, designTemplates array: 2 levels, then 62 nested arrays.
  const std::string text = R"({"storeId":"s","plan":{},"designTemplates":)" + nested("[", "]", 63, "1") + "}";
  // The root object and 63 arrays are open around the 1, which makes 64 levels. The limit is
  // inclusive: 64 passes and 63 fails on the same text.
  EXPECT_TRUE(readSnapshotText(text, NOW_MS, {.maxBytes = 1 << 20, .maxDepth = 64}).has_value());
  EXPECT_FALSE(readSnapshotText(text, NOW_MS, {.maxBytes = 1 << 20, .maxDepth = 63}).has_value());
}

// ---------------------------------------------------------------- writers

struct NumberCase {
  double number;
  std::string text;
};

// This table gives no name function, so the cases are named by their index.
class NumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, IsWrittenAsJavaScriptWritesIt) { EXPECT_EQ(numberText(GetParam().number), GetParam().text); }

// The pairs mark where the notation changes: 1e20 is written out in full and 1e21 takes an
// exponent with a plus sign; 0.000001 stays decimal and 1.5e-7 does not. Minus zero loses its
// sign.
INSTANTIATE_TEST_SUITE_P(Table, NumberText,
                         ::testing::Values(NumberCase{384, "384"}, NumberCase{3.49, "3.49"}, NumberCase{-0.0, "0"},
                                           NumberCase{0.1 + 0.2, "0.30000000000000004"},
                                           NumberCase{1.5707963267948966, "1.5707963267948966"},
                                           NumberCase{1e20, "100000000000000000000"}, NumberCase{1e21, "1e+21"},
                                           NumberCase{-1.5e300, "-1.5e+300"}, NumberCase{0.000001, "0.000001"},
                                           NumberCase{1.5e-7, "1.5e-7"}, NumberCase{5e-324, "5e-324"},
                                           NumberCase{8051277182755, "8051277182755"}));

TEST(NumberValueText, GivesDigitsForNumbersAndNothingElse) {
  EXPECT_EQ(numberValueText(json::value(std::int64_t{-42})), "-42");
  // The largest unsigned 64-bit number has no exact double, so the right digits show that integers
  // are not sent through one.
  EXPECT_EQ(numberValueText(json::value(std::uint64_t{18446744073709551615u})), "18446744073709551615");
  EXPECT_EQ(numberValueText(json::value(2.5)), "2.5");
  // Infinity has no JSON form, so there is no text for it, and a string of digits is not taken for
  // a number either.
  EXPECT_EQ(numberValueText(json::value(std::numeric_limits<double>::infinity())), std::nullopt);
  EXPECT_EQ(numberValueText(json::value("7")), std::nullopt);
  EXPECT_EQ(textOf(nullptr), std::nullopt);
}

TEST(JsonTextWriter, EscapesWhatJsonRequiresAndNothingElse) {
  std::string out;
  JsonTextWriter writer(out);
  writer.beginObject();
  writer.key("k\"\\");
  std::string text = "\b\f\n\r\t\x01\x1f/\xC3\xA8\xE2\x80\xA8";
  // Added on its own because a string built from a literal ends at the first zero byte.
  text += '\0';
  writer.string(text);
  writer.key("n");
  // NaN cannot be written in JSON, so the writer puts null and the object stays readable.
  writer.number(std::numeric_limits<double>::quiet_NaN());
  writer.endObject();
  EXPECT_EQ(out, "{\"k\\\"\\\\\":\"\\b\\f\\n\\r\\t\\u0001\\u001f/\xC3\xA8\xE2\x80\xA8\\u0000\",\"n\":null}");
}

TEST(JsonTextWriter, EscapesAtEveryPositionOfLongText) {
  // Special bytes at every offset of texts longer than one machine word.
  const std::string alphabet = std::string("ab\"\\\n\x01\x1f ~\x7f", 10) + "\xC3\xA8";
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (std::size_t n = rng() % 40; n > 0; --n) {
      // Picks 0 to 9 take one byte each. Pick 10 takes both bytes of the accented letter, because
      // half of it would be invalid UTF-8 and the parser below would refuse the text.
      const std::size_t pick = rng() % 11;
      text += pick == 10 ? alphabet.substr(10, 2) : alphabet.substr(pick, 1);
    }
    std::string out;
    JsonTextWriter writer(out);
    writer.string(text);
    // Starts with the two quotes around the string.
    std::size_t expectedSize = 2;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      expectedSize += (c == '"' || c == '\\' || c == '\n') ? 2 : byte < 0x20 ? 6 : 1;
    }
    ASSERT_EQ(out.size(), expectedSize) << out;
    ASSERT_EQ(json::parse(out), json::value(text)) << out;
  }
}

TEST(JsonTextWriter, PiecesHandedOnAddUpToTheWholeText) {
  const auto snapshot = readSnapshotText(samples::CURRENT_SNAPSHOT, NOW_MS);
  ASSERT_TRUE(snapshot);
  std::string buffer;
  std::string received;
  std::size_t pieces = 0;
  JsonTextWriter writer(
      buffer,
      [&](std::string_view piece) {
        // The piece is a view, so its bytes are copied before the callback returns.
        received += piece;
        ++pieces;
      },
      64);
  writeSnapshotText(*snapshot, writer);
  // Has to come before the checks: they expect an empty buffer and the tail of the text already
  // handed on.
  writer.finish();
  EXPECT_TRUE(buffer.empty());
  // More than ten pieces prove that the text was passed on while it was being written, not in one
  // go at the end.
  EXPECT_GT(pieces, 10u);
  // The comparison is byte for byte, so the sample must keep the writer's member order, number
  // format and lack of spaces. A change in the written format needs the same change in the sample.
  EXPECT_EQ(received, samples::CURRENT_SNAPSHOT);
}

// Every JSON the programs write (answers, requests, the tool's output) writes
// a number one way: the shortest decimal that reads back, -0 as 0.
TEST(JsonText, WritesEveryNumberOneWay) {
  const auto tree = boost::json::parse(R"({"x":640.25,"y":0.1,"z":-0.0,"big":1e21,"n":[-5,3.0,1e-7]})");
  // The fraction of 3.0 disappears, and numbers inside the nested array follow the same rule as
  // those in the object.
  EXPECT_EQ(jsonText(tree), R"({"x":640.25,"y":0.1,"z":0,"big":1e+21,"n":[-5,3,1e-7]})");
}

TEST(SnapshotToJson, IsTheWrittenTextAsAValue) {
  const auto snapshot = readSnapshotText(samples::LEGACY_SNAPSHOT, NOW_MS);
  ASSERT_TRUE(snapshot);
  auto parsed = parseJsonExact(writeSnapshotText(*snapshot));
  ASSERT_TRUE(std::holds_alternative<json::value>(parsed));
  // Values are compared, not texts, and Boost.JSON ignores the order of members when it compares
  // objects. This test therefore does not notice a difference in order alone.
  EXPECT_EQ(snapshotToJson(*snapshot), std::get<json::value>(parsed));
}

}  // namespace
}  // namespace lumaro::store
