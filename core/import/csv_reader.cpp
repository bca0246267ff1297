#include "core/import/csv_reader.h"

#include <algorithm>
#include <cstring>

#include "core/import/import_error.h"
#include "core/import/text_input.h"
#include "core/store/price.h"

namespace lumaro::import {
namespace {



// Splits a line into trimmed cells without allocating per cell: a cell without
// quotes is a view into the line, a quoted one is unescaped into `scratch`,
// which is sized to the line up front so that the views stay valid.
class LineSplitter {
 public:
  // At most `maxCells` cells: the rest of the line is not looked at.
  const std::vector<std::string_view>& split(std::string_view line, char delimiter,
                                             std::size_t maxCells = static_cast<std::size_t>(-1)) {
    cells_.clear();
    if (scratch_.size() < line.size()) scratch_.resize(line.size());
    char* const out = scratch_.data();
    std::size_t used = 0;
    std::size_t i = 0;
    const std::size_t size = line.size();
    while (true) {
      // Fast path: a cell without quotes.
      std::size_t end = i;
      while (end < size && line[end] != delimiter && line[end] != '"') ++end;
      if (end == size || line[end] == delimiter) {
        cells_.push_back(trimCell(line.substr(i, end - i)));
        if (end == size || cells_.size() == maxCells) break;
        i = end + 1;
        continue;
      }
      // The cell holds a quote: copy it out, unescaping.
      const std::size_t start = used;
      std::memcpy(out + used, line.data() + i, end - i);
      used += end - i;
      bool quoted = false;
      i = end;
      for (; i < size; ++i) {
        const char c = line[i];
        if (quoted) {
          if (c != '"') {
            out[used++] = c;
          } else if (i + 1 < size && line[i + 1] == '"') {
            out[used++] = '"';
            ++i;
          } else {
            quoted = false;
          }
        } else if (c == '"') {
          quoted = true;
        } else if (c == delimiter) {
          break;
        } else {
          out[used++] = c;
        }
      }
      cells_.push_back(trimCell(std::string_view(out + start, used - start)));
      if (i >= size || cells_.size() == maxCells) break;
      ++i;  // past the delimiter
    }
    return cells_;
  }

 private:
  std::vector<std::string_view> cells_;
  std::string scratch_;
};

bool isBlank(std::string_view line) {
  if (line.empty()) return true;
  const char first = line.front();
  if (first != ' ' && (first < '\t' || first > '\r') && static_cast<unsigned char>(first) < 0x80) return false;
  return trimCell(line).empty();
}

}  // namespace

char detectDelimiter(std::string_view line) {
  const auto semicolons = std::count(line.begin(), line.end(), ';');
  const auto commas = std::count(line.begin(), line.end(), ',');
  return semicolons > commas ? ';' : ',';
}

std::vector<std::string> splitCsvLine(std::string_view line, char delimiter) {
  LineSplitter splitter;
  const auto& cells = splitter.split(line, delimiter);
  return {cells.begin(), cells.end()};
}

ImportTable parseCsvText(std::string_view text, const TableLimits& limits) {
  text = stripByteOrderMark(text);
  ImportTable table;
  bool haveHeaderLine = false;
  char delimiter = ',';
  std::vector<std::size_t> headerColumns;  // the column of each kept header
  std::vector<std::string_view> row;
  LineSplitter splitter;

  forEachLine(text, [&](std::string_view line) {
    if (isBlank(line)) return;
    if (!haveHeaderLine) {
      haveHeaderLine = true;
      delimiter = detectDelimiter(line);
      const auto& cells = splitter.split(line, delimiter, limits.maxColumns + 1);
      if (cells.size() > limits.maxColumns) throwUnreadableFile();
      std::vector<std::string> headers;
      for (std::size_t column = 0; column < cells.size(); ++column) {
        if (cells[column].empty()) continue;
        headers.emplace_back(cells[column]);
        headerColumns.push_back(column);
      }
      table = ImportTable(std::move(headers), limits);
      // Cell texts never exceed the file; rows are estimated from the header line.
      table.reserve(text.size() / std::max<std::size_t>(line.size(), 8) * 2 + 16, text.size());
      row.resize(headerColumns.size());
      return;
    }
    if (table.empty()) return;
    // Cells past the last header's column are ignored, so they are not even split.
    const auto& cells = splitter.split(line, delimiter, headerColumns.back() + 1);
    for (std::size_t h = 0; h < headerColumns.size(); ++h) {
      row[h] = headerColumns[h] < cells.size() ? cells[headerColumns[h]] : std::string_view{};
    }
    table.addRow(row);
  });
  return table;
}

}  // namespace lumaro::import
