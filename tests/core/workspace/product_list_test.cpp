// The product list's rows: the Ultimi cambi filter keeps the row being typed
// in, the search folds case beyond ASCII and reads the label's code and the
// department's label, and each row shows its state, prices and device type.
#include "core/workspace/product_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/apply_ops.h"
#include "core/store/product_edits.h"
#include "rome_calendar.h"
#include "store/store_fixtures.h"

namespace lumaro::workspace {
namespace {

using store::fixtures::snapshotFrom;
using testing::ROME;

// 2026-06-15 10:00 in Rome.
constexpr std::int64_t NOW = 1'781'510'400'000;

// Runs the list the way the screen would: one JSON store becomes a snapshot, ListProducts turns it
// into rows, and visibleRows returns the row numbers that pass a filter. The rows come out as
// acqua, frizz, cola, spugna, vaso, and tables indexed by row rely on that order, so a product
// added here moves their expectations. The tests for labels, price marks and selection further
// down take literal values and need no store.
constexpr const char* SHOP = R"json({
  "storeId": "s1", "plan": {},
  "repartos": [{"id": "", "label": ""}, {"id": "bev", "label": "Bevande", "icon": " 🥤 "},
               {"id": "casa", "label": "Èlite Casa"}],
  "productsByReparto": {
    "bev": [
      {"id": "acqua", "name": "Acqua Naturale 1L", "ean": "8001", "price": "0,39 €", "brand": "Fonte"},
      {"id": "frizz", "name": "ACQUA frizzante", "ean": "8002", "price": "0,45 €", "internalCode": "SKU-9",
       "priceOriginal": "0,49 €", "priceChangedAt": "2026-06-15T07:00:00Z"},
      {"id": "cola", "name": "Cola", "ean": "8003", "price": "1,20 €", "priceOriginal": "1,10 €",
       "priceChangedAt": "2026-06-14T07:00:00Z"}
    ],
    "casa": [{"id": "spugna", "name": "Spugna", "price": "2,00 €", "preferredDeviceType": "ESL-29BW"}],
    "orfano": [{"id": "vaso", "name": "Vaso ŁÓDŹ", "price": "5,00 €"}]
  },
  "eslTags": [{"id": "t1", "eslCode": "ZX-77", "productId": "cola", "deviceType": "ESL-42BWR"},
              {"id": "t2", "eslCode": "ZX-78", "productId": "cola"},
              {"id": "t3", "eslCode": "F-1"}],
  "enqueuedPrices": {"cola": 120}
})json";

// Row numbers mean something only for the ListProducts that produced them, so pass the same object
// that visibleRows got. The order is kept, which makes each comparison check the sorting as well
// as the matches.
std::vector<std::string> idsOf(const ListProducts& products, const std::vector<std::uint32_t>& rows) {
  std::vector<std::string> ids;
  for (const std::uint32_t row : rows) ids.push_back(products.entries()[row].product->id);
  return ids;
}

