/*
 * Checks how an import file is classified from its name and media type, with one table row per
 * file and the expected answer of each test function.
 */
#include "core/import/file_types.h"

#include <gtest/gtest.h>

namespace lumaro::import {
namespace {

// The four flags are filled by position and share one type, so swapping two of them compiles and
// silently changes the expectations.
struct FileCase {
  ImportFile file;
  bool csv, xlsx, tagExtension, tagText;
};

class FileTypes : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileTypes, JudgeByNameAndMediaType) {
  const auto& [file, csv, xlsx, tagExtension, tagText] = GetParam();
  EXPECT_EQ(isCsvFile(file), csv) << file.name;
  EXPECT_EQ(isXlsxFile(file), xlsx) << file.name;
  EXPECT_EQ(isCsvOrXlsxFile(file), csv || xlsx) << file.name;
  EXPECT_EQ(isTagImportExtension(file), tagExtension) << file.name;
  EXPECT_EQ(isTagTextFile(file), tagText) << file.name;
}

// Extensions match in any case, and only the last one counts: "listino.csv.pdf" is refused. The
// spreadsheet media type is not enough alone: "listino" fails with it, while "listino-xls" passes.
// The tag extension check ignores the media type, so "listino" sent as text/csv is tag text
// without having a tag extension.
INSTANTIATE_TEST_SUITE_P(
    Files, FileTypes,
    ::testing::Values(FileCase{{"listino.csv", ""}, true, false, true, true},
                      FileCase{{"LISTINO.CSV", ""}, true, false, true, true},
                      FileCase{{"listino", "text/csv"}, true, false, false, true},
                      FileCase{{"listino.xlsx", ""}, false, true, false, false},
                      FileCase{{"Listino.XLSX", "application/zip"}, false, true, false, false},
                      FileCase{{"listino.xls.bin", "application/octet-stream"}, false, true, false, false},
                      FileCase{{"listino-xls", std::string_view(XLSX_MEDIA_TYPE)}, false, true, false, false},
                      FileCase{{"listino", std::string_view(XLSX_MEDIA_TYPE)}, false, false, false, false},
                      FileCase{{"listino.bin", "application/octet-stream"}, false, false, false, false},
                      FileCase{{"vecchio.xls", ""}, false, false, true, false},
                      FileCase{{"codici.txt", ""}, false, false, true, true},
                      FileCase{{"codici", "text/plain"}, false, false, false, true},
                      FileCase{{"piano.JSON", ""}, false, false, true, false},
                      FileCase{{"listino.csv.pdf", ""}, false, false, false, false}));

}  // namespace
}  // namespace lumaro::import
