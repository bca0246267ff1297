/*
 * Turns a price list into preview rows and rejections. The mapping first names the EAN and price
 * columns, and the catalogue is indexed by normalized EAN. Each data row then runs through a chain
 * of checks and ends either as a rejection with a reason or as a preview row that may replace an
 * earlier one. The reason strings link the two halves: the summary text is built later by
 * comparing them, so a new reason needs a branch there too.
 */
#include "core/import/price_import_preview.h"

#include <unordered_map>

#include "core/import/apply_column_mapping.h"
#include "core/import/ean_keys.h"
#include "core/store/price.h"

namespace lumaro::import {
namespace {

using store::trimWhitespace;

// The singular is used for exactly 1; callers pass counts above zero, so "0 ..." is not shown.
std::string countText(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

PriceImportPreview buildPriceImportPreview(const ImportTable& table, std::span<const MappingRow> mapping,
                                           std::span<const CatalogueProduct> products,
                                           const PriceImportContext& context) {
  PriceImportPreview preview;
  const auto eanSource = fieldSource(mapping, ImportField::Ean);
  const auto priceSource = fieldSource(mapping, ImportField::Price);
  if (!eanSource || !priceSource) return preview;
  const auto eanKey = table.keyIndex(*eanSource);
  const auto priceKey = table.keyIndex(*priceSource);
  // A column that the table does not have reads as empty text, so its rows fall into the missing
  // EAN or missing price rejections instead of needing a separate check.
  const auto read = [&](std::size_t row, const std::optional<std::size_t>& key) {
    return key ? trimWhitespace(table.cell(row, *key)) : std::string_view{};
  };

  // Holds pointers into the caller's span, which must stay in place until the function returns.
  std::unordered_map<std::string, const CatalogueProduct*> productByKey;
  productByKey.reserve(products.size());
  for (const auto& product : products) {
    auto key = normalizeEanForMatch(product.ean);
    // An empty key is left out, since a file EAN that also normalizes to nothing would otherwise
    // match that product. When two products share a key, the later one in the catalogue wins.
    if (!key.empty()) productByKey.insert_or_assign(std::move(key), &product);
  }

  // Maps a product id to its index in preview.rows. The keys are views of the catalogue's ids, not
  // copies.
  std::unordered_map<std::string_view, std::size_t> placeByProduct;
  const auto reject = [&](std::size_t row, std::string reason, std::string_view ean,
                          std::optional<std::string> value = std::nullopt) {
    preview.rejected.push_back({row, std::move(reason),
                                ean.empty() ? std::nullopt : std::optional<std::string>(ean), std::move(value)});
  };

  for (std::size_t i = 0; i < table.rowCount(); ++i) {
    const std::string_view ean = read(i, eanKey);
    const std::string_view price = read(i, priceKey);
    if (ean.empty()) {
      reject(i, std::string(REASON_MISSING_EAN), ean);
      continue;
    }
    if (price.empty()) {
      reject(i, std::string(REASON_MISSING_PRICE), ean);
      continue;
    }
    // Parsing comes before the catalogue lookup, so a row with both a bad price and an unknown EAN
    // is reported for its price, with the file's text attached.
    const auto parsed = store::parsePriceStrict(price);
    if (!parsed.ok) {
      reject(i, std::string(PRICE_REASON_PREFIX) + std::string(parsed.reason), ean, std::string(price));
      continue;
    }
    const auto found = productByKey.find(normalizeEanForMatch(ean));
    if (found == productByKey.end()) {
      reject(i, std::string(REASON_UNKNOWN_EAN), ean);
      continue;
    }
    const CatalogueProduct& product = *found->second;
    // An unset callback means that no product counts as queued; hasEsl below likewise falls back
    // to false.
    if (context.isEnqueued && context.isEnqueued(product.id)) {
      reject(i, std::string(REASON_ALREADY_ENQUEUED), ean);
      continue;
    }
    // Amounts are compared in cents, so a different spelling of the same price is still unchanged.
    // A catalogue price that does not parse never equals the new one, and the row goes on.
    const auto current = store::parsePriceStrict(product.price);
    if (current.ok && current.cents == parsed.cents) {
      reject(i, std::string(REASON_UNCHANGED_PRICE), ean);
      continue;
    }
    // Without a department the row shares the reason of an unknown EAN and is counted with those
    // in the summary. An unset getRepartoId therefore rejects each row that gets this far.
    auto repartoId = context.getRepartoId ? context.getRepartoId(product.id) : std::nullopt;
    if (!repartoId) {
      reject(i, std::string(REASON_UNKNOWN_EAN), ean);
      continue;
    }
    // The values are positional and must follow the field order of PricePreviewRow. The strings
    // are copies, so the preview can outlive the catalogue. The new price is formatted from the
    // cents, not taken from the file's text.
    PricePreviewRow row{std::string(product.id),
                        std::string(product.id),
                        std::string(product.name),
                        std::string(product.ean),
                        std::string(product.price),
                        store::formatCentsForDisplay(parsed.cents),
                        parsed.cents,
                        context.hasEsl && context.hasEsl(product.id),
                        std::move(*repartoId)};
    // The size is read before the push, so it is the index the new row will get. For products A,
    // B, A the places are 0 and 1, and the third row overwrites index 0, leaving two rows. A row
    // rejected above never gets here and leaves an earlier preview row standing.
    const auto [place, inserted] = placeByProduct.try_emplace(product.id, preview.rows.size());
    if (inserted) {
      preview.rows.push_back(std::move(row));
    } else {
      preview.rows[place->second] = std::move(row);
    }
  }
  return preview;
}

std::string describePriceImportRejected(std::span<const PriceImportRejection> rejected) {
  if (rejected.empty()) return {};
  std::size_t unchanged = 0, unknown = 0, enqueued = 0, invalidPrice = 0, incomplete = 0;
  // Each rejection adds to at most one counter. A reason that matches no branch still counts in
  // the total, so the parts can add up to less than it.
  for (const auto& row : rejected) {
    if (row.reason == REASON_UNCHANGED_PRICE) {
      ++unchanged;
    } else if (row.reason == REASON_UNKNOWN_EAN) {
      ++unknown;
    } else if (row.reason == REASON_ALREADY_ENQUEUED) {
      ++enqueued;
    } else if (row.reason.starts_with(PRICE_REASON_PREFIX)) {
      ++invalidPrice;
    } else if (row.reason == REASON_MISSING_EAN || row.reason == REASON_MISSING_PRICE) {
      ++incomplete;
    }
  }
  // The parts keep this fixed order whatever their size. Three unchanged and two unknown give "5
  // righe fuori anteprima: 3 prezzi già uguali al catalogo · 2 EAN non trovati in catalogo".
  std::vector<std::string> parts;
  if (unchanged > 0) parts.push_back(countText(unchanged, "prezzo già uguale al catalogo", "prezzi già uguali al catalogo"));
  if (unknown > 0) parts.push_back(countText(unknown, "EAN non trovato in catalogo", "EAN non trovati in catalogo"));
  if (enqueued > 0) parts.push_back(countText(enqueued, "già in coda", "già in coda"));
  if (invalidPrice > 0) parts.push_back(countText(invalidPrice, "prezzo non valido", "prezzi non validi"));
  if (incomplete > 0) parts.push_back(countText(incomplete, "riga incompleta", "righe incomplete"));

  const std::string total = std::to_string(rejected.size());
  if (parts.empty()) return total + " righe ignorate";
  std::string text = total + " righe fuori anteprima: ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += " · ";
    text += parts[i];
  }
  return text;
}

std::string_view priceImportEmptyMessage(const PriceImportPreview& preview) {
  if (!preview.rows.empty()) return {};
  // Nothing rejected and no rows means that no data row was examined: the columns were not mapped
  // or the table has none.
  return preview.rejected.empty() ? PRICE_IMPORT_NO_MATCH_MESSAGE : PRICE_IMPORT_ALL_REJECTED_MESSAGE;
}

}  // namespace lumaro::import
