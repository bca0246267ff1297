// Files for the import tests: workbooks written with libxlsxwriter, and zip
// archives made by hand for the damaged and hostile cases libxlsxwriter cannot write.
#pragma once

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "core/import/import_table.h"

namespace lumaro::import::testing {

// The records of a table, one vector of texts per row in key order.
inline std::vector<std::vector<std::string>> recordsOf(const ImportTable& table) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    auto& row = rows.emplace_back();
    // Each cell is copied into its own string, so the result stays usable after the table is gone.
    for (std::size_t k = 0; k < table.keys().size(); ++k) row.emplace_back(table.cell(r, k));
  }
  return rows;
}

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened gives an
// empty string, not an exception.
inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A workbook written by libxlsxwriter: `fill` writes the first sheet.
// `inlineStrings` uses the library's constant-memory mode, which writes strings
// inline instead of into the shared-string table.
inline std::string makeXlsx(const std::function<void(lxw_workbook*, lxw_worksheet*)>& fill,
                            bool inlineStrings = false) {
  // libxlsxwriter writes to a path, so the workbook goes through a temporary file. The process id
  // keeps test processes running side by side apart, and the address of `fill` separates function
  // objects alive at the same time. A later call may reuse a name, since the file is removed once
  // read.
  const auto dir = std::filesystem::temp_directory_path();
  const auto path = dir / ("lumaro-import-" + std::to_string(::getpid()) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(&fill)) + ".xlsx");
  lxw_workbook_options options{};
  // In constant-memory mode the library lets go of a row when a later one is begun, so with
  // `inlineStrings` a `fill` has to write its rows from top to bottom.
  options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  if (!workbook) throw std::runtime_error("workbook_new_opt failed");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Catalogo");
  fill(workbook, sheet);
  // Closing is what writes the file, so the bytes can only be read after it. It also frees the
  // workbook and its sheet, so `fill` must not keep either pointer.
  if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
  std::string bytes = readBytes(path);
  std::filesystem::remove(path);
  return bytes;
}

// ---- hand-made zip archives ----------------------------------------------------

struct ZipEntry {
  std::string name;
  std::string data;               // stored as is, or raw deflate data when `deflated`
  // Only selects the method number in the headers: makeZip compresses nothing, so the data must
  // already be in the matching form.
  bool deflated = false;
  std::uint32_t crc = 0;          // of the uncompressed data (computed for stored entries)
  std::uint64_t declaredSize = 0;  // the uncompressed size the archive claims (deflated entries)
};

inline ZipEntry storedEntry(std::string name, std::string data) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  // The checksum is taken from `entry.data` because the parameter `data` has been moved from by
  // now.
  entry.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                                 static_cast<uInt>(entry.data.size())));
  entry.declaredSize = entry.data.size();
  return entry;
}

namespace detail {
// Zip numbers are little-endian, so the low byte goes first. Bits above the sixteenth are dropped.
inline void put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04.
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
}  // namespace detail

