/*
 * Reads supplier tag lists by two routes that give the same result type. Free text is cut into
 * lines and cells, may hold a header line, and takes its type from the caller; a table takes type
 * and code from its first two columns. Both routes pass their codes through a case-insensitive set
 * that keeps the first spelling and counts the repeats.
 */
#include "core/import/tag_list.h"

#include <algorithm>
#include <unordered_set>

#include "core/import/text_input.h"
#include "core/store/price.h"

namespace lumaro::import {
namespace {

using store::trimWhitespace;

constexpr std::string_view SINGLE_HEADER_WORDS[] = {"type", "model", "code", "codice", "serial", "factory"};
constexpr std::pair<std::string_view, std::string_view> PAIRED_HEADER_WORDS[] = {
    {"tag", "type"}, {"tag", "code"}, {"esl", "code"}};

// Pairs are matched by their two ends and what lies between. "Tag_Code" folds to eight characters,
// less three and four leaves one, and the joint at index 3 is "_", so it matches; two spaces
// between the words would not.
bool isHeaderWord(std::string_view cell) {
  const std::string word = store::foldCase(cell);
  if (std::find(std::begin(SINGLE_HEADER_WORDS), std::end(SINGLE_HEADER_WORDS), word) !=
      std::end(SINGLE_HEADER_WORDS)) {
    return true;
  }
  for (const auto& [first, second] : PAIRED_HEADER_WORDS) {
    // The length test comes first so that the unsigned subtraction below cannot wrap.
    if (word.size() < first.size() + second.size() || !word.starts_with(first) || !word.ends_with(second)) {
      continue;
    }
    const std::size_t between = word.size() - first.size() - second.size();
    if (between == 0) return true;
    const char joint = word[first.size()];
    if (between == 1 && (joint == '_' || joint == ' ' || joint == '-')) return true;
  }
  return false;
}

// Codes seen so far, ignoring case.
class CodeSet {
 public:
  // Returns true only the first time a code is seen: after "AB1", adding "ab1" gives false.
  bool add(std::string_view code) { return seen_.insert(store::foldCase(code)).second; }

 private:
  std::unordered_set<std::string> seen_;
};

}  // namespace

std::vector<std::string> splitTagLine(std::string_view line) {
  line = trimWhitespace(line);
  std::vector<std::string> cells;
  if (line.empty()) return cells;
  char separator = 0;
  if (line.find('\t') != std::string_view::npos) {
    separator = '\t';
  } else {
    const auto semicolons = std::count(line.begin(), line.end(), ';');
    const auto commas = std::count(line.begin(), line.end(), ',');
    // A tie goes to the comma: "a;b,c" splits into "a;b" and "c".
    if (semicolons > commas) {
      separator = ';';
    } else if (commas > 0) {
      separator = ',';
    }
  }
  if (separator == 0) {
    cells.emplace_back(line);
    return cells;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(separator, start);
    // For the last cell end is npos, and substr cuts the oversized length down to the rest of the
    // line.
    const std::string_view cell = trimWhitespace(line.substr(start, end - start));
    // Dropping empty cells moves later ones forward, so "T1;;AB12" has its code in the second
    // cell.
    if (!cell.empty()) cells.emplace_back(cell);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return cells;
}

bool isHeaderRow(std::span<const std::string> cells) {
  // all_of is true for an empty range, hence the separate test.
  return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return isHeaderWord(c); });
}

TagImportParseResult parseTagImportCodes(std::string_view text, std::string_view tagType) {
  TagImportParseResult result;
  const std::string_view type = trimWhitespace(tagType);
  if (type.empty()) return result;
  bool headerPassed = false;
  CodeSet codes;
  forEachLine(stripByteOrderMark(text), [&](std::string_view line) {
    const auto cells = splitTagLine(line);
    if (cells.empty()) return;
    // One header line is skipped wherever it stands, even after codes. A second one is read as a
    // code line.
    if (!headerPassed && isHeaderRow(cells)) {
      headerPassed = true;
      return;
    }
    // For type "T1", both "t1;AB12" and "AB12;t1" give AB12. A line holding just the type has no
    // second cell, so its text is taken as the code.
    const std::string& code = (cells.size() >= 2 && equalsIgnoringCase(cells[0], type)) ? cells[1] : cells[0];
    if (!codes.add(code)) {
      ++result.duplicateInFileCount;
      return;
    }
    // The type is stored in the caller's spelling, not the file's.
    result.tags.push_back({std::string(type), code});
  });
  if (!result.tags.empty()) {
    result.preview.push_back({std::to_string(result.tags.size()) + " codici", "Tag code"});
  }
  return result;
}

TagImportParseResult parseTagImportTable(const ImportTable& table) {
  TagImportParseResult result;
  const auto& headers = table.headers();
  if (headers.size() < 2) return result;
  result.preview.push_back({headers[0], "Tag type"});
  result.preview.push_back({headers[1], "Tag code"});
  // The results are dereferenced below, which relies on the table finding the names it listed
  // itself.
  const auto typeKey = table.keyIndex(headers[0]);
  const auto codeKey = table.keyIndex(headers[1]);
  CodeSet codes;
  for (std::size_t row = 0; row < table.rowCount(); ++row) {
    const std::string_view type = trimWhitespace(table.cell(row, *typeKey));
    const std::string_view code = trimWhitespace(table.cell(row, *codeKey));
    // Incomplete rows are counted before the duplicate test, so a blank code never enters the set.
    if (type.empty() || code.empty()) {
      ++result.invalidCount;
      continue;
    }
    // The code alone decides: the same code under a second type is a duplicate and is dropped.
    if (!codes.add(code)) {
      ++result.duplicateInFileCount;
      continue;
    }
    result.tags.push_back({std::string(type), std::string(code)});
  }
  return result;
}

std::optional<std::string_view> tagImportFileProblem(const ImportFile& file) {
  // Separates formats the import does not know from known ones that it cannot yet read as text.
  if (!isTagImportExtension(file) && !isCsvFile(file)) return TAG_IMPORT_UNSUPPORTED_MESSAGE;
  if (!isTagTextFile(file)) return TAG_IMPORT_NOT_YET_SUPPORTED_MESSAGE;
  return std::nullopt;
}

std::string_view tagImportNoneFoundMessage(bool hasTypeFilter) {
  return hasTypeFilter ? TAG_IMPORT_NONE_FOUND_MESSAGE : TAG_IMPORT_NONE_FOUND_NO_TYPE_MESSAGE;
}

}  // namespace lumaro::import
