// What catalogue and tag imports do to the shop. Products and labels made by
// an import get fresh ids, so the views here name products by EAN and labels
// by device code.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <set>

#include "core/store/import_effects.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace fixtures;

// Sends the rows through readStoreOp, so the tests import what the program would read from the
// same JSON. A failed read is reported without stopping the test and gives no rows, which keeps
// front() from being called on a result that may hold no op.
std::vector<import::ProductImportRow> productRows(std::string_view json) {
  const auto read = readStoreOp(boost::json::parse(R"({"op":"importProductsCatalog","rows":)" + std::string(json) + "}"));
  EXPECT_TRUE(read.ok()) << read.error;
  return read.ok() ? std::get<ops::ImportProductsCatalog>(read.ops.front()).rows : std::vector<import::ProductImportRow>{};
}

std::vector<import::TagImportRow> tagRows(std::string_view json) {
  const auto read = readStoreOp(boost::json::parse(R"({"op":"importEslTags","rows":)" + std::string(json) + "}"));
  EXPECT_TRUE(read.ok()) << read.error;
  return read.ok() ? std::get<ops::ImportEslTags>(read.ops.front()).rows : std::vector<import::TagImportRow>{};
}

const Product* productWithId(const StoreSnapshot& snapshot, std::string_view id) { return findProduct(snapshot, id); }

// Views by EAN and device code: "catalogue", "repartos", "labels" and
// "product:EAN" (the product without its id, which stays when it was known).
std::map<std::string, std::string> importViews(const StoreSnapshot& snapshot) {
  // One text per view, so that a case can name just the views it changes and a failure shows which
  // one differs. The snapshot must have productsByReparto, eslTags and repartos, and each label an
  // id, as they are read here without a check.
  std::map<std::string, std::string> out;
  std::string catalogue = "{";
  // Departments and products are written in stored order, so the view also fixes where an import
  // puts a new or moved product. A department left without products still shows, as "pane":[].
  for (const auto& [key, list] : *snapshot.productsByReparto) {
    catalogue += (catalogue.size() > 1 ? ",\"" : "\"") + key + "\":[";
    for (std::size_t i = 0; i < list->size(); ++i) catalogue += (i ? ",\"" : "\"") + (*list)[i]->ean.value_or("") + '"';
    catalogue += ']';
    for (const auto& shared : *list) {
      const Product& product = *shared;
      auto json = productToJson(product).as_object();
      // An id that does not start with "prod-" came with the fixture, and keeping it proves that
      // an update did not replace the product: 803 must still be p3. A fresh id cannot be
      // predicted and is left out.
      if (!product.id.starts_with("prod-")) json["knownId"] = product.id;
      // stable_erase keeps the other members in order. Plain erase may move the last member into
      // the gap, and these views are compared as text.
      json.stable_erase("id");
      out["product:" + product.ean.value_or("")] = boost::json::serialize(json);
    }
  }
  out["catalogue"] = catalogue + "}";
  std::string labels;
  for (const auto& tag : *snapshot.eslTags) {
    // "-" stands for a label without a product and also for one whose product is not in the
    // snapshot; "?" after the arrow is a bound product without an EAN.
    const Product* bound = tag.productId ? productWithId(snapshot, *tag.productId) : nullptr;
    labels += (labels.empty() ? "" : " ") + tag.eslCode.value_or("?") + ">" + (bound ? bound->ean.value_or("?") : "-");
    auto json = eslTagToJson(tag).as_object();
    json["id"] = tag.id->starts_with("tag-") ? std::string("new") : *tag.id;
    // The binding is already in "labels". Leaving it out here means that a case which only rebinds
    // a label changes that one view and no "label:" view.
    json.stable_erase("productId");
    out["label:" + tag.eslCode.value_or("?")] = boost::json::serialize(json);
  }
  out["labels"] = labels;
  out["repartos"] = boost::json::serialize(snapshotToJson(snapshot).at("repartos"));
  return out;
}

