// The product fields an import column can feed, and the Italian and English
// header names that propose each one.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumaro::import {

enum class ImportField { Ean, Name, Price, RepartoLabel, Brand, InternalCode, ImageUrl, EslCode, TagDeviceType };

inline constexpr std::array<ImportField, 9> IMPORT_FIELDS{
    ImportField::Ean,   ImportField::Name,     ImportField::Price,   ImportField::RepartoLabel,
    ImportField::Brand, ImportField::InternalCode, ImportField::ImageUrl, ImportField::EslCode,
    ImportField::TagDeviceType};

// The field's name in mappings ("ean", "reparto_label", …).
std::string_view importFieldName(ImportField field);
std::optional<ImportField> importFieldFromName(std::string_view name);

// The label the mapping preview shows for the field ("nome_prodotto" for name, …).
std::string_view importFieldLabel(ImportField field);

// The normalised header names that propose a field, in the order fields are tried.
struct FieldAliases {
  ImportField field;
  std::span<const std::string_view> aliases;
};
extern const std::array<FieldAliases, 9> FIELD_ALIASES;

// Category headers that feed the department only when no real department header exists.
extern const std::array<std::string_view, 6> REPARTO_FALLBACK_ALIASES;

// Trimmed, lower-cased, every run of characters other than a–z and 0–9 turned
// into one "_", without leading or trailing "_": "Codice EAN" → "codice_ean",
// "Prezzo €" → "prezzo". Accented letters count as separators.
std::string normalizeHeaderKey(std::string_view header);

bool isRepartoAlias(std::string_view key);
bool isRepartoFallbackAlias(std::string_view key);

// The first field whose aliases hold the key; else reparto_label for a fallback
// department alias; else none.
std::optional<ImportField> matchField(std::string_view key);

}  // namespace lumaro::import
