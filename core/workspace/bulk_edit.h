// The bulk edit of the product list's selection: the values the selected
// products share, the drafts the toolbar's menus start from, and when
// "Salva" has something to apply.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumaro::workspace {

// What the bulk edit reads of one selected product.
struct BulkProduct {
  std::string repartoId;  // "" without a department
  std::string priceType;  // as stored
};

// A value is none as soon as two products differ.
struct BulkCommon {
  std::optional<std::string> repartoId;
  std::optional<std::string> priceType;  // "promo" or "default"
  friend bool operator==(const BulkCommon&, const BulkCommon&) = default;
};
BulkCommon bulkCommonValues(std::span<const BulkProduct> products);

// "promo" when the product says so, else "default".
std::string bulkPriceType(std::string_view stored);

struct BulkDrafts {
  std::optional<std::string> repartoId;
  std::optional<std::string> priceType;
  std::optional<double> percent;
  friend bool operator==(const BulkDrafts&, const BulkDrafts&) = default;
};
// The drafts a new selection starts from: its common values, no percent.
BulkDrafts draftsFor(const BulkCommon& common);

// What "Salva" would apply: only the drafts that differ from the common values.
struct BulkChanges {
  std::optional<std::string> repartoId;
  std::optional<std::string> priceType;
  std::optional<double> percent;
  bool any() const { return repartoId || priceType || percent; }
};
BulkChanges bulkChanges(const BulkCommon& common, const BulkDrafts& drafts);

// "Elimina", or "Elimina ({n})" above one.
std::string bulkDeleteLabel(std::size_t selected);

}  // namespace lumaro::workspace
