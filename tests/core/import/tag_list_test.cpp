/*
 * Checks how lists of shelf-label codes are read, from single lines up to whole files.
 * splitTagLine and isHeaderRow are tested by themselves first. parseTagImportCodes then reads
 * plain text for a type given by the caller, while parseTagImportTable takes both type and code
 * from a parsed CSV table. Both return tags, a preview and counts of invalid and duplicate
 * entries, and codesOf flattens the tags so that they compare as simple texts. The last test
 * covers which files are refused beforehand.
 */
#include "core/import/tag_list.h"

#include <gtest/gtest.h>

#include "core/import/csv_reader.h"

namespace lumaro::import {
namespace {

using Texts = std::vector<std::string>;

TEST(SplitTagLine, PicksTabThenSemicolonThenCommaAndDropsEmptyCells) {
  // One separator is chosen for the whole line, and the others stay in the cells. A tab wins over
  // the rest; two semicolons against one comma split at the semicolons, but one against one splits
  // at the comma. Quotes are kept, and spaces inside a cell do not split it.
  const std::vector<std::pair<std::string, Texts>> cases{
      {"  1001  ", {"1001"}},
      {"", {}},
      {" \t ", {}},
      {"ESL-35BWRY;1003", {"ESL-35BWRY", "1003"}},
      {"a\tb;c,d", {"a", "b;c,d"}},
      {"a;b;c,d", {"a", "b", "c,d"}},
      {"a;b,c", {"a;b", "c"}},
      {"1004,ESL-213BWRY", {"1004", "ESL-213BWRY"}},
      {";;x;;", {"x"}},
      {"\"1001\"", {"\"1001\""}},
      {"un codice con spazi", {"un codice con spazi"}}};
  for (const auto& [line, cells] : cases) EXPECT_EQ(splitTagLine(line), cells) << line;
}

TEST(IsHeaderRow, AcceptsOnlyHeaderWordsIgnoringCase) {
  // Each cell has to be a header word, so code next to 1001 is not a header, and neither is an
  // empty row. One space, hyphen or underscore may join the words, but not two spaces or a dot.
  const std::vector<std::pair<Texts, bool>> cases{
      {{"code"}, true},           {{"CODICE"}, true},         {{"Type", "Code"}, true},
      {{"model", "serial"}, true}, {{"factory"}, true},        {{"tag_type"}, true},
      {{"TagType"}, true},        {{"Tag-Code"}, true},       {{"tag code"}, true},
      {{"ESL code"}, true},       {{"eslcode"}, true},        {{"esl_type"}, false},
      {{"tag  code"}, false},     {{"tag.code"}, false},      {{"code", "1001"}, false},
      {{"1001"}, false},          {{"codes"}, false},         {{}, false}};
  for (const auto& [cells, header] : cases) EXPECT_EQ(isHeaderRow(cells), header) << ::testing::PrintToString(cells);
}

Texts codesOf(const TagImportParseResult& result) {
  Texts codes;
  for (const auto& tag : result.tags) codes.push_back(tag.tagType + ":" + tag.eslCode);
  return codes;
}

// `name` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct CodesCase {
  std::string name;
  std::string text;
  std::string type;
  Texts tags;  // "type:code"
  std::size_t duplicates;
};

class ParseTagImportCodes : public ::testing::TestWithParam<CodesCase> {};

TEST_P(ParseTagImportCodes, ReadsOneCodePerLine) {
  const auto result = parseTagImportCodes(GetParam().text, GetParam().type);
  EXPECT_EQ(codesOf(result), GetParam().tags);
  EXPECT_EQ(result.duplicateInFileCount, GetParam().duplicates);
  // Holds for each case in the list, including the blank type that yields no tags.
  EXPECT_EQ(result.invalidCount, 0u);
  if (result.tags.empty()) {
    EXPECT_TRUE(result.preview.empty());
  } else {
    EXPECT_EQ(result.preview,
              (std::vector<TagPreviewLine>{{std::to_string(result.tags.size()) + " codici", "Tag code"}}));
  }
}

// In the first case the header is passed over, the second 1001 is the duplicate, and the last line
// gives 1003 because its first cell equals the type. Where the first cell is not the type, it is
// itself the code and the rest of the line is ignored. A header may come after the first code, but
// only one is skipped, so a later serial counts as a code.
INSTANTIATE_TEST_SUITE_P(
    Lists, ParseTagImportCodes,
    ::testing::Values(
        CodesCase{"HeaderDuplicatesAndTypedLines", "code\n1001\n1002\n1001\nESL-35BWRY;1003\n", "ESL-35BWRY",
                  {"ESL-35BWRY:1001", "ESL-35BWRY:1002", "ESL-35BWRY:1003"}, 1},
        CodesCase{"OnlyTheFirstCellIsComparedWithTheType", "1004,ESL-213BWRY\n", "ESL-35BWRY", {"ESL-35BWRY:1004"}, 0},
        CodesCase{"TypeComparedIgnoringCase", "esl-35bwry\t1005\n", " ESL-35BWRY ", {"ESL-35BWRY:1005"}, 0},
        CodesCase{"CodesUniqueIgnoringCase", "abc\nABC\naBc\nabd", "T", {"T:abc", "T:abd"}, 2},
        CodesCase{"ByteOrderMarkLineEndsAndBlankLines", "\xEF\xBB\xBF" "type;code\r\n\r\n1\r2\r\n ; \n3", "T",
                  {"T:1", "T:2", "T:3"}, 0},
        CodesCase{"OnlyOneHeaderLineIsPassedOver", "1\ncode\nserial\n2", "T", {"T:1", "T:serial", "T:2"}, 0},
        CodesCase{"BlankTypeGivesNothing", "1001\n1002", "  ", {}, 0},
        CodesCase{"HeaderOnly", "Tag Code\n", "T", {}, 0}),
    [](const auto& info) { return info.param.name; });

TEST(ParseTagImportTable, ReadsTypesAndCodesFromTheFirstTwoColumns) {
  // Row by row: a tag, a missing code, a missing type, a repeat of 1001 once trimmed, a tag, a
  // repeat of A1, and a tag whose type needs trimming. The repeat of A1 differs in type and case,
  // so codes are unique across types.
  const auto result = parseTagImportTable(
      parseCsvText("modello;codice;note\nESL-35BWRY;1001;x\nESL-213BWRY;;y\n;1002\nESL-35BWRY; 1001 \n"
                   "ESL-35BWRY;A1\nESL-213BWRY;a1\n  ESL-213BWRY  ;1003\n"));
  EXPECT_EQ(codesOf(result), (Texts{"ESL-35BWRY:1001", "ESL-35BWRY:A1", "ESL-213BWRY:1003"}));
  EXPECT_EQ(result.invalidCount, 2u);
  EXPECT_EQ(result.duplicateInFileCount, 2u);
  EXPECT_EQ(result.preview, (std::vector<TagPreviewLine>{{"modello", "Tag type"}, {"codice", "Tag code"}}));
}

TEST(ParseTagImportTable, NeedsTwoHeaders) {
  // A single column cannot hold both type and code, so the table gives nothing and its row is not
  // counted as invalid.
  const auto result = parseTagImportTable(parseCsvText("codice\n1001\n"));
  EXPECT_TRUE(result.tags.empty());
  EXPECT_TRUE(result.preview.empty());
  EXPECT_EQ(result.invalidCount, 0u);
}

TEST(TagImportFiles, AreRefusedOrReadAsText) {
  // An extension decides over the media type, as the .pdf sent as text/plain shows; the media type
  // counts for the name without an extension.
  const std::vector<std::pair<ImportFile, std::optional<std::string_view>>> cases{
      {{"codici.txt", ""}, std::nullopt},
      {{"CODICI.CSV", ""}, std::nullopt},
      {{"codici", "text/csv"}, std::nullopt},
      {{"codici.json", "application/json"}, "Formato non ancora supportato"},
      {{"codici.xls", ""}, "Formato non ancora supportato"},
      {{"codici.xlsx", ""}, "Formato non supportato. Usa .csv, .json, .xls o .txt"},
      {{"codici.pdf", "text/plain"}, "Formato non supportato. Usa .csv, .json, .xls o .txt"}};
  for (const auto& [file, problem] : cases) EXPECT_EQ(tagImportFileProblem(file), problem) << file.name;
  EXPECT_EQ(tagImportNoneFoundMessage(true), "Nessun tag valido nel file");
  EXPECT_EQ(tagImportNoneFoundMessage(false),
            "Nessun tag valido nel file. Apri un device type per importare un elenco di codici.");
}

}  // namespace
}  // namespace lumaro::import
