/*
 * Checks how loadImportTable picks a reader from file name and media type, and which message a
 * file it cannot load produces. The workbook comes from the fixtures as bytes in memory, as the
 * CSV text does.
 */
#include "core/import/load_import_table.h"

#include <gtest/gtest.h>

#include "core/import/import_error.h"
#include "import_fixtures.h"

namespace lumaro::import {
namespace {

// Catches ImportError only, so an exception of another type still fails the test.
std::string errorOf(const ImportFile& file, std::string_view bytes) {
  try {
    loadImportTable(file, bytes);
  } catch (const ImportError& error) {
    return error.what();
  }
  return "no error";
}

TEST(LoadImportTable, ReadsCsvAsUtf8AndXlsxByNameOrMediaType) {
  // The lone byte 0x80 is not valid UTF-8 and comes back as U+FFFD, the bytes EF BF BD.
  const ImportTable csv = loadImportTable({"listino.csv", ""}, "ean;Prezzo \x80\n1;2\n");
  EXPECT_EQ(csv.headers(), (std::vector<std::string>{"ean", "Prezzo \xEF\xBF\xBD"}));

  const std::string workbook = testing::makeXlsx([](lxw_workbook*, lxw_worksheet* sheet) {
    worksheet_write_string(sheet, 0, 0, "ean", nullptr);
    worksheet_write_number(sheet, 1, 0, 8001234567890, nullptr);
  });
  // The .xls name is read as a workbook here because of its media type; with an empty type it is
  // refused below.
  for (const ImportFile file : {ImportFile{"listino.xlsx", ""}, ImportFile{"listino.xls", "application/octet-stream"}}) {
    const ImportTable table = loadImportTable(file, workbook);
    EXPECT_EQ(testing::recordsOf(table), (std::vector<std::vector<std::string>>{{"8001234567890"}})) << file.name;
  }
}

TEST(LoadImportTable, NamesUnsupportedAndUnreadableFiles) {
  EXPECT_EQ(errorOf({"listino.pdf", "application/pdf"}, "%PDF"), "Formato non supportato");
  EXPECT_EQ(errorOf({"listino.xls", ""}, "x"), "Formato non supportato");
  // The name selects the workbook reader, but the content is not a zip archive.
  EXPECT_EQ(errorOf({"listino.xlsx", ""}, "ean;nome\n"), "Impossibile leggere il file");
  EXPECT_EQ(errorOf({"listino.csv", ""}, "ean;nome\n1;x\n"), "no error");
}

}  // namespace
}  // namespace lumaro::import