// One import into the shop fixture. The result counts are products added, updated and skipped, in
// that order: {1, 1, 0} is one row that made a product and one that updated it.
struct ProductImportCase {
  std::string name;
  std::string rows;
  ProductImportResult result;
  // Just the views that differ from the shop's; a view not listed here must come out unchanged.
  std::map<std::string, std::string> changes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping its members.
void PrintTo(const ProductImportCase& c, std::ostream* out) { *out << c.name; }

class ImportProducts : public ::testing::TestWithParam<ProductImportCase> {};

// Each case states the difference from the shop, and the test compares the complete views. A side
// effect on a product, label or department that the case does not mention therefore fails it too.
TEST_P(ImportProducts, MergesRowsByEan) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  const std::string before = writeSnapshotText(shop);
  const auto outcome = applyImportProductsToSnapshot(shop, productRows(GetParam().rows), NOW_MS);
  // Snapshots hold their products through shared pointers, so an import that edited a product in
  // place would change the shop it was given as well. The text taken before the call shows that it
  // did not.
  EXPECT_EQ(writeSnapshotText(shop), before);
  EXPECT_EQ(outcome.result, GetParam().result);
  auto expected = importViews(shop);
  // Replaces a view or adds one for a new product or label. It cannot take one away, so a case
  // cannot express that a product or label disappears.
  for (const auto& [name, text] : GetParam().changes) expected[name] = text;
  EXPECT_EQ(importViews(outcome.snapshot), expected);
  // Expected even when the only row is skipped, as in ABlankEanIsSkipped. An import without rows
  // is different: it returns the snapshot as it was, see NoRowsChangeNothing.
  EXPECT_EQ(outcome.snapshot.updatedAt, NOW_ISO);
  // An import writes prices into the catalogue directly and leaves the queued prices alone.
  EXPECT_EQ(queueView(outcome.snapshot), queueView(shop));
}

// The closing bracket is missing on purpose, so that a case can append the department it expects
// and close the array itself.
const std::string SHOP_REPARTOS =
    R"([{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"},{"id":"pane","label":"Pane","icon":"🥖"})";

