#include "core/import/load_import_table.h"

#include "core/import/csv_reader.h"
#include "core/import/import_error.h"
#include "core/import/text_input.h"
#include "core/import/xlsx_reader.h"

namespace lumaro::import {

ImportTable loadImportTable(const ImportFile& file, std::string_view bytes, const XlsxLimits& limits) {
  if (isCsvFile(file)) {
    // Most files are already well-formed UTF-8 and are read in place.
    if (isValidUtf8(bytes)) return parseCsvText(bytes, limits.table);
    return parseCsvText(decodeUtf8Text(bytes), limits.table);
  }
  if (isXlsxFile(file)) return readXlsxTable(bytes, limits);
  throwUnsupportedFormat();
}

}  // namespace lumaro::import
