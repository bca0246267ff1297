// Applying a column mapping to an import table: validated product rows, one per
// EAN, and the rows that were turned away with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/import/column_mapping.h"
#include "core/import/import_table.h"

namespace lumaro::import {

// A product as the catalogue import receives it. Optional texts are empty when absent.
struct ProductImportRow {
  std::string ean;
  std::string name;
  std::string price;  // "{euros},{cents} €"
  std::string repartoLabel;
  std::string brand;
  std::string internalCode;
  std::string imageUrl;
  std::string eslCode;
  std::string tagDeviceType;
  std::vector<std::pair<std::string, std::string>> attributes;  // key → text, in column order

  friend bool operator==(const ProductImportRow&, const ProductImportRow&) = default;
};

// The texts of one product as views, for filling a list without copies.
struct ProductImportTexts {
  std::string_view ean, name, price, repartoLabel, brand, internalCode, imageUrl, eslCode, tagDeviceType;
  std::span<const std::pair<std::string_view, std::string_view>> attributes;
};

// Products stored compactly: one text buffer and offsets, so that a catalogue of
// 100,000 rows costs a few megabytes instead of one allocation per text.
class ProductImportList {
 public:
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }

  ProductImportRow operator[](std::size_t i) const;
  // The row `i` written into `row`, reusing its storage.
  void copyTo(std::size_t i, ProductImportRow& row) const;
  std::vector<ProductImportRow> toVector() const;
  std::string_view ean(std::size_t i) const { return field(i, 0); }

  // Room for `rows` products holding `textBytes` of text.
  void reserve(std::size_t rows, std::size_t textBytes);
  void add(const ProductImportTexts& texts);
  // Replaces the content of row `i`, which keeps its place.
  void replace(std::size_t i, const ProductImportTexts& texts);

 private:
  static constexpr std::size_t FIELDS = 9;
  std::uint32_t store(const ProductImportTexts& texts);
  std::string_view slice(std::size_t from, std::size_t to) const { return std::string_view(text_).substr(from, to - from); }
  std::string_view field(std::size_t i, std::size_t f) const;

  std::string text_;
  // Per stored row: text start, attribute count, the end of each field, then
  // the end of each attribute key and value.
  std::vector<std::uint32_t> spans_;
  std::vector<std::uint32_t> records_;  // row → its first entry in spans_
};

inline constexpr std::string_view REASON_MISSING_EAN = "missing_ean";
inline constexpr std::string_view REASON_MISSING_NAME = "missing_name";
inline constexpr std::string_view REASON_MISSING_PRICE = "missing_price";
inline constexpr std::string_view PRICE_REASON_PREFIX = "price_";

struct RejectedRow {
  std::size_t rowIndex = 0;          // among the data rows, from 0
  std::string reason;                // missing_ean, missing_name, missing_price or price_{parser reason}
  std::optional<std::string> value;  // the price text, for price reasons

  friend bool operator==(const RejectedRow&, const RejectedRow&) = default;
};

struct ApplyMappingResult {
  ProductImportList products;  // in order of first appearance of each EAN
  std::size_t invalidCount = 0;
  std::size_t duplicateCount = 0;  // rows that replaced an earlier row with the same EAN
  std::vector<RejectedRow> rejectedRows;
};

// Each field is read from the first included row that targets it, attributes
// from the included rows with an attribute key and no target. A row without
// ean, name or price (checked in that order), or with a price the price parser
// refuses, is rejected. Rows are keyed by normalizeEan: a later row with a known
// key replaces the earlier row's content in the earlier row's place.
ApplyMappingResult applyColumnMapping(const ImportTable& table, std::span<const MappingRow> rows);

}  // namespace lumaro::import