// Writes each entry's local header and data to `out` while collecting the matching central headers
// in `directory`, which is appended after the last entry. Checksums and sizes are copied from the
// entries without being checked against the data, so an archive can make false claims.
inline std::string makeZip(const std::vector<ZipEntry>& entries) {
  using detail::put16;
  using detail::put32;
  std::string out, directory;
  for (const auto& e : entries) {
    // Taken before the local header is written, because the central header has to point at the
    // start of that header.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // 0xFFFFFFFF in this field would mean that the real size is in a zip64 extra field, and none
    // is written. A claim of 5 GiB is therefore written as 0xFFFFFFFE.
    const auto size32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(e.declaredSize, 0xFFFFFFFEu));
    // The two kinds of header share most of their fields in the same order. The central one has an
    // additional version field near the front and further fields after the lengths.
    const auto header = [&](std::string& to, bool central) {
      put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) put16(to, 20);
      put16(to, 20);
      put16(to, 0);
      // Method 8 is deflate and 0 is stored.
      put16(to, e.deflated ? 8 : 0);
      put16(to, 0);
      // The smallest valid DOS date, with year 0, month 1 and day 1: 1 << 5 | 1 = 0x21. Zero would
      // name month 0 and day 0.
      put16(to, 0x21);
      put32(to, e.crc);
      // The compressed size is the real length of the data; only the uncompressed size after it is
      // a claim.
      put32(to, static_cast<std::uint32_t>(e.data.size()));
      put32(to, size32);
      put16(to, static_cast<unsigned>(e.name.size()));
      put16(to, 0);
      // Comment length, disk number and attributes are all zero; the last field leads back to the
      // local header.
      if (central) {
        put16(to, 0);
        put16(to, 0);
        put16(to, 0);
        put32(to, 0);
        put32(to, offset);
      }
      to += e.name;
    };
    header(out, false);
    out += e.data;
    header(directory, true);
  }
  // Must be read before the directory is appended, or it would point past it.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count appears twice, for this disk and for the whole archive, which are the same in a
  // single-file archive.
  put16(out, static_cast<unsigned>(entries.size()));
  put16(out, static_cast<unsigned>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

// A deflated entry of prefix + unit × count + suffix, made without ever holding
// the uncompressed text: after a full flush deflate starts afresh, so the
// compressed form of a block of units can be repeated.
inline ZipEntry repeatedEntry(std::string name, std::string_view prefix, std::string_view unit, std::uint64_t count,
                              std::string_view suffix) {
  constexpr std::size_t BLOCK_UNITS = 1 << 14;
  std::string block;
  for (std::size_t i = 0; i < BLOCK_UNITS; ++i) block += unit;
  z_stream z{};
  // Negative window bits give raw deflate data without the zlib header and trailer, which is the
  // form a zip entry holds.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  const auto compress = [&](std::string_view input, int flush) {
    // There is one deflate call per input and no loop, so the buffer must hold the whole output:
    // deflateBound plus some spare bytes.
    std::string out(deflateBound(&z, static_cast<uLong>(input.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  ZipEntry entry;
  entry.name = std::move(name);
  entry.deflated = true;
  // The full flush ends the output on a byte boundary and clears the history, so nothing that
  // follows refers back to the prefix.
  entry.data = compress(prefix, Z_FULL_FLUSH);
  // Compressed once from a clean state and flushed again, so these bytes can be appended any
  // number of times, or not at all, and the tail still decodes.
  const std::string compressedBlock = compress(block, Z_FULL_FLUSH);
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size())));
  const auto blockCrc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
  // With a count of 40000 this gives 2 blocks, or 32768 units, and leaves 7232 units for the tail.
  const std::uint64_t blocks = count / BLOCK_UNITS;
  for (std::uint64_t i = 0; i < blocks; ++i) {
    entry.data += compressedBlock;
    // Joins the checksums of two neighbouring pieces from their values and the second length
    // alone, so the repeated text is never read again.
    crc = static_cast<std::uint32_t>(crc32_combine(crc, blockCrc, static_cast<z_off_t>(block.size())));
  }
  std::string tail;
  for (std::uint64_t i = blocks * BLOCK_UNITS; i < count; ++i) tail += unit;
  tail += suffix;
  // Finishing marks the last deflate block, so the tail has to be compressed last and is needed
  // even when it is empty.
  entry.data += compress(tail, Z_FINISH);
  deflateEnd(&z);
  crc = static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size())));
  entry.crc = crc;
  // The true uncompressed size, kept in 64 bits here; makeZip limits it when writing the header.
  entry.declaredSize = prefix.size() + unit.size() * count + suffix.size();
  return entry;
}

inline constexpr std::string_view MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// `workbookPr` is inserted unescaped ahead of the sheets, so it must be a complete element or
// empty. The sheet's rId1 has to match the worksheet relationship in workbookRelsXml.
inline std::string workbookXml(std::string_view workbookPr = "") {
  return std::string("<workbook xmlns=\"") + std::string(MAIN_NS) + "\" xmlns:r=\"" + std::string(REL_NS) + "\">" +
         std::string(workbookPr) + "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// The first two targets are relative to the workbook's folder, while the styles target starts with
// a slash and counts from the package root, so a reader has to resolve both forms.
inline std::string workbookRelsXml() {
  const std::string type = std::string(REL_NS) + "/";
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + type + "styles\" Target=\"/xl/styles.xml\"/>"
         "</Relationships>";
}

// `sheetData` is raw XML for the rows and is not escaped.
inline std::string sheetXml(std::string_view sheetData) {
  return std::string("<worksheet xmlns=\"") + std::string(MAIN_NS) + "\"><sheetData>" + std::string(sheetData) +
         "</sheetData></worksheet>";
}

// A workbook of hand-written parts: `parts` plus, for each name they leave out,
// a plain workbook, its relationships, an empty shared-string table and empty styles.
inline std::string xlsxWithParts(std::vector<ZipEntry> parts) {
  // Looks in `parts` itself, by reference, so it also sees the parts added below. The sheet is not
  // among the names filled in: a caller that leaves out xl/worksheets/sheet1.xml gets a workbook
  // whose relationship leads nowhere.
  const auto has = [&](std::string_view name) {
    return std::any_of(parts.begin(), parts.end(), [&](const ZipEntry& e) { return e.name == name; });
  };
  if (!has("xl/workbook.xml")) parts.push_back(storedEntry("xl/workbook.xml", workbookXml()));
  if (!has("xl/_rels/workbook.xml.rels")) parts.push_back(storedEntry("xl/_rels/workbook.xml.rels", workbookRelsXml()));
  if (!has("xl/sharedStrings.xml")) parts.push_back(storedEntry("xl/sharedStrings.xml", "<sst/>"));
  if (!has("xl/styles.xml")) parts.push_back(storedEntry("xl/styles.xml", "<styleSheet/>"));
  return makeZip(parts);
}

// A workbook whose sheet holds `sheetData`.
inline std::string handMadeXlsx(const std::string& sheetData, const std::string& sharedStrings = "<sst/>",
                                const std::string& styles = "<styleSheet/>") {
  // With these three parts given, xlsxWithParts adds only the workbook and its relationships.
  return xlsxWithParts({storedEntry("xl/worksheets/sheet1.xml", sheetXml(sheetData)),
                        storedEntry("xl/sharedStrings.xml", sharedStrings), storedEntry("xl/styles.xml", styles)});
}

}  // namespace lumaro::import::testing
