// The price import ("Import Prezzi"): a price list matched to the catalogue by
// EAN, reviewed as a preview before the new prices are saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/column_mapping.h"
#include "core/import/import_table.h"

namespace lumaro::import {

// A catalogue product as the preview needs it.
struct CatalogueProduct {
  std::string_view id;
  std::string_view name;
  std::string_view ean;
  std::string_view price;  // the product's display price
};

// What the preview asks of the store about a product.
struct PriceImportContext {
  // The product's department, none when it is unknown.
  std::function<std::optional<std::string>(std::string_view productId)> getRepartoId;
  // The product has a tag with a non-empty code.
  std::function<bool(std::string_view productId)> hasEsl;
  // The product has a price in the queue.
  std::function<bool(std::string_view productId)> isEnqueued;
};

struct PricePreviewRow {
  std::string id;  // the product's id, as productId
  std::string productId;
  std::string name;
  std::string ean;
  std::string currentPrice;
  std::string newPrice;  // "{euros},{cents} €"
  std::int64_t newCents = 0;
  bool hasEsl = false;
  std::string repartoId;

  friend bool operator==(const PricePreviewRow&, const PricePreviewRow&) = default;
};

inline constexpr std::string_view REASON_UNKNOWN_EAN = "unknown_ean";
inline constexpr std::string_view REASON_ALREADY_ENQUEUED = "already_enqueued";
inline constexpr std::string_view REASON_UNCHANGED_PRICE = "unchanged_price";

struct PriceImportRejection {
  std::size_t rowIndex = 0;
  std::string reason;  // missing_ean, missing_price, price_{parser reason}, unknown_ean, already_enqueued, unchanged_price
  std::optional<std::string> ean;    // the file's EAN text, when there is one
  std::optional<std::string> value;  // the price text, for price reasons

  friend bool operator==(const PriceImportRejection&, const PriceImportRejection&) = default;
};

struct PriceImportPreview {
  std::vector<PricePreviewRow> rows;
  std::vector<PriceImportRejection> rejected;
};

// Matches every data row to a product by normalizeEanForMatch and rejects, in
// this order: no EAN, no price, a price that does not parse, no such product,
// a product already in the queue, an unchanged price, an unknown department.
// A later row for the same product replaces its preview row in place. Without
// included ean and price columns the preview is empty.
PriceImportPreview buildPriceImportPreview(const ImportTable& table, std::span<const MappingRow> mapping,
                                           std::span<const CatalogueProduct> products,
                                           const PriceImportContext& context);

// "{total} righe fuori anteprima: " and the counts by cause joined by " · ";
// "{total} righe ignorate" when no cause applies; empty for no rejection.
std::string describePriceImportRejected(std::span<const PriceImportRejection> rejected);

inline constexpr std::string_view PRICE_IMPORT_COLUMNS_MESSAGE = "Il file deve includere colonne ean e prezzo";
inline constexpr std::string_view PRICE_IMPORT_ALL_REJECTED_MESSAGE =
    "Nessun prezzo nuovo da importare (vedi dettaglio sotto).";
inline constexpr std::string_view PRICE_IMPORT_NO_MATCH_MESSAGE = "Nessun prezzo corrispondente ai prodotti del negozio";

// The dialog's message for a preview without rows (empty when it has rows).
std::string_view priceImportEmptyMessage(const PriceImportPreview& preview);

}  // namespace lumaro::import
