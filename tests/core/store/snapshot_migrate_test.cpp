// migrateSnapshot: legacy names, defaults, product rules, dropped members,
// and the snapshots that cannot be read at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <regex>
#include <string>

#include "core/store/migrate_snapshot.h"
#include "core/store/new_id.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "snapshot_samples.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;
using samples::NOW_MS;

// Parses a test's text and runs the migration on the result, so a case can be written as plain
// JSON. Text that does not parse is reported as a test failure as well as giving nullopt;
// otherwise a typo in an UnreadableSnapshot case would look just like the refusal that case
// expects.
std::optional<StoreSnapshot> migrateText(std::string_view text) {
  auto parsed = parseJsonExact(text);
  const auto* value = std::get_if<json::value>(&parsed);
  // ADD_FAILURE records the failure and carries on, which suits a function that returns a value;
  // the ASSERT macros return without one and would not compile here.
  if (value == nullptr) ADD_FAILURE() << "not JSON: " << text;
  // The clock is the fixed NOW_MS, so the default updatedAt and the time part of new product ids
  // come out the same on each run.
  return value == nullptr ? std::nullopt : migrateSnapshot(*value, NOW_MS);
}

// A snapshot with the two required members plus `members` (a list of JSON members, without braces).
std::string snapshotWith(std::string_view members) {
  // The outer object is left open here and closed by the return. A caller may name "plan" again in
  // its members: the text then holds the key twice, and the Plan cases rely on the later value
  // replacing this empty one.
  std::string text = R"({"storeId":"s-1","plan":{})";
  // The comma is added only when something follows it, because JSON allows no trailing comma
  // before the closing brace.
  if (!members.empty()) text += "," + std::string(members);
  return text + "}";
}

// Product ids made by the migration, written as "prod-NEW".
std::string withNewIdsMarked(const std::string& text) {
  // The pattern fixes the part of an id that comes from NOW_MS and leaves the last part open,
  // since that part differs between products. The quotes belong to the match, so a longer string
  // that merely contains such an id is left alone. Being static, the regex is compiled once; that
  // works because NOW_MS does not change.
  static const std::regex NEW_PRODUCT_ID("\"prod-" + toBase36(NOW_MS) + "-[0-9a-z]+\"");
  return std::regex_replace(text, NEW_PRODUCT_ID, "\"prod-NEW\"");
}

// ---------------------------------------------------------------- invalid

struct InvalidCase {
  // Becomes the last part of the GoogleTest test name, so it must be unique in its table and use
  // only letters, digits and underscores.
  std::string name;
  // Must be well-formed JSON, even though it is no usable snapshot; migrateText fails the test on
  // anything else.
  std::string text;
};

class UnreadableSnapshot : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(UnreadableSnapshot, GivesNone) {
  // Both ways in must refuse the case: the migration given a parsed value, and the reader given
  // the raw text.
  EXPECT_FALSE(migrateText(GetParam().text).has_value());
  EXPECT_FALSE(readSnapshotText(GetParam().text, NOW_MS).has_value());
}

// The first four cases are JSON whose top level is not an object. The rest spoil one required
// member at a time: storeId missing, empty, an object or null, then plan missing or of a kind
// other than object. A numeric storeId is not listed because it is accepted, as
// StoreIdStoredAsNumberKeepsItsDigits shows.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableSnapshot,
    ::testing::Values(InvalidCase{"array", R"([{"storeId":"s","plan":{}}])"}, InvalidCase{"string", R"("snapshot")"},
                      InvalidCase{"null", "null"}, InvalidCase{"number", "42"},
                      InvalidCase{"noStoreId", R"({"plan":{}})"}, InvalidCase{"emptyStoreId", R"({"storeId":"","plan":{}})"},
                      InvalidCase{"storeIdObject", R"({"storeId":{"id":"s"},"plan":{}})"},
                      InvalidCase{"storeIdNull", R"({"storeId":null,"plan":{}})"},
                      InvalidCase{"noPlan", R"({"storeId":"s"})"}, InvalidCase{"planNull", R"({"storeId":"s","plan":null})"},
                      InvalidCase{"planArray", R"({"storeId":"s","plan":[]})"},
                      InvalidCase{"planText", R"({"storeId":"s","plan":"Piano"})"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- whole snapshots

TEST(MigrateSnapshot, MinimalSnapshotGetsEveryDefault) {
  // No further members, so what is written beyond storeId and the empty plan has to come from the
  // migration itself.
  const auto snapshot = migrateText(snapshotWith(""));
  // A fatal check, because the optional is dereferenced next; going on with an empty one would be
  // undefined behaviour.
  ASSERT_TRUE(snapshot);
  // Comparing the whole text pins the member order as well as the values, and shows that optional
  // members such as templateId, storeAvatarUrl and enqueuedPrices are left out rather than written
  // as null. The migration was given NOW_MS while the expected updatedAt is NOW_ISO, so the two
  // samples must stand for the same instant.
  EXPECT_EQ(writeSnapshotText(*snapshot),
            R"({"version":1,"storeId":"s-1","storeName":"Negozio","storePlan":"Piano","plan":{"gondolas":[]},)"
            R"("repartos":[{"id":"","label":"Nessun reparto","icon":"📍"}],"productsByReparto":{},"eslTags":[],)"
            R"("designTemplates":[],"deviceProfiles":[],"eslTemplates":[],"updatedAt":")" +
                std::string(samples::NOW_ISO) + R"("})");
}

