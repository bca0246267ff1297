/*
 * Checks what the product import dialog tells the user and when it lets an import go ahead. The
 * rejected rows of a mapping result become a summary text, the column mapping decides whether the
 * button and the department hint are active, and pressProductImport joins these into the next
 * step. Rejected rows need two presses: the first returns the summary, the second, with the
 * acknowledgement flag set, imports.
 */
#include "core/import/product_import_checks.h"

#include <gtest/gtest.h>

namespace lumaro::import {
namespace {

RejectedRow priceRow(std::size_t index, std::string value) { return {index, "price_malformed", std::move(value)}; }
RejectedRow missingRow(std::size_t index) { return {index, "missing_name", std::nullopt}; }

TEST(DescribeRejectedRows, CountsPriceAndMissingRowsAndShowsThreePriceExamples) {
  EXPECT_EQ(describeRejectedRows(std::vector<RejectedRow>{missingRow(0)}),
            "1 righe scartate \xC2\xB7 1 senza ean, nome o prezzo. Premi di nuovo Import per importare solo le righe "
            "valide.");
  EXPECT_EQ(describeRejectedRows(std::vector<RejectedRow>{priceRow(0, "abc")}),
            "1 righe scartate \xC2\xB7 1 con prezzo non valido (riga 2: \"abc\"). Premi di nuovo Import per importare "
            "solo le righe valide.");
  // The line shown is the index plus 2, for the header and for counting from 1, so index 7 is riga
  // 9. Four rows have a bad price, malformed or negative, but only the first three are quoted;
  // index 9 is counted without being shown.
  EXPECT_EQ(describeRejectedRows(std::vector<RejectedRow>{priceRow(0, "abc"), missingRow(1), priceRow(4, "-1"),
                                                          {7, "price_negative", "-2"}, priceRow(9, "x"),
                                                          {10, "missing_ean", std::nullopt}}),
            "6 righe scartate \xC2\xB7 4 con prezzo non valido (riga 2: \"abc\", riga 6: \"-1\", riga 9: \"-2\")"
            " \xC2\xB7 2 senza ean, nome o prezzo. Premi di nuovo Import per importare solo le righe valide.");
}

TEST(ProductImportDialog, EnablesImportAndShowsTheDepartmentHintFromTheMapping) {
  // The order of the headers fixes the indexes used below: 2 is the price and 3 the department.
  std::vector<MappingRow> rows = buildColumnMapping(std::vector<std::string>{"EAN", "Nome", "Prezzo", "Reparto"});
  EXPECT_TRUE(canPressProductImport(true, rows, false));
  EXPECT_FALSE(canPressProductImport(false, rows, false));
  EXPECT_FALSE(canPressProductImport(true, rows, true));
  EXPECT_FALSE(showsRepartoHint(true, rows));
  // Leaving out the department brings up the hint, whereas leaving out the price further down
  // blocks the import.
  rows[3].included = false;
  EXPECT_TRUE(showsRepartoHint(true, rows));
  EXPECT_FALSE(showsRepartoHint(false, rows));
  rows[2].included = false;
  EXPECT_FALSE(canPressProductImport(true, rows, false));
  EXPECT_EQ(REPARTO_HINT,
            "Nessuna colonna reparto mappata: i prodotti andranno in \xC2\xABNessun reparto\xC2\xBB.");
}

TEST(ProductImportDialog, FirstPressWithRejectedRowsOnlyAsksForAcknowledgement) {
  ApplyMappingResult applied;
  // With no valid product the flag makes no difference: there is nothing to confirm.
  EXPECT_EQ(pressProductImport(applied, false).step, ProductImportStep::NothingValid);
  EXPECT_EQ(pressProductImport(applied, true).message, "Nessun prodotto valido da importare");

  ProductImportTexts valid;
  valid.ean = "1";
  valid.name = "a";
  valid.price = "1,00 \xE2\x82\xAC";
  applied.products.add(valid);
  EXPECT_EQ(pressProductImport(applied, false).step, ProductImportStep::Import);

  // One valid product and one rejected row together are what calls for the confirmation.
  applied.rejectedRows.push_back(missingRow(1));
  const auto first = pressProductImport(applied, false);
  EXPECT_EQ(first.step, ProductImportStep::ConfirmRejected);
  EXPECT_EQ(first.message, describeRejectedRows(applied.rejectedRows));
  EXPECT_EQ(pressProductImport(applied, true).step, ProductImportStep::Import);
}

}  // namespace
}  // namespace lumaro::import
