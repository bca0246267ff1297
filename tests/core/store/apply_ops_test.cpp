// Applying store operations to the client's copy: every kind's effect, and
// the batch rules (input untouched, untouched parts shared, a batch equal to
// its operations applied one by one).
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <random>
#include <set>

#include "core/store/apply_ops.h"
#include "core/store/snapshot_json.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace fixtures;

// One row of the tables below: a JSON batch and the views of the small fixture store that it
// should alter. An empty map states that the batch leaves all views as they were.
struct ApplyCase {
  std::string name;
  std::string ops;
  // The keys name views such as "catalogue", "tags", "queue" or "product:p1". An object that
  // should be gone is written as "none".
  std::map<std::string, std::string> changes;  // views that differ from the shop's
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const ApplyCase& c, std::ostream* out) { *out << c.name; }

class ApplyOps : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyOps, ChangesExactlyWhatTheOperationsSay) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  const StoreSnapshot after = applySnapshotOpsLocal(shop, opsFrom(GetParam().ops), NOW_MS);
  expectChanges(shop, after, GetParam().changes);
  // The time is checked apart from the views because it moves even when all operations of the
  // batch are skipped.
  EXPECT_EQ(after.updatedAt, NOW_ISO);
}

// A freed label keeps productId as an explicit null and does not lose the member. Its device type
// and template stay as they were.
const std::string TAG1_FREE = R"({"id":"t1","eslCode":"E1","productId":null,"deviceType":"ESL-35BWRY","template":"ESL-35 Product"})";
const std::string TAG3_FREE = R"({"id":"t3","eslCode":"e3","productId":null})";
// The fixture's plan keeps its stored member order; members an operation adds follow.
const std::string PLAN_PREFIX = R"({"planWidth":960,"planHeight":640,"doors":[],"gondolas":[)";

