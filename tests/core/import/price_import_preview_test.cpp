/*
 * Checks the price import from CSV text to the preview and its messages. Store supplies a small
 * catalogue and the lookups the preview asks for, and preview() runs the same chain each time:
 * parse the text, map its headers, then build the preview. Each CSV row is expected either as a
 * price change or as a rejection with a reason, and the message tests then turn such rejections
 * into Italian text. The EAN tests cover the matching that links a CSV row to a product.
 */
#include "core/import/price_import_preview.h"

#include <map>
#include <set>
#include <gtest/gtest.h>

#include "core/import/csv_reader.h"
#include "core/import/ean_keys.h"

namespace lumaro::import {
namespace {

// A macro and not a constant, so that it joins the literal before it: "1,99" EUR is one string.
#define EUR " \xE2\x82\xAC"

// ---- normalizeEanForMatch ----------------------------------------------------------

TEST(NormalizeEanForMatch, ForgivesWhatSpreadsheetsDoToBarcodes) {
  // A number in scientific notation is written out in full, so digits the spreadsheet lost come
  // back as zeros: 8.00123E+12 gives 8001230000000. Other text holding digits keeps only those,
  // which is how the decimal comma in 8,00123E+12 leads to 8, 00123 and 12 joined as 80012312.
  // Text without digits is trimmed, unquoted and lower-cased.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"8001234567890", "8001234567890"},
      {" 8001234567890 ", "8001234567890"},
      {"8.00123456789E+12", "8001234567890"},
      {"8.00123E+12", "8001230000000"},
      {"8,00123E+12", "80012312"},    // not scientific notation: digits only
      {"1.5e0", "2"},                  // rounded
      {"0e5", "05"},                   // not above 0: digits only
      {"'8001234567890", "8001234567890"},
      {"\"8001234567890\"", "8001234567890"},
      {"''800''", "800"},
      {"800-123 456", "800123456"},
      {"ABC", "abc"},
      {" Ab-C ", "ab-c"},
      {"\"\"", ""},
      {"", ""},
      {"   ", ""}};
  for (const auto& [text, key] : cases) EXPECT_EQ(normalizeEanForMatch(text), key) << text;
}

TEST(NormalizeEan, TrimsAndLowerCases) {
  EXPECT_EQ(normalizeEan("  AbC12 "), "abc12");
  // C2 A0 is a no-break space in UTF-8, which has to be trimmed like an ordinary one.
  EXPECT_EQ(normalizeEan("\xC2\xA0X\xC2\xA0"), "x");
}

// ---- buildPriceImportPreview ------------------------------------------------------------

struct Store {
  // p6 and p7 share the EAN 8006, and p8 has no price to compare with; the preview test relies on
  // both.
  std::vector<CatalogueProduct> products{
      {"p1", "Latte", "8001234567890", "1,99" EUR},  {"p2", "Pane", "8002", "2,50" EUR},
      {"p3", "Uova", "8003", "3,00" EUR},            {"p4", "Burro", "8004", "1,00" EUR},
      {"p5", "Orfano", "8005", "1,00" EUR},          {"p6", "Vecchio", "8006", "1,00" EUR},
      {"p7", "Nuovo", "8006", "4,00" EUR},           {"p8", "Senza prezzo", "8008", ""}};
  // p5 and p6 are left out on purpose: context() reports a missing entry as nullopt, but the empty
  // department of p3 as an empty string.
  std::map<std::string, std::string, std::less<>> repartoOf{{"p1", "latticini"}, {"p2", "forno"}, {"p3", ""},
                                                             {"p4", "latticini"}, {"p7", "forno"}, {"p8", "forno"}};
  std::set<std::string, std::less<>> withEsl{"p1"};
  std::set<std::string, std::less<>> queued{"p3"};

