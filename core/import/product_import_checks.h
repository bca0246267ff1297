// The checks of the product import dialog ("Importare Prodotti"): what it says
// about a file, when Import is possible, and what a press of Import does.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/import/apply_column_mapping.h"
#include "core/import/column_mapping.h"

namespace lumaro::import {

inline constexpr std::string_view IMPORT_UNSUPPORTED_FILE_MESSAGE = "Formato non supportato. Usa .csv o .xlsx";
inline constexpr std::string_view IMPORT_NO_HEADERS_MESSAGE = "File senza intestazioni";
inline constexpr std::string_view REPARTO_HINT =
    "Nessuna colonna reparto mappata: i prodotti andranno in «Nessun reparto».";
inline constexpr std::string_view NO_VALID_PRODUCT_MESSAGE = "Nessun prodotto valido da importare";

// "{n} righe scartate", then "{k} con prezzo non valido (riga R: "text", …)"
// for the first three price rejections (R counts the header as row 1), then
// "{m} senza ean, nome o prezzo", joined by " · ", ending with the invitation to
// press Import again.
std::string describeRejectedRows(std::span<const RejectedRow> rejected);

// Import is enabled with a mapping shown that covers ean, name and price, while
// no import is being prepared.
bool canPressProductImport(bool mappingShown, std::span<const MappingRow> rows, bool busy);

// The department hint is shown while a mapping is shown without a department column.
bool showsRepartoHint(bool mappingShown, std::span<const MappingRow> rows);

enum class ProductImportStep {
  NothingValid,     // show NO_VALID_PRODUCT_MESSAGE
  ConfirmRejected,  // remember the acknowledgement and show the message
  Import,           // hand the valid rows to the catalogue import
};

struct ProductImportPress {
  ProductImportStep step;
  std::string message;  // for NothingValid and ConfirmRejected
};

// A press of Import on the applied mapping. The first press after a change that
// finds rejected rows only asks for acknowledgement; the next one imports.
ProductImportPress pressProductImport(const ApplyMappingResult& applied, bool rejectedAcknowledged);

}  // namespace lumaro::import
