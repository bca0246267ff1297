// "The same ignoring case" across scripts, and what it decides: one label per
// device code, one department per label, one product per EAN, column headers.
#include "core/store/case_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>

#include "core/import/ean_keys.h"
#include "core/import/field_aliases.h"
#include "core/store/import_effects.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace fixtures;

// Each row runs through both foldCase and equalsIgnoringCase, so the two must give the same
// answer. The rows with same = false mark the limits: accents stay distinct, and é is not joined
// with e plus a combining accent.
const struct {
  const char* what;
  const char* a;
  const char* b;
  bool same;
} FOLD_CASES[] = {
    {"ASCII", "ESL-A1", "esl-a1", true},
    {"Polish", "ŁÓD-1", "łód-1", true},
    {"Greek", "ΑΒΓ", "αβγ", true},
    {"Greek final sigma", "ΣΟΦΟΣ", "σοφος", true},
    {"Cyrillic", "ПРИВЕТ", "привет", true},
    {"accented Latin", "ÀB1", "àb1", true},
    {"German sharp s", "STRASSE", "straße", true},
    {"Kelvin sign", "\u212A1", "k1", true},
    {"Turkish dotted I folds to i with a dot above", "İ1", "i\u03071", true},
    {"Turkish dotted I is not a plain i", "İ1", "i1", false},
    {"different letters", "A1", "B1", false},
    {"accents are not case", "E1", "é1", false},
    {"composed and decomposed forms are kept apart", "é", "e\u0301", false},
};

TEST(CaseFold, TextsEqualIgnoringCaseAcrossScripts) {
  for (const auto& c : FOLD_CASES) {
    EXPECT_EQ(foldCase(c.a) == foldCase(c.b), c.same) << c.what;
    EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.same) << c.what;
  }
  // The literal is in two pieces because a hex escape takes all hex digits after it: \xFFAB would
  // be one escape, too large for a char. The stray byte must come through unchanged.
  EXPECT_EQ(foldCase("\xFF" "AB"), "\xFF" "ab");  // not UTF-8: ASCII letters only
  EXPECT_EQ(foldCase(""), "");
}

TEST(CaseFold, ImportsMakeOneRecordForCodesEqualIgnoringCase) {
  // Both imports below start from this store, so the tags made by the first play no part in the
  // product counts.
  const auto empty = snapshotFrom(R"({"storeId":"s","plan":{}})");
  const auto tagRead = readStoreOp(boost::json::parse(
      R"({"op":"importEslTags","rows":[{"eslCode":"ŁÓD-1","tagType":"T"},{"eslCode":"łód-1","tagType":"T"},
                                        {"eslCode":"É1","tagType":"T"},{"eslCode":"é1","tagType":"T"}]})"));
  ASSERT_TRUE(tagRead.ok()) << tagRead.error;
  const auto tags = applyImportEslTagsToSnapshot(
      empty, std::get<ops::ImportEslTags>(tagRead.ops.front()).rows, std::nullopt, NOW_MS);
  // Four rows make two tags, and each tag keeps the spelling of the row that came first.
  ASSERT_EQ(tags.snapshot.eslTags->size(), 2u);
  EXPECT_EQ((*tags.snapshot.eslTags)[0].eslCode, "ŁÓD-1");
  EXPECT_EQ((*tags.snapshot.eslTags)[1].eslCode, "É1");

  const auto productRead = readStoreOp(boost::json::parse(
      R"({"op":"importProductsCatalog","rows":[{"ean":"ÀB1","name":"UNO","price":"1","repartoLabel":"ΑΒΓ"},
                                                {"ean":"àb1","name":"DUE","price":"2","repartoLabel":"αβγ"}]})"));
  ASSERT_TRUE(productRead.ok()) << productRead.error;
  const auto products = applyImportProductsToSnapshot(
      empty, std::get<ops::ImportProductsCatalog>(productRead.ops.front()).rows, NOW_MS);
  // Labels are compared folded, so the count does not depend on which spelling was kept. A
  // department without a label folds to empty text and is not counted.
  const auto greek = std::count_if(products.snapshot.repartos->begin(), products.snapshot.repartos->end(),
                                   [](const Reparto& reparto) { return foldCase(reparto.label.value_or("")) == "αβγ"; });
  EXPECT_EQ(greek, 1);
  std::size_t count = 0;
  // Summed over all departments, so a second copy filed elsewhere would show too.
  for (const auto& [repartoId, list] : products.snapshot.productsByReparto->entries()) count += list->size();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(import::normalizeEan(" ÀB1 "), import::normalizeEan("àb1"));
}

TEST(CaseFold, HeadersFoldBeforeTheLetterRule) {
  const struct {
    const char* header;
    const char* key;
  } cases[] = {
      {"\u212A" "EY", "key"},
      {"Prezzo Unitario", "prezzo_unitario"},
      {"CÓDIGO", "c_digo"},  // letters outside a–z still separate words
  };
  for (const auto& c : cases) EXPECT_EQ(import::normalizeHeaderKey(c.header), c.key) << c.header;
}

}  // namespace
}  // namespace lumaro::store
