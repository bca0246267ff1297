/*
 * Runs CSV text through the import path: parse it, propose a mapping from its headers, let the
 * case alter that mapping, then apply it and compare products, rejected rows and counts. The real
 * parser and mapper are used, so a change in either can fail these cases too.
 */
#include "core/import/apply_column_mapping.h"

#include <functional>
#include <gtest/gtest.h>

#include "core/import/csv_reader.h"

namespace lumaro::import {
namespace {

ProductImportRow product(std::string ean, std::string name, std::string price) {
  ProductImportRow row;
  row.ean = std::move(ean);
  row.name = std::move(name);
  row.price = std::move(price);
  return row;
}

// The index counts data rows from zero, without the header. The value stays unset for a missing
// field and holds the cell's text for a price error.
RejectedRow rejected(std::size_t index, std::string reason, std::optional<std::string> value = std::nullopt) {
  return {index, std::move(reason), std::move(value)};
}

struct ApplyCase {
  std::string name;
  std::string csv;
  std::function<void(std::vector<MappingRow>&)> changeMapping;  // the user's check boxes
  std::vector<ProductImportRow> products;
  std::vector<RejectedRow> rejectedRows;
  std::size_t duplicateCount;
};

class ApplyColumnMapping : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyColumnMapping, BuildsValidatedProductsOnePerEan) {
  const ImportTable table = parseCsvText(GetParam().csv);
  auto mapping = buildColumnMapping(table.headers());
  // An empty function leaves the proposed mapping as it is; calling it would throw
  // std::bad_function_call.
  if (GetParam().changeMapping) GetParam().changeMapping(mapping);
  const ApplyMappingResult result = applyColumnMapping(table, mapping);
  EXPECT_EQ(result.products.toVector(), GetParam().products);
  EXPECT_EQ(result.rejectedRows, GetParam().rejectedRows);
  EXPECT_EQ(result.invalidCount, GetParam().rejectedRows.size());
  EXPECT_EQ(result.duplicateCount, GetParam().duplicateCount);
}

// Clears only the flag, so the row keeps its field or attribute. The loop does not stop at a
// match, so a repeated header is excluded everywhere.
void exclude(std::vector<MappingRow>& rows, std::string_view source) {
  for (auto& row : rows) {
    if (row.source == source) row.included = false;
  }
}

// Attribute keys are normalized headers: "Peso (kg)" gives peso_kg. The Note cell of the matching
// CSV row holds one space, so no attribute is expected for it.
ProductImportRow fullProduct() {
  ProductImportRow row = product("8001", "Latte", "1,99 \xE2\x82\xAC");
  row.repartoLabel = "Latticini";
  row.brand = "Alpina";
  row.internalCode = "A-1";
  row.imageUrl = "https://img.example/latte.png";
  row.eslCode = "E100";
  row.tagDeviceType = "ESL-213BWRY";
  row.attributes = {{"colore", "bianco"}, {"peso_kg", "1"}};
  return row;
}

// A row of ";;" lacks all three fields but reports missing_ean, the first one checked. "1.999"
// becomes 1999,00 because its dot is read as a thousands separator. " abc " matches ABC once
// trimmed and compared without case, so the later row takes the earlier one's place ahead of X and
// duplicateCount is 1.
INSTANTIATE_TEST_SUITE_P(
    Tables, ApplyColumnMapping,
    ::testing::Values(
        ApplyCase{"ItalianPricesAreFormatted", "ean;nome;prezzo\n8001; Latte ;1,99\n8002;Pane;3\n", nullptr,
                  {product("8001", "Latte", "1,99 \xE2\x82\xAC"), product("8002", "Pane", "3,00 \xE2\x82\xAC")}, {}, 0},
        ApplyCase{"MissingFieldsAreCheckedInOrder",
                  "ean;nome;prezzo\n;;\n8001;;\n8001;Latte;\n  ;Pane;1\n8003;Uova;2\n", nullptr,
                  {product("8003", "Uova", "2,00 \xE2\x82\xAC")},
                  {rejected(0, "missing_ean"), rejected(1, "missing_name"), rejected(2, "missing_price"),
                   rejected(3, "missing_ean")},
                  0},
        ApplyCase{"PriceParserReasonsKeepTheText",
                  "ean;nome;prezzo\n1;a;-1,00\n2;b;abc\n3;c;1.000.000.000,00\n4;d;1.999\n", nullptr,
                  {product("4", "d", "1999,00 \xE2\x82\xAC")},
                  {rejected(0, "price_negative", "-1,00"), rejected(1, "price_malformed", "abc"),
                   rejected(2, "price_out_of_range", "1.000.000.000,00")},
                  0},
        ApplyCase{"LaterDuplicateReplacesInTheFirstPlace", "ean,nome,prezzo\nABC,Primo,1\nX,Altro,2\n abc ,Secondo,3\n",
                  nullptr,
                  {product("abc", "Secondo", "3,00 \xE2\x82\xAC"), product("X", "Altro", "2,00 \xE2\x82\xAC")}, {}, 1},
        ApplyCase{"OptionalFieldsAndAttributesWhenNotEmpty",
                  "EAN;Nome;Prezzo;Reparto;Marca;SKU;Img;Tag Code;Device Type;Colore;Peso (kg);Note\n"
                  "8001;Latte;1,99;Latticini;Alpina;A-1;https://img.example/latte.png;E100;ESL-213BWRY;bianco;1; \n"
                  "8002;Pane;2;;;;;;;;;\n",
                  nullptr, {fullProduct(), product("8002", "Pane", "2,00 \xE2\x82\xAC")}, {}, 0},
        ApplyCase{"ExcludedColumnsAreNotRead", "ean;nome;prezzo;marca;colore\n1;a;1;Alpina;rosso\n",
                  [](auto& rows) {
                    // Left included, marca would fill the brand and colore would become an
                    // attribute.
                    exclude(rows, "marca");
                    exclude(rows, "colore");
                  },
                  {product("1", "a", "1,00 \xE2\x82\xAC")}, {}, 0},
        ApplyCase{"ExcludingTheNameRejectsEveryRow", "ean;nome;prezzo\n1;a;1\n2;b;2\n",
                  [](auto& rows) { exclude(rows, "nome"); }, {},
                  {rejected(0, "missing_name"), rejected(1, "missing_name")}, 0},
        ApplyCase{"NoPriceColumn", "ean;nome\n1;a\n", nullptr, {}, {rejected(0, "missing_price")}, 0},
        ApplyCase{"EmptyTable", "", nullptr, {}, {}, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumaro::import
