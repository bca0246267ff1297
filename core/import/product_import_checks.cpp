/*
 * Decides what a press of Import leads to and words the warning about rejected rows. It keeps no
 * state: the caller remembers whether the rejections were acknowledged and passes that in with
 * each press, together with the applied mapping.
 */
#include "core/import/product_import_checks.h"

#include <algorithm>

namespace lumaro::import {
namespace {

constexpr std::size_t PRICE_EXAMPLES = 3;

bool isPriceReason(const RejectedRow& row) { return row.reason.starts_with(PRICE_REASON_PREFIX); }

}  // namespace

std::string describeRejectedRows(std::span<const RejectedRow> rejected) {
  const auto priceCount = static_cast<std::size_t>(std::count_if(rejected.begin(), rejected.end(), isPriceReason));
  // Whatever is not a price reason lands here by subtraction, and is later described as a missing
  // ean, name or price.
  const std::size_t otherCount = rejected.size() - priceCount;

  std::string text = std::to_string(rejected.size()) + " righe scartate";
  if (priceCount > 0) {
    text += " · " + std::to_string(priceCount) + " con prezzo non valido (";
    std::size_t shown = 0;
    for (const auto& row : rejected) {
      if (!isPriceReason(row)) continue;
      // Only the examples stop at the limit; the count before them stays complete. Five bad prices
      // read "5 con prezzo non valido" followed by three rows.
      if (shown == PRICE_EXAMPLES) break;
      if (shown++ > 0) text += ", ";
      // Data row 0 is shown as "riga 2", since the header takes row 1.
      text += "riga " + std::to_string(row.rowIndex + 2) + ": \"" + row.value.value_or("") + "\"";
    }
    text += ")";
  }
  if (otherCount > 0) text += " · " + std::to_string(otherCount) + " senza ean, nome o prezzo";
  text += ". Premi di nuovo Import per importare solo le righe valide.";
  return text;
}

bool canPressProductImport(bool mappingShown, std::span<const MappingRow> rows, bool busy) {
  return mappingShown && !busy && mappingHasRequiredFields(rows);
}

bool showsRepartoHint(bool mappingShown, std::span<const MappingRow> rows) {
  return mappingShown && !mappingHasRepartoField(rows);
}

ProductImportPress pressProductImport(const ApplyMappingResult& applied, bool rejectedAcknowledged) {
  // Tested before the rejections, so acknowledging them cannot start an import without products.
  if (applied.products.empty()) return {ProductImportStep::NothingValid, std::string(NO_VALID_PRODUCT_MESSAGE)};
  if (!applied.rejectedRows.empty() && !rejectedAcknowledged) {
    return {ProductImportStep::ConfirmRejected, describeRejectedRows(applied.rejectedRows)};
  }
  return {ProductImportStep::Import, {}};
}

}  // namespace lumaro::import
