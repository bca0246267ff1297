// Tag lists from suppliers: device codes one per line (optionally with the type
// and a header line), or a two-column table of types and codes.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/file_types.h"
#include "core/import/import_table.h"

namespace lumaro::import {

struct TagImportRow {
  std::string tagType;
  std::string eslCode;
  friend bool operator==(const TagImportRow&, const TagImportRow&) = default;
};

// One line of the dialog's preview: the file's side under "API", ours under "Lumaro".
struct TagPreviewLine {
  std::string source;
  std::string target;
  friend bool operator==(const TagPreviewLine&, const TagPreviewLine&) = default;
};

struct TagImportParseResult {
  std::vector<TagPreviewLine> preview;
  std::vector<TagImportRow> tags;
  std::size_t invalidCount = 0;
  std::size_t duplicateInFileCount = 0;
};

// The trimmed cells of a code-list line, empty cells dropped. The separator is
// a tab when the line holds one; else ";" when it holds more semicolons than
// commas; else "," when it holds a comma; else the line is one cell. Quotes are
// plain text.
std::vector<std::string> splitTagLine(std::string_view line);

// Every cell is a header word (type, model, code, codice, serial, factory, tag
// type, tag code, esl code; the pairs joined by "_", " ", "-" or nothing),
// ignoring case. A line without cells is no header.
bool isHeaderRow(std::span<const std::string> cells);

// A code list for one device type: the first header line is passed over; the
// code is the first cell, or the second when the first is the type; codes are
// unique ignoring case. A blank type gives an empty result.
TagImportParseResult parseTagImportCodes(std::string_view text, std::string_view tagType);

// A table whose first column holds types and second column codes, whatever
// their headers; rows missing either are invalid; codes unique ignoring case.
TagImportParseResult parseTagImportTable(const ImportTable& table);

inline constexpr std::string_view TAG_IMPORT_UNSUPPORTED_MESSAGE = "Formato non supportato. Usa .csv, .json, .xls o .txt";
inline constexpr std::string_view TAG_IMPORT_NOT_YET_SUPPORTED_MESSAGE = "Formato non ancora supportato";
inline constexpr std::string_view TAG_IMPORT_NONE_FOUND_MESSAGE = "Nessun tag valido nel file";
inline constexpr std::string_view TAG_IMPORT_NONE_FOUND_NO_TYPE_MESSAGE =
    "Nessun tag valido nel file. Apri un device type per importare un elenco di codici.";

// Why the tag import refuses a file before reading it; none when it reads it as text.
std::optional<std::string_view> tagImportFileProblem(const ImportFile& file);

// The message for a parse that found no tag (with or without a device type chosen).
std::string_view tagImportNoneFoundMessage(bool hasTypeFilter);

}  // namespace lumaro::import
