// How much an import file may ask of the reader. Files beyond these limits are
// refused as unreadable instead of exhausting memory or time; the defaults sit
// well above any real catalogue (Excel itself stops at 1,048,576 rows and
// 16,384 columns).
#pragma once

#include <cstddef>

namespace lumaro::import {

inline constexpr std::size_t MiB = std::size_t{1} << 20;

struct TableLimits {
  std::size_t maxColumns = 16'384;               // cells of the header line (CSV)
  std::size_t maxCells = std::size_t{16} << 20;  // rows × distinct headers
  std::size_t maxTextBytes = 128 * MiB;          // all cell texts together
};

struct XlsxLimits {
  TableLimits table;
  std::size_t maxPackageParts = 10'000;       // entries in the zip directory
  std::size_t maxSheetBytes = 512 * MiB;      // uncompressed worksheet XML
  std::size_t maxSharedStringsBytes = 256 * MiB;  // uncompressed shared-string XML
  std::size_t maxSmallPartBytes = 16 * MiB;   // workbook, relationships, styles
  std::size_t maxSharedStrings = std::size_t{4} << 20;
  std::size_t maxSharedStringTextBytes = 128 * MiB;
  std::size_t maxCellTextBytes = 1 * MiB;     // one string or one cell value
  std::size_t maxXmlDepth = 64;
  std::size_t maxXmlPendingBytes = 8 * MiB;   // XML read without any parser event (one giant token)
  std::size_t maxRows = 1'048'576;
  std::size_t maxColumns = 16'384;
  std::size_t maxStyles = 65'536;             // number formats and cell formats each
};

}  // namespace lumaro::import