// EANs, department labels and device codes match after trimming, and labels and codes also ignore
// case: " verdura " joins the "Verdura" made one row earlier, and "E3" finds the stored e3, which
// keeps its spelling. A row without a department moves a known product to "", as 801 shows. A
// product has one label at most: giving 801 the code E9 leaves E1 free, and giving 802 the code e1
// takes E1 from 801. Attributes merge by key, so {a:1, b:2} and then {b:3, c:4} give {a:1, b:3,
// c:4}.
INSTANTIATE_TEST_SUITE_P(
    Table, ImportProducts,
    ::testing::Values(
        ProductImportCase{"LabelsDifferingInCaseMakeOneNewDepartment",
                          R"([{"ean":"900","name":" KIWI ","price":"3,00 €","repartoLabel":"Verdura"},
                              {"ean":"901","name":"CAVOLO","price":"1,00 €","repartoLabel":" verdura ","brand":"Orto","internalCode":" A1 "}])",
                          {2, 0, 0},
                          {{"catalogue", R"({"":["800"],"frutta":["801","802"],"pane":["803"],"rep-verdura":["900","901"]})"},
                           {"repartos", SHOP_REPARTOS + R"(,{"id":"rep-verdura","label":"Verdura","icon":"📦"}])"},
                           {"product:900", R"({"name":"KIWI","ean":"900","price":"3,00 €","img":"","priceOriginal":"3,00 €"})"},
                           {"product:901", R"({"name":"CAVOLO","ean":"901","price":"1,00 €","img":"","brand":"Orto","internalCode":"A1","priceOriginal":"1,00 €"})"}}},
        ProductImportCase{"AKnownDepartmentIsFoundByItsLabel",
                          R"([{"ean":"902","name":"UVA","price":"4,00 €","repartoLabel":"FRUTTA"}])",
                          {1, 0, 0},
                          {{"catalogue", R"({"":["800"],"frutta":["801","802","902"],"pane":["803"]})"},
                           {"product:902", R"({"name":"UVA","ean":"902","price":"4,00 €","img":"","priceOriginal":"4,00 €"})"}}},
        ProductImportCase{"AnUpdateMovesTheProductAndKeepsItsIdLabelAndStamp",
                          R"([{"ean":" 803 ","name":"PANE NERO","price":"1,30 €","repartoLabel":"Frutta","brand":""}])",
                          {0, 1, 0},
                          {{"catalogue", R"({"":["800"],"frutta":["801","802","803"],"pane":[]})"},
                           {"product:803", R"({"name":"PANE NERO","ean":"803","price":"1,30 €","priceOriginal":"1,30 €","priceChangedAt":"2025-12-31T10:00:00.000Z","knownId":"p3"})"}}},
        ProductImportCase{"ARowWithoutDepartmentMovesTheProductToNessunReparto",
                          R"([{"ean":"801","name":"MELE","price":"2,59 €","brand":"Nuovo","imageUrl":" https://i/1.png ","attributes":{"peso":"1kg"}}])",
                          {0, 1, 0},
                          {{"catalogue", R"({"":["800","801"],"frutta":["802"],"pane":["803"]})"},
                           {"product:801", R"({"name":"MELE","ean":"801","price":"2,59 €","img":"https://i/1.png","brand":"Nuovo","priceOriginal":"2,59 €","attributes":{"peso":"1kg"},"knownId":"p1"})"}}},
        ProductImportCase{"ABlankEanIsSkipped", R"([{"ean":"   ","name":"X","price":"1"}])", {0, 0, 1}, {}},
        ProductImportCase{"ALaterRowUpdatesTheProductJustAddedAndAttributesMerge",
                          R"([{"ean":"950","name":"A","price":"1,00 €","attributes":{"a":"1","b":"2"}},
                              {"ean":"950","name":"B","price":"2,00 €","attributes":{"b":"3","c":"4"}}])",
                          {1, 1, 0},
                          {{"catalogue", R"({"":["800","950"],"frutta":["801","802"],"pane":["803"]})"},
                           {"product:950", R"({"name":"B","ean":"950","price":"2,00 €","img":"","priceOriginal":"2,00 €","attributes":{"a":"1","b":"3","c":"4"}})"}}},
        ProductImportCase{"ADeviceCodeOfAnotherProductsLabelMovesThatLabel",
                          R"([{"ean":"802","name":"PERE","price":"1,99 €","repartoLabel":"Frutta","eslCode":" e1 "}])",
                          {0, 1, 0},
                          {{"labels", "E1>802 E2>- e3>803"}}},
        ProductImportCase{"ANewDeviceCodeFreesTheProductsLabelAndMakesOne",
                          R"([{"ean":"801","name":"MELE","price":"2,49 €","repartoLabel":"Frutta","eslCode":"E9","tagDeviceType":" ESL-29BWR "}])",
                          {0, 1, 0},
                          {{"labels", "E1>- E2>- e3>803 E9>801"},
                           {"label:E9", R"({"id":"new","eslCode":"E9","deviceType":"ESL-29BWR","template":"ESL-35 Product"})"}}},
        ProductImportCase{"AFreeLabelTakesTheRowsTypeAndKeepsItsTemplate",
                          R"([{"ean":"802","name":"PERE","price":"1,99 €","repartoLabel":"Frutta","eslCode":"E2"}])",
                          {0, 1, 0},
                          {{"labels", "E1>801 E2>802 e3>803"},
                           {"label:E2", R"({"id":"t2","eslCode":"E2","deviceType":"ESL-35BWRY","template":"Old"})"}}},
        ProductImportCase{"ANewProductTakesOverAnotherProductsLabel",
                          R"([{"ean":"960","name":"NUOVO","price":"1,00 €","repartoLabel":"Pane","eslCode":"E3"}])",
                          {1, 0, 0},
                          {{"catalogue", R"({"":["800"],"frutta":["801","802"],"pane":["803","960"]})"},
                           {"product:960", R"({"name":"NUOVO","ean":"960","price":"1,00 €","img":"","priceOriginal":"1,00 €"})"},
                           {"labels", "E1>801 E2>- e3>960"},
                           {"label:e3", R"({"id":"t3","eslCode":"e3","deviceType":"ESL-35BWRY","template":"ESL-35 Product"})"}}}),
    [](const auto& info) { return info.param.name; });

