/*
 * Keeps all cell texts back to back in one string, with an offset and a length per cell, stored
 * row by row with one slot per distinct header. The constructor fixes which slot each column
 * fills, and addRow relies on that. Views from cell and value point into the shared string, so a
 * later addRow can invalidate them.
 */
#include "core/import/import_table.h"

#include <algorithm>
#include <limits>

#include "core/import/import_error.h"

namespace lumaro::import {

ImportTable::ImportTable(std::vector<std::string> headers, TableLimits limits)
    : headers_(std::move(headers)), limits_(limits) {
  // Cell offsets are 32-bit.
  limits_.maxTextBytes = std::min<std::size_t>(limits_.maxTextBytes, std::numeric_limits<std::uint32_t>::max());
  keyOfHeader_.reserve(headers_.size());
  for (const auto& header : headers_) {
    const auto found = std::find(keys_.begin(), keys_.end(), header);
    // For a new header this is the index it is about to get: "A", "B", "A" gives the slots 0, 1,
    // 0.
    keyOfHeader_.push_back(static_cast<std::size_t>(found - keys_.begin()));
    if (found == keys_.end()) keys_.push_back(header);
  }
  rowScratch_.resize(keys_.size());
}

std::optional<std::size_t> ImportTable::keyIndex(std::string_view header) const {
  const auto found = std::find(keys_.begin(), keys_.end(), header);
  if (found == keys_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - keys_.begin());
}

std::string_view ImportTable::value(std::size_t row, std::string_view header) const {
  const auto key = keyIndex(header);
  return key ? cell(row, *key) : std::string_view{};
}

void ImportTable::reserve(std::size_t rows, std::size_t textBytes) {
  if (keys_.empty()) return;
  // Cannot divide by zero, since having keys implies having headers.
  const std::size_t rowLimit = limits_.maxCells / headers_.size();
  cells_.reserve(std::min(rows, rowLimit) * keys_.size());
  text_.reserve(std::min(textBytes, limits_.maxTextBytes));
}

void ImportTable::addRow(std::span<const std::string_view> cellsByHeader) {
  if (keys_.empty()) return;
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    // Columns sharing a slot overwrite each other in order, which makes the later cell win even
    // when it is empty.
    rowScratch_[keyOfHeader_[i]] = i < cellsByHeader.size() ? cellsByHeader[i] : std::string_view{};
  }
  // Charged per header, not per key: a row costs as much work as there are columns.
  if ((rowCount() + 1) * headers_.size() > limits_.maxCells) throwUnreadableFile();
  std::size_t rowBytes = 0;
  for (const auto cell : rowScratch_) rowBytes += cell.size();
  // The stored text never exceeds the limit, so the subtraction cannot wrap. Both limits are
  // checked before anything is appended, so a refused row leaves the stored records unchanged.
  if (rowBytes > limits_.maxTextBytes - text_.size()) throwUnreadableFile();
  for (const auto cell : rowScratch_) {
    cells_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(cell.size())});
    text_.append(cell);
  }
}

bool operator==(const ImportTable& a, const ImportTable& b) {
  // Equal headers imply equal keys, so those need no comparison; the limits are ignored.
  if (a.headers_ != b.headers_ || a.rowCount() != b.rowCount()) return false;
  for (std::size_t row = 0; row < a.rowCount(); ++row) {
    for (std::size_t key = 0; key < a.keys_.size(); ++key) {
      if (a.cell(row, key) != b.cell(row, key)) return false;
    }
  }
  return true;
}

}  // namespace lumaro::import
