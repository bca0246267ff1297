// CSV catalogues and price lists as the retailers' systems export them: the
// delimiter is ";" or ",", chosen on the header line; quotes protect the
// delimiter within a line; cells are trimmed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/import/import_table.h"

namespace lumaro::import {

// ";" when the line holds more semicolons than commas, else ",".
char detectDelimiter(std::string_view line);

// The trimmed cells of one line. A double quote outside quotes starts a quoted
// stretch anywhere in a cell; inside it "" is one quote and a lone quote ends
// the stretch; the delimiter inside a quoted stretch is text.
std::vector<std::string> splitCsvLine(std::string_view line, char delimiter);

// The table of a CSV text: a leading byte-order mark dropped, blank lines
// dropped wherever they are, the first line giving the headers (empty header
// cells skipped with their columns). Throws ImportError beyond `limits`.
ImportTable parseCsvText(std::string_view text, const TableLimits& limits = {});

}  // namespace lumaro::import