// Changing a queued price keeps its place, so p1 stays ahead in "p1=300 p2=199"; dequeuing it
// first sends it to the end, "p2=199 p1=300". A new price for p2 leaves priceOriginal at "1,99 €",
// whereas an added product takes its own price as the original. In the last case p1 has already
// moved to pane, so the patch hinting at frutta still finds it and the second p1 is refused, while
// p2 can be added again because it was deleted just before. Replacing the catalogue frees even the
// label of p1, whose id survives, but keeps its queue entry.
INSTANTIATE_TEST_SUITE_P(
    Products, ApplyOps,
    ::testing::Values(
        ApplyCase{"PatchWithHint",
                  R"([{"op":"patchProduct","productId":"p2","repartoId":"frutta",
                       "patch":{"price":"2,10 €","priceChangedAt":"2026-01-01T00:00:00.000Z"}}])",
                  {{"product:p2",
                    R"({"id":"p2","name":"PERE","ean":"802","price":"2,10 €","priceOriginal":"1,99 €","priceChangedAt":"2026-01-01T00:00:00.000Z"})"}}},
        ApplyCase{"PatchWithAWrongHintStillFindsTheProduct",
                  R"([{"op":"patchProduct","productId":"p1","repartoId":"pane","patch":{"name":"MELE ROSSE"}}])",
                  {{"product:p1", R"({"id":"p1","name":"MELE ROSSE","ean":"801","price":"2,49 €","brand":"Val","priceOriginal":"2,49 €"})"}}},
        ApplyCase{"PatchClearsNullMembersAndKeepsWhatTheSnapshotKeeps",
                  R"([{"op":"patchProduct","productId":"p1","patch":{"brand":null,"ean":8001,"priceType":"sale",
                       "priceOriginal":null,"preferredDeviceType":"  ESL-29BWR ","attributes":{},"id":"p9","stock":3}}])",
                  {{"product:p1", R"({"id":"p1","name":"MELE","ean":"8001","price":"2,49 €","priceOriginal":"2,49 €","preferredDeviceType":"ESL-29BWR"})"}}},
        ApplyCase{"PatchOfAMissingProductIsSkipped",
                  R"([{"op":"patchProduct","productId":"p7","patch":{"name":"X"}}])", {}},
        ApplyCase{"EnqueueAndDequeue",
                  R"([{"op":"enqueuePrice","productId":"p2","cents":199},{"op":"enqueuePrice","productId":"p1","cents":300},
                      {"op":"dequeuePrice","productId":"p3"},{"op":"dequeuePrice","productId":"p7"}])",
                  {{"queue", "p1=300 p2=199"}}},
        // Entries leave before the queue is copied; the copy keeps what left gone.
        ApplyCase{"DequeuedThenEnqueuedAgainGoesLast",
                  R"([{"op":"dequeuePrice","productId":"p1"},{"op":"enqueuePrice","productId":"p2","cents":199},
                      {"op":"enqueuePrice","productId":"p1","cents":300},{"op":"dequeuePrice","productId":"p3"}])",
                  {{"queue", "p2=199 p1=300"}}},
        ApplyCase{"ChangeAfterAnotherEntryLeft",
                  R"([{"op":"dequeuePrice","productId":"p1"},{"op":"enqueuePrice","productId":"p3","cents":130}])",
                  {{"queue", "p3=130"}}},
        ApplyCase{"DequeueEveryEntry",
                  R"([{"op":"dequeuePrice","productId":"p3"},{"op":"dequeuePrice","productId":"p1"},
                      {"op":"dequeuePrice","productId":"p3"}])",
                  {{"queue", ""}}},
        ApplyCase{"AddAppendsToTheDepartment",
                  R"([{"op":"addProduct","repartoId":"frutta","product":{"id":"p9","name":"KIWI","price":"3,00 €"}}])",
                  {{"catalogue", R"({"":["p0"],"frutta":["p1","p2","p9"],"pane":["p3"]})"},
                   {"product:p9", R"({"id":"p9","name":"KIWI","price":"3,00 €","priceOriginal":"3,00 €"})"}}},
        ApplyCase{"AddCreatesAMissingDepartmentLast",
                  R"([{"op":"addProduct","repartoId":"bibite","product":{"id":"p9","name":"COLA"}}])",
                  {{"catalogue", R"({"":["p0"],"frutta":["p1","p2"],"pane":["p3"],"bibite":["p9"]})"},
                   {"product:p9", R"({"id":"p9","name":"COLA"})"}}},
        ApplyCase{"AddOfAnIdThatExistsElsewhereIsSkipped",
                  R"([{"op":"addProduct","repartoId":"pane","product":{"id":"p1","name":"DOPPIO"}}])", {}},
        ApplyCase{"DeleteUnbindsItsLabelAndDequeues",
                  R"([{"op":"deleteProduct","productId":"p1"}])",
                  {{"catalogue", R"({"":["p0"],"frutta":["p2"],"pane":["p3"]})"},
                   {"product:p1", "none"},
                   {"tags", "t1>- t2>- t3>p3"},
                   {"tag:t1", TAG1_FREE},
                   {"queue", "p3=120"}}},
        ApplyCase{"DeleteOfAMissingProductStillDequeuesIt",
                  R"([{"op":"enqueuePrice","productId":"p7","cents":5},{"op":"deleteProduct","productId":"p7","repartoId":"pane"}])",
                  {}},
        ApplyCase{"MoveAppendsToTheTarget",
                  R"([{"op":"moveProductToReparto","productId":"p2","fromRepartoId":"frutta","toRepartoId":"pane"}])",
                  {{"catalogue", R"({"":["p0"],"frutta":["p1"],"pane":["p3","p2"]})"}}},
        ApplyCase{"MoveWithinItsDepartmentIsSkipped",
                  R"([{"op":"moveProductToReparto","productId":"p2","toRepartoId":"frutta"}])", {}},
        ApplyCase{"MoveToANewDepartmentKeepsTheEmptyList",
                  R"([{"op":"moveProductToReparto","productId":"p0","fromRepartoId":"","toRepartoId":"bibite"}])",
                  {{"catalogue", R"({"":[],"frutta":["p1","p2"],"pane":["p3"],"bibite":["p0"]})"}}},
        ApplyCase{"ClearAllEmptiesCatalogueLabelsAndQueue",
                  R"([{"op":"clearAllProducts"}])",
                  {{"catalogue", "{}"},
                   {"product:p0", "none"},
                   {"product:p1", "none"},
                   {"product:p2", "none"},
                   {"product:p3", "none"},
                   {"tags", "t1>- t2>- t3>-"},
                   {"tag:t1", TAG1_FREE},
                   {"tag:t3", TAG3_FREE},
                   {"queue", ""}}},
        ApplyCase{"ReplaceCatalogueFreesOldLabelsAndDropsQueueEntriesOfGoneProducts",
                  R"([{"op":"replaceProductCatalog","productsByReparto":{"nuovo":[
                        {"id":"p1","name":"MELE","price":"2,49 €"},{"id":"p8","name":"UVA","price":"4,00 €"}]}}])",
                  {{"catalogue", R"({"nuovo":["p1","p8"]})"},
                   {"product:p0", "none"},
                   {"product:p2", "none"},
                   {"product:p3", "none"},
                   {"product:p1", R"({"id":"p1","name":"MELE","price":"2,49 €","priceOriginal":"2,49 €"})"},
                   {"product:p8", R"({"id":"p8","name":"UVA","price":"4,00 €","priceOriginal":"4,00 €"})"},
                   {"tags", "t1>- t2>- t3>-"},
                   {"tag:t1", TAG1_FREE},
                   {"tag:t3", TAG3_FREE},
                   {"queue", "p1=249"}}},
        ApplyCase{"ImportsHaveNoLocalEffect",
                  R"([{"op":"importProductsCatalog","rows":[{"ean":"900","name":"NUOVO","price":"1,00 €"}]},
                      {"op":"importEslTags","rows":[{"eslCode":"E50","tagType":"ESL-35BWRY"}]}])",
                  {}},
        ApplyCase{"BatchSeesItsOwnEarlierChanges",
                  R"([{"op":"moveProductToReparto","productId":"p1","toRepartoId":"pane"},
                      {"op":"patchProduct","productId":"p1","repartoId":"frutta","patch":{"name":"MELE ROSSE"}},
                      {"op":"addProduct","repartoId":"frutta","product":{"id":"p1","name":"COPIA"}},
                      {"op":"deleteProduct","productId":"p2"},
                      {"op":"addProduct","repartoId":"","product":{"id":"p2","name":"PERE"}}])",
                  {{"catalogue", R"({"":["p0","p2"],"frutta":[],"pane":["p3","p1"]})"},
                   {"product:p1", R"({"id":"p1","name":"MELE ROSSE","ean":"801","price":"2,49 €","brand":"Val","priceOriginal":"2,49 €"})"},
                   {"product:p2", R"({"id":"p2","name":"PERE"})"}}}),
    [](const auto& info) { return info.param.name; });