TEST(MigrateSnapshot, CurrentSnapshotIsWrittenBackUnchanged) {
  // Guards against the migration altering data that is already in the current form, which would
  // change a store a little more on each load and save. The sample has to be spelled exactly as
  // the writer spells it, including member order and number format, because the comparison is on
  // text.
  const auto snapshot = migrateText(samples::CURRENT_SNAPSHOT);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(writeSnapshotText(*snapshot), samples::CURRENT_SNAPSHOT);
}

TEST(MigrateSnapshot, LegacySnapshotMapsNamesFillsDefaultsAndDropsTheUnknown) {
  const auto snapshot = migrateText(samples::LEGACY_SNAPSHOT);
  ASSERT_TRUE(snapshot);
  // Checks the rules acting together, with generated ids masked because their last part cannot be
  // predicted. Some results are easy to break: a department keeps its numeric id 7 and the label
  // tag-2 its numeric eslCode 1042, while product members are turned into text. A product without
  // a stored priceOriginal takes its price, as p1 does with "1,99 €", whereas p3 keeps its stored
  // "1,09 €" beside a price of "0,99 €". Missing label productIds are written as null, but the
  // third ESL template stays without an id.
  EXPECT_EQ(withNewIdsMarked(writeSnapshotText(*snapshot)),
            R"({"version":1,"storeId":"5b1c2d3e-0000-4000-8000-000000000001","storeName":"Bottega","storePlan":"Piano",)"
            R"("templateId":900,"plan":{"planSource":"legacy-seed","gondolas":[)"
            R"({"id":"gond-1","type":"gondola","cx":100,"cy":50.25,"width":120,"rotation":1.5707963267948966,"repartoId":"bakery","shelves":4},)"
            R"({"id":"gond-2","type":"isola","cx":523705588974.33997,"cy":1e-7,"width":40,"repartoId":"dairy"},)"
            R"({"id":"gond-3","type":"wall","cx":0,"cy":0,"width":960}],)"
            R"("doors":[{"id":"d1","wall":"s","offset":403.7}],"floorColor":"#eeeeee"},)"
            R"("repartos":[{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"bakery","label":"Panetteria","icon":"🥖","color":"#c08040"},{"label":"Senza id","id":7}],)"
            R"("productsByReparto":{"bakery":[)"
            R"({"id":"p1","name":"PANE","ean":"8001234567890","price":"1,99 €","img":"","priceOriginal":"1,99 €"},)"
            R"({"id":"prod-NEW","name":"FOCACCIA","ean":"8001234567891","price":"2.49","priceOriginal":"2.49","preferredDeviceType":"ESL-29BWR"},)"
            R"({"id":"p3","name":"GRISSINI","price":"0,99 €","priceOriginal":"1,09 €","priceType":"promo","attributes":{"origine":"Italia","peso":250}}],)"
            R"("dairy":[],"":[]},)"
            R"("eslTags":[{"id":"tag-1","eslCode":"ESL-0001","productId":"p1","deviceType":"ESL-35BWRY","template":"Quendel Design","battery":87},)"
            R"({"id":"tag-2","productId":null,"eslCode":1042},{"id":"tag-3","eslCode":"ESL-0003","productId":null}],)"
            R"("designTemplates":[],)"
            R"("deviceProfiles":[{"tagType":"ESL-35BWRY","width":384,"height":184,"colorMode":"bwry","bpp":2,"scanOrder":"columnUp","bitOrder":"msbFirst","packetHeader":[],"bleWriteService":"","safeMarginPx":8},)"
            R"({"tagType":"ESL-29BWR","width":296,"height":128,"colorMode":"bwr","bpp":2,"scanOrder":"columnUp","bitOrder":"msbFirst","packetHeader":[26,12,1,0,7],"bleWriteService":"","safeMarginPx":4.5}],)"
            R"("eslTemplates":[{"id":"tpl-1","name":"ESL-35 Product","externalTemplateId":12,"tagType":"ESL-35BWRY"},)"
            R"({"id":"tpl-2","name":"Promo","externalTemplateId":900,"tagType":"ESL-29BWR","layout":{"rows":2}},)"
            R"({"name":"ESL-35 Product","externalTemplateId":5,"tagType":"ESL-35BWRY"}],)"
            R"("enqueuedPrices":{"p1":350,"p2":129,"p4":0,"p5":0},"updatedAt":"2025-05-01T08:00:00.000Z"})");
}

