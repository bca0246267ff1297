// The text of a spreadsheet cell as the import table holds it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace lumaro::import {

// A date cell: milliseconds since the Unix epoch, UTC.
struct CellDate {
  std::int64_t epochMs = 0;
  friend bool operator==(const CellDate&, const CellDate&) = default;
};

// A raw cell value: none, text, number, boolean or date.
using CellValue = std::variant<std::monostate, std::string_view, double, bool, CellDate>;

// none → empty; text → trimmed; booleans → "true"/"false"; numbers that are not
// finite → empty; integers of magnitude ≥ 1e6 → all their digits (a 13-digit
// barcode stays whole); other numbers of magnitude ≥ 1e6 or below 1e-6 → plain
// decimal notation with up to 20 fraction digits; other numbers → the shortest
// text that reads back as the same number; dates → ISO 8601 UTC with milliseconds.
std::string cellToString(const CellValue& value);

// The same text appended to `out` (the readers' allocation-free path).
void appendCellText(const CellValue& value, std::string& out);

// True when `text` is a number written the way cellToString writes the number it
// denotes (plain decimals, at most 15 significant and 20 fraction digits, no
// superfluous zeros), so that readers can keep the text instead of formatting.
bool isCanonicalNumberText(std::string_view text);

// True when every cell's text is empty.
bool rowIsEmpty(std::span<const CellValue> cells);

}  // namespace lumaro::import