TEST(ProductListRows, FilterAndSearchFollowTheStoreOrder) {
  const auto store = snapshotFrom(SHOP);
  const ListProducts products(store);
  // NOW is 08:00 UTC. The change of frizz at 07:00Z is 09:00 of the same Rome day, while cola's
  // falls on the day before, so cola passes Ultimi cambi only through its entry in enqueuedPrices.
  const UltimiCambiWindow window(NOW, ROME);
  struct Case {
    ListFilter filter;
    std::vector<std::string> ids;
  };
  // The row being typed in comes back at its store position, not at the end: acqua has no original
  // price or change time, yet precedes frizz. With assignMode set, Ultimi cambi no longer hides
  // anything and all five rows return.
  const Case cases[] = {
      {{}, {"acqua", "frizz", "cola", "spugna", "vaso"}},
      {{.search = "  acqua "}, {"acqua", "frizz"}},  // trimmed, either case
      {{.search = "fonte"}, {"acqua"}},              // brand
      {{.search = "sku-9"}, {"frizz"}},              // internal code
      {{.search = "zx-77"}, {"cola"}},               // the first bound label's code
      {{.search = "zx-78"}, {}},                     // a second label bound to it is not the product's
      {{.search = "bevande"}, {"acqua", "frizz", "cola"}},  // department label
      {{.search = "èlite"}, {"spugna"}},                     // "È" found by "è"
      {{.search = "orfano"}, {"vaso"}},                      // a department known only by its id
      {{.search = "łódź"}, {"vaso"}},
      {{.search = "0,39"}, {}},  // prices are not searched
      {{.search = "zzzz"}, {}},
      // Ultimi cambi: queued, or changed today with a different price.
      {{.ultimiCambiMode = true}, {"frizz", "cola"}},
      {{.ultimiCambiMode = true, .focusedPriceProductId = "acqua"}, {"acqua", "frizz", "cola"}},
      {{.search = "cola", .ultimiCambiMode = true}, {"cola"}},
      {{.ultimiCambiMode = true, .assignMode = true}, {"acqua", "frizz", "cola", "spugna", "vaso"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(products, visibleRows(products, store.enqueuedPrices.get(), c.filter, window)), c.ids)
        << "search '" << c.filter.search << "' mode " << c.filter.ultimiCambiMode;
  }
}

TEST(ProductListRows, AChangedSnapshotPreparesOnlyTheChangedProductsText) {
  const auto store = snapshotFrom(SHOP);
  const ListProducts before(store);
  // The rename yields a second snapshot and leaves store as it was, so both lists can be compared.
  // Products keep their places, so an index means the same product in each.
  const auto renamed =
      store::applySnapshotOpsLocal(store, store::updateProductOps("bev", "acqua", {{"name", "Latte"}}), NOW);
  const ListProducts after(renamed, before);
  const UltimiCambiWindow window(NOW, ROME);
  // No queue is passed, which is enough for a plain search. The second search finds only frizz:
  // the old name of row 0 is gone from its text, and its id, still "acqua", is not searched.
  EXPECT_EQ(idsOf(after, visibleRows(after, nullptr, {.search = "latte"}, window)), std::vector<std::string>{"acqua"});
  EXPECT_EQ(idsOf(after, visibleRows(after, nullptr, {.search = "acqua"}, window)), std::vector<std::string>{"frizz"});
  EXPECT_EQ(after.searchText(1), before.searchText(1));
  EXPECT_NE(after.searchText(0), before.searchText(0));
}

TEST(ProductListRows, EachRowShowsItsDepartmentStatePricesAndType) {
  auto store = snapshotFrom(SHOP);
  const ListProducts products(store);
  // The typed 0,45 € equals the current price of frizz but not its original 0,49 €, and it is the
  // original that decides the mark.
  PriceEdits edits;
  edits.list.insertOrAssign("frizz", "0,45 €");
  edits.list.insertOrAssign("cola", "1,30 €");  // queued wins over pending
  // Drafts are matched by row, so the second belongs to frizz. An empty draft gives way to the
  // preferred type, then the bound label's type, then ESL-35BWRY.
  const std::vector<std::string> drafts = {"", "ESL-99", "", "", ""};
  struct Case {
    const char* id;
    const char* label;
    const char* icon;
    RowState state;
    const char* ultimoPrezzo;
    bool marked;
    const char* type;
  };
  // Cola stays unmarked although 1,20 € and the typed 1,30 € both differ from its original 1,10 €,
  // because a queued row is not marked.
  const Case cases[] = {
      {"acqua", "Bevande", "🥤", RowState::Plain, "—", false, "ESL-35BWRY"},
      {"frizz", "Bevande", "🥤", RowState::Pending, "€ 0,49", true, "ESL-99"},
      {"cola", "Bevande", "🥤", RowState::Enqueued, "€ 1,10", false, "ESL-42BWR"},
      {"spugna", "Èlite Casa", "📦", RowState::Plain, "—", false, "ESL-29BW"},
      {"vaso", "orfano", "📦", RowState::Plain, "—", false, "ESL-35BWRY"},
  };
  // Stops the test before the loop could index past cases or drafts.
  ASSERT_EQ(products.size(), std::size(cases));
  for (std::size_t row = 0; row < products.size(); ++row) {
    const Case& c = cases[row];
    const ListEntry& entry = products.entries()[row];
    const store::Product& product = *entry.product;
    ASSERT_EQ(product.id, c.id);
    const RowState state = rowStateOf(product.id, store.enqueuedPrices.get(), edits);
    // A view owns no text, so products and edits must outlive it. Products without an edit hand
    // over a lookup that found nothing.
    const std::string_view shown = shownPriceOf(product, edits.list.find(product.id));
    EXPECT_EQ(repartoLabelOf(entry), c.label) << c.id;
    EXPECT_EQ(repartoIconOf(entry), c.icon) << c.id;
    EXPECT_EQ(state, c.state) << c.id;
    EXPECT_EQ(ultimoPrezzoText(product, shown), c.ultimoPrezzo) << c.id;
    EXPECT_EQ(priceFieldChanged(state, shown, originalPriceOf(product)), c.marked) << c.id;
    EXPECT_EQ(shownDeviceType(entry, drafts[row]), c.type) << c.id;
  }
}

TEST(ProductListRows, APriceFieldIsMarkedByTextAndFlaggedWhenTheSendWouldRefuseIt) {
  struct Case {
    RowState state;
    const char* shown;
    const char* original;
    bool changed;
    bool invalid;
  };
  // The mark needs both a pending state and a text that differs once outer blanks are trimmed.
  // Validity looks at the text alone, whatever the state.
  const Case cases[] = {
      {RowState::Pending, "1,29 €", "1,19 €", true, false},
      {RowState::Pending, " 1,19 € ", "1,19 €", false, false},
      {RowState::Pending, "1,190 €", "1,19 €", true, true},  // compared as texts; three decimals are refused
      {RowState::Plain, "1,29 €", "1,19 €", false, false},
      {RowState::Pending, "abc €", "1,19 €", true, true},
      {RowState::Pending, "", "1,19 €", true, false},  // a cleared field is not refused here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(priceFieldChanged(c.state, c.shown, c.original), c.changed) << c.shown;
    EXPECT_EQ(priceFieldInvalid(c.shown), c.invalid) << c.shown;
  }
}

// The flag, not the counts, selects the "2/16" form. For an empty table, a store without products
// takes precedence over the reason the rows were filtered out.
TEST(ProductListTexts, HeaderAndEmptyTable) {
  EXPECT_EQ(productListHeader(16, 16, false), "Nome prodotto (16)");
  EXPECT_EQ(productListHeader(2, 16, true), "Nome prodotto (2/16)");
  EXPECT_EQ(productListHeader(0, 0, false), "Nome prodotto (0)");
  EXPECT_EQ(emptyProductListText(0, true), "Nessun prodotto nel negozio");
  EXPECT_EQ(emptyProductListText(120, true), "Nessun prodotto corrisponde alla ricerca");
  EXPECT_EQ(emptyProductListText(120, false), "Nessun cambio di prezzo oggi");
  // Blank search text counts as no search, and assignMode cancels Ultimi cambi here just as it
  // does in visibleRows.
  EXPECT_TRUE(narrowsRows({.search = " x "}));
  EXPECT_FALSE(narrowsRows({.search = "   "}));
  EXPECT_TRUE(narrowsRows({.ultimiCambiMode = true}));
  EXPECT_FALSE(narrowsRows({.ultimiCambiMode = true, .assignMode = true}));
}

TEST(ProductListOptions, DepartmentsAndDeviceTypes) {
  const auto store = snapshotFrom(SHOP);
  // The department with an empty id is left out, and orfano, present only as a product group,
  // follows the declared ones with its id as label.
  const std::vector<ListOption> repartos = {{"bev", "Bevande"}, {"casa", "Èlite Casa"}, {"orfano", "orfano"}};
  EXPECT_EQ(repartoOptions(store), repartos);
  // The given types come first, trimmed, and are not repeated for the products and labels that use
  // them. ESL-35BWRY is added although neither the argument nor the store names it.
  const std::vector<ListOption> types = {{"ESL-29BW", "ESL-29BW"},
                                         {"ESL-42BWR", "ESL-42BWR"},
                                         {"ESL-35BWRY", "ESL-35BWRY"}};
  EXPECT_EQ(deviceTypeOptions(store, {"ESL-29BW", " ESL-42BWR "}), types);
}

TEST(ProductListSelection, SelectAllStateOverTheVisibleRows) {
  // Here none means no rows at all, while nothing means two rows with neither selected. Zero rows
  // must give Disabled, since "all selected" would be trivially true for them.
  const std::vector<bool> none, some = {true, false}, all = {true, true}, nothing = {false, false};
  const auto state = [](const std::vector<bool>& rows) {
    // Indexing a vector<bool> gives a proxy object, so the cast makes the callback return a real
    // bool.
    return selectAllState(rows.size(), [&](std::size_t row) { return bool(rows[row]); });
  };
  EXPECT_EQ(state(none), SelectAllState::Disabled);
  EXPECT_EQ(state(nothing), SelectAllState::Unchecked);
  EXPECT_EQ(state(some), SelectAllState::Mixed);
  EXPECT_EQ(state(all), SelectAllState::Checked);
}

}  // namespace
}  // namespace lumaro::workspace
