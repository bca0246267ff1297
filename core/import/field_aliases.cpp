/*
 * Recognises which product field a column header stands for. A header is first reduced by
 * normalizeHeaderKey to a plain key, and matchField then looks that key up in the alias lists and
 * last in the fallback list. The lists hold keys in normalised form and are compared exactly, so a
 * raw header such as "Codice EAN" matches nothing until it has been normalised.
 */
#include "core/import/field_aliases.h"

#include <algorithm>

#include "core/store/case_fold.h"
#include "core/store/price.h"

namespace lumaro::import {
namespace {

struct FieldNames {
  std::string_view name;
  std::string_view label;
};

// The switch has no default, so a value outside the enumerators ends in the pair of empty texts.
// The views refer to string literals and stay valid for the whole run.
FieldNames namesOf(ImportField field) {
  switch (field) {
    case ImportField::Ean: return {"ean", "ean"};
    case ImportField::Name: return {"name", "nome_prodotto"};
    case ImportField::Price: return {"price", "prezzo_vendita"};
    case ImportField::RepartoLabel: return {"reparto_label", "reparto"};
    case ImportField::Brand: return {"brand", "brand"};
    case ImportField::InternalCode: return {"internal_code", "sku"};
    case ImportField::ImageUrl: return {"image_url", "image_url"};
    case ImportField::EslCode: return {"esl_code", "esl_code"};
    case ImportField::TagDeviceType: return {"tag_device_type", "tag_device_type"};
  }
  return {};
}

bool contains(std::span<const std::string_view> list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// Joined and separated spellings are both listed because normalising keeps word breaks: "Codice
// Barre" becomes "codice_barre", but "CodiceBarre" becomes "codicebarre".
constexpr std::string_view EAN_ALIASES[] = {"ean",         "barcode",   "bar_code", "codice_barre",
                                            "codicebarre", "codice_ean", "gtin",     "codbarre"};
constexpr std::string_view NAME_ALIASES[] = {"name", "nome", "nome_prodotto", "nomeprodotto", "descrizione"};
constexpr std::string_view PRICE_ALIASES[] = {"price",         "prezzo",             "prezzo_vendita",
                                              "prezzovendita", "prezzo_vendita_pdv", "prezzovenditapdv"};
constexpr std::string_view REPARTO_ALIASES[] = {"reparto", "reparti", "repartos", "reparto_label", "repartolabel"};
constexpr std::string_view BRAND_ALIASES[] = {"brand", "marca"};
constexpr std::string_view INTERNAL_CODE_ALIASES[] = {
    "internal_code",   "internalcode",   "int_code", "codice_interno", "codiceinterno",
    "codice_articolo", "codicearticolo", "sku",      "cod_art",        "codart"};
constexpr std::string_view IMAGE_URL_ALIASES[] = {"image_url", "imageurl", "img", "url_immagine", "urlimmagine"};
constexpr std::string_view ESL_CODE_ALIASES[] = {"esl_code",  "eslcode",     "tag_code",
                                                 "tagcode",   "device_code", "devicecode"};
constexpr std::string_view TAG_DEVICE_TYPE_ALIASES[] = {"tag_device_type", "tagdevicetype", "device_type",
                                                        "devicetype"};

}  // namespace

// No alias stands in two lists; if one did, the earlier entry here would win in matchField. A new
// field needs an entry here, in IMPORT_FIELDS and in namesOf, and both array sizes raised.
const std::array<FieldAliases, 9> FIELD_ALIASES{{
    {ImportField::Ean, EAN_ALIASES},
    {ImportField::Name, NAME_ALIASES},
    {ImportField::Price, PRICE_ALIASES},
    {ImportField::RepartoLabel, REPARTO_ALIASES},
    {ImportField::Brand, BRAND_ALIASES},
    {ImportField::InternalCode, INTERNAL_CODE_ALIASES},
    {ImportField::ImageUrl, IMAGE_URL_ALIASES},
    {ImportField::EslCode, ESL_CODE_ALIASES},
    {ImportField::TagDeviceType, TAG_DEVICE_TYPE_ALIASES},
}};

// Kept apart from REPARTO_ALIASES so that buildColumnMapping can tell a category header from a
// real department header and drop only the former.
const std::array<std::string_view, 6> REPARTO_FALLBACK_ALIASES{
    "category", "categoria", "categorie", "categories", "category_label", "categorylabel"};

std::string_view importFieldName(ImportField field) { return namesOf(field).name; }

// Compares exactly with the mapping name, not the label: "name" is found, "nome_prodotto" is not.
std::optional<ImportField> importFieldFromName(std::string_view name) {
  for (const auto field : IMPORT_FIELDS) {
    if (importFieldName(field) == name) return field;
  }
  return std::nullopt;
}

std::string_view importFieldLabel(ImportField field) { return namesOf(field).label; }

std::string normalizeHeaderKey(std::string_view header) {
  // Folded first, so that a capital outside ASCII (the Kelvin sign K) still
  // counts as its a–z letter.
  const std::string folded = store::foldCase(store::trimWhitespace(header));
  std::string key;
  key.reserve(folded.size());
  // The "_" is written only when another kept character follows, which drops trailing separators;
  // the check for an empty key drops leading ones.
  bool pendingSeparator = false;
  for (const char c : folded) {
    // Tests single bytes, so each byte of a multi-byte UTF-8 letter counts as a separator: "Unità
    // Base" becomes "unit_base".
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (pendingSeparator && !key.empty()) key.push_back('_');
      pendingSeparator = false;
      key.push_back(c);
    } else {
      pendingSeparator = true;
    }
  }
  return key;
}

bool isRepartoAlias(std::string_view key) { return contains(REPARTO_ALIASES, key); }

bool isRepartoFallbackAlias(std::string_view key) {
  return std::find(REPARTO_FALLBACK_ALIASES.begin(), REPARTO_FALLBACK_ALIASES.end(), key) !=
         REPARTO_FALLBACK_ALIASES.end();
}

std::optional<ImportField> matchField(std::string_view key) {
  for (const auto& entry : FIELD_ALIASES) {
    if (contains(entry.aliases, key)) return entry.field;
  }
  // Reached only when no regular alias matched. An empty key is in none of the lists and gives no
  // field.
  if (isRepartoFallbackAlias(key)) return ImportField::RepartoLabel;
  return std::nullopt;
}

}  // namespace lumaro::import
