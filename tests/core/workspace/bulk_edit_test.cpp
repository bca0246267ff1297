// The bulk edit of a selection: shared values, drafts reset to them, and
// "Salva" applying only what differs.
#include "core/workspace/bulk_edit.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumaro::workspace {
namespace {

// Each field is judged on its own: differing departments still leave "promo" as the shared type,
// and differing types still leave "bev". An empty selection must equal a default-constructed
// BulkCommon. The strings are compared after the type is read, so "" and "default" agree while
// "promo" and "PROMO" do not.
TEST(BulkEdit, CommonValuesAreNoneAsSoonAsTwoDiffer) {
  struct Case {
    const char* name;
    std::vector<BulkProduct> products;
    BulkCommon common;
  };
  const Case cases[] = {
      {"nothing selected", {}, {}},
      {"one", {{"bev", "promo"}}, {"bev", "promo"}},
      {"same", {{"bev", ""}, {"bev", "default"}}, {"bev", "default"}},  // a missing type reads as default
      {"departments differ", {{"bev", "promo"}, {"", "promo"}}, {std::nullopt, "promo"}},
      {"types differ", {{"bev", "promo"}, {"bev", "PROMO"}}, {"bev", std::nullopt}},  // only "promo" is promo
  };
  for (const auto& c : cases) EXPECT_EQ(bulkCommonValues(c.products), c.common) << c.name;
}

// Drafts are compared field by field with the selection's common values, and an empty optional in
// the result means that field is left alone.
TEST(BulkEdit, SalvaAppliesOnlyTheDraftsThatDiffer) {
  const BulkCommon common{"bev", "default"};
  struct Case {
    const char* name;
    BulkDrafts drafts;
    // True in exactly the rows where one of the three optionals below is filled, so any() is
    // checked against the fields it sums up.
    bool any;
    std::optional<std::string> reparto;
    std::optional<std::string> priceType;
    std::optional<double> percent;
  };
  // draftsFor(common) seeds the drafts from the same values they are compared with, so nothing
  // differs. A percent has no common value to compare with: 5.0 comes through, while 0.0 counts as
  // no change, just like an unset one.
  const Case cases[] = {
      {"fresh drafts", draftsFor(common), false, std::nullopt, std::nullopt, std::nullopt},
      {"another department", {"casa", "default", std::nullopt}, true, "casa", std::nullopt, std::nullopt},
      {"promo", {"bev", "promo", std::nullopt}, true, std::nullopt, "promo", std::nullopt},
      {"a percent", {"bev", "default", 5.0}, true, std::nullopt, std::nullopt, 5.0},
      {"zero percent", {"bev", "default", 0.0}, false, std::nullopt, std::nullopt, std::nullopt},
      {"no draft", {}, false, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto changes = bulkChanges(common, c.drafts);
    EXPECT_EQ(changes.any(), c.any) << c.name;
    EXPECT_EQ(changes.repartoId, c.reparto) << c.name;
    EXPECT_EQ(changes.priceType, c.priceType) << c.name;
    EXPECT_EQ(changes.percent, c.percent) << c.name;
  }
  // Departments that differ across the selection: any chosen one applies.
  EXPECT_EQ(bulkChanges({std::nullopt, "default"}, {"bev", std::nullopt, std::nullopt}).repartoId, "bev");
}

// A single product gets the bare label; from two on, the count follows in parentheses.
TEST(BulkEdit, DeleteLabelCountsAboveOne) {
  EXPECT_EQ(bulkDeleteLabel(1), "Elimina");
  EXPECT_EQ(bulkDeleteLabel(2), "Elimina (2)");
}

}  // namespace
}  // namespace lumaro::workspace