// A product holds one label: assigning t2 to p1 frees t1, and t2 takes template, design id and
// layout from the design for its type. An upsert trims its code and ignores case, so " E3 " finds
// "e3" and moves t3 from p3 to p1. A code no label has, such as E9, is written onto the label p1
// already holds, which keeps its id. If the product has no label, one is made, named by the
// trimmed newTagId or else by "tag-local-" and the clock in milliseconds. In an update, null
// removes a member and the id cannot be changed.
INSTANTIATE_TEST_SUITE_P(
    Labels, ApplyOps,
    ::testing::Values(
        ApplyCase{"AddSkipsAnExistingId",
                  R"([{"op":"addEslTag","tag":{"id":"t4","eslCode":"E4","productId":null}},
                      {"op":"addEslTag","tag":{"id":"t1","eslCode":"X"}}])",
                  {{"tags", "t1>p1 t2>- t3>p3 t4>-"}, {"tag:t4", R"({"id":"t4","eslCode":"E4","productId":null})"}}},
        ApplyCase{"UpdateOverwritesAndNullRemoves",
                  R"([{"op":"updateEslTag","tagId":"t2","patch":{"eslCode":"E2B","template":null,"battery":80,"productId":"p2","id":"zz"}}])",
                  {{"tags", "t1>p1 t2>p2 t3>p3"},
                   {"tag:t2", R"({"id":"t2","eslCode":"E2B","productId":"p2","deviceType":"ESL-29BWR","battery":80})"}}},
        ApplyCase{"AssignTakesTheOperationalDesignAndFreesTheProductsOtherLabel",
                  R"([{"op":"assignEslTag","tagId":"t2","productId":"p1"}])",
                  {{"tags", "t1>- t2>p1 t3>p3"},
                   {"tag:t1", TAG1_FREE},
                   {"tag:t2", R"({"id":"t2","eslCode":"E2","productId":"p1","deviceType":"ESL-29BWR","template":"Promo 29","designTemplateId":"d29c","layoutKey":"promo"})"}}},
        ApplyCase{"AssignWithoutADesignOfTheTypeSetsOnlyTheProduct",
                  R"([{"op":"addEslTag","tag":{"id":"t5","eslCode":"E5","deviceType":"ESL-99"}},
                      {"op":"assignEslTag","tagId":"t5","productId":"p2"}])",
                  {{"tags", "t1>p1 t2>- t3>p3 t5>p2"},
                   {"tag:t5", R"({"id":"t5","eslCode":"E5","productId":"p2","deviceType":"ESL-99"})"}}},
        ApplyCase{"AssignOfAMissingLabelIsSkipped", R"([{"op":"assignEslTag","tagId":"t9","productId":"p1"}])", {}},
        ApplyCase{"UnassignAndDelete",
                  R"([{"op":"unassignEslTag","tagId":"t1"},{"op":"deleteEslTag","tagId":"t2"},
                      {"op":"deleteEslTags","tagIds":["t3","t9"]}])",
                  {{"tags", "t1>-"}, {"tag:t1", TAG1_FREE}, {"tag:t2", "none"}, {"tag:t3", "none"}}},
        ApplyCase{"UpsertWithAnEmptyCodeUnbindsTheCurrentLabel",
                  R"([{"op":"upsertProductDevice","productId":"p1","eslCode":"  "}])",
                  {{"tags", "t1>- t2>- t3>p3"}, {"tag:t1", TAG1_FREE}}},
        ApplyCase{"UpsertOfAnotherProductsCodeMovesThatLabelHere",
                  R"([{"op":"upsertProductDevice","productId":"p1","eslCode":" E3 "}])",
                  {{"tags", "t1>- t2>- t3>p1"},
                   {"tag:t1", TAG1_FREE},
                   {"tag:t3", R"({"id":"t3","eslCode":"e3","productId":"p1","deviceType":"ESL-35BWRY","template":"Default 35","designTemplateId":"d35","layoutKey":"l35"})"}}},
        ApplyCase{"UpsertOfANewCodeRecodesTheCurrentLabelWithThePreferredDesign",
                  R"([{"op":"upsertProductDevice","productId":"p1","eslCode":"E9","deviceType":"ESL-29BWR","designTemplateId":"d29f"}])",
                  {{"tag:t1", R"({"id":"t1","eslCode":"E9","productId":"p1","deviceType":"ESL-29BWR","template":"Factory 29","designTemplateId":"d29f"})"}}},
        ApplyCase{"UpsertOfANewCodeWithoutLabelMakesOne",
                  R"([{"op":"upsertProductDevice","productId":"p2","eslCode":"E7","deviceType":"ESL-99","template":"Mio","newTagId":" tag-n1 "}])",
                  {{"tags", "t1>p1 t2>- t3>p3 tag-n1>p2"},
                   {"tag:tag-n1", R"({"id":"tag-n1","eslCode":"E7","productId":"p2","deviceType":"ESL-99","template":"Mio"})"}}},
        ApplyCase{"UpsertWithoutANewTagIdNamesTheLabelByTheClock",
                  R"([{"op":"upsertProductDevice","productId":"p0","eslCode":"E8"}])",
                  {{"tags", "t1>p1 t2>- t3>p3 tag-local-1767225600000>p0"},
                   {"tag:tag-local-1767225600000",
                    R"({"id":"tag-local-1767225600000","eslCode":"E8","productId":"p0","deviceType":"ESL-35BWRY","template":"Default 35","designTemplateId":"d35","layoutKey":"l35"})"}}}),
    [](const auto& info) { return info.param.name; });

