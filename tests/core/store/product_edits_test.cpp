// The store data's product and department edits: new products and
// departments, the operations each action sends, and a typed price's patch.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "core/store/new_id.h"
#include "core/store/product_edits.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace fixtures;

// Comparing serialized text also checks the order of the keys and which keys are left out, not
// just the values.
std::string opsText(const std::vector<StoreOp>& ops) { return boost::json::serialize(storeOpsToJson(ops)); }

TEST(BuildProduct, TrimsAndKeepsOnlyWhatIsGiven) {
  ProductFields fields{" MELE ", " 801 ", " 2,49 € ", std::nullopt, "  ", " A1 ", {}};
  Product product = buildProduct(fields, NOW_MS);
  // The end of the generated id cannot be predicted here. Its prefix is checked, then a fixed id
  // takes its place so that the whole product can be compared as text.
  EXPECT_TRUE(product.id.starts_with("prod-" + toBase36(NOW_MS) + "-")) << product.id;
  product.id = "p";
  // The price is written to priceOriginal as well, so a new product starts with its own baseline.
  // A missing image is still written, as an empty string, while a missing brand has no key.
  EXPECT_EQ(boost::json::serialize(productToJson(product)),
            R"({"id":"p","name":"MELE","ean":"801","price":"2,49 €","img":"","internalCode":"A1","priceOriginal":"2,49 €"})");

  fields.img = " https://i/1.png ";
  fields.brand = "Val";
  fields.attributes = boost::json::parse(R"({"origine":"IT"})").as_object();
  product = buildProduct(fields, NOW_MS);
  product.id = "p";
  EXPECT_EQ(boost::json::serialize(productToJson(product)),
            R"({"id":"p","name":"MELE","ean":"801","price":"2,49 €","img":"https://i/1.png","brand":"Val","internalCode":"A1","priceOriginal":"2,49 €","attributes":{"origine":"IT"}})");
}

TEST(NewReparto, TakesItsIdFromTheLabel) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  // The current departments are passed in because the id made from a label has to avoid the ids
  // already taken.
  const auto made = [&](std::string_view label, std::string_view icon) {
    return boost::json::serialize(repartoToJson(newReparto(label, icon, *shop.repartos, NOW_MS)));
  };
  // The id comes from the trimmed label in lower case, with a hyphen for the space. The label
  // keeps its capitals, and an empty icon gives the box.
  EXPECT_EQ(made("  Frutta secca ", ""), R"({"id":"rep-frutta-secca","label":"Frutta secca","icon":"📦"})");
  EXPECT_EQ(made("Bibite", " 🥤 "), R"({"id":"rep-bibite","label":"Bibite","icon":"🥤"})");
  // A blank label gives a generated id and the default name.
  const Reparto blank = newReparto(" ", "", *shop.repartos, NOW_MS);
  EXPECT_TRUE(blank.id->starts_with("rep-" + toBase36(NOW_MS) + "-")) << *blank.id;
  EXPECT_EQ(blank.label, "Nuovo reparto");
  std::vector<Reparto> taken = *shop.repartos;
  taken.push_back(newReparto("Bibite", "", taken, NOW_MS));
  // "bibite" and "Bibite" lead to the same id, rep-bibite. The first department holds it, so the
  // second gets the time in base 36 added.
  EXPECT_EQ(newReparto("bibite", "", taken, NOW_MS).id, "rep-bibite-" + toBase36(NOW_MS));
}

TEST(UpsertProductDeviceOp, CarriesOnlyWhatIsChosenAndTheIdOfANewLabel) {
  // Codes and names are trimmed, and an empty choice becomes an absent field instead of an empty
  // string.
  const auto bound = upsertProductDeviceOp("p1", "  E9 ", {" ESL-29BWR ", "", "d29c"}, NOW_MS);
  EXPECT_EQ(bound.productId, "p1");
  EXPECT_EQ(bound.eslCode, "E9");
  EXPECT_EQ(bound.deviceType, "ESL-29BWR");
  EXPECT_EQ(bound.templateName, std::nullopt);
  EXPECT_EQ(bound.designTemplateId, "d29c");
  // ASSERT ends the test here when the id is missing, before the next line dereferences it.
  ASSERT_TRUE(bound.newTagId.has_value());
  EXPECT_TRUE(bound.newTagId->starts_with("tag-" + toBase36(NOW_MS) + "-")) << *bound.newTagId;

  const auto unbound = upsertProductDeviceOp("p1", "   ", {}, NOW_MS);
  // The code is present but empty, unlike the device type, which is absent.
  EXPECT_EQ(unbound.eslCode, "");
  EXPECT_EQ(unbound.newTagId, std::nullopt);  // an empty code only unbinds
  EXPECT_EQ(unbound.deviceType, std::nullopt);
}