// ---------------------------------------------------------------- members, one rule at a time

struct MemberCase {
  // Becomes the last part of the test name and must be unique within its table. The same name may
  // occur in two tables, as tagTypeTrimmed does, because the instantiation prefix tells them
  // apart.
  std::string name;
  std::string members;   // top-level members added to the minimal snapshot
  std::string pointer;   // where to look in the migrated snapshot's JSON
  std::string expected;  // the JSON found there, or "" when nothing may be there
};

// One test body serves all the tables below. A new rule usually needs just one more row; a new
// table needs its own instantiation with a prefix not yet used for this class.
class MigratedMember : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MigratedMember, FollowsItsRule) {
  const auto& param = GetParam();
  const auto snapshot = migrateText(snapshotWith(param.members));
  ASSERT_TRUE(snapshot);
  // Looks at the snapshot as a JSON tree rather than as text, so a case can point at one member
  // and need not spell out the defaults around it.
  const json::value written = snapshotToJson(*snapshot);
  boost::system::error_code error;
  // The overload taking an error code returns nullptr when a step of the path is missing instead
  // of throwing. Absence is a valid outcome here, so the pointer is tested and the code itself is
  // not needed.
  const json::value* found = written.find_pointer(param.pointer, error);
  if (param.expected.empty()) {
    // The message is evaluated only when the expectation fails, which means found is not null, so
    // dereferencing it here is valid.
    EXPECT_EQ(found, nullptr) << json::serialize(*found);
  } else {
    // Prints the whole migrated snapshot, as there is no found value to show. It is fatal because
    // the next line dereferences the pointer.
    ASSERT_NE(found, nullptr) << json::serialize(written);
    // Compares JSON values, not spelling: spacing in the expected text does not matter, and
    // Boost.JSON treats two objects as equal whatever the order of their members. Array order does
    // count.
    EXPECT_EQ(*found, json::parse(param.expected)) << json::serialize(*found);
  }
}

