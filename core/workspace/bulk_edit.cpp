/*
 * Reduces the selected products to the values they share, starts the drafts from these and later
 * reports only the drafts that moved away from them. Percent has no shared value, so it counts
 * whenever it is set and not 0.
 */
#include "core/workspace/bulk_edit.h"

namespace lumaro::workspace {
namespace {

// The shared value of `read` over the products, none when two differ.
template <class Read>
std::optional<std::string> common(std::span<const BulkProduct> products, Read read) {
  if (products.empty()) return std::nullopt;
  std::string first = read(products.front());
  for (const BulkProduct& product : products.subspan(1)) {
    if (read(product) != first) return std::nullopt;
  }
  return first;
}

}  // namespace

std::string bulkPriceType(std::string_view stored) { return stored == "promo" ? "promo" : "default"; }

BulkCommon bulkCommonValues(std::span<const BulkProduct> products) {
  // Price types are compared after mapping, so "" and "default" count as shared.
  return {common(products, [](const BulkProduct& p) { return p.repartoId; }),
          common(products, [](const BulkProduct& p) { return bulkPriceType(p.priceType); })};
}

BulkDrafts draftsFor(const BulkCommon& common) { return {common.repartoId, common.priceType, std::nullopt}; }

BulkChanges bulkChanges(const BulkCommon& common, const BulkDrafts& drafts) {
  BulkChanges changes;
  // A draft of "" is still a value: it counts as a change when the products share a department or
  // differ in it.
  if (drafts.repartoId && drafts.repartoId != common.repartoId) changes.repartoId = drafts.repartoId;
  if (drafts.priceType && drafts.priceType != common.priceType) changes.priceType = drafts.priceType;
  if (drafts.percent && *drafts.percent != 0) changes.percent = drafts.percent;
  return changes;
}

std::string bulkDeleteLabel(std::size_t selected) {
  return selected > 1 ? "Elimina (" + std::to_string(selected) + ")" : "Elimina";
}

}  // namespace lumaro::workspace
