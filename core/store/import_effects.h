// What a catalogue import and a tag import do to a store. The store service
// applies them when it accepts the importProductsCatalog and importEslTags
// operations; the program applies them itself when the service has no
// operations endpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/import/apply_column_mapping.h"
#include "core/import/tag_list.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

// The icon of a department an import creates.
inline constexpr std::string_view IMPORTED_REPARTO_ICON = "📦";

struct ProductImportResult {
  std::size_t added = 0;
  std::size_t updated = 0;
  std::size_t skipped = 0;
  friend bool operator==(const ProductImportResult&, const ProductImportResult&) = default;
};

struct ProductImportOutcome {
  StoreSnapshot snapshot;
  ProductImportResult result;
};

// Merges the rows into the catalogue by EAN (trimmed, lower-cased; the last
// product met with a key is the one found). A row whose EAN is blank is
// skipped. A known EAN updates that product — it keeps its id, price stamp and
// labels; name, EAN and price are replaced, with priceOriginal equal to the new
// price; brand, internal code and image only by non-empty values; attributes
// are merged, the row's winning — and moves it to the row's department. An
// unknown EAN adds a product (newId "prod"). A department is found by its
// label ignoring case, else created (id from the label, icon "📦"); a blank
// label means the department without id. A row with a device code binds the
// label with that code to the product (taking it from another product), or
// makes a new one (newId "tag"). No rows: the snapshot is returned unchanged.
ProductImportOutcome applyImportProductsToSnapshot(const StoreSnapshot& snapshot,
                                                   std::span<const import::ProductImportRow> rows,
                                                   std::int64_t nowMs);

struct TagImportResult {
  std::size_t added = 0;
  std::size_t skipped = 0;
  friend bool operator==(const TagImportResult&, const TagImportResult&) = default;
};

struct TagImportOutcome {
  StoreSnapshot snapshot;
  TagImportResult result;
};

// Each row with a code and a type (both trimmed), of the filter's type when a
// filter is given (trimmed; blank means none), and a code no label carries yet
// (ignoring case, rows before it included) adds a free label (newId "tag",
// template "ESL-35 Product"); every other row is skipped. No rows: unchanged.
TagImportOutcome applyImportEslTagsToSnapshot(const StoreSnapshot& snapshot,
                                              std::span<const import::TagImportRow> rows,
                                              std::optional<std::string_view> deviceTypeFilter, std::int64_t nowMs);

}  // namespace lumaro::store