TEST(ActionOps, AreTheOperationsTheServiceExpects) {
  Reparto reparto;
  reparto.id = "r1";
  reparto.label = "Frutta";
  EXPECT_EQ(opsText(addRepartoOps(reparto)), R"([{"op":"addReparto","reparto":{"id":"r1","label":"Frutta"}}])");
  EXPECT_EQ(opsText(updateRepartoOps("r1", {"Pane", std::nullopt})),
            R"([{"op":"updateReparto","repartoId":"r1","patch":{"label":"Pane"}}])");
  // An empty department id gives an empty list of operations, so nothing would be sent.
  EXPECT_EQ(opsText(updateRepartoOps("", {"Pane", std::nullopt})), "[]");
  EXPECT_EQ(opsText(deleteRepartoOps("r1")), R"([{"op":"deleteReparto","repartoId":"r1"}])");
  EXPECT_EQ(opsText(deleteRepartoOps("")), "[]");
  EXPECT_EQ(opsText(addProductOps("r1", Product{.id = "p1", .name = "MELE"})),
            R"([{"op":"addProduct","repartoId":"r1","product":{"id":"p1","name":"MELE"}}])");
  // The id is taken out of the patch because productId already names the product. The null brand
  // stays, which keeps a nulled field distinct from one that the patch does not mention.
  EXPECT_EQ(opsText(updateProductOps("r1", "p1", boost::json::parse(R"({"id":"p1","name":"X","brand":null})").as_object())),
            R"([{"op":"patchProduct","productId":"p1","repartoId":"r1","patch":{"name":"X","brand":null}}])");
  EXPECT_EQ(opsText(moveProductOps("r1", "p1", "r2")),
            R"([{"op":"moveProductToReparto","productId":"p1","fromRepartoId":"r1","toRepartoId":"r2"}])");
  // A move to the department the product came from yields no operation.
  EXPECT_EQ(opsText(moveProductOps("r1", "p1", "r1")), "[]");
  EXPECT_EQ(opsText(deleteProductOps("r1", "p1")), R"([{"op":"deleteProduct","productId":"p1","repartoId":"r1"}])");
  const std::vector<std::string> ids = {"p1", "p2"};
  // Deleting several products gives one operation for each id, in the given order and without a
  // repartoId.
  EXPECT_EQ(opsText(deleteProductsOps(ids)),
            R"([{"op":"deleteProduct","productId":"p1"},{"op":"deleteProduct","productId":"p2"}])");
  EXPECT_EQ(opsText(deleteProductsOps({})), "[]");
  EXPECT_EQ(opsText(clearAllProductsOps()), R"([{"op":"clearAllProducts"}])");
  ProductsByReparto catalogue;
  catalogue.insertOrAssign("r1", std::make_shared<const ProductList>(shareProducts({Product{.id = "p1"}})));
  EXPECT_EQ(opsText(replaceProductCatalogOps(catalogue)),
            R"([{"op":"replaceProductCatalog","productsByReparto":{"r1":[{"id":"p1"}]}}])");
}

struct PriceCase {
  std::string name;
  std::optional<std::string> price;
  // Empty when the product has no baseline price yet.
  std::optional<std::string> priceOriginal;
  std::string newPrice;
  std::string patch;
};

// GoogleTest finds this function through the argument's namespace and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const PriceCase& c, std::ostream* out) { *out << c.name; }

class UpdateProductPricePatch : public ::testing::TestWithParam<PriceCase> {};

TEST_P(UpdateProductPricePatch, StampsOnlyARealChange) {
  const Product product{.id = "p", .price = GetParam().price, .priceOriginal = GetParam().priceOriginal};
  EXPECT_EQ(boost::json::serialize(updateProductPricePatch(product, GetParam().newPrice, NOW_MS)), GetParam().patch);
}

// Prices are compared by amount: 1,99 against 1,99 € rewrites the text but sets no stamp.
// Returning to the baseline, as from 2,49 € to 1,99 €, sends a null priceChangedAt to clear the
// stamp. With no baseline, the old price of 1,00 € is saved as priceOriginal before 2,00 €
// replaces it; otherwise the price to return to would be lost.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateProductPricePatch,
    ::testing::Values(
        PriceCase{"NewPrice", "1,99 €", "1,99 €", "2,49 €", R"({"price":"2,49 €","priceChangedAt":"2026-01-01T00:00:00.000Z"})"},
        PriceCase{"BackToTheLabelPrice", "2,49 €", "1,99 €", "1,99 €", R"({"price":"1,99 €","priceChangedAt":null})"},
        PriceCase{"SamePriceWrittenOtherwise", "1,99 €", "1,99 €", "1,99", R"({"price":"1,99"})"},
        PriceCase{"NoBaselineYet", "1,00 €", std::nullopt, "2,00 €",
                  R"({"price":"2,00 €","priceOriginal":"1,00 €","priceChangedAt":"2026-01-01T00:00:00.000Z"})"}),
    [](const auto& info) { return info.param.name; });

TEST(UpdateProductPrice, AChangeTakenBackLeavesNothingPending) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  const auto changed = updateProductPrice(shop, "frutta", "p2", "2,49 €", NOW_MS);
  EXPECT_EQ(productView(changed, "p2"),
            R"({"id":"p2","name":"PERE","ean":"802","price":"2,49 €","priceOriginal":"1,99 €","priceChangedAt":"2026-01-01T00:00:00.000Z"})");
  // This edit starts from the changed snapshot, not from shop. The product must end exactly as it
  // began, with no leftover stamp or null key.
  const auto back = updateProductPrice(changed, "frutta", "p2", "1,99 €", NOW_MS + 1);
  EXPECT_EQ(productView(back, "p2"), productView(shop, "p2"));
  // An unknown product: the very same snapshot.
  const auto unknown = updateProductPrice(shop, "frutta", "p9", "1,00 €", NOW_MS);
  // An edit that finds no product must not advance updatedAt either.
  EXPECT_EQ(unknown.updatedAt, shop.updatedAt);
  EXPECT_EQ(unknown, shop);
}

}  // namespace
}  // namespace lumaro::store