  // The callbacks hold `this`, so the Store has to outlive the context. The transparent
  // comparators of the containers let them search by string_view without building a string.
  PriceImportContext context() const {
    return {[this](std::string_view id) -> std::optional<std::string> {
              const auto found = repartoOf.find(id);
              return found == repartoOf.end() ? std::nullopt : std::optional<std::string>(found->second);
            },
            [this](std::string_view id) { return withEsl.contains(id); },
            [this](std::string_view id) { return queued.contains(id); }};
  }
};

PricePreviewRow previewRow(const CatalogueProduct& p, std::string newPrice, std::int64_t cents, bool esl,
                           std::string reparto) {
  return {std::string(p.id), std::string(p.id),    std::string(p.name), std::string(p.ean), std::string(p.price),
          std::move(newPrice), cents, esl, std::move(reparto)};
}

// `value` is left out except for a price that was read and refused, where it carries the text as
// it stood in the file.
PriceImportRejection rejection(std::size_t row, std::string reason, std::optional<std::string> ean,
                               std::optional<std::string> value = std::nullopt) {
  return {row, std::move(reason), std::move(ean), std::move(value)};
}

PriceImportPreview preview(const Store& store, std::string_view csv) {
  const ImportTable table = parseCsvText(csv);
  return buildPriceImportPreview(table, buildColumnMapping(table.headers()), store.products, store.context());
}

// Row numbers count data rows from 0, without the header. The rows are built so that each one
// meets a different rule, and the comments beside them give the expected outcome.
TEST(BuildPriceImportPreview, AppliesTheFirstRuleThatMatchesEachRow) {
  const Store store;
  const auto result = preview(store,
                              "EAN;Prezzo;Nome\n"
                              "8.00123456789E+12;2,19;Latte\n"  // 0 → preview p1
                              ";1;\n"                           // 1 missing ean
                              "8002;;\n"                        // 2 missing price
                              "8002;-1;\n"                      // 3 invalid price
                              "9999;1;\n"                       // 4 unknown
                              "8003;5;\n"                       // 5 queued
                              "8004;1,00;\n"                    // 6 unchanged
                              "8005;2;\n"                       // 7 department unknown
                              "8006;1;\n"                       // 8 last product with the EAN wins → p7
                              "8008;1;\n"                       // 9 current price unreadable: a change
                              "'8001234567890';2,29;\n");       // 10 same product again: replaces row 0
  const auto& p = store.products;
  // Row 10 takes over the place of row 0 instead of being added at the end, so p1 stays first, now
  // with 2,29 and 229 cents.
  EXPECT_EQ(result.rows, (std::vector<PricePreviewRow>{previewRow(p[0], "2,29" EUR, 229, true, "latticini"),
                                                       previewRow(p[6], "1,00" EUR, 100, false, "forno"),
                                                       previewRow(p[7], "1,00" EUR, 100, false, "forno")}));
  // Row 7 matches p5 by EAN but is still reported as unknown, because p5 has no department.
  EXPECT_EQ(result.rejected, (std::vector<PriceImportRejection>{
                                 rejection(1, "missing_ean", std::nullopt), rejection(2, "missing_price", "8002"),
                                 rejection(3, "price_negative", "8002", "-1"), rejection(4, "unknown_ean", "9999"),
                                 rejection(5, "already_enqueued", "8003"), rejection(6, "unchanged_price", "8004"),
                                 rejection(7, "unknown_ean", "8005")}));
}

TEST(BuildPriceImportPreview, IsEmptyWithoutIncludedEanAndPriceColumns) {
  const Store store;
  // A missing column concerns the whole file, so the rows are not rejected one by one.
  EXPECT_TRUE(preview(store, "EAN;Nome\n8002;Pane\n").rows.empty());
  EXPECT_TRUE(preview(store, "EAN;Nome\n8002;Pane\n").rejected.empty());

  const ImportTable table = parseCsvText("EAN;Prezzo\n8002;9\n");
  auto mapping = buildColumnMapping(table.headers());
  // Index 1 is the Prezzo column. Leaving it out of the mapping must act as if the file did not
  // have it.
  mapping[1].included = false;
  const auto result = buildPriceImportPreview(table, mapping, store.products, store.context());
  EXPECT_TRUE(result.rows.empty());
  EXPECT_TRUE(result.rejected.empty());
}

// ---- messages ------------------------------------------------------------------------------

TEST(DescribePriceImportRejected, CountsEachCauseInItsOrder) {
  const auto of = [](std::vector<std::string> reasons) {
    std::vector<PriceImportRejection> rows;
    for (auto& reason : reasons) rows.push_back({rows.size(), std::move(reason), std::nullopt, std::nullopt});
    return describePriceImportRejected(rows);
  };
  EXPECT_EQ(of({}), "");
  EXPECT_EQ(of({"unchanged_price"}), "1 righe fuori anteprima: 1 prezzo gi\xC3\xA0 uguale al catalogo");
  // Several reasons share a cause: price_malformed and price_negative make the 2 invalid prices,
  // missing_price and missing_ean the 2 incomplete rows. The causes come out in a fixed order,
  // whatever the order of the rows, and their counts add up to 10.
  EXPECT_EQ(of({"already_enqueued", "unchanged_price", "unchanged_price", "price_malformed", "unknown_ean",
                "missing_price", "price_negative", "missing_ean", "already_enqueued", "unknown_ean"}),
            "10 righe fuori anteprima: 2 prezzi gi\xC3\xA0 uguali al catalogo \xC2\xB7 2 EAN non trovati in catalogo"
            " \xC2\xB7 2 gi\xC3\xA0 in coda \xC2\xB7 2 prezzi non validi \xC2\xB7 2 righe incomplete");
  EXPECT_EQ(of({"unknown_ean", "already_enqueued", "price_empty", "missing_ean"}),
            "4 righe fuori anteprima: 1 EAN non trovato in catalogo \xC2\xB7 1 gi\xC3\xA0 in coda \xC2\xB7"
            " 1 prezzo non valido \xC2\xB7 1 riga incompleta");
  // Reasons that belong to no known cause leave just the total, with a different wording.
  EXPECT_EQ(of({"something_else", "other"}), "2 righe ignorate");
}

TEST(PriceImportEmptyMessage, DependsOnWhetherRowsWereRejected) {
  PriceImportPreview empty;
  EXPECT_EQ(priceImportEmptyMessage(empty), "Nessun prezzo corrispondente ai prodotti del negozio");
  empty.rejected.push_back({0, "unknown_ean", "1", std::nullopt});
  EXPECT_EQ(priceImportEmptyMessage(empty), "Nessun prezzo nuovo da importare (vedi dettaglio sotto).");
  // One row to import is enough to silence the message, even though the rejection is still there.
  empty.rows.emplace_back();
  EXPECT_EQ(priceImportEmptyMessage(empty), "");
}

}  // namespace
}  // namespace lumaro::import
