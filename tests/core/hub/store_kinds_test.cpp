/*
 * Pins the table of store kinds and the fallback for values outside it.
 */
#include "core/hub/store_kinds.h"

#include <gtest/gtest.h>
#include <string>

namespace lumaro::hub {
namespace {

TEST(StoreKinds, TheSixKindsInTheFormsOrder) {
  std::string kinds;
  // Joining the entries into one string checks their order, spelling and number in a single
  // comparison.
  for (const auto& entry : STORE_KIND_LABELS) kinds += std::string(entry.kind) + "=" + std::string(entry.label) + ";";
  EXPECT_EQ(kinds, "market=Supermercato;perfume=Profumeria;pharmacy=Farmacia;baby=Prenatal;fish=Pescheria;"
                   "toys=Giocattoli;");
}

TEST(StoreKinds, UnknownKindsReadAsMarket) {
  const struct {
    std::string_view value;
    bool known;
    std::string_view normalized;
  } cases[] = {
      {"market", true, "market"},      {"pharmacy", true, "pharmacy"},   {"toys", true, "toys"},
      {"supermercato", false, "market"}, {"minimarket", false, "market"}, {"Pharmacy", false, "market"},
      {" fish", false, "market"},      {"", false, "market"},
  };
  // Matching is exact: "Pharmacy" and " fish" are unknown, as case and spaces count, and the empty
  // string also becomes "market".
  for (const auto& c : cases) {
    EXPECT_EQ(isStoreKind(c.value), c.known) << c.value;
    EXPECT_EQ(normalizeStoreKind(c.value), c.normalized) << c.value;
  }
}

}  // namespace
}  // namespace lumaro::hub
