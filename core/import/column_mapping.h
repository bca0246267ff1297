// Which import column feeds which product field: the proposal made from the
// headers, and the questions the import dialogs ask of a mapping.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/field_aliases.h"

namespace lumaro::import {

// One row per column, in column order.
struct MappingRow {
  std::string source;                       // the header text as read
  std::optional<ImportField> target;        // the field the column feeds
  std::optional<std::string> attributeKey;  // or a free product attribute under this key
  bool included = false;

  friend bool operator==(const MappingRow&, const MappingRow&) = default;
};

// Proposes a mapping: each header's normalised key is matched against the
// aliases; a category column gives way to a real department column; the first
// column wins a field; other columns become attributes under their key (unless
// the key is empty or taken by an earlier attribute); mapped rows are included.
std::vector<MappingRow> buildColumnMapping(std::span<const std::string> headers);

// A row is mapped when it has a target or a non-empty attribute key.
bool isMappingRowMapped(const MappingRow& row);

// The preview's label: the field's label, else the attribute key, else "non esiste".
std::string mappingRowLumaroLabel(const MappingRow& row);

// The included rows with a target cover ean, name and price.
bool mappingHasRequiredFields(std::span<const MappingRow> rows);
// An included row targets reparto_label.
bool mappingHasRepartoField(std::span<const MappingRow> rows);
// The included rows target both ean and price.
bool mappingHasPriceImportFields(std::span<const MappingRow> rows);

// The header of the first included row targeting the field.
std::optional<std::string> fieldSource(std::span<const MappingRow> rows, ImportField field);

}  // namespace lumaro::import