// The snapshots are compared whole, so updatedAt must stay as well: an empty import is not a
// change that needs saving.
TEST(ImportProducts, NoRowsChangeNothing) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  const auto outcome = applyImportProductsToSnapshot(shop, {}, NOW_MS);
  EXPECT_EQ(outcome.snapshot, shop);
  EXPECT_EQ(outcome.result, ProductImportResult{});
}

// Three labels with one slug, in a store that has the slug's id already:
// three departments with three ids, each with its own product.
TEST(ImportProducts, DepartmentsMadeInOneImportNeverShareAnId) {
  // The id rep-bevande is taken here by a department labelled "Bibite". The labels below do not
  // match it, yet their slug leads to the same id, so the import must avoid ids already in the
  // store as well as those it has just made.
  const StoreSnapshot store = snapshotFrom(
      R"({"storeId":"s","plan":{},"repartos":[{"id":"rep-bevande","label":"Bibite","icon":"x"}],"productsByReparto":{}})");
  const auto outcome = applyImportProductsToSnapshot(
      store,
      productRows(R"([{"ean":"1","name":"A","price":"1","repartoLabel":"Bevande!"},
                      {"ean":"2","name":"B","price":"1","repartoLabel":"Bevande?"},
                      {"ean":"3","name":"C","price":"1","repartoLabel":"bevande"}])"),
      NOW_MS);
  std::set<std::string> ids;
  for (const auto& reparto : *outcome.snapshot.repartos) ids.insert(reparto.id.value_or(""));
  // A repeated id would collapse in the set and make it smaller than the list of departments.
  EXPECT_EQ(ids.size(), outcome.snapshot.repartos->size());
  for (const char* label : {"Bevande!", "Bevande?", "bevande"}) {
    // Compared by exact text: "Bevande!" and "Bevande?" differ in punctuation alone and must still
    // stay two departments.
    const auto reparto = std::find_if(outcome.snapshot.repartos->begin(), outcome.snapshot.repartos->end(),
                                      [&](const Reparto& r) { return r.label == label; });
    ASSERT_NE(reparto, outcome.snapshot.repartos->end()) << label;
    const auto* list = outcome.snapshot.productsByReparto->find(*reparto->id);
    ASSERT_NE(list, nullptr) << label;
    // If two departments shared an id, their products would land in one list and this would find
    // more than one.
    EXPECT_EQ((*list)->size(), 1u) << label;
  }
}

// "ABC" and " abc " both match the row's "abc", since EANs are compared trimmed and without regard
// to case. The later product, y, takes the update and x keeps its place. The row names no
// department, so y moves to "", which is added after the existing keys, while b stays as an empty
// list.
TEST(ImportProducts, TheLastProductWithAnEanIsTheOneUpdated) {
  const StoreSnapshot store = snapshotFrom(
      R"({"storeId":"s","plan":{},"productsByReparto":{"a":[{"id":"x","ean":"ABC"}],"b":[{"id":"y","ean":" abc "}]}})");
  const auto outcome = applyImportProductsToSnapshot(store, productRows(R"([{"ean":"abc","name":"N","price":"1"}])"), NOW_MS);
  EXPECT_EQ(catalogueView(outcome.snapshot), R"({"a":["x"],"b":[],"":["y"]})");
  EXPECT_EQ(findProduct(outcome.snapshot, "y")->name, "N");
}

