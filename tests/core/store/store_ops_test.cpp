// Store operations as the service receives them: every kind read and written
// back, the errors of a bad batch, the kind groups and the failure texts.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <functional>
#include <set>

#include "core/protocol/api_error.h"
#include "core/store/store_ops.h"
#include "core/store/store_ops_errors.h"

namespace lumaro::store {
namespace {

// ---------------------------------------------------------------- JSON form

// One operation of each kind, written as the program writes it: `op` first,
// members in their described order, optional members only when present.
const std::vector<std::string> EVERY_KIND = {
    R"({"op":"patchProduct","productId":"p1","repartoId":"r1","patch":{"price":"2,00 €","priceChangedAt":null}})",
    R"({"op":"enqueuePrice","productId":"p1","cents":349})",
    R"({"op":"dequeuePrice","productId":"p1"})",
    R"({"op":"addProduct","repartoId":"r1","product":{"id":"p1","name":"MELE","ean":"801","price":"2,49 €","img":"","priceOriginal":"2,49 €","attributes":{"origine":"IT"}}})",
    R"({"op":"deleteProduct","productId":"p1"})",
    R"({"op":"moveProductToReparto","productId":"p1","fromRepartoId":"r1","toRepartoId":"r2"})",
    R"({"op":"importProductsCatalog","rows":[{"ean":"801","name":"MELE","price":"2,49 €","brand":"Val","imageUrl":"https://i/1.png","repartoLabel":"Frutta","attributes":{"peso":"1kg"},"eslCode":"E1","tagDeviceType":"ESL-29BWR"},{"ean":"802","name":"PERE","price":"1,99 €"}]})",
    R"({"op":"replaceProductCatalog","productsByReparto":{"":[],"r1":[{"id":"p1","name":"MELE","priceOriginal":"1,00 €"}]}})",
    R"({"op":"clearAllProducts"})",
    R"({"op":"addEslTag","tag":{"id":"t1","eslCode":"E1","productId":null,"deviceType":"ESL-35BWRY","template":"ESL-35 Product","battery":80}})",
    R"({"op":"updateEslTag","tagId":"t1","patch":{"template":null,"eslCode":"E2"}})",
    R"({"op":"assignEslTag","tagId":"t1","productId":"p1"})",
    R"({"op":"unassignEslTag","tagId":"t1"})",
    R"({"op":"deleteEslTag","tagId":"t1"})",
    R"({"op":"deleteEslTags","tagIds":["t1","t2"]})",
    R"({"op":"upsertProductDevice","productId":"p1","eslCode":"E1","deviceType":"ESL-29BWR","template":"Promo","designTemplateId":"d1","newTagId":"tag-1"})",
    R"({"op":"importEslTags","rows":[{"eslCode":"E1","tagType":"ESL-35BWRY"}],"deviceTypeFilter":"ESL-35BWRY"})",
    R"({"op":"replacePlan","plan":{"version":1,"planSource":"svg-import@1","planWidth":960,"planHeight":640,"gondolas":[{"id":"g1","type":"gondola","cx":10.5,"repartoId":"r1"}],"doors":[]}})",
    R"({"op":"addReparto","reparto":{"id":"r1","label":"Frutta","icon":"🍎"}})",
    R"({"op":"updateReparto","repartoId":"r1","patch":{"label":"Frutta fresca"}})",
    R"({"op":"deleteReparto","repartoId":"r1"})",
    R"({"op":"updateStoreInfo","patch":{"storeName":"Bottega","storeAvatarUrl":null,"templateId":"815"}})",
};

// Takes each sample through reader and writer and back. The text comparison pins the order of
// members, which the JSON comparison ignores, while the JSON comparison shows that the direct JSON
// form agrees with the text form.
TEST(StoreOpJson, EveryKindReadsAndWritesBackTheSameText) {
  // Ties the table to the variant: a new alternative in StoreOp without a sample here stops the
  // test at once.
  ASSERT_EQ(EVERY_KIND.size(), std::variant_size_v<StoreOp>);
  std::set<std::string_view> kinds;
  for (const auto& text : EVERY_KIND) {
    const auto read = readStoreOp(boost::json::parse(text));
    // Has to be an ASSERT, because front() below is undefined on the empty list that a refused
    // operation leaves.
    ASSERT_TRUE(read.ok()) << text << ": " << read.error;
    // Collected to show that no sample repeats a kind. With the count equal to the variant's size,
    // a repeated kind would mean that another one is untested.
    kinds.insert(storeOpKind(read.ops.front()));
    EXPECT_EQ(storeOpToText(read.ops.front()), text);
    EXPECT_EQ(storeOpToJson(read.ops.front()), boost::json::parse(text));
    // Read again: equal by content, although the shared parts are new.
    EXPECT_EQ(readStoreOp(boost::json::parse(text)).ops.front(), read.ops.front()) << text;
  }
  // Fails when two samples share a kind, as the set would then be smaller than the table.
  EXPECT_EQ(kinds.size(), EVERY_KIND.size());
}

// An optional member given as null is read as absent and is not written back, and the unknown
// member "extra" is dropped. This differs from null inside a patch, such as "priceChangedAt":null
// or "template":null in the samples above, which is kept and written back.
TEST(StoreOpJson, OptionalMembersAreLeftOutNeverNull) {
  const auto read = readStoreOps(boost::json::parse(
      R"([{"op":"deleteProduct","productId":"p1","repartoId":null,"extra":true},
          {"op":"importProductsCatalog","rows":[{"ean":"1","name":"A","price":"1","brand":null,"attributes":null}]},
          {"op":"upsertProductDevice","productId":"p1","eslCode":"E1","deviceType":null,"template":"T","newTagId":null}])"));
  ASSERT_TRUE(read.ok()) << read.error;
  // The whole text is compared, so a stray null, a kept unknown member or a changed order of
  // members would each show.
  EXPECT_EQ(storeOpsToText(read.ops),
            R"([{"op":"deleteProduct","productId":"p1"},{"op":"importProductsCatalog","rows":[{"ean":"1","name":"A","price":"1"}]},)"
            R"({"op":"upsertProductDevice","productId":"p1","eslCode":"E1","template":"T"}])");
}

// Changes one thing at a time and expects inequality. The opposite case, equal content in
// separately read operations, is covered by the round trip above.
TEST(StoreOpJson, EqualityLooksAtEveryMember) {
  const auto a = readStoreOp(boost::json::parse(EVERY_KIND[0])).ops.front();
  auto b = a;
  // Clears only the optional department of the copy; product and patch stay the same, so the
  // difference must come from that member.
  std::get<ops::PatchProduct>(b).repartoId.reset();
  EXPECT_FALSE(a == b);
  // The two plans differ in one width only, which shows that replacePlan is compared by what the
  // plan holds.
  const auto plan1 = readStoreOp(boost::json::parse(R"({"op":"replacePlan","plan":{"planWidth":1}})")).ops.front();
  const auto plan2 = readStoreOp(boost::json::parse(R"({"op":"replacePlan","plan":{"planWidth":2}})")).ops.front();
  EXPECT_FALSE(plan1 == plan2);
  // Operations of different kinds are unequal whatever they contain.
  EXPECT_FALSE(a == plan1);
}

// The json must be well formed, since boost::json::parse throws on anything else before the reader
// is reached. The error is compared word for word.
struct BadBatch {
  std::string json;
  std::string error;
};

class ReadStoreOpsError : public ::testing::TestWithParam<BadBatch> {};

// One bad operation refuses the whole batch. In the renameStore case the operations at 0 and 1 are
// valid, yet the list comes back empty, so a caller cannot apply half a batch by mistake.
TEST_P(ReadStoreOpsError, NamesTheOperationAndTheMember) {
  const auto read = readStoreOps(boost::json::parse(GetParam().json));
  EXPECT_EQ(read.error, GetParam().error);
  EXPECT_TRUE(read.ops.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadStoreOpsError,
    ::testing::Values(
        BadBatch{R"({"ops":[]})", "ops: expected an array of operations"},
        BadBatch{"[1]", "ops[0]: expected an object"},
        BadBatch{"[{}]", "ops[0]: missing op"},
        BadBatch{R"([{"op":5}])", "ops[0]: op must be a string"},
        BadBatch{R"([{"op":"clearAllProducts"},{"op":"clearAllProducts"},{"op":"renameStore"}])",
                 "ops[2]: unknown operation \"renameStore\""},
        BadBatch{R"([{"op":"patchProduct","patch":{}}])", "ops[0]: patchProduct: needs productId"},
        BadBatch{R"([{"op":"patchProduct","productId":5,"patch":{}}])", "ops[0]: patchProduct: productId must be a string"},
        BadBatch{R"([{"op":"patchProduct","productId":"p","patch":[]}])", "ops[0]: patchProduct: patch must be an object"},
        BadBatch{R"([{"op":"enqueuePrice","productId":"p","cents":1.5}])", "ops[0]: enqueuePrice: cents must be a whole number"},
        BadBatch{R"([{"op":"enqueuePrice","productId":"p","cents":"100"}])", "ops[0]: enqueuePrice: cents must be a whole number"},
        BadBatch{R"([{"op":"addProduct","repartoId":"r","product":{"name":"x"}}])",
                 "ops[0]: addProduct: product.id must be a non-empty string"},
        BadBatch{R"([{"op":"replaceProductCatalog","productsByReparto":{"a":[{"id":"x"},{"name":"y"}]}}])",
                 "ops[0]: replaceProductCatalog: productsByReparto.a[1].id must be a non-empty string"},
        BadBatch{R"([{"op":"replaceProductCatalog","productsByReparto":{"a":{}}}])",
                 "ops[0]: replaceProductCatalog: productsByReparto.a must be an array"},
        BadBatch{R"([{"op":"deleteEslTags","tagIds":["t",1]}])", "ops[0]: deleteEslTags: tagIds[1] must be a string"},
        BadBatch{R"([{"op":"importProductsCatalog","rows":[{"ean":"1","name":"x"}]}])",
                 "ops[0]: importProductsCatalog: rows[0] needs price"},
        BadBatch{R"([{"op":"importProductsCatalog","rows":[{"ean":"1","name":"x","price":"1","attributes":{"a":2}}]}])",
                 "ops[0]: importProductsCatalog: rows[0].attributes.a must be a string"},
        BadBatch{R"([{"op":"importEslTags","rows":[{"eslCode":"1"}]}])", "ops[0]: importEslTags: rows[0] needs tagType"},
        BadBatch{R"([{"op":"updateReparto","repartoId":"r","patch":{"label":3}}])",
                 "ops[0]: updateReparto: patch.label must be a string"},
        BadBatch{R"([{"op":"updateStoreInfo","patch":{"storeAvatarUrl":5}}])",
                 "ops[0]: updateStoreInfo: patch.storeAvatarUrl must be a string"},
        BadBatch{R"([{"op":"addReparto","reparto":{"label":"x"}}])", "ops[0]: addReparto: reparto.id must be a string"},
        BadBatch{R"([{"op":"addEslTag","tag":{"id":""}}])", "ops[0]: addEslTag: tag.id must be a non-empty string"},
        BadBatch{R"([{"op":"replacePlan","plan":[]}])", "ops[0]: replacePlan: plan must be an object"},
        BadBatch{R"([{"op":"upsertProductDevice","productId":"p"}])", "ops[0]: upsertProductDevice: needs eslCode"},
        BadBatch{R"([{"op":"upsertProductDevice","productId":"p","eslCode":"E","deviceType":5}])",
                 "ops[0]: upsertProductDevice: deviceType must be a string"},
        BadBatch{R"([{"op":"updateStoreInfo"}])", "ops[0]: updateStoreInfo: needs patch"},
        BadBatch{R"([{"op":"enqueuePrice","productId":"p","cents":-250}])",
                 "ops[0]: enqueuePrice: cents must be whole cents from 0 to 99999999999"},
        BadBatch{R"([{"op":"enqueuePrice","productId":"p","cents":100000000000}])",
                 "ops[0]: enqueuePrice: cents must be whole cents from 0 to 99999999999"},
        BadBatch{R"([{"op":"patchProduct","productId":"p","patch":{"price":"-2,50 €"}}])",
                 "ops[0]: patchProduct: patch.price must be a price from 0 to 999.999.999,99 €"},
        BadBatch{R"([{"op":"addProduct","repartoId":"r","product":{"id":"x","priceOriginal":"1.000.000.000"}}])",
                 "ops[0]: addProduct: product.priceOriginal must be a price from 0 to 999.999.999,99 €"}));

// The same errors in the users' words, for the service's answers.
TEST(ReadStoreOps, SaysWhatIsWrongInItalianToo) {
  // Each pair is a batch and the Italian reason for its refusal. The position, the kind and the
  // member path stay as they are in the English error; only the words around them change.
  for (const auto& [text, reason] : std::vector<std::pair<std::string, std::string>>{
           {R"([{"op":"enqueuePrice","productId":"p","cents":1.5}])", "ops[0]: enqueuePrice: cents deve essere un numero intero"},
           {R"([{"op":"patchProduct","patch":{}}])", "ops[0]: patchProduct: manca productId"},
           {R"([{"op":"deleteEslTags","tagIds":["t",1]}])", "ops[0]: deleteEslTags: tagIds[1] deve essere un testo"},
           {R"([{"op":"renameStore"}])", "ops[0]: operazione sconosciuta \"renameStore\""},
           {R"([{"op":"enqueuePrice","productId":"p","cents":-1}])",
            "ops[0]: enqueuePrice: cents deve essere un numero intero di centesimi da 0 a 99999999999"}}) {
    EXPECT_EQ(readStoreOps(boost::json::parse(text)).reason, reason) << text;
  }
  // An accepted batch leaves the reason empty.
  EXPECT_EQ(readStoreOps(boost::json::parse(R"([{"op":"clearAllProducts"}])")).reason, "");
}

// ---------------------------------------------------------------- kinds

TEST(StoreLiveKinds, AreEveryOperationKindPutAndPendingIntegrationPrices) {
  // Putting the list into a set means that the count below is of distinct kinds.
  std::set<std::string_view> kinds(STORE_LIVE_KINDS.begin(), STORE_LIVE_KINDS.end());
  // 24 is the 22 operation kinds of the samples plus put and integrationPricesPending. Adding an
  // operation changes this number along with the sample table.
  EXPECT_EQ(kinds.size(), 24u);
  for (const auto& text : EVERY_KIND) {
    const auto op = readStoreOp(boost::json::parse(text)).ops.front();
    // Asks with the kind that storeOpKind gives, so a spelling that differs between the operation
    // and the list of live kinds fails here.
    EXPECT_TRUE(isStoreLiveKind(storeOpKind(op))) << text;
  }
  EXPECT_TRUE(isStoreLiveKind("put"));
  EXPECT_TRUE(isStoreLiveKind("integrationPricesPending"));
  // Unknown and empty kinds are refused, so the check does not simply accept any text.
  EXPECT_FALSE(isStoreLiveKind("renameStore"));
  EXPECT_FALSE(isStoreLiveKind(""));
}

// An empty group means that none of the predicates may claim the kind. This holds for
// patchProduct, the two price queue operations and put.
TEST(StoreKindGroups, SortEachKindIntoItsNotice) {
  struct Row {
    std::string_view kind;
    std::string_view group;
  };
  // Holds all 24 live kinds. Nothing compares the rows with STORE_LIVE_KINDS, so a new kind must
  // be added here by hand.
  const std::vector<Row> rows = {
      {"addProduct", "catalog"},       {"deleteProduct", "catalog"},          {"moveProductToReparto", "catalog"},
      {"importProductsCatalog", "catalog"}, {"replaceProductCatalog", "catalog"}, {"clearAllProducts", "catalog"},
      {"addEslTag", "tag"},            {"updateEslTag", "tag"},               {"assignEslTag", "tag"},
      {"unassignEslTag", "tag"},       {"deleteEslTag", "tag"},               {"deleteEslTags", "tag"},
      {"upsertProductDevice", "tag"},  {"importEslTags", "tag"},              {"replacePlan", "plan"},
      {"addReparto", "reparto"},       {"updateReparto", "reparto"},          {"deleteReparto", "reparto"},
      {"updateStoreInfo", "storeInfo"}, {"integrationPricesPending", "integration"},
      {"patchProduct", ""},            {"enqueuePrice", ""},                  {"dequeuePrice", ""},
      {"put", ""}};
  for (const auto& [kind, group] : rows) {
    // Every predicate is asked about every row, not only about its own group. A kind claimed by
    // two groups, or by the wrong one, therefore fails: importEslTags must be true for tags and
    // false for the catalogue, although it is an import.
    EXPECT_EQ(isCatalogKind(kind), group == "catalog") << kind;
    EXPECT_EQ(isTagKind(kind), group == "tag") << kind;
    EXPECT_EQ(isPlanKind(kind), group == "plan") << kind;
    EXPECT_EQ(isRepartoKind(kind), group == "reparto") << kind;
    EXPECT_EQ(isStoreInfoKind(kind), group == "storeInfo") << kind;
    EXPECT_EQ(isIntegrationPricesPendingKind(kind), group == "integration") << kind;
  }
  // One pending kind anywhere in the list is enough; here it comes second, after put.
  const std::vector<std::string> withPending = {"put", "integrationPricesPending"};
  const std::vector<std::string> without = {"put", "patchProduct"};
  EXPECT_TRUE(hasIntegrationPricesPending(withPending));
  EXPECT_FALSE(hasIntegrationPricesPending(without));
}

// The kind alone decides: both imports ask for a resync even with no rows, and one import is
// enough in a batch of other operations. clearAllProducts does not ask for one, although it
// changes the whole catalogue.
TEST(OpsNeedServerResync, OnlyWhenTheBatchHoldsAnImport) {
  // Drops the reader's error, so a mistyped batch would look like an empty one and answer false.
  const auto batch = [](std::string_view json) { return readStoreOps(boost::json::parse(json)).ops; };
  EXPECT_FALSE(opsNeedServerResync(batch("[]")));
  EXPECT_FALSE(opsNeedServerResync(batch(R"([{"op":"clearAllProducts"},{"op":"dequeuePrice","productId":"p"}])")));
  EXPECT_TRUE(opsNeedServerResync(batch(R"([{"op":"clearAllProducts"},{"op":"importProductsCatalog","rows":[]}])")));
  EXPECT_TRUE(opsNeedServerResync(batch(R"([{"op":"importEslTags","rows":[]}])")));
}

// ---------------------------------------------------------------- failure texts

struct FailureCase {
  // Becomes part of the test's name through the lambda at the end of the table. GoogleTest accepts
  // only letters, digits and underscores there, and each name must be unique.
  std::string name;
  // Throws when called, so that each case can raise its own exception type inside the test's try
  // block.
  std::function<void()> raise;
  bool unavailable;
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. The case is then printed by its name.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StoreOpsFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StoreOpsFailure, IsWordedForTheUser) {
  // The exception is caught by reference to its base, which keeps its real type. That matters
  // because an ApiError and a plain runtime_error with similar texts are judged differently.
  try {
    GetParam().raise();
    // Reached only if raise returns normally; without it such a case would pass with nothing
    // checked.
    FAIL() << "nothing raised";
  } catch (const std::exception& error) {
    EXPECT_EQ(isStoreOpsUnavailable(error), GetParam().unavailable);
    EXPECT_EQ(storeOpsUserMessage(error), GetParam().message);
  }
}

const std::string UNAVAILABLE(STORE_OPS_UNAVAILABLE_MESSAGE);

// Status 404 means unavailable whatever the text. Otherwise the whole message of an ApiError must
// be "not found", ignoring case, outer blanks and the spacing between the words: "  Not   Found\n"
// and "NOTFOUND" count, but "Product not found" does not and is shown as it is. A plain
// runtime_error saying "not found" is not taken as unavailable either. Blank or empty messages are
// replaced by a general text.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreOpsFailure,
    ::testing::Values(
        FailureCase{"Status404", [] { throw protocol::ApiError("Errore 404", 404); }, true, UNAVAILABLE},
        FailureCase{"NotFoundText", [] { throw protocol::ApiError("  Not   Found\n", 500); }, true, UNAVAILABLE},
        FailureCase{"NotFoundWithoutSpace", [] { throw protocol::ApiError("NOTFOUND", 0); }, true, UNAVAILABLE},
        FailureCase{"NotFoundInsideASentence", [] { throw protocol::ApiError("Product not found", 409); }, false,
                    "Product not found"},
        FailureCase{"OtherApiError", [] { throw protocol::ApiError("Revisione non aggiornata", 409); }, false,
                    "Revisione non aggiornata"},
        FailureCase{"BlankMessage", [] { throw protocol::ApiError("  ", 500); }, false, "Salvataggio non riuscito"},
        FailureCase{"NotAnApiError", [] { throw std::runtime_error("not found"); }, false, "not found"},
        FailureCase{"EmptyPlainError", [] { throw std::runtime_error(""); }, false, "Salvataggio non riuscito"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumaro::store
