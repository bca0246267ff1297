// Opening a catalogue or price list: CSV or XLSX, judged by the file's name and media type.
#pragma once

#include <string_view>

#include "core/import/file_types.h"
#include "core/import/import_limits.h"
#include "core/import/import_table.h"

namespace lumaro::import {

// The table of the file's bytes. Throws ImportError with "Formato non
// supportato" for a file that is neither CSV nor XLSX, and "Impossibile leggere
// il file" for one that cannot be read.
ImportTable loadImportTable(const ImportFile& file, std::string_view bytes, const XlsxLimits& limits = {});

}  // namespace lumaro::import
