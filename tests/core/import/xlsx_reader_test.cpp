/*
 * Builds xlsx files in memory, reads them back and compares the headers and records, or the error
 * text, with what each case lists. Three parameterised suites share one pattern: a case carries a
 * builder, the test body runs it, hands the bytes to readXlsxTable and checks the outcome. The
 * first suite fills sheets through libxlsxwriter, the second assembles package parts by hand to
 * reach forms that library does not write, and the third feeds broken or oversized files and
 * expects an ImportError. One separate test goes a level lower and looks at the raw cells
 * readXlsxFirstSheet passes to its callback.
 */
#include "core/import/xlsx_reader.h"

#include <gtest/gtest.h>

#include "core/import/import_error.h"
#include "import_fixtures.h"

namespace lumaro::import {
namespace {

using testing::recordsOf;
using Records = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;
using Fill = std::function<void(lxw_workbook*, lxw_worksheet*)>;

// The workbook owns the returned format and frees it on close, so callers pass the pointer on and
// never release it.
lxw_format* numberFormat(lxw_workbook* workbook, const char* code) {
  lxw_format* format = workbook_add_format(workbook);
  format_set_num_format(format, code);
  return format;
}

// Stores only a format number and no format code, so the reader has to know from the number alone
// whether the cell is a date.
lxw_format* builtInFormat(lxw_workbook* workbook, std::uint8_t index) {
  lxw_format* format = workbook_add_format(workbook);
  format_set_num_format_index(format, index);
  return format;
}

void writeRow(lxw_worksheet* sheet, lxw_row_t row, std::initializer_list<const char*> texts) {
  lxw_col_t col = 0;
  for (const char* text : texts) {
    // A null text leaves the cell out of the sheet, yet the column still advances: {"ean",
    // nullptr, "nome"} fills A and C and leaves B without a cell. An empty or blank string is
    // passed to the library instead.
    if (text) worksheet_write_string(sheet, row, col, text, nullptr);
    ++col;
  }
}

// ---- workbooks written by libxlsxwriter ------------------------------------------

struct WorkbookCase {
  std::string name;
  Fill fill;
  // Handed to makeXlsx as its second argument. The catalogue sheet runs with both values and must
  // give the same records.
  bool inlineStrings;
  Texts headers;
  // One inner list per data row, holding one value per distinct header, so a row under a repeated
  // header is shorter than the header list.
  Records records;
};

class XlsxWorkbook : public ::testing::TestWithParam<WorkbookCase> {};

TEST_P(XlsxWorkbook, ReadsTheFirstSheetAsATable) {
  const ImportTable table = readXlsxTable(testing::makeXlsx(GetParam().fill, GetParam().inlineStrings));
  EXPECT_EQ(table.headers(), GetParam().headers);
  EXPECT_EQ(recordsOf(table), GetParam().records);
}

// The 13-digit codes do not fit in 32 bits and must come back as plain digits without an exponent.
// The prices show that the stored value counts, not its display: 1.999 under "0.00" would be shown
// as 2.00 but is expected as "1.999".
void catalogue(lxw_workbook* workbook, lxw_worksheet* sheet) {
  lxw_format* ean = numberFormat(workbook, "0");
  lxw_format* price = numberFormat(workbook, "0.00");
  writeRow(sheet, 0, {"ean", "nome", "prezzo"});
  worksheet_write_number(sheet, 1, 0, 8001234567890, ean);
  worksheet_write_string(sheet, 1, 1, "Latte", nullptr);
  worksheet_write_number(sheet, 1, 2, 1.5, price);
  worksheet_write_number(sheet, 2, 0, 8001234567891, ean);
  // The padding is there to be trimmed; the record holds "Pane".
  worksheet_write_string(sheet, 2, 1, "  Pane  ", nullptr);
  worksheet_write_number(sheet, 2, 2, 1.999, price);
}

const Records CATALOGUE_RECORDS{{"8001234567890", "Latte", "1.5"}, {"8001234567891", "Pane", "1.999"}};

// Puts the same serial, 45728 (12 March 2025), under several formats, so that the number format
// alone decides whether a date or a number comes out. The sixth column uses the text format "@"
// and still yields the plain digits.
void datesAndTimes(lxw_workbook* workbook, lxw_worksheet* sheet) {
  writeRow(sheet, 0, {"giorno", "istante", "indice14", "decimale", "durata", "testo"});
  lxw_datetime day{2025, 3, 12, 0, 0, 0};
  lxw_datetime instant{2025, 3, 12, 12, 34, 56.789};
  worksheet_write_datetime(sheet, 1, 0, &day, numberFormat(workbook, "yyyy-mm-dd"));
  // The locale tag in brackets has to be skipped, and "mm" stands for both months and minutes. The
  // milliseconds of 56.789 must survive the trip through a fractional serial.
  worksheet_write_datetime(sheet, 1, 1, &instant, numberFormat(workbook, "[$-410]dd/mm/yyyy hh:mm:ss.000"));
  worksheet_write_number(sheet, 1, 2, 45728, builtInFormat(workbook, 14));
  // Both letters d here are traps: one sits in the colour name [Red], the other inside quotes.
  // Neither makes this a date format, so the value stays 45728.
  worksheet_write_number(sheet, 1, 3, 45728, numberFormat(workbook, "[Red]#,##0.00;\"d\" 0"));
  // Elapsed hours count as a date format although the brackets resemble a colour tag. Serial 1 is
  // 1900-01-01 and the half day adds twelve hours, giving 1900-01-01T12:00.
  worksheet_write_number(sheet, 1, 4, 1.5, numberFormat(workbook, "[h]:mm"));
  worksheet_write_number(sheet, 1, 5, 45728, numberFormat(workbook, "@"));
}

// Booleans become the words true and false. For formulas the last argument is the result stored
// beside the formula, and the expected "AB" and "3" are those stored results.
void booleansAndFormulas(lxw_workbook*, lxw_worksheet* sheet) {
  writeRow(sheet, 0, {"attivo", "spento", "testo", "numero"});
  worksheet_write_boolean(sheet, 1, 0, 1, nullptr);
  worksheet_write_boolean(sheet, 1, 1, 0, nullptr);
  worksheet_write_formula_str(sheet, 1, 2, "=\"A\"&\"B\"", nullptr, "AB");
  worksheet_write_formula_num(sheet, 1, 3, "=1+2", nullptr, 3);
}

void emptyColumnsAndRows(lxw_workbook* workbook, lxw_worksheet* sheet) {
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  worksheet_write_blank(sheet, 1, 0, bold);  // a formatted row without values
  // The first row with a value supplies the headers, here the third row of the sheet. Column B has
  // no header and the blank in D trims to nothing, so both columns are dropped along with whatever
  // the later rows put in them.
  writeRow(sheet, 2, {"ean", nullptr, "nome", " "});
  // Gives {"1", "x"}; the text in B disappears with its column.
  writeRow(sheet, 3, {"1", "ignorata", "x"});
  writeRow(sheet, 4, {nullptr, "orfana"});  // only a column without header
  // A missing cell under a kept header reads as an empty string, so this row gives {"2", ""}.
  worksheet_write_number(sheet, 5, 0, 2, nullptr);
  writeRow(sheet, 6, {"   ", nullptr, "\t"});  // kept cells all blank
  // Row index 7 is never written and adds no record. This row still counts because "y" lies under
  // a kept header, giving {"", "y"}.
  writeRow(sheet, 8, {nullptr, nullptr, "y", "fuori"});
}

// Both "ean" columns feed one key and the later column wins, even when it has no cell: the first
// row gives "2" rather than "1", and the second gives an empty string rather than "3".
void duplicateHeaders(lxw_workbook*, lxw_worksheet* sheet) {
  writeRow(sheet, 0, {"ean", "nome", "ean"});
  writeRow(sheet, 1, {"1", "x", "2"});
  writeRow(sheet, 2, {"3", "y"});
}

// The indices are zero-based, so the headers are in C4 and D4. The empty rows above and the empty
// columns to the left must leave no trace in the table.
void offsetTable(lxw_workbook*, lxw_worksheet* sheet) {
  worksheet_write_string(sheet, 3, 2, "a", nullptr);
  worksheet_write_string(sheet, 3, 3, "b", nullptr);
  worksheet_write_number(sheet, 4, 2, 1, nullptr);
  worksheet_write_number(sheet, 4, 3, 2, nullptr);
}

void richAndEscapedText(lxw_workbook* workbook, lxw_worksheet* sheet) {
  writeRow(sheet, 0, {"ricco", "controllo", "unicode"});
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  lxw_rich_string_tuple plain{nullptr, const_cast<char*>("Latte ")};
  lxw_rich_string_tuple strong{bold, const_cast<char*>("Intero")};
  // The library walks this list until it meets the null pointer, so the terminator has to stay
  // last. The two fragments read back as one string, "Latte Intero".
  lxw_rich_string_tuple* fragments[] = {&plain, &strong, nullptr};
  worksheet_write_rich_string(sheet, 1, 0, fragments, nullptr);
  // The literal is split because a hex escape takes every hex digit that follows, and "\x01b"
  // would be a single escape. libxlsxwriter writes the control character as an _xHHHH_ escape,
  // which the reader has to decode.
  worksheet_write_string(sheet, 1, 1, "a\x01" "b", nullptr);
  worksheet_write_string(sheet, 1, 2, "Caff\xC3\xA8 \xE2\x82\xAC", nullptr);
}

// The closing lambda turns the case name into part of the test name. GoogleTest accepts only
// letters, digits and underscores there, and each name may occur once per suite.
INSTANTIATE_TEST_SUITE_P(
    Workbooks, XlsxWorkbook,
    ::testing::Values(
        WorkbookCase{"NumbersAndSharedStrings", catalogue, false, {"ean", "nome", "prezzo"}, CATALOGUE_RECORDS},
        WorkbookCase{"NumbersAndInlineStrings", catalogue, true, {"ean", "nome", "prezzo"}, CATALOGUE_RECORDS},
        WorkbookCase{"DatesByNumberFormat", datesAndTimes, false,
                     {"giorno", "istante", "indice14", "decimale", "durata", "testo"},
                     {{"2025-03-12T00:00:00.000Z", "2025-03-12T12:34:56.789Z", "2025-03-12T00:00:00.000Z", "45728",
                       "1900-01-01T12:00:00.000Z", "45728"}}},
        WorkbookCase{"BooleansAndFormulaResults", booleansAndFormulas, false,
                     {"attivo", "spento", "testo", "numero"}, {{"true", "false", "AB", "3"}}},
        WorkbookCase{"EmptyColumnsAndRows", emptyColumnsAndRows, false, {"ean", "nome"},
                     {{"1", "x"}, {"2", ""}, {"", "y"}}},
        WorkbookCase{"DuplicateHeadersShareAKey", duplicateHeaders, false, {"ean", "nome", "ean"},
                     {{"2", "x"}, {"", "y"}}},
        WorkbookCase{"TableAwayFromTheCorner", offsetTable, false, {"a", "b"}, {{"1", "2"}}},
        WorkbookCase{"RichAndEscapedText", richAndEscapedText, false, {"ricco", "controllo", "unicode"},
                     {{"Latte Intero", "a\x01" "b", "Caff\xC3\xA8 \xE2\x82\xAC"}}},
        WorkbookCase{"EmptySheet", [](lxw_workbook*, lxw_worksheet*) {}, false, {}, {}}),
    [](const auto& info) { return info.param.name; });

// Checks the layer below the table: no header row, no trimming and no conversion to text. Cells
// keep their typed values and their column numbers.
TEST(ReadXlsxFirstSheet, YieldsRawValuesInColumnOrder) {
  const std::string bytes = testing::makeXlsx([](lxw_workbook* workbook, lxw_worksheet* sheet) {
    lxw_datetime day{2025, 3, 12, 0, 0, 0};
    worksheet_write_number(sheet, 0, 0, 8001234567890, nullptr);
    worksheet_write_string(sheet, 0, 2, " Latte ", nullptr);
    worksheet_write_boolean(sheet, 0, 3, 1, nullptr);
    worksheet_write_datetime(sheet, 0, 4, &day, numberFormat(workbook, "dd/mm/yy"));
    // Row index 1 stays empty, so this cell belongs to the second callback, not the third.
    worksheet_write_number(sheet, 2, 1, 1.5, nullptr);
  });
  std::vector<std::vector<std::pair<std::size_t, CellValue>>> rows;
  std::vector<std::string> texts;
  readXlsxFirstSheet(bytes, {}, [&](std::span<const XlsxCell> cells) {
    auto& row = rows.emplace_back();
    for (const auto& cell : cells) {
      // A string_view does not own its characters, so the text is copied while the callback runs.
      // The stored cell gets an empty value in its place, which keeps the later comparison from
      // touching a view.
      if (const auto* text = std::get_if<std::string_view>(&cell.value)) texts.emplace_back(*text);
      row.emplace_back(cell.column, std::holds_alternative<std::string_view>(cell.value) ? CellValue{} : cell.value);
    }
  });
  // An assertion rather than an expectation, because the lines below index into rows.
  ASSERT_EQ(rows.size(), 2u);
  // Column 1 has no entry, as absent cells are not reported. The empty value at column 2 marks
  // where the text was taken out, and the date is in milliseconds since 1970: 1741737600000 is
  // midnight UTC on 12 March 2025.
  const std::vector<std::pair<std::size_t, CellValue>> first{
      {0, 8001234567890.0}, {2, std::monostate{}}, {3, true}, {4, CellDate{1741737600000}}};
  EXPECT_EQ(rows[0], first);
  EXPECT_EQ(texts, Texts{" Latte "});  // raw: trimming is cellToString's
  EXPECT_EQ(rows[1], (std::vector<std::pair<std::size_t, CellValue>>{{1, 1.5}}));
}

// ---- package and format details (hand-made parts) ------------------------------------

struct PackageCase {
  std::string name;
  // A function rather than ready bytes, so the package is built when its test runs and not while
  // the cases are being registered.
  std::function<std::string()> make;
  Texts headers;
  Records records;
};

class XlsxPackage : public ::testing::TestWithParam<PackageCase> {};

TEST_P(XlsxPackage, ReadsWhatOtherWritersProduce) {
  const ImportTable table = readXlsxTable(GetParam().make());
  EXPECT_EQ(table.headers(), GetParam().headers);
  EXPECT_EQ(recordsOf(table), GetParam().records);
}

// The text goes into the XML as it is, so a caller must escape markup characters beforehand.
std::string inlineCell(std::string_view ref, std::string_view text) {
  return "<c r=\"" + std::string(ref) + "\" t=\"inlineStr\"><is><t>" + std::string(text) + "</t></is></c>";
}

// A cell's s attribute is a zero-based index into cellXfs: 1 is the custom date d/m/yy, 2 a number
// with the quoted word "days", 3 the id 14 redefined as "0.00", and 4 the built-in date and time
// 22. The entry in cellStyleXfs is a decoy; counting it would shift every index by one.
const std::string DATE_STYLES =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"d/m/yy\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.00 &quot;days&quot;\"/><numFmt numFmtId=\"14\" formatCode=\"0.00\"/></numFmts>"
    "<cellStyleXfs><xf numFmtId=\"164\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/></cellXfs>"
    "</styleSheet>";

INSTANTIATE_TEST_SUITE_P(
    Parts, XlsxPackage,
    ::testing::Values(
        PackageCase{"Date1904System",
                    [] {
                      // The 1904 system calls 1 January 1904 day 0, so serial 1 is the 2nd. Read
                      // with the 1900 system, the same cell would be 1 January 1900.
                      return testing::xlsxWithParts(
                          {testing::storedEntry("xl/workbook.xml", testing::workbookXml("<workbookPr date1904=\"1\"/>")),
                           testing::storedEntry("xl/styles.xml", DATE_STYLES),
                           testing::storedEntry("xl/worksheets/sheet1.xml",
                                                testing::sheetXml("<row>" + inlineCell("A1", "d") +
                                                                  "</row><row><c r=\"A2\" s=\"1\"><v>1</v></c></row>"))});
                    },
                    {"d"},
                    {{"1904-01-02T00:00:00.000Z"}}},
        PackageCase{"CustomFormatsDecideOverBuiltIns",
                    [] {
                      // The 1900 system has a serial 60 for a 29 February that never existed.
                      // Serials on either side of it need different offsets: 59.75 is 28 February
                      // at 18:00 and 61 is 1 March. C2 stays 7 because the file's own code for id
                      // 14 overrides the built-in date.
                      return testing::handMadeXlsx(
                          "<row>" + inlineCell("A1", "a") + inlineCell("B1", "b") + inlineCell("C1", "c") +
                              inlineCell("D1", "d") + "</row><row><c r=\"A2\" s=\"1\"><v>61</v></c>"
                              "<c r=\"B2\" s=\"2\"><v>2.5</v></c><c r=\"C2\" s=\"3\"><v>7</v></c>"
                              "<c r=\"D2\" s=\"4\"><v>59.75</v></c></row>",
                          "<sst/>", DATE_STYLES);
                    },
                    {"a", "b", "c", "d"},
                    {{"1900-03-01T00:00:00.000Z", "2.5", "7", "1900-02-28T18:00:00.000Z"}}},
        PackageCase{"DateOutsideTheCalendarStaysANumber",
                    [] {
                      // Both cells carry the date style, but the last serial of the calendar, 31
                      // December 9999, is 2958465 and -1 lies before its start. Such values fall
                      // back to their number instead of failing the import.
                      return testing::handMadeXlsx("<row>" + inlineCell("A1", "a") + inlineCell("B1", "b") +
                                                       "</row><row><c r=\"A2\" s=\"1\"><v>3000000</v></c>"
                                                       "<c r=\"B2\" s=\"1\"><v>-1</v></c></row>",
                                                   "<sst/>", DATE_STYLES);
                    },
                    {"a", "b"},
                    {{"3000000", "-1"}}},
        PackageCase{"NamespacePrefixesAndMissingReferences",
                    [] {
                      // The elements are prefixed, so they have to be recognised by namespace and
                      // local name. No cell has an r attribute either; its column then follows
                      // from its position in the row.
                      return testing::xlsxWithParts({testing::storedEntry(
                          "xl/worksheets/sheet1.xml",
                          "<x:worksheet xmlns:x=\"" + std::string(testing::MAIN_NS) +
                              "\"><x:sheetData><x:row><x:c t=\"inlineStr\"><x:is><x:t>a</x:t></x:is></x:c>"
                              "<x:c t=\"inlineStr\"><x:is><x:t>b</x:t></x:is></x:c></x:row>"
                              "<x:row><x:c><x:v>1</x:v></x:c><x:c><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>")});
                    },
                    {"a", "b"},
                    {{"1", "2"}}},
        PackageCase{"CellsOutOfOrderAndRepeated",
                    [] {
                      // Columns come from the references and not from the order in the file. B2
                      // appears twice and the later value, 3, replaces the 2.
                      return testing::handMadeXlsx("<row>" + inlineCell("B1", "b") + inlineCell("A1", "a") +
                                                   "</row><row><c r=\"B2\"><v>2</v></c><c r=\"A2\"><v>1</v></c>"
                                                   "<c r=\"B2\"><v>3</v></c></row>");
                    },
                    {"a", "b"},
                    {{"1", "3"}}},
        PackageCase{"SharedStringsWithRunsPhoneticsAndEscapes",
                    [] {
                      // Runs are joined, so "co" and "dice" give "codice", while the phonetic text
                      // in rPh is left out. In the last string _x000D_ becomes a carriage return
                      // and _x005F_ an underscore. The x0041_ after it must then stay literal:
                      // decoding the result a second time would turn it into "A".
                      return testing::handMadeXlsx(
                          "<row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                          "<row><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>3</v></c></row>",
                          "<sst count=\"4\"><si><t>nome</t></si><si><r><t>co</t></r><r><t xml:space=\"preserve\">dice</t></r></si>"
                          "<si><t>\xE6\x9D\xB1\xE4\xBA\xAC</t><rPh sb=\"0\" eb=\"2\"><t>TOKYO</t></rPh></si>"
                          "<si><t>a_x000D_b_x005F_x0041_</t></si></sst>");
                    },
                    {"nome", "codice"},
                    {{"\xE6\x9D\xB1\xE4\xBA\xAC", "a\rb_x0041_"}}},
        PackageCase{"ErrorsIsoDatesAndFormulaText",
                    [] {
                      // An error cell reads as empty. The ISO date gains milliseconds, matching
                      // the form given to serial dates. For the formula the text comes from v, not
                      // f, and is trimmed.
                      return testing::handMadeXlsx(
                          "<row>" + inlineCell("A1", "e") + inlineCell("B1", "d") + inlineCell("C1", "s") +
                          "</row><row><c r=\"A2\" t=\"e\"><v>#N/A</v></c><c r=\"B2\" t=\"d\"><v>2025-03-12T10:00:00Z</v></c>"
                          "<c r=\"C2\" t=\"str\"><f>A1&amp;B1</f><v> ed </v></c></row>");
                    },
                    {"e", "d", "s"},
                    {{"", "2025-03-12T10:00:00.000Z", "ed"}}},
        PackageCase{"FirstSheetIsFoundThroughRelationships",
                    [] {
                      // Targets are relative to the folder of the workbook part, so
                      // "../xl/./sheets/b.xml" resolves to xl/sheets/b.xml.
                      const std::string rels =
                          "<Relationships><Relationship Id=\"rIdB\" Type=\"x/worksheet\" Target=\"../xl/./sheets/b.xml\"/>"
                          "<Relationship Id=\"rIdA\" Type=\"x/worksheet\" Target=\"sheets/a.xml\"/></Relationships>";
                      // The first sheet element wins. Sheet B comes first here although its
                      // sheetId is higher and its part name sorts later, hence the expected header
                      // "secondo".
                      const std::string workbook =
                          "<workbook xmlns:r=\"" + std::string(testing::REL_NS) +
                          "\"><sheets><sheet name=\"B\" sheetId=\"2\" r:id=\"rIdB\"/><sheet name=\"A\" sheetId=\"1\" "
                          "r:id=\"rIdA\"/></sheets></workbook>";
                      // The workbook part has an unusual name, so it can only be reached through
                      // the root relationships, whose target starts at the package root with a
                      // slash.
                      return testing::makeZip(
                          {testing::storedEntry("_rels/.rels",
                                                "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
                                                "Target=\"/xl/book.xml\"/></Relationships>"),
                           testing::storedEntry("xl/book.xml", workbook),
                           testing::storedEntry("xl/_rels/book.xml.rels", rels),
                           testing::storedEntry("xl/sheets/a.xml", testing::sheetXml("<row>" + inlineCell("A1", "primo") + "</row>")),
                           testing::storedEntry("xl/sheets/b.xml", testing::sheetXml("<row>" + inlineCell("A1", "secondo") + "</row>"))});
                    },
                    {"secondo"},
                    {}},
        PackageCase{"DimensionClaimsDoNotAllocate",
                    [] {
                      // The sheet announces the full grid but holds three cells. Only column A has
                      // a header, so the value in XFD is dropped, and the jump to row 1048576
                      // gives one record rather than a million empty ones.
                      return testing::xlsxWithParts({testing::storedEntry(
                          "xl/worksheets/sheet1.xml",
                          "<worksheet><dimension ref=\"A1:XFD1048576\"/><cols><col min=\"1\" max=\"16384\"/></cols>"
                          "<sheetData><row r=\"1\" spans=\"1:16384\">" + inlineCell("A1", "a") +
                          "</row><row r=\"1048576\"><c r=\"XFD1048576\"><v>9</v></c><c r=\"A1048576\"><v>1</v></c>"
                          "</row></sheetData></worksheet>")});
                    },
                    {"a"},
                    {{"1"}}},
        PackageCase{"WorkbookWithoutSheets",
                    [] {
                      // A workbook that lists no sheet is an empty table and not an error.
                      return testing::xlsxWithParts({testing::storedEntry("xl/workbook.xml", "<workbook><sheets/></workbook>")});
                    },
                    {},
                    {}}),
    [](const auto& info) { return info.param.name; });

// ---- damaged and hostile files -------------------------------------------------------

struct HostileCase {
  std::string name;
  std::function<std::string()> make;
  // Empty braces stand for the default limits.
  XlsxLimits limits;
  std::optional<XlsxLimits> readsWith = std::nullopt;  // wider limits under which the same file reads
};

class XlsxHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(XlsxHostile, EndsInTheUnreadableFileMessage) {
  // Built once and kept, so the second read below sees exactly the same bytes.
  const std::string bytes = GetParam().make();
  try {
    readXlsxTable(bytes, GetParam().limits);
    // Reached only if nothing was thrown. FAIL returns from the test, so the check with wider
    // limits is then skipped.
    FAIL() << "read without complaint";
  } catch (const ImportError& error) {
    // Whatever the fault, the user sees this one sentence. An exception of another type is not
    // caught here and fails the test.
    EXPECT_STREQ(error.what(), "Impossibile leggere il file");
  }
  // The limit under test is what stopped it, not some other fault of the file.
  if (GetParam().readsWith) {
    EXPECT_NO_THROW(readXlsxTable(bytes, *GetParam().readsWith));
  }
}

std::string sheetWith(std::string xml) {
  return testing::xlsxWithParts({testing::storedEntry("xl/worksheets/sheet1.xml", std::move(xml))});
}

// Overwrites the entry's name, which is why callers may leave it empty. The sheet has no cells, so
// the string table must be checked even when nothing refers to it.
std::string withSharedStrings(testing::ZipEntry sharedStrings) {
  sharedStrings.name = "xl/sharedStrings.xml";
  return testing::xlsxWithParts(
      {std::move(sharedStrings), testing::storedEntry("xl/worksheets/sheet1.xml", testing::sheetXml(""))});
}

// Puts 1 GiB of spaces between valid tags. A declaredSize of 0 keeps the size set by
// repeatedEntry; another value replaces it, so that 4096 makes the header announce far less than
// the data unpacks to.
std::string sheetBomb(std::uint64_t declaredSize) {
  auto entry = testing::repeatedEntry("xl/worksheets/sheet1.xml", "<worksheet><sheetData>", " ",
                                      std::uint64_t{1} << 30, "</sheetData></worksheet>");
  if (declaredSize) entry.declaredSize = declaredSize;
  return testing::xlsxWithParts({entry});
}

// Each level repeats the one below ten times, so lol4 stands for 10 × 10 × 10 copies of "lol",
// just 3000 characters. The sheet has to be refused even at this modest size.
const std::string BILLION_LAUGHS =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
    "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
    "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">]>"
    "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&lol4;</t></is></c></row></sheetData></worksheet>";

// Starts from the defaults, so a case changes one limit and leaves the rest alone. BDWGN, for
// instance, is column 1,000,000: it fails by default and reads once maxColumns is 2,000,000.
XlsxLimits limitsWith(const std::function<void(XlsxLimits&)>& change) {
  XlsxLimits limits;
  change(limits);
  return limits;
}

// Pairs of limits around the exact size show that a limit is inclusive. 2000 strings of 8 bytes
// make 16000 bytes, which fail at 8000 and read at 16000. Four row elements fail at maxRows 3 and
// read at 4, although three of them are empty. The plain package has five parts, so it fails at 4
// and reads at 5.
INSTANTIATE_TEST_SUITE_P(
    Files, XlsxHostile,
    ::testing::Values(
        HostileCase{"NotAZip", [] { return std::string("ean;nome\n1;x\n"); }, {}},
        HostileCase{"NoBytes", [] { return std::string(); }, {}},
        HostileCase{"ZipWithoutWorkbook", [] { return testing::makeZip({testing::storedEntry("a.txt", "x")}); }, {}},
        HostileCase{"SheetPartMissing",
                    [] { return testing::makeZip({testing::storedEntry("xl/workbook.xml", testing::workbookXml()),
                                                  testing::storedEntry("xl/_rels/workbook.xml.rels",
                                                                       testing::workbookRelsXml())}); },
                    {}},
        HostileCase{"MalformedXml", [] { return sheetWith("<worksheet><sheetData><row><c>"); }, {}},
        HostileCase{"BillionLaughs", [] { return sheetWith(BILLION_LAUGHS); }, {}},
        HostileCase{"ExternalEntity",
                    [] {
                      // The entity names a file outside the package. The import has to end in the
                      // error instead of putting that content into a string.
                      return withSharedStrings(testing::storedEntry(
                          "", "<!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><sst><si><t>&x;</t></si></sst>"));
                    },
                    {}},
        HostileCase{"ParameterEntity",
                    [] { return sheetWith("<!DOCTYPE w [<!ENTITY % p SYSTEM \"http://127.0.0.1/x.dtd\"> %p;]><worksheet/>"); },
                    {}},
        HostileCase{"UndefinedEntity", [] { return sheetWith("<worksheet><sheetData>&x;</sheetData></worksheet>"); }, {}},
        HostileCase{"AMillionColumns",
                    [] { return testing::handMadeXlsx("<row>" + inlineCell("BDWGN1", "far") + "</row>"); }, {},
                    limitsWith([](XlsxLimits& l) { l.maxColumns = 2'000'000; })},
        HostileCase{"ColumnPastTheLastOne", [] { return testing::handMadeXlsx("<row><c r=\"XFE1\"><v>1</v></c></row>"); }, {}},
        HostileCase{"SharedStringIndexOutOfRange",
                    [] { return testing::handMadeXlsx("<row><c r=\"A1\" t=\"s\"><v>1</v></c></row>", "<sst><si><t>a</t></si></sst>"); },
                    {}},
        HostileCase{"DeepNesting",
                    [] {
                      // One hundred nested elements, too deep for the default but fine at 200. The
                      // element name means nothing to the reader, so depth is the only thing
                      // wrong.
                      std::string xml;
                      for (int i = 0; i < 100; ++i) xml += "<a>";
                      for (int i = 0; i < 100; ++i) xml += "</a>";
                      return sheetWith(xml);
                    },
                    {},
                    limitsWith([](XlsxLimits& l) { l.maxXmlDepth = 200; })},
        HostileCase{"GiantToken",
                    [] {
                      // A single attribute value of 32 MiB. The tag is incomplete until its
                      // closing quote arrives, so the parser must hold all of it meanwhile; a
                      // pending limit of 64 MiB lets it through.
                      return testing::xlsxWithParts({testing::repeatedEntry(
                          "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row x=\"", "a", std::uint64_t{32} << 20,
                          "\"/></sheetData></worksheet>")});
                    },
                    {},
                    limitsWith([](XlsxLimits& l) { l.maxXmlPendingBytes = 64 << 20; })},
        HostileCase{"ZipBombDeclared", [] { return sheetBomb(0); }, {}},
        HostileCase{"ZipBombUnderstated", [] { return sheetBomb(4096); }, {}},
        HostileCase{"HugeSharedStringTable",
                    [] {
                      // Holds 4,194,305 real strings and reads once the limit is 5,242,880. The
                      // count attribute claims far more than either figure, so the strings are
                      // counted as they arrive and the claim is ignored.
                      return withSharedStrings(testing::repeatedEntry("", "<sst count=\"999999999\">", "<si><t>x</t></si>",
                                                                      (std::uint64_t{4} << 20) + 1, "</sst>"));
                    },
                    {},
                    limitsWith([](XlsxLimits& l) { l.maxSharedStrings = 5 << 20; })},
        HostileCase{"SharedStringTextBeyondItsLimit",
                    [] { return withSharedStrings(testing::repeatedEntry("", "<sst>", "<si><t>abcdefgh</t></si>", 2000, "</sst>")); },
                    limitsWith([](XlsxLimits& l) { l.maxSharedStringTextBytes = 8000; }),
                    limitsWith([](XlsxLimits& l) { l.maxSharedStringTextBytes = 16000; })},
        HostileCase{"OneStringBeyondTheCellLimit",
                    [] { return withSharedStrings(testing::repeatedEntry("", "<sst><si><t>", "x", 2 << 20, "</t></si></sst>")); },
                    {},
                    limitsWith([](XlsxLimits& l) { l.maxCellTextBytes = 4 << 20; })},
        HostileCase{"OneColumnRepeatedWithoutEnd",
                    [] {
                      // The same reference 20,000 times would end up as one column, yet the
                      // repeats count towards maxColumns. Otherwise a row could grow without end
                      // while naming only A1.
                      return testing::xlsxWithParts({testing::repeatedEntry(
                          "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>", "<c r=\"A1\"><v>1</v></c>", 20'000,
                          "</row></sheetData></worksheet>")});
                    },
                    {},
                    limitsWith([](XlsxLimits& l) { l.maxColumns = 20'001; })},
        HostileCase{"RowTextBeyondATable",
                    [] {
                      // Three cells of 400 bytes make 1200, which fail at 1000 and read at exactly
                      // 1200. This is the header row, so the text limit applies before there is a
                      // record.
                      std::string row = "<row>";
                      for (const char* ref : {"A1", "B1", "C1"}) row += inlineCell(ref, std::string(400, 'x'));
                      return testing::handMadeXlsx(row + "</row>");
                    },
                    limitsWith([](XlsxLimits& l) { l.table.maxTextBytes = 1000; }),
                    limitsWith([](XlsxLimits& l) { l.table.maxTextBytes = 1200; })},
        HostileCase{"TooManyRows",
                    [] { return testing::handMadeXlsx("<row><c><v>1</v></c></row><row/><row/><row/>"); },
                    limitsWith([](XlsxLimits& l) { l.maxRows = 3; }),
                    limitsWith([](XlsxLimits& l) { l.maxRows = 4; })},
        HostileCase{"TableBeyondItsLimit",
                    [] {
                      std::string rows = "<row>" + inlineCell("A1", "a") + inlineCell("B1", "b") + "</row>";
                      // Ten records under two headers make 20 cells: the absent B cells count and
                      // the header row does not. Repeating the reference A2 does not merge the
                      // rows, since each row element is a row of its own.
                      for (int i = 0; i < 10; ++i) rows += "<row><c r=\"A2\"><v>1</v></c></row>";
                      return testing::handMadeXlsx(rows);
                    },
                    limitsWith([](XlsxLimits& l) { l.table.maxCells = 19; }),
                    limitsWith([](XlsxLimits& l) { l.table.maxCells = 20; })},
        HostileCase{"TooManyParts", [] { return testing::handMadeXlsx(""); },
                    limitsWith([](XlsxLimits& l) { l.maxPackageParts = 4; }),
                    limitsWith([](XlsxLimits& l) { l.maxPackageParts = 5; })},
        HostileCase{"DamagedCompressedData",
                    [] {
                      auto entry = testing::repeatedEntry("xl/worksheets/sheet1.xml", "<worksheet>", " ", 100000, "</worksheet>");
                      // Flips bits in the middle of the compressed stream. Such a stream may still
                      // unpack without an error, so the checksum is altered as well.
                      entry.data[entry.data.size() / 2] ^= 0x55;
                      entry.crc ^= 1;
                      return testing::xlsxWithParts({entry});
                    },
                    {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumaro::import