// A plan always ends up with gondolas and doors as arrays: the object and the 7 both turn into [].
// Renaming frutta trims the label, ignores the empty icon and carries the new label to fixtures g1
// and g3. Deleting it appends p1 and p2 after p0 in the department with the empty id, and its
// fixtures take their own ids as labels. In the store info a blank name keeps "Bottega", but a
// blank plan name becomes "Piano del negozio". The template id "12.9" is cut to 12, while "0",
// "abc" and -4 leave 900 in place.
INSTANTIATE_TEST_SUITE_P(
    StoreParts, ApplyOps,
    ::testing::Values(
        ApplyCase{"ReplacePlan", R"([{"op":"replacePlan","plan":{"planWidth":100,"planHeight":50,"gondolas":[{"id":"x"}]}}])",
                  {{"plan", R"({"planWidth":100,"planHeight":50,"gondolas":[{"id":"x"}],"doors":[]})"}}},
        ApplyCase{"ReplacePlanWithFixturesThatAreNotAList",
                  R"([{"op":"replacePlan","plan":{"planWidth":100,"gondolas":{"x":1},"doors":7}}])",
                  {{"plan", R"({"planWidth":100,"gondolas":[],"doors":[]})"}}},
        ApplyCase{"AddRepartoSkipsAnExistingId",
                  R"([{"op":"addReparto","reparto":{"id":"bibite","label":"Bibite","icon":"🥤"}},
                      {"op":"addReparto","reparto":{"id":"frutta","label":"Doppio"}}])",
                  {{"repartos", R"([{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"},{"id":"pane","label":"Pane","icon":"🥖"},{"id":"bibite","label":"Bibite","icon":"🥤"}])"}}},
        ApplyCase{"UpdateRepartoRenamesItAndItsFixtures",
                  R"([{"op":"updateReparto","repartoId":"frutta","patch":{"label":"  Frutta fresca ","icon":""}}])",
                  {{"repartos", R"([{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta fresca","icon":"🍎"},{"id":"pane","label":"Pane","icon":"🥖"}])"},
                   {"plan", PLAN_PREFIX + R"({"id":"g1","repartoId":"frutta","label":"Frutta fresca","icon":"🍎"},{"id":"g2","repartoId":"pane","label":"Pane","icon":"🥖"},{"id":"g3","repartoId":"frutta","label":"Frutta fresca","icon":"🍎"}]})"}}},
        ApplyCase{"UpdateRepartoWithAnEmptyPatchChangesNothing",
                  R"([{"op":"updateReparto","repartoId":"frutta","patch":{}}])", {}},
        ApplyCase{"UpdateOfAMissingRepartoIsSkipped",
                  R"([{"op":"updateReparto","repartoId":"bibite","patch":{"label":"Bibite"}}])", {}},
        ApplyCase{"DeleteRepartoMovesItsProductsAndFreesItsFixtures",
                  R"([{"op":"deleteReparto","repartoId":"frutta"}])",
                  {{"repartos", R"([{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"pane","label":"Pane","icon":"🥖"}])"},
                   {"catalogue", R"({"":["p0","p1","p2"],"pane":["p3"]})"},
                   {"plan", PLAN_PREFIX + R"({"id":"g1","repartoId":"","label":"g1","icon":"🍎"},{"id":"g2","repartoId":"pane","label":"Pane","icon":"🥖"},{"id":"g3","repartoId":"","label":"g3"}]})"}}},
        ApplyCase{"StoreInfoKeepsBlankNamesAndBadTemplateIds",
                  R"([{"op":"updateStoreInfo","patch":{"storeName":"  ","storePlan":" ","templateId":"0"}},
                      {"op":"updateStoreInfo","patch":{"templateId":"abc"}},
                      {"op":"updateStoreInfo","patch":{"templateId":-4}}])",
                  {{"info", "Bottega|Piano del negozio|https://img.example/logo.png|900"}}},
        ApplyCase{"StoreInfoSetsTrimmedNamesTruncatedIdAndRemovesTheLogo",
                  R"([{"op":"updateStoreInfo","patch":{"storeName":" Nuova ","storePlan":" Terra ","storeAvatarUrl":null,"templateId":"12.9"}}])",
                  {{"info", "Nuova|Terra|-|12"}}},
        ApplyCase{"StoreInfoSetsALogoAndANumericId",
                  R"([{"op":"updateStoreInfo","patch":{"storeAvatarUrl":"https://img.example/new.png","templateId":815}}])",
                  {{"info", "Bottega|Piano terra|https://img.example/new.png|815"}}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- batch rules

// A store of random departments, products, labels and queue entries, and a
// batch of random operations over its ids (and some that do not exist).
struct RandomStore {
  StoreSnapshot snapshot;
  std::vector<StoreOp> ops;
};

// The seed fixes the store and the batch together, so the seed printed by a failing test is enough
// to rebuild both.
RandomStore randomStore(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Ids go up to p59 while the store gets p0 to p49, so about one in six names a product that is
  // missing. Labels go up to t29 against 25 in the store, and departments up to r5 against five.
  const auto productId = [&] { return "p" + std::to_string(pick(60)); };
  const auto tagId = [&] { return "t" + std::to_string(pick(30)); };
  const auto repartoId = [&] { return "r" + std::to_string(pick(6)); };

  // The two fixtures stand in r1 and r2, so renaming or deleting those departments also has to
  // change the plan.
  boost::json::object store{{"storeId", "s"}, {"plan", boost::json::parse(R"({"gondolas":[{"id":"g1","repartoId":"r1"},{"id":"g2","repartoId":"r2"}]})")}};
  boost::json::array repartos;
  boost::json::object catalogue;
  for (int r = 0; r < 5; ++r) {
    repartos.push_back(boost::json::object{{"id", "r" + std::to_string(r)}, {"label", "R" + std::to_string(r)}});
    // The empty array has to exist before products are dealt out: operator[] would create a null
    // for a missing key, and as_array throws on a null. It also keeps a department that gets no
    // product in the catalogue.
    catalogue["r" + std::to_string(r)] = boost::json::array();
  }
  for (int p = 0; p < 50; ++p) {
    catalogue["r" + std::to_string(pick(5))].as_array().push_back(
        boost::json::object{{"id", "p" + std::to_string(p)}, {"name", "N" + std::to_string(p)}, {"price", "1,00 €"}});
  }
  boost::json::array tags;
  for (int t = 0; t < 25; ++t) {
    boost::json::object tag{{"id", "t" + std::to_string(t)}, {"eslCode", "C" + std::to_string(t)}};
    // About a third of the labels are free. The others may share a product or name one that the
    // store lacks, so deletions meet products with no label, one label or several.
    tag["productId"] = pick(3) == 0 ? boost::json::value(nullptr) : boost::json::value(productId());
    tags.push_back(std::move(tag));
  }
  boost::json::object queue;
  // Ten draws give at most ten entries, because a repeated id overwrites the earlier price.
  for (int q = 0; q < 10; ++q) queue[productId()] = pick(500);
  store["repartos"] = std::move(repartos);
  store["productsByReparto"] = std::move(catalogue);
  store["eslTags"] = std::move(tags);
  store["enqueuedPrices"] = std::move(queue);
  // A single design, for the type that an upsert without a device type ends up with in the label
  // table above.
  store["designTemplates"] = boost::json::parse(R"([{"id":"d","name":"Default","tagType":"ESL-35BWRY"}])");

  boost::json::array batch;
  // Batches have 1 to 40 operations, so very short ones are covered as well.
  const int count = 1 + pick(40);
  for (int i = 0; i < count; ++i) {
    boost::json::object op;
    // The ids are drawn without regard to earlier operations. A batch can thus patch a product it
    // has deleted, add one that exists or move one into a department it has removed, and the
    // outcome depends on the order.
    switch (pick(14)) {
      case 0: op = {{"op", "patchProduct"}, {"productId", productId()}, {"repartoId", repartoId()}, {"patch", {{"price", "2,00 €"}, {"brand", nullptr}}}}; break;
      case 1: op = {{"op", "enqueuePrice"}, {"productId", productId()}, {"cents", pick(900)}}; break;
      case 2: op = {{"op", "dequeuePrice"}, {"productId", productId()}}; break;
      case 3: op = {{"op", "addProduct"}, {"repartoId", repartoId()}, {"product", {{"id", productId()}, {"name", "new"}}}}; break;
      case 4: op = {{"op", "deleteProduct"}, {"productId", productId()}}; break;
      case 5: op = {{"op", "deleteProduct"}, {"productId", productId()}, {"repartoId", repartoId()}}; break;
      case 6: op = {{"op", "moveProductToReparto"}, {"productId", productId()}, {"toRepartoId", repartoId()}}; break;
      case 7: op = {{"op", "assignEslTag"}, {"tagId", tagId()}, {"productId", productId()}}; break;
      // The codes are lower case against "C0" to "C24" in the store, so a match relies on ignoring
      // case, and numbers from 25 to 34 are new. The loop index gives a new label an id that no
      // other upsert of the batch uses and that does not depend on the clock.
      case 8: op = {{"op", "upsertProductDevice"}, {"productId", productId()}, {"eslCode", "c" + std::to_string(pick(35))}, {"newTagId", "n" + std::to_string(i)}}; break;
      case 9: op = {{"op", "deleteEslTag"}, {"tagId", tagId()}}; break;
      case 10: op = {{"op", "deleteReparto"}, {"repartoId", repartoId()}}; break;
      case 11: op = {{"op", "updateReparto"}, {"repartoId", repartoId()}, {"patch", {{"label", "L"}}}}; break;
      case 12: op = {{"op", "updateEslTag"}, {"tagId", tagId()}, {"patch", {{"productId", productId()}}}}; break;
      // One in eight of these clears all products, roughly one operation in 112, so that most
      // batches keep a catalogue to work on.
      default: op = pick(8) == 0 ? boost::json::object{{"op", "clearAllProducts"}}
                                  : boost::json::object{{"op", "unassignEslTag"}, {"tagId", tagId()}};
    }
    batch.push_back(std::move(op));
  }
  // Store and batch both pass through text, so the tests work on what the real readers accept.
  return {snapshotFrom(boost::json::serialize(store)), opsFrom(boost::json::serialize(batch))};
}

// Checks the input in two ways: its written text shows a change of contents, and the pointers show
// a replaced part that would look equal as text.
TEST(ApplyBatch, NeverChangesItsInput) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const RandomStore store = randomStore(seed);
    const std::string before = writeSnapshotText(store.snapshot);
    // This copy of the shared pointer keeps the catalogue alive during the call, so an equal
    // address later really means the same object and not a new one in reused memory.
    const auto products = store.snapshot.productsByReparto;
    // The list pointers are gathered as well, since a list could be exchanged inside an unchanged
    // catalogue object.
    const std::vector<ProductListPtr> lists = [&] {
      std::vector<ProductListPtr> out;
      for (const auto& [key, list] : *products) out.push_back(list);
      return out;
    }();
    const auto after = applySnapshotOpsLocal(store.snapshot, store.ops, NOW_MS);
    ASSERT_EQ(writeSnapshotText(store.snapshot), before) << "seed " << seed;
    // The same parts, not equal copies: nothing was swapped behind the caller's back.
    ASSERT_EQ(store.snapshot.productsByReparto, products);
    // Position i in the catalogue must still hold the list that was there before the call, which
    // also fixes the order of the departments.
    for (std::size_t i = 0; i < lists.size(); ++i) ASSERT_EQ(products->entries()[i].second, lists[i]);
  }
}

