// A table read from an import file: the header texts in file order and one
// record per data row. A record maps every header text to the cell's text (the
// empty text for a missing cell); two columns with the same header text share
// one key, and the later column's value wins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/import_limits.h"

namespace lumaro::import {

class ImportTable {
 public:
  ImportTable() = default;
  // Throws ImportError (unreadable) when a later addRow goes beyond `limits`.
  explicit ImportTable(std::vector<std::string> headers, TableLimits limits = {});

  // The header texts as read, in column order; a repeated text appears again.
  const std::vector<std::string>& headers() const { return headers_; }
  // The record keys: the distinct header texts in order of first appearance.
  const std::vector<std::string>& keys() const { return keys_; }
  bool empty() const { return headers_.empty(); }

  // Bytes of cell text held.
  std::size_t textSize() const { return text_.size(); }
  std::size_t rowCount() const { return keys_.empty() ? 0 : cells_.size() / keys_.size(); }
  // The key index of a header text, none when no column has that header.
  std::optional<std::size_t> keyIndex(std::string_view header) const;
  std::string_view cell(std::size_t row, std::size_t key) const {
    const Span span = cells_[row * keys_.size() + key];
    return {text_.data() + span.offset, span.length};
  }
  // The record's value for a header text; the empty text when no column has it.
  std::string_view value(std::size_t row, std::string_view header) const;

  // Room for about `rows` records holding `textBytes` of text, so that a large
  // file is read without copying what was read so far (within the limits).
  void reserve(std::size_t rows, std::size_t textBytes);

  // Appends one record from the cells of each header (same length and order as
  // headers()); for a repeated header the later cell wins. Throws ImportError
  // (unreadable) beyond the limits.
  void addRow(std::span<const std::string_view> cellsByHeader);

  friend bool operator==(const ImportTable& a, const ImportTable& b);

 private:
  struct Span {
    std::uint32_t offset;
    std::uint32_t length;
  };

  std::vector<std::string> headers_;
  std::vector<std::string> keys_;
  std::vector<std::size_t> keyOfHeader_;
  std::vector<std::string_view> rowScratch_;
  std::vector<Span> cells_;
  std::string text_;
  TableLimits limits_;
};

}  // namespace lumaro::import
