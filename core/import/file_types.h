// Which import a file may feed, judged by its name and media type as the file
// dialog or a drop reports them.
#pragma once

#include <string_view>

namespace lumaro::import {

struct ImportFile {
  std::string_view name;
  std::string_view mediaType;  // empty when unknown
};

inline constexpr std::string_view XLSX_MEDIA_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The name ends with ".csv" (ignoring case) or the media type is "text/csv".
bool isCsvFile(const ImportFile& file);
// The name ends with ".xlsx"; or the media type is the XLSX one or
// "application/octet-stream" and the name contains "xls".
bool isXlsxFile(const ImportFile& file);
bool isCsvOrXlsxFile(const ImportFile& file);

// The tag import's accepted names: ".csv", ".json", ".xls" or ".txt".
bool isTagImportExtension(const ImportFile& file);
// Tag files read as text: ".csv" or ".txt", or the media type "text/csv" or "text/plain".
bool isTagTextFile(const ImportFile& file);

}  // namespace lumaro::import
