/*
 * Follows a file header on its way to an import target. The header is reduced to a plain key, the
 * key is looked up among the field aliases, and buildColumnMapping turns the results into one row
 * per header: a field, a free attribute or nothing. The later tests ask questions of such rows,
 * where the included flag decides whether a row counts.
 */
#include "core/import/column_mapping.h"

#include <gtest/gtest.h>

namespace lumaro::import {
namespace {

using F = ImportField;

// ---- normalizeHeaderKey and matchField ----------------------------------------------

TEST(NormalizeHeaderKey, KeepsLettersAndDigitsJoinedByOneUnderscore) {
  // Letters become lower case, and a run of anything else becomes one underscore, dropped at
  // either end. The two bytes of "à" and the space after it form one run, so "Qualità prodotto"
  // gives qualit_prodotto. A header with no ASCII letter or digit gives an empty key.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Codice EAN", "codice_ean"},       {"Prezzo \xE2\x82\xAC", "prezzo"},
      {"  Prezzo Vendita PDV ", "prezzo_vendita_pdv"}, {"__a--b__", "a_b"},
      {"Qualit\xC3\xA0 prodotto", "qualit_prodotto"}, {"IMG", "img"},
      {"Cod.Art.", "cod_art"},            {"\xE2\x82\xAC", ""},
      {"", ""},                           {"\xC2\xA0nome\xC2\xA0", "nome"}};
  for (const auto& [header, key] : cases) EXPECT_EQ(normalizeHeaderKey(header), key) << header;
}

TEST(MatchField, FindsTheFirstFieldWhoseAliasesHoldTheKey) {
  // Keys must already be normalized: "ean" is found but "EAN" is not. Category names lead to the
  // department field, which is why buildColumnMapping has to settle between the two.
  const std::vector<std::pair<std::string, std::optional<F>>> cases{
      {"ean", F::Ean},           {"gtin", F::Ean},          {"codbarre", F::Ean},
      {"descrizione", F::Name},  {"prezzo_vendita_pdv", F::Price},
      {"repartos", F::RepartoLabel}, {"categoria", F::RepartoLabel}, {"category_label", F::RepartoLabel},
      {"marca", F::Brand},       {"sku", F::InternalCode},  {"cod_art", F::InternalCode},
      {"img", F::ImageUrl},      {"device_code", F::EslCode}, {"devicetype", F::TagDeviceType},
      {"EAN", std::nullopt},     {"colore", std::nullopt},  {"", std::nullopt}};
  for (const auto& [key, field] : cases) EXPECT_EQ(matchField(key), field) << key;
}

// ---- buildColumnMapping ---------------------------------------------------------------

MappingRow target(std::string source, F field) { return {std::move(source), field, std::nullopt, true}; }
MappingRow attribute(std::string source, std::string key) { return {std::move(source), std::nullopt, std::move(key), true}; }
// Starts excluded, unlike the two kinds above, because there is nothing to import it into.
MappingRow unmapped(std::string source) { return {std::move(source), std::nullopt, std::nullopt, false}; }

struct MappingCase {
  std::string name;
  std::vector<std::string> headers;
  std::vector<MappingRow> expected;
};

class BuildColumnMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(BuildColumnMapping, ProposesOneRowPerHeader) {
  EXPECT_EQ(buildColumnMapping(GetParam().headers), GetParam().expected);
}

// Columns claim fields from left to right, and a later claimant becomes an attribute, as "Barcode"
// does after "EAN". A real department column is the exception: "Reparto" takes the field even
// though "Categoria" stands before it. Attribute keys are claimed once too, so after "Colore" the
// headers "colore" and "COLORE!" share its key and stay unmapped.
INSTANTIATE_TEST_SUITE_P(
    Headers, BuildColumnMapping,
    ::testing::Values(
        MappingCase{"CategoryFeedsTheDepartmentAlone",
                    {"EAN", "Descrizione", "Prezzo Vendita PDV", "Categoria"},
                    {target("EAN", F::Ean), target("Descrizione", F::Name), target("Prezzo Vendita PDV", F::Price),
                     target("Categoria", F::RepartoLabel)}},
        MappingCase{"RealDepartmentWinsOverCategory",
                    {"EAN", "Descrizione", "Prezzo Vendita PDV", "Categoria", "Reparto"},
                    {target("EAN", F::Ean), target("Descrizione", F::Name), target("Prezzo Vendita PDV", F::Price),
                     attribute("Categoria", "categoria"), target("Reparto", F::RepartoLabel)}},
        MappingCase{"FirstColumnWinsAFieldTheSecondBecomesAnAttribute",
                    {"EAN", "Barcode", "ean", "Nome"},
                    {target("EAN", F::Ean), attribute("Barcode", "barcode"), attribute("ean", "ean"),
                     target("Nome", F::Name)}},
        MappingCase{"AnAttributeKeyIsUsedOnce",
                    {"Colore", "colore", "COLORE!", "Peso (kg)"},
                    {attribute("Colore", "colore"), unmapped("colore"), unmapped("COLORE!"),
                     attribute("Peso (kg)", "peso_kg")}},
        MappingCase{"HeadersWithoutLettersOrDigitsStayUnmapped", {"\xE2\x82\xAC", "---"},
                    {unmapped("\xE2\x82\xAC"), unmapped("---")}},
        MappingCase{"TwoCategoryColumns", {"Category", "Categoria"},
                    {target("Category", F::RepartoLabel), attribute("Categoria", "categoria")}},
        MappingCase{"NoHeaders", {}, {}}),
    [](const auto& info) { return info.param.name; });

// ---- questions asked of a mapping -------------------------------------------------------

TEST(MappingQuestions, LookOnlyAtIncludedRows) {
  std::vector<MappingRow> rows{target("EAN", F::Ean), target("Nome", F::Name), target("Prezzo", F::Price),
                               attribute("Colore", "colore"), unmapped("???")};
  EXPECT_TRUE(mappingHasRequiredFields(rows));
  EXPECT_TRUE(mappingHasPriceImportFields(rows));
  EXPECT_FALSE(mappingHasRepartoField(rows));
  EXPECT_EQ(fieldSource(rows, F::Price), "Prezzo");
  EXPECT_EQ(fieldSource(rows, F::Brand), std::nullopt);

  // Without the name the general requirement fails, but a price import does not need it.
  rows[1].included = false;
  EXPECT_FALSE(mappingHasRequiredFields(rows));
  EXPECT_TRUE(mappingHasPriceImportFields(rows));
  rows[2].included = false;
  EXPECT_FALSE(mappingHasPriceImportFields(rows));
  EXPECT_EQ(fieldSource(rows, F::Price), std::nullopt);

  // The excluded "Prezzo" row still stands earlier in the list, so finding "Prezzo 2" shows that
  // the search passes over excluded rows.
  rows.push_back(target("Prezzo 2", F::Price));
  rows.push_back(target("Reparto", F::RepartoLabel));
  EXPECT_EQ(fieldSource(rows, F::Price), "Prezzo 2");
  EXPECT_TRUE(mappingHasRepartoField(rows));
}

TEST(MappingRowLabels, ShowTheFieldLabelOrTheAttributeOrNonEsiste) {
  EXPECT_EQ(mappingRowLumaroLabel(target("Nome", F::Name)), "nome_prodotto");
  EXPECT_EQ(mappingRowLumaroLabel(target("Prezzo", F::Price)), "prezzo_vendita");
  EXPECT_EQ(mappingRowLumaroLabel(target("Reparto", F::RepartoLabel)), "reparto");
  EXPECT_EQ(mappingRowLumaroLabel(target("SKU", F::InternalCode)), "sku");
  EXPECT_EQ(mappingRowLumaroLabel(attribute("Colore", "colore")), "colore");
  EXPECT_EQ(mappingRowLumaroLabel(unmapped("???")), "non esiste");
  EXPECT_TRUE(isMappingRowMapped(attribute("Colore", "colore")));
  // An empty attribute key counts as unmapped even though the row is included.
  EXPECT_FALSE(isMappingRowMapped({"x", std::nullopt, std::string(), true}));
  // Each field's name must lead back to that same field, so no two fields may share a name.
  for (const auto field : IMPORT_FIELDS) EXPECT_EQ(importFieldFromName(importFieldName(field)), field);
  // "nome" is a usual column header but not a field name, and this lookup does not consult the
  // header aliases.
  EXPECT_EQ(importFieldFromName("nome"), std::nullopt);
}

}  // namespace
}  // namespace lumaro::import
