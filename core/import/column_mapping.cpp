/*
 * Proposes what each import column feeds and answers questions about the resulting rows.
 * buildColumnMapping normalises all headers first, then walks them left to right, so an earlier
 * column wins a field or an attribute key. The field queries count only rows whose included flag
 * is set, while isMappingRowMapped and the label ignore that flag.
 */
#include "core/import/column_mapping.h"

#include <algorithm>
#include <set>

namespace lumaro::import {
namespace {

constexpr std::string_view UNMAPPED_LABEL = "non esiste";

// An empty target equals no field, so attribute rows never match here.
bool hasIncludedTarget(std::span<const MappingRow> rows, ImportField field) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const MappingRow& row) { return row.included && row.target == field; });
}

}  // namespace

std::vector<MappingRow> buildColumnMapping(std::span<const std::string> headers) {
  std::vector<std::string> keys;
  keys.reserve(headers.size());
  for (const auto& header : headers) keys.push_back(normalizeHeaderKey(header));
  // Decided before the loop, because with "Categoria", "Reparto" the category column comes first
  // and must already give way to the later one.
  const bool hasRealReparto = std::any_of(keys.begin(), keys.end(), isRepartoAlias);

  std::vector<MappingRow> rows;
  rows.reserve(headers.size());
  std::vector<ImportField> takenFields;
  std::set<std::string, std::less<>> usedAttributeKeys;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const std::string& key = keys[i];
    std::optional<ImportField> target = matchField(key);
    if (target == ImportField::RepartoLabel && hasRealReparto && isRepartoFallbackAlias(key)) target.reset();
    // A column that loses its field can still become an attribute: for "EAN", "Barcode" the second
    // row gets the attribute key "barcode".
    if (target && std::find(takenFields.begin(), takenFields.end(), *target) != takenFields.end()) target.reset();

    MappingRow row{headers[i], target, std::nullopt, false};
    if (target) {
      takenFields.push_back(*target);
    } else if (!key.empty() && usedAttributeKeys.insert(key).second) {
      // The insert fails for a repeated key, so that later column stays unmapped and excluded.
      row.attributeKey = key;
    }
    row.included = isMappingRowMapped(row);
    rows.push_back(std::move(row));
  }
  return rows;
}

bool isMappingRowMapped(const MappingRow& row) {
  return row.target.has_value() || (row.attributeKey && !row.attributeKey->empty());
}

std::string mappingRowLumaroLabel(const MappingRow& row) {
  if (row.target) return std::string(importFieldLabel(*row.target));
  if (row.attributeKey && !row.attributeKey->empty()) return *row.attributeKey;
  return std::string(UNMAPPED_LABEL);
}

bool mappingHasRequiredFields(std::span<const MappingRow> rows) {
  return hasIncludedTarget(rows, ImportField::Ean) && hasIncludedTarget(rows, ImportField::Name) &&
         hasIncludedTarget(rows, ImportField::Price);
}

bool mappingHasRepartoField(std::span<const MappingRow> rows) {
  return hasIncludedTarget(rows, ImportField::RepartoLabel);
}

bool mappingHasPriceImportFields(std::span<const MappingRow> rows) {
  return hasIncludedTarget(rows, ImportField::Ean) && hasIncludedTarget(rows, ImportField::Price);
}

std::optional<std::string> fieldSource(std::span<const MappingRow> rows, ImportField field) {
  for (const auto& row : rows) {
    if (row.included && row.target == field) return row.source;
  }
  return std::nullopt;
}

}  // namespace lumaro::import
