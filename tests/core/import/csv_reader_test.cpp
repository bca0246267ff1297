/*
 * Tests CSV reading from the inside out: splitting one line, choosing the delimiter, then parsing
 * a whole text into headers and records. The text is cut into lines before quotes are looked at,
 * so a quoted stretch cannot reach past its line. The last test covers the limits that stop
 * oversized input.
 */
#include "core/import/csv_reader.h"

#include <gtest/gtest.h>

#include "core/import/import_error.h"
#include "import_fixtures.h"

namespace lumaro::import {
namespace {

using testing::recordsOf;
using Records = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

// ---- splitCsvLine and detectDelimiter ------------------------------------------

struct SplitCase {
  std::string line;
  char delimiter;
  Texts cells;
};

class SplitCsvLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCsvLine, SplitsOnTheDelimiterOutsideQuotesAndTrims) {
  EXPECT_EQ(splitCsvLine(GetParam().line, GetParam().delimiter), GetParam().cells) << GetParam().line;
}

// Quotes protect delimiters but not outer spaces, so a quoted "  x  " still becomes "x". Inside
// quotes a doubled quote stands for one, which is why four quotes in a row give a single quote
// character.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCsvLine,
    ::testing::Values(SplitCase{"a;b;c", ';', {"a", "b", "c"}},
                      SplitCase{" a , b ,c ", ',', {"a", "b", "c"}},
                      SplitCase{"", ',', {""}},
                      SplitCase{";;", ';', {"", "", ""}},
                      // a quoted delimiter and a doubled quote stay text
                      SplitCase{"1;\"Latte; \"\"Intero\"\"\";2", ';', {"1", "Latte; \"Intero\"", "2"}},
                      // a quote starts a quoted stretch anywhere in a cell
                      SplitCase{"ab\"c;d\"e;f", ';', {"abc;de", "f"}},
                      // an unterminated quote runs to the end of the line
                      SplitCase{"\"abc;def", ';', {"abc;def"}},
                      // trimming applies to the unquoted text
                      SplitCase{"\"  x  \",y", ',', {"x", "y"}},
                      SplitCase{"\"\",\"\"\"\"", ',', {"", "\""}},
                      // tabs are not delimiters; no-break spaces are trimmed
                      SplitCase{"a\tb,c", ',', {"a\tb", "c"}},
                      SplitCase{"\xC2\xA0x\xC2\xA0,y", ',', {"x", "y"}}));

// A tie goes to the comma, as does a line with neither character. "a;b;c,d" has two semicolons
// against one comma and picks the semicolon.
TEST(DetectDelimiter, PrefersSemicolonsOnlyWhenThereAreMoreOfThem) {
  EXPECT_EQ(detectDelimiter("ean;nome;prezzo"), ';');
  EXPECT_EQ(detectDelimiter("ean,nome,prezzo"), ',');
  EXPECT_EQ(detectDelimiter("a;b,c"), ',');
  EXPECT_EQ(detectDelimiter("a;b;c,d"), ';');
  EXPECT_EQ(detectDelimiter("a\tb\tc"), ',');
  EXPECT_EQ(detectDelimiter(""), ',');
}

// ---- parseCsvText ----------------------------------------------------------------

struct CsvCase {
  std::string name;
  std::string text;
  Texts headers;
  Records records;  // in key order
};

class ParseCsvText : public ::testing::TestWithParam<CsvCase> {};

TEST_P(ParseCsvText, ReadsHeadersAndRecords) {
  const ImportTable table = parseCsvText(GetParam().text);
  EXPECT_EQ(table.headers(), GetParam().headers);
  EXPECT_EQ(recordsOf(table), GetParam().records);
}

// In the quoted line break case, the second line is y";1: its quote opens a stretch that takes in
// the semicolon, giving "y;1" and an empty second cell. An empty header drops its column without
// shifting the others, so in "a,,b" the 3 stays under b. The byte order mark is a separate literal
// because the "a" after it would be read as another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseCsvText,
    ::testing::Values(
        CsvCase{"SemicolonsWithItalianPrices", "ean;nome;prezzo\n8001;Latte;1,99\n", {"ean", "nome", "prezzo"},
                {{"8001", "Latte", "1,99"}}},
        CsvCase{"AsManyCommasAsSemicolonsSplitsOnCommas", "a;b,c\n1;2,3", {"a;b", "c"}, {{"1;2", "3"}}},
        CsvCase{"EmptyHeaderCellKeepsLaterColumnsInPlace", "a,,b\n1,2,3\n", {"a", "b"}, {{"1", "3"}}},
        CsvCase{"ByteOrderMarkLineEndingsAndBlankLines",
                "\xEF\xBB\xBF" "a;b\r\n\r\n1;2\r   \r\n3;4\r\t\n5;6", {"a", "b"}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
        CsvCase{"BlankLinesBeforeTheHeader", "\n  \nx,y\n1,2", {"x", "y"}, {{"1", "2"}}},
        CsvCase{"ShortLinesReadEmptyAndExtraCellsAreIgnored", "a,b\n1\n1,2,3", {"a", "b"}, {{"1", ""}, {"1", "2"}}},
        CsvCase{"TrimsHeadersAndCells", " a , b \n 1 , 2 ", {"a", "b"}, {{"1", "2"}}},
        CsvCase{"RepeatedHeaderSharesOneKeyLaterColumnWins", "a,b,a\n1,2,3", {"a", "b", "a"}, {{"3", "2"}}},
        CsvCase{"LineOfDelimitersIsARowOfEmptyCells", "a;b\n;;", {"a", "b"}, {{"", ""}}},
        CsvCase{"QuotedHeaderAndQuotedLineBreakSplitsTheRow", "\"n;ome\";p\n\"x\ny\";1",
                {"n;ome", "p"}, {{"x", ""}, {"y;1", ""}}},
        CsvCase{"NoLines", "", {}, {}},
        CsvCase{"OnlyBlankLines", " \r\n\t\n", {}, {}},
        CsvCase{"OnlyEmptyHeaderCells", ",,\n1,2", {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(ParseCsvText, RefusesTablesBeyondTheLimits) {
  const std::string text = "a,b\n1,2\n3,4\n5,6\n";
  // Three rows under two headers make six cells, so six is the smallest limit that passes. The
  // header line is not counted.
  EXPECT_EQ(parseCsvText(text, {.maxCells = 6}).rowCount(), 3u);
  EXPECT_THROW(parseCsvText(text, {.maxCells = 5}), ImportError);
  EXPECT_THROW(parseCsvText(text, {.maxTextBytes = 5}), ImportError);
  // Each row costs every header, even a repeated one.
  EXPECT_THROW(parseCsvText("a,a,a,a\n1\n2\n", {.maxCells = 7}), ImportError);
  // A header line wider than any spreadsheet is refused before it is held.
  EXPECT_EQ(parseCsvText("a,,c\n1,2,3", {.maxColumns = 3}).headers().size(), 2u);
  // Empty header cells count towards the width: "a,,c" has three cells and passes with two
  // headers, while the trailing comma here makes a fourth.
  EXPECT_THROW(parseCsvText("a,,c,\n1,2,3", {.maxColumns = 3}), ImportError);
}

}  // namespace
}  // namespace lumaro::import