TEST(ApplyBatch, EqualsItsOperationsAppliedOneByOne) {
  // One operation at a time takes the scanning lookups; a batch builds indexes.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const RandomStore store = randomStore(seed);
    StoreSnapshot stepwise = store.snapshot;
    // The span views the single operation without copying it. Each result becomes the next input,
    // so the intermediate snapshots are complete ones, whereas a batch may hold pending work
    // between its operations.
    for (const auto& op : store.ops) stepwise = applySnapshotOpsLocal(stepwise, std::span(&op, 1), NOW_MS);
    const auto batch = applySnapshotOpsLocal(store.snapshot, store.ops, NOW_MS);
    // Both sides are given the same NOW_MS, so the update time cannot make the texts differ.
    ASSERT_EQ(writeSnapshotText(batch), writeSnapshotText(stepwise)) << "seed " << seed;
  }
}

TEST(ApplyBatch, SharesEveryPartItDoesNotTouch) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  // The product is patched, deleted and replaced by p5 within frutta, so that list is the one part
  // that has to be rebuilt.
  const auto after = applySnapshotOpsLocal(
      shop, opsFrom(R"([{"op":"patchProduct","productId":"p2","patch":{"name":"X"}},{"op":"deleteProduct","productId":"p2"},{"op":"addProduct","repartoId":"frutta","product":{"id":"p5"}}])"),
      NOW_MS);
  EXPECT_EQ(catalogueView(after), R"({"":["p0"],"frutta":["p1","p5"],"pane":["p3"]})");
  // find returns a pointer to the stored shared pointer, so a single dereference compares
  // addresses. An equal copy of the list would fail here.
  EXPECT_EQ(*after.productsByReparto->find(""), *shop.productsByReparto->find(""));
  EXPECT_EQ(*after.productsByReparto->find("pane"), *shop.productsByReparto->find("pane"));
  EXPECT_EQ(after.plan, shop.plan);
  EXPECT_EQ(after.repartos, shop.repartos);
  EXPECT_EQ(after.designTemplates, shop.designTemplates);
  EXPECT_EQ(after.deviceProfiles, shop.deviceProfiles);
  EXPECT_EQ(after.eslTemplates, shop.eslTemplates);
  EXPECT_EQ(after.eslTags, shop.eslTags);  // p2 had no label
  // The deletion also tries to dequeue p2, which is not queued. Finding nothing must not cause the
  // queue to be copied.
  EXPECT_EQ(after.enqueuedPrices, shop.enqueuedPrices);
}

