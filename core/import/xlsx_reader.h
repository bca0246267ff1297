// Reading a workbook (XLSX) the way the imports need it: the first sheet's
// rows of raw cell values, and the import table made of them.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "core/import/cell_to_string.h"
#include "core/import/import_limits.h"
#include "core/import/import_table.h"

namespace lumaro::import {

struct XlsxCell {
  std::size_t column = 0;  // from 0 (column A)
  CellValue value;         // never none nor empty text
  std::string_view numberText;  // for a number, the text the workbook stores
};

// Calls `onRow` with the cells of each row of the first sheet that holds a
// value, in sheet order; each row's cells are in column order, empty cells left
// out. Numbers in a date or time format come as dates; shared and inline
// strings as text; error cells as empty. Views are valid during the call only.
// Throws ImportError (unreadable) for a damaged file or beyond `limits`.
void readXlsxFirstSheet(std::string_view bytes, const XlsxLimits& limits,
                        const std::function<void(std::span<const XlsxCell>)>& onRow);

// The import table of a workbook: the first row holding a value gives the
// headers (cellToString; columns with an empty header are skipped); further
// rows become records unless all their kept cells are empty. No sheet: an empty table.
ImportTable readXlsxTable(std::string_view bytes, const XlsxLimits& limits = {});

}  // namespace lumaro::import