// A value of the wrong kind is never an error at this level: the member falls back to its default
// or is left out. For templateId only a positive whole number counts, so 816 stays while 0, -3,
// 8.5 and the text "816" all leave it absent. The stored version is ignored, so 7 is written as 1.
const std::vector<MemberCase> TOP_LEVEL_CASES{
        MemberCase{"storeNameKept", R"("storeName":"Da Gino")", "/storeName", R"("Da Gino")"},
        MemberCase{"storeNameOfWrongKindDefaults", R"("storeName":["x"])", "/storeName", R"("Negozio")"},
        MemberCase{"storePlanKept", R"("storePlan":"Primo piano")", "/storePlan", R"("Primo piano")"},
        MemberCase{"avatarKept", R"("storeAvatarUrl":"https://x/y.png")", "/storeAvatarUrl", R"("https://x/y.png")"},
        MemberCase{"avatarNullAbsent", R"("storeAvatarUrl":null)", "/storeAvatarUrl", ""},
        MemberCase{"templateIdKept", R"("templateId":816)", "/templateId", "816"},
        MemberCase{"templateIdZeroAbsent", R"("templateId":0)", "/templateId", ""},
        MemberCase{"templateIdNegativeAbsent", R"("templateId":-3)", "/templateId", ""},
        MemberCase{"templateIdFractionAbsent", R"("templateId":8.5)", "/templateId", ""},
        MemberCase{"templateIdTextAbsent", R"("templateId":"816")", "/templateId", ""},
        MemberCase{"versionAlwaysOne", R"("version":7)", "/version", "1"},
        MemberCase{"unknownMemberDropped", R"("customer":"x")", "/customer", ""},
        MemberCase{"updatedAtKept", R"("updatedAt":"2025-01-02T03:04:05.000Z")", "/updatedAt",
                   R"("2025-01-02T03:04:05.000Z")"}
};
// The lambda puts the case name in place of the running index, giving names such as
// TopLevel/MigratedMember.FollowsItsRule/storeNameKept, which can be filtered on and do not shift
// when rows are added.
INSTANTIATE_TEST_SUITE_P(TopLevel, MigratedMember, ::testing::ValuesIn(TOP_LEVEL_CASES),
                         [](const auto& info) { return info.param.name; });

// Items that are not objects are removed before the list is tested for being empty. So
// "repartos":[1,"x"] counts as empty and the legacy "categories" list is used, giving
// [{"id":"c"}]. The built-in department with the empty id appears when neither list offers
// anything. Departments that are objects are not checked further: {"id":"a"} stays without label
// or icon, and the unknown member "order" survives.
const std::vector<MemberCase> DEPARTMENTS_CASES{
        MemberCase{"emptyRepartosGetNessunReparto", R"("repartos":[])", "/repartos",
                   R"([{"id":"","label":"Nessun reparto","icon":"📍"}])"},
        MemberCase{"repartosNotAListGetNessunReparto", R"("repartos":{"id":"x"})", "/repartos",
                   R"([{"id":"","label":"Nessun reparto","icon":"📍"}])"},
        MemberCase{"repartosWithoutObjectsCountAsEmpty", R"("repartos":[1,"x"],"categories":[{"id":"c"}])",
                   "/repartos", R"([{"id":"c"}])"},
        MemberCase{"categoriesWhenNoRepartos", R"("categories":[{"id":"bakery","label":"Pane","icon":"🥖"}])",
                   "/repartos", R"([{"id":"bakery","label":"Pane","icon":"🥖"}])"},
        MemberCase{"repartosWinOverCategories", R"("repartos":[{"id":"a"}],"categories":[{"id":"b"}])", "/repartos",
                   R"([{"id":"a"}])"},
        MemberCase{"departmentKeptAsStored", R"("repartos":[{"icon":"x","id":"a","order":3,"label":"A"}])",
                   "/repartos/0", R"({"id":"a","label":"A","icon":"x","order":3})"},
        MemberCase{"noCategoriesMemberWritten", R"("categories":[{"id":"b"}])", "/categories", ""}
};
INSTANTIATE_TEST_SUITE_P(Departments, MigratedMember, ::testing::ValuesIn(DEPARTMENTS_CASES),
                         [](const auto& info) { return info.param.name; });

// The choice between the new and the legacy catalogue is made for the whole object, and the two
// are never merged: with both present, "old" does not appear beside "new". The fallback happens
// when productsByReparto is not an object, for example an array. Inside the chosen catalogue, a
// department whose value is not a list keeps its key with an empty list, while single items that
// are not objects disappear.
const std::vector<MemberCase> CATALOGUE_CASES{
        MemberCase{"productsByCategoryBecomeProductsByReparto", R"("productsByCategory":{"a":[{"id":"p","name":"N"}]})",
                   "/productsByReparto", R"({"a":[{"id":"p","name":"N"}]})"},
        MemberCase{"productsByRepartoWinOverLegacy",
                   R"("productsByCategory":{"old":[{"id":"o"}]},"productsByReparto":{"new":[{"id":"n"}]})",
                   "/productsByReparto", R"({"new":[{"id":"n"}]})"},
        MemberCase{"productsByRepartoNotAnObjectFallsBack",
                   R"("productsByReparto":[{"id":"x"}],"productsByCategory":{"old":[{"id":"o"}]})",
                   "/productsByReparto", R"({"old":[{"id":"o"}]})"},
        MemberCase{"departmentOrderKept", R"("productsByReparto":{"z":[],"a":[],"":[]})", "/productsByReparto",
                   R"({"z":[],"a":[],"":[]})"},
        MemberCase{"departmentNotAListIsEmpty", R"("productsByReparto":{"a":{"id":"p"},"b":null})",
                   "/productsByReparto", R"({"a":[],"b":[]})"},
        MemberCase{"itemsThatAreNotProductsDropped", R"("productsByReparto":{"a":[1,null,[],{"id":"p"}]})",
                   "/productsByReparto/a", R"([{"id":"p"}])"},
        MemberCase{"noProductsByCategoryWritten", R"("productsByCategory":{"a":[]})", "/productsByCategory", ""}
};
INSTANTIATE_TEST_SUITE_P(Catalogue, MigratedMember, ::testing::ValuesIn(CATALOGUE_CASES),
                         [](const auto& info) { return info.param.name; });

// Each case is one product in department "a"; the expectation is the migrated product.
const std::vector<MemberCase> PRODUCTS_CASES{
        MemberCase{"priceOriginalDefaultsToPrice", R"("productsByReparto":{"a":[{"id":"p","price":"3,49 €"}]})",
                   "/productsByReparto/a/0", R"({"id":"p","price":"3,49 €","priceOriginal":"3,49 €"})"},
        MemberCase{"storedPriceOriginalKept",
                   R"("productsByReparto":{"a":[{"id":"p","price":"3,49 €","priceOriginal":"3,99 €"}]})",
                   "/productsByReparto/a/0", R"({"id":"p","price":"3,49 €","priceOriginal":"3,99 €"})"},
        MemberCase{"noPriceNoPriceOriginal", R"("productsByReparto":{"a":[{"id":"p","name":"N"}]})",
                   "/productsByReparto/a/0", R"({"id":"p","name":"N"})"},
        MemberCase{"priceTypeSaleDropped", R"("productsByReparto":{"a":[{"id":"p","priceType":"sale"}]})",
                   "/productsByReparto/a/0", R"({"id":"p"})"},
        MemberCase{"priceTypePromoKept", R"("productsByReparto":{"a":[{"id":"p","priceType":"promo"}]})",
                   "/productsByReparto/a/0", R"({"id":"p","priceType":"promo"})"},
        MemberCase{"priceTypeDefaultKept", R"("productsByReparto":{"a":[{"id":"p","priceType":"default"}]})",
                   "/productsByReparto/a/0", R"({"id":"p","priceType":"default"})"},
        MemberCase{"emptyPriceChangedAtDropped", R"("productsByReparto":{"a":[{"id":"p","priceChangedAt":""}]})",
                   "/productsByReparto/a/0", R"({"id":"p"})"},
        MemberCase{"preferredDeviceTypeTrimmed",
                   R"("productsByReparto":{"a":[{"id":"p","preferredDeviceType":" ESL-29BWR\u00a0"}]})",
                   "/productsByReparto/a/0", R"({"id":"p","preferredDeviceType":"ESL-29BWR"})"},
        MemberCase{"blankPreferredDeviceTypeDropped",
                   R"("productsByReparto":{"a":[{"id":"p","preferredDeviceType":"  "}]})", "/productsByReparto/a/0",
                   R"({"id":"p"})"},
        MemberCase{"emptyAttributesDropped", R"("productsByReparto":{"a":[{"id":"p","attributes":{}}]})",
                   "/productsByReparto/a/0", R"({"id":"p"})"},
        MemberCase{"attributesNotAnObjectDropped", R"("productsByReparto":{"a":[{"id":"p","attributes":["x"]}]})",
                   "/productsByReparto/a/0", R"({"id":"p"})"},
        MemberCase{"attributesKeptAsReceived",
                   R"("productsByReparto":{"a":[{"id":"p","attributes":{"z":"1","a":2,"n":null}}]})",
                   "/productsByReparto/a/0", R"({"id":"p","attributes":{"z":"1","a":2,"n":null}})"},
        MemberCase{"textMembersStoredAsNumbersKeepTheirDigits",
                   R"("productsByReparto":{"a":[{"id":12,"ean":8051277182755,"price":3.5,"internalCode":7.0}]})",
                   "/productsByReparto/a/0",
                   R"({"id":"12","ean":"8051277182755","price":"3.5","internalCode":"7","priceOriginal":"3.5"})"},
        MemberCase{"textMembersOfOtherKindsCountAsMissing",
                   R"("productsByReparto":{"a":[{"id":"p","name":true,"ean":null,"img":{},"brand":["b"]}]})",
                   "/productsByReparto/a/0", R"({"id":"p"})"},
        MemberCase{"unknownProductMembersDropped",
                   R"("productsByReparto":{"a":[{"stock":3,"id":"p","category":"a","tagId":"t"}]})",
                   "/productsByReparto/a/0", R"({"id":"p"})"},
        MemberCase{"membersWrittenInTheSnapshotOrder",
                   R"("productsByReparto":{"a":[{"attributes":{"k":"v"},"priceType":"promo","price":"1","brand":"B","name":"N","id":"p"}]})",
                   "/productsByReparto/a/0",
                   R"({"id":"p","name":"N","price":"1","brand":"B","priceOriginal":"1","priceType":"promo","attributes":{"k":"v"}})"}
};
INSTANTIATE_TEST_SUITE_P(Products, MigratedMember, ::testing::ValuesIn(PRODUCTS_CASES),
                         [](const auto& info) { return info.param.name; });

// Labels are passed through almost as stored: an empty deviceType, the unknown member "note" and
// even a numeric productId survive, and only a missing productId is filled in, with null. Design
// templates are looser still. Their list is not filtered, so "odd" and 3 stay in it, whereas the
// label list drops items that are not objects.
const std::vector<MemberCase> PLAN_AND_LABELS_CASES{
        MemberCase{"eslTagsNotAListAreEmpty", R"("eslTags":{"id":"t"})", "/eslTags", "[]"},
        MemberCase{"eslTagsKeptAsStored",
                   R"("eslTags":[{"id":"t","eslCode":"E1","productId":"p","deviceType":"","template":"T","designTemplateId":"d","layoutKey":"k","note":1}])",
                   "/eslTags",
                   R"([{"id":"t","eslCode":"E1","productId":"p","deviceType":"","template":"T","designTemplateId":"d","layoutKey":"k","note":1}])"},
        MemberCase{"labelWithoutProductIdShowsNull", R"("eslTags":[{"id":"t","eslCode":"E1"}])", "/eslTags/0",
                   R"({"id":"t","eslCode":"E1","productId":null})"},
        MemberCase{"labelProductIdOfAnotherKindKept", R"("eslTags":[{"id":"t","productId":5}])", "/eslTags/0",
                   R"({"id":"t","productId":5})"},
        MemberCase{"itemsThatAreNotLabelsDropped", R"("eslTags":[null,"E1",{"id":"t"}])", "/eslTags",
                   R"([{"id":"t","productId":null}])"},
        MemberCase{"designTemplatesKeptExactly",
                   R"("designTemplates":[{"id":"d","form":{"fields":[]},"scale":0.75,"x":null},"odd",3])",
                   "/designTemplates", R"([{"id":"d","form":{"fields":[]},"scale":0.75,"x":null},"odd",3])"},
        MemberCase{"designTemplatesNotAListAreEmpty", R"("designTemplates":"x")", "/designTemplates", "[]"}
};
INSTANTIATE_TEST_SUITE_P(PlanAndLabels, MigratedMember, ::testing::ValuesIn(PLAN_AND_LABELS_CASES),
                         [](const auto& info) { return info.param.name; });

// Only the fixtures' department reference and the gondolas list are normalised. A category is used
// when repartoId is absent, and is removed when both exist. A missing gondolas list becomes [],
// but doors are not added, so a plan without doors remains distinguishable from one with an empty
// list.
const std::vector<MemberCase> PLAN_CASES{
        MemberCase{"categoryOnlyBecomesRepartoId", R"("plan":{"gondolas":[{"id":"g","category":"bakery"}]})",
                   "/plan/gondolas/0", R"({"id":"g","repartoId":"bakery"})"},
        MemberCase{"repartoIdWinsOverCategory",
                   R"("plan":{"gondolas":[{"id":"g","repartoId":"dairy","category":"bakery"}]})", "/plan/gondolas/0",
                   R"({"id":"g","repartoId":"dairy"})"},
        MemberCase{"neitherGivesNoRepartoId", R"("plan":{"gondolas":[{"id":"g","label":"G"}]})", "/plan/gondolas/0",
                   R"({"id":"g","label":"G"})"},
        MemberCase{"missingGondolasAreEmptyAndNoDoorsAdded", R"("plan":{"planWidth":960})", "/plan",
                   R"({"planWidth":960,"gondolas":[]})"},
        MemberCase{"otherPlanMembersKept", R"("plan":{"zoom":2,"gondolas":[],"doors":[],"meta":{"a":1}})", "/plan",
                   R"({"zoom":2,"gondolas":[],"doors":[],"meta":{"a":1}})"}
};
INSTANTIATE_TEST_SUITE_P(Plan, MigratedMember, ::testing::ValuesIn(PLAN_CASES),
                         [](const auto& info) { return info.param.name; });

TEST(MigrateSnapshot, PlanAndFixtureMembersKeepTheirStoredOrder) {
  // The legacy category sits between label and id on purpose, to show that the renamed member
  // takes the old one's place instead of moving to the end.
  const std::string plan =
      R"({"zoom":2,"planHeight":640,"gondolas":[{"label":"F","category":"frutta","id":"g","cx":1}],"version":1})";
  const auto snapshot = migrateText(snapshotWith(R"("plan":)" + plan));
  ASSERT_TRUE(snapshot);
  // Works on the written text because order is the point here, and comparing JSON objects as
  // values would not see it.
  const std::string written = writeSnapshotText(*snapshot);
  // Searches for the plan alone, so changes to other defaults do not touch this test. The closing
  // brace and comma in the fragment make sure nothing was appended to the plan.
  EXPECT_NE(written.find(R"("plan":{"zoom":2,"planHeight":640,"gondolas":[{"label":"F","repartoId":"frutta","id":"g","cx":1}],"version":1},)"),
            std::string::npos)
      << written;
}

// Numbers are taken as cents and rounded, while texts are read as prices: 349.6 gives 350 and
// "1,29 €" gives 129. Halves go towards positive infinity, so 2.5 gives 3 and -2.5 gives -2. The
// value 0.49999999999999994 must give 0; adding 0.5 and taking the floor would give 1, because the
// sum rounds up to 1.0 in a double. Unreadable text still counts as an entry of 0, but other kinds
// are dropped, and a queue left with no entries is not written at all.
const std::vector<MemberCase> QUEUE_CASES{
        MemberCase{"numbersRoundedTextsReadOthersDropped",
                   R"("enqueuedPrices":{"p1":349.6,"p2":"1,29 €","p3":true,"p4":null,"p5":{}})", "/enqueuedPrices",
                   R"({"p1":350,"p2":129})"},
        MemberCase{"halvesRoundUpwards", R"("enqueuedPrices":{"a":2.5,"b":-2.5,"c":0.49999999999999994})",
                   "/enqueuedPrices", R"({"a":3,"b":-2,"c":0})"},
        MemberCase{"unreadableTextIsZero", R"("enqueuedPrices":{"p":"gratis"})", "/enqueuedPrices", R"({"p":0})"},
        MemberCase{"centsBeyond64BitsKept", R"("enqueuedPrices":{"p":1e30,"q":18446744073709551615,"r":5})",
                   "/enqueuedPrices", R"({"p":1e+30,"q":18446744073709551616,"r":5})"},
        MemberCase{"emptyQueueAbsent", R"("enqueuedPrices":{})", "/enqueuedPrices", ""},
        MemberCase{"queueWithNothingUsableAbsent", R"("enqueuedPrices":{"p":false})", "/enqueuedPrices", ""},
        MemberCase{"queueNotAnObjectAbsent", R"("enqueuedPrices":[1,2])", "/enqueuedPrices", ""}
};
INSTANTIATE_TEST_SUITE_P(Queue, MigratedMember, ::testing::ValuesIn(QUEUE_CASES),
                         [](const auto& info) { return info.param.name; });

// A profile stands or falls with tagType, width and height: a blank tagType, a size of 0 or 0.5,
// or a size given as text removes the whole profile, while a fractional 10.5 is kept. The
// remaining members are judged one by one, and a missing or wrong kind gets its default without
// harming the rest, so "bpp":"4" becomes 2 instead of being read as 4.
const std::vector<MemberCase> DEVICE_PROFILES_CASES{
        MemberCase{"onlyTheRequiredMembersGetDefaults",
                   R"("deviceProfiles":[{"tagType":"ESL-35BWRY","width":384,"height":184}])", "/deviceProfiles",
                   R"([{"tagType":"ESL-35BWRY","width":384,"height":184,"colorMode":"bwry","bpp":2,"scanOrder":"columnUp","bitOrder":"msbFirst","packetHeader":[],"bleWriteService":"","safeMarginPx":8}])"},
        MemberCase{"widthZeroDropped", R"("deviceProfiles":[{"tagType":"A","width":0,"height":10}])",
                   "/deviceProfiles", "[]"},
        MemberCase{"heightBelowOneDropped", R"("deviceProfiles":[{"tagType":"A","width":10,"height":0.5}])",
                   "/deviceProfiles", "[]"},
        MemberCase{"sizeAsTextDropped", R"("deviceProfiles":[{"tagType":"A","width":"10","height":10}])",
                   "/deviceProfiles", "[]"},
        MemberCase{"blankTagTypeDropped", R"("deviceProfiles":[{"tagType":" ","width":10,"height":10}])",
                   "/deviceProfiles", "[]"},
        MemberCase{"tagTypeTrimmed", R"("deviceProfiles":[{"tagType":" A ","width":10,"height":10}])",
                   "/deviceProfiles/0/tagType", R"("A")"},
        MemberCase{"wrongKindsDefaulted",
                   R"("deviceProfiles":[{"tagType":"A","width":10,"height":10,"colorMode":1,"bpp":"4","scanOrder":null,"bitOrder":[],"packetHeader":"01","bleWriteService":false,"safeMarginPx":"8"}])",
                   "/deviceProfiles/0",
                   R"({"tagType":"A","width":10,"height":10,"colorMode":"bwry","bpp":2,"scanOrder":"columnUp","bitOrder":"msbFirst","packetHeader":[],"bleWriteService":"","safeMarginPx":8})"},
        MemberCase{"packetHeaderConvertedLikeJavaScript",
                   R"("deviceProfiles":[{"tagType":"A","width":10,"height":10,"packetHeader":[1,"2"," 3 ","0x1f","0b11","0o7","","1e2",2.5,"2.5","x",true,false,null,{},"Infinity",-4]}])",
                   "/deviceProfiles/0/packetHeader", "[1,2,3,31,3,7,0,100,1,0,0,-4]"},
        MemberCase{"unknownProfileMembersDropped",
                   R"("deviceProfiles":[{"vendor":"x","tagType":"A","width":10.5,"height":10}])",
                   "/deviceProfiles/0/vendor", ""},
        MemberCase{"fractionalSizeKept", R"("deviceProfiles":[{"tagType":"A","width":10.5,"height":10}])",
                   "/deviceProfiles/0/width", "10.5"},
        MemberCase{"notAListIsEmpty", R"("deviceProfiles":{"tagType":"A","width":10,"height":10})",
                   "/deviceProfiles", "[]"}
};
// The packetHeader case follows JavaScript's Number() and then keeps whole finite results only. "
// 3 " gives 3, "0x1f" 31, "0b11" 3, "0o7" 7, "1e2" 100; the empty text, false and null give 0, and
// true gives 1. Dropped are 2.5 and "2.5" as fractions, "x" and {} as not a number, and
// "Infinity". Seventeen items thus leave twelve, and -4 shows that negative values pass.
INSTANTIATE_TEST_SUITE_P(DeviceProfiles, MigratedMember, ::testing::ValuesIn(DEVICE_PROFILES_CASES),
                         [](const auto& info) { return info.param.name; });

// The template number is taken from externalTemplateId, then the legacy armorId, then the store's
// own templateId, then 815. With "templateId":901 and a bare template the result is 901; a text
// such as "12" is not converted and ends at 815 here. Names and tag types are trimmed before the
// test for blank, so "  " gets the default. Further members such as layout are kept, and a
// template without an id is not given one.
const std::vector<MemberCase> ESL_TEMPLATES_CASES{
        MemberCase{"legacyNameAndArmorId", R"("eslTemplates":[{"name":"Quendel Design","armorId":12}])",
                   "/eslTemplates", R"([{"name":"ESL-35 Product","externalTemplateId":12,"tagType":"ESL-35BWRY"}])"},
        MemberCase{"externalIdWinsOverArmorId",
                   R"("eslTemplates":[{"name":"T","externalTemplateId":3,"armorId":12}])", "/eslTemplates/0",
                   R"({"name":"T","externalTemplateId":3,"tagType":"ESL-35BWRY"})"},
        MemberCase{"storeTemplateIdIsTheDefault", R"("templateId":901,"eslTemplates":[{"name":"T"}])",
                   "/eslTemplates/0/externalTemplateId", "901"},
        MemberCase{"otherwise815", R"("eslTemplates":[{"name":"T"}])", "/eslTemplates/0/externalTemplateId", "815"},
        MemberCase{"externalIdOfWrongKindDefaults", R"("eslTemplates":[{"externalTemplateId":"12"}])",
                   "/eslTemplates/0/externalTemplateId", "815"},
        MemberCase{"blankNameIsTheDefaultTemplate", R"("eslTemplates":[{"name":"  "}])", "/eslTemplates/0/name",
                   R"("ESL-35 Product")"},
        MemberCase{"nameTrimmed", R"("eslTemplates":[{"name":" Promo "}])", "/eslTemplates/0/name", R"("Promo")"},
        MemberCase{"tagTypeTrimmed", R"("eslTemplates":[{"tagType":" ESL-29BWR "}])", "/eslTemplates/0/tagType",
                   R"("ESL-29BWR")"},
        MemberCase{"blankTagTypeDefaults", R"("eslTemplates":[{"tagType":" "}])", "/eslTemplates/0/tagType",
                   R"("ESL-35BWRY")"},
        MemberCase{"furtherMembersKept", R"("eslTemplates":[{"layout":{"rows":2},"id":"t","name":"T"}])",
                   "/eslTemplates/0",
                   R"({"id":"t","name":"T","externalTemplateId":815,"tagType":"ESL-35BWRY","layout":{"rows":2}})"},
        MemberCase{"emptyListStaysEmpty", R"("eslTemplates":[])", "/eslTemplates", "[]"},
        MemberCase{"notAListIsEmpty", R"("eslTemplates":{"name":"T"})", "/eslTemplates", "[]"}
};
INSTANTIATE_TEST_SUITE_P(EslTemplates, MigratedMember, ::testing::ValuesIn(ESL_TEMPLATES_CASES),
                         [](const auto& info) { return info.param.name; });

TEST(MigrateSnapshot, StoreIdStoredAsNumberKeepsItsDigits) {
  // Written out in full because snapshotWith already sets a text storeId.
  const auto snapshot = migrateText(R"({"storeId":42,"plan":{}})");
  ASSERT_TRUE(snapshot);
  // Reads the struct field directly, showing that the number became text during the migration and
  // not when written out.
  EXPECT_EQ(snapshot->storeId, "42");
}

// ---------------------------------------------------------------- new ids

TEST(MigrateSnapshot, ProductsWithoutIdGetDistinctNewIds) {
  // Covers both ways an id can be lacking, missing and empty, and spreads the products over two
  // departments so that ids must differ across lists as well as within one.
  const auto snapshot =
      migrateText(snapshotWith(R"("productsByReparto":{"a":[{"name":"A"},{"name":"B","id":""}],"b":[{"name":"C"}]})"));
  ASSERT_TRUE(snapshot);
  std::vector<std::string> ids;
  for (const auto& [repartoId, list] : *snapshot->productsByReparto) {
    for (const auto& product : *list) ids.push_back(product->id);
  }
  // All three ids share this prefix, since the migration runs with a single NOW_MS; whatever makes
  // them distinct must come after it.
  const std::string prefix = "prod-" + toBase36(NOW_MS) + "-";
  // Fatal, because the comparisons below index the vector up to 2.
  ASSERT_EQ(ids.size(), 3u);
  for (const auto& id : ids) EXPECT_THAT(id, ::testing::StartsWith(prefix));
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  // The third pair needs its own check: the first and last id could be equal even though both
  // differ from the middle one.
  EXPECT_NE(ids[0], ids[2]);
}

}  // namespace
}  // namespace lumaro::store