TEST(ApplyBatch, AChangedListSharesTheProductsItDidNotChange) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  const auto after =
      applySnapshotOpsLocal(shop, opsFrom(R"([{"op":"patchProduct","productId":"p1","patch":{"name":"X"}}])"), NOW_MS);
  // The first dereference reaches the shared pointer and the second the list. Both references stay
  // valid because shop and after live until the end of the test.
  const ProductList& before = **shop.productsByReparto->find("frutta");
  const ProductList& changed = **after.productsByReparto->find("frutta");
  ASSERT_EQ(changed.size(), 2u);
  // The elements are pointers as well, so this asks for a new product object and not merely for a
  // different name.
  EXPECT_NE(changed[0], before[0]);  // p1: a product of its own
  EXPECT_EQ(changed[0]->name, "X");
  // The old object must not have been edited in place, as the input snapshot still points to it.
  EXPECT_NE(before[0]->name, "X");
  EXPECT_EQ(changed[1], before[1]);  // p2: the very same product
}

TEST(ApplyBatch, AnEmptyBatchOnlyStampsTheTime) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  StoreSnapshot after = applySnapshotOpsLocal(shop, {}, NOW_MS);
  EXPECT_EQ(after.updatedAt, NOW_ISO);
  // Putting the old time back allows one comparison of the whole snapshot, which also covers
  // members that the other tests do not name.
  after.updatedAt = shop.updatedAt;
  EXPECT_EQ(after, shop);
}

