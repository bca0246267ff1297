/*
 * Sorts files into import kinds by name and media type alone, without looking at their content.
 * Names are lower-cased before each test, but media types must match exactly, with no parameters
 * such as a charset.
 */
#include "core/import/file_types.h"

#include <string>

#include "core/import/text_input.h"

namespace lumaro::import {
namespace {

bool nameEndsWith(const ImportFile& file, std::string_view suffix) {
  return asciiLower(file.name).ends_with(suffix);
}

}  // namespace

bool isCsvFile(const ImportFile& file) { return nameEndsWith(file, ".csv") || file.mediaType == "text/csv"; }

bool isXlsxFile(const ImportFile& file) {
  if (nameEndsWith(file, ".xlsx")) return true;
  const bool spreadsheetType = file.mediaType == XLSX_MEDIA_TYPE || file.mediaType == "application/octet-stream";
  // With one of these media types "xls" may stand anywhere in the name, so "listino.xls" passes
  // too.
  return spreadsheetType && asciiLower(file.name).find("xls") != std::string::npos;
}

bool isCsvOrXlsxFile(const ImportFile& file) { return isCsvFile(file) || isXlsxFile(file); }

// The media type plays no part here, and "tags.xlsx" is refused because its name does not end in
// ".xls".
bool isTagImportExtension(const ImportFile& file) {
  return nameEndsWith(file, ".csv") || nameEndsWith(file, ".json") || nameEndsWith(file, ".xls") ||
         nameEndsWith(file, ".txt");
}

bool isTagTextFile(const ImportFile& file) {
  return nameEndsWith(file, ".csv") || nameEndsWith(file, ".txt") || file.mediaType == "text/csv" ||
         file.mediaType == "text/plain";
}

}  // namespace lumaro::import