// One label import into the shop fixture. The result counts are labels added and rows skipped, so
// together they equal the number of rows.
struct TagImportCase {
  std::string name;
  std::string rows;
  // The device type to keep. Absent or blank lets rows of every type through.
  std::optional<std::string> filter;
  TagImportResult result;
  std::string labels;  // codes added after the shop's, with their types
};

void PrintTo(const TagImportCase& c, std::ostream* out) { *out << c.name; }

class ImportTags : public ::testing::TestWithParam<TagImportCase> {};

// Unlike a product import, this one never binds a label: new codes become free labels, and codes
// that are already known are skipped without touching the label that has them.
TEST_P(ImportTags, AddsFreeLabelsForNewCodes) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  const auto outcome = applyImportEslTagsToSnapshot(shop, tagRows(GetParam().rows), GetParam().filter, NOW_MS);
  EXPECT_EQ(outcome.result, GetParam().result);
  std::string added;
  // New labels are appended, so those from the shop's old count onwards are the ones this import
  // made, in row order.
  for (std::size_t i = shop.eslTags->size(); i < outcome.snapshot.eslTags->size(); ++i) {
    const EslTag& tag = (*outcome.snapshot.eslTags)[i];
    EXPECT_TRUE(tag.id->starts_with("tag-")) << *tag.id;
    EXPECT_FALSE(tag.productId);
    EXPECT_EQ(tag.templateName, "ESL-35 Product");
    added += (added.empty() ? "" : " ") + *tag.eslCode + ":" + *tag.deviceType;
  }
  EXPECT_EQ(added, GetParam().labels);
  // This view names products by id, so it also shows that no product was made or moved.
  EXPECT_EQ(catalogueView(outcome.snapshot), catalogueView(shop));
}

// In the first case e1, " E2 " and "E3" match the shop's E1, E2 and e3, so ten rows give 7 added
// and 3 skipped. In the second the filter is trimmed before it is compared, and four rows drop
// out: A2 has another type, one code is blank, A3 has a blank type, and a1 repeats the A1 added
// earlier in the same import.
INSTANTIATE_TEST_SUITE_P(
    Table, ImportTags,
    ::testing::Values(
        TagImportCase{"TenCodesOfWhichThreeExist",
                      R"([{"eslCode":"e1","tagType":"T"},{"eslCode":" E2 ","tagType":"T"},{"eslCode":"E3","tagType":"T"},
                          {"eslCode":"N1","tagType":"T"},{"eslCode":"N2","tagType":"T"},{"eslCode":"N3","tagType":"T"},
                          {"eslCode":"N4","tagType":"T"},{"eslCode":"N5","tagType":"T"},{"eslCode":"N6","tagType":"T"},
                          {"eslCode":"N7","tagType":" T "}])",
                      std::nullopt, {7, 3}, "N1:T N2:T N3:T N4:T N5:T N6:T N7:T"},
        TagImportCase{"RowsOfAnotherTypeBlankOnesAndRepeatsAreSkipped",
                      R"([{"eslCode":"A1","tagType":"ESL-35BWRY"},{"eslCode":"A2","tagType":"ESL-29BWR"},
                          {"eslCode":" ","tagType":"ESL-35BWRY"},{"eslCode":"A3","tagType":" "},{"eslCode":"a1","tagType":"ESL-35BWRY"}])",
                      " ESL-35BWRY ", {1, 4}, "A1:ESL-35BWRY"},
        TagImportCase{"ABlankFilterIsNoFilter", R"([{"eslCode":"B1","tagType":"X"}])", "  ", {1, 0}, "B1:X"}),
    [](const auto& info) { return info.param.name; });

// A filter alone is no reason to touch the snapshot: without rows it comes back equal, updatedAt
// included.
TEST(ImportTags, NoRowsChangeNothing) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  const auto outcome = applyImportEslTagsToSnapshot(shop, {}, "ESL-35BWRY", NOW_MS);
  EXPECT_EQ(outcome.snapshot, shop);
  EXPECT_EQ(outcome.result, TagImportResult{});
}

}  // namespace
}  // namespace lumaro::store