// The products are collected from the snapshot itself, so the batch names what is really there and
// nothing else.
TEST(ApplyBatch, DeletingEveryProductInAnyOrderEmptiesTheStore) {
  const RandomStore store = randomStore(7);
  std::vector<StoreOp> deletes;
  std::set<std::string> ids;
  for (const auto& [key, list] : *store.snapshot.productsByReparto) {
    for (const auto& product : *list) {
      // The missing hint means that the product has to be found by its id alone.
      deletes.emplace_back(ops::DeleteProduct{product->id, std::nullopt});
      ids.insert(product->id);
    }
  }
  // The order comes from a generator with its own fixed seed, so neighbours in the batch are
  // usually not neighbours in a department.
  std::shuffle(deletes.begin(), deletes.end(), std::mt19937(3));
  const auto after = applySnapshotOpsLocal(store.snapshot, deletes, NOW_MS);
  // The departments stay as keys with empty lists. This differs from clearAllProducts, which
  // leaves an empty catalogue.
  EXPECT_EQ(catalogueView(after), R"({"r0":[],"r1":[],"r2":[],"r3":[],"r4":[]})");
  // Labels and queue entries of ids the store never had stay as they were.
  for (const auto& tag : *after.eslTags) EXPECT_FALSE(tag.productId && ids.contains(*tag.productId)) << *tag.id;
  // The queue is optional in a snapshot, so its presence is tested before it is read.
  if (after.enqueuedPrices) {
    for (const auto& [id, cents] : *after.enqueuedPrices) EXPECT_FALSE(ids.contains(id)) << id;
  }
}

TEST(ApplyBatch, ALongRunOfDeletionsThatFindsNothingSharesEverything) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  // Without this check the last comparison could succeed just because neither snapshot has a
  // queue.
  ASSERT_TRUE(shop.enqueuedPrices);
  std::vector<StoreOp> batch;
  // The ids x0 to x19 match no product, label or queue entry of the shop. Twenty deletions in a
  // row make the batch long without giving it anything to do.
  for (int i = 0; i < 20; ++i) batch.emplace_back(ops::DeleteProduct{"x" + std::to_string(i), std::nullopt});
  const auto after = applySnapshotOpsLocal(shop, batch, NOW_MS);
  // These compare shared parts by address, so a deletion pass that rebuilt equal lists would be
  // noticed.
  EXPECT_EQ(after.productsByReparto, shop.productsByReparto);
  EXPECT_EQ(after.eslTags, shop.eslTags);
  EXPECT_EQ(after.enqueuedPrices, shop.enqueuedPrices);
}

TEST(ApplyBatch, LongRunsOfDeletionsEqualTheirOperationsOneByOne) {
  // Runs this long take the one-pass deletion, unless an id they name is held
  // by two products (here, now and then, a copy of a product in another
  // department): then the hints decide and the run goes one by one.
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // This generator is separate from the one inside randomStore, so drawing the deletions here
    // does not alter the store or its operations.
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RandomStore store = randomStore(seed);
    // One seed in three gets a duplicated product, so both ways of handling a run are compared
    // with the stepwise result.
    if (seed % 3 == 0) {
      // Copying the catalogue copies the keys and the list pointers but not the products, and the
      // snapshot's own catalogue stays as it is until it is replaced below.
      auto catalogue = *store.snapshot.productsByReparto;
      // The first product of the second department is taken. If that department happens to be
      // empty there is no twin, and the seed runs like the others.
      const ProductPtr twin = catalogue.entries()[1].second->empty() ? nullptr : catalogue.entries()[1].second->front();
      if (twin) {
        // The stored lists are const, so the twin goes into a copy that then takes the place of
        // the third department's list. Both departments point to the very same product.
        ProductList copy = *catalogue.entries()[2].second;
        copy.push_back(twin);
        catalogue.insertOrAssign(catalogue.entries()[2].first, std::make_shared<const ProductList>(std::move(copy)));
        store.snapshot.productsByReparto = std::make_shared<const ProductsByReparto>(std::move(catalogue));
      }
    }
    // The long run is placed between the two halves of the random operations: with 7 of them, 3
    // come before and 4 after. The run therefore starts from an already changed state, and the
    // operations behind it have to see its result.
    std::vector<StoreOp> batch(store.ops.begin(), store.ops.begin() + static_cast<std::ptrdiff_t>(store.ops.size() / 2));
    // The run has 16 to 65 deletions over 60 possible ids, so it usually repeats some and names
    // some that are missing.
    for (int i = 16 + pick(50); i > 0; --i) {
      std::optional<std::string> hint;
      // About a third carry a hint from r0 to r5. Since r5 does not exist in the store and the
      // others are random, hints are mostly wrong, which matters where a twin makes the hint
      // decide.
      if (pick(3) == 0) hint = "r" + std::to_string(pick(6));
      batch.emplace_back(ops::DeleteProduct{"p" + std::to_string(pick(60)), hint});
    }
    batch.insert(batch.end(), store.ops.begin() + static_cast<std::ptrdiff_t>(store.ops.size() / 2), store.ops.end());

    StoreSnapshot stepwise = store.snapshot;
    // The stepwise side never sees more than one deletion at a time, so it cannot take the path
    // for long runs and serves as the expectation.
    for (const auto& op : batch) stepwise = applySnapshotOpsLocal(stepwise, std::span(&op, 1), NOW_MS);
    const std::string before = writeSnapshotText(store.snapshot);
    const auto together = applySnapshotOpsLocal(store.snapshot, batch, NOW_MS);
    ASSERT_EQ(writeSnapshotText(together), writeSnapshotText(stepwise)) << "seed " << seed;
    // The input is checked again because the twin makes two departments share one product, a
    // sharing that the earlier input test does not set up.
    ASSERT_EQ(writeSnapshotText(store.snapshot), before) << "seed " << seed;
  }
}

}  // namespace
}  // namespace lumaro::store
