/*
 * Streams the first sheet of a workbook row by row and builds an import table from it.
 * readXlsxFirstSheet follows relationships from the package root to the workbook and on to styles,
 * shared strings and sheet, parsing one part at a time with its own XmlHandler. The sheet comes
 * last because SheetHandler needs the finished shared strings and the date flags of the styles. It
 * gathers a row's cells, sorts them by column and hands them to the callback in views that the
 * next row overwrites. readXlsxTable takes the first such row as headers and later ones as
 * records.
 */
#include "core/import/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/import/import_error.h"
#include "core/import/text_input.h"
#include "core/import/xlsx_dates.h"
#include "core/import/xml_reader.h"
#include "core/import/zip_package.h"
#include "core/protocol/iso8601.h"

namespace lumaro::import {
namespace {

constexpr std::string_view ROOT_RELATIONSHIPS = "_rels/.rels";
constexpr std::string_view DEFAULT_WORKBOOK = "xl/workbook.xml";
constexpr std::string_view OFFICE_DOCUMENT_TYPE = "/officeDocument";
constexpr std::string_view SHARED_STRINGS_TYPE = "/sharedStrings";
constexpr std::string_view STYLES_TYPE = "/styles";

bool named(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }

// Succeeds only when the whole text is a number: from_chars skips no leading space and accepts no
// plus sign, and the pointer check refuses a tail as in "12a". Callers trim first where spaces may
// occur.
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

bool parseNumberHex(std::string_view text, unsigned& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// ---- part names -------------------------------------------------------------

std::string_view directoryOf(std::string_view path) {
  // The slash stays on, so "xl/workbook.xml" gives "xl/" and a target can be appended directly; a
  // name without a slash gives an empty directory.
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

// A relationship target made a part name: absolute targets start at the
// package root, others at `base`; "." and ".." segments are resolved and never
// climb above the root.
std::string resolvePartName(std::string_view base, std::string_view target) {
  // The segments below are views into this string, so it has to live until the name is put
  // together. With base "xl/", the target "../docs/./a.xml" becomes "docs/a.xml".
  const std::string joined = target.starts_with('/') ? std::string(target.substr(1)) : std::string(base) + std::string(target);
  std::vector<std::string_view> segments;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string name;
  for (const auto segment : segments) {
    if (!name.empty()) name.push_back('/');
    name.append(segment);
  }
  return name;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string relationshipsPartOf(std::string_view part) {
  const std::string_view directory = directoryOf(part);
  return std::string(directory) + "_rels/" + std::string(part.substr(directory.size())) + ".rels";
}

// Streams one part from the package into the handler, so the part is never held whole here.
// maxBytes is the caller's cap for this kind of part; depth and pending bytes are limited alike
// for all parts.
void parsePart(const ZipPackage& package, std::string_view name, std::size_t maxBytes, XmlHandler& handler,
               const XlsxLimits& limits) {
  const auto reader = package.open(name, maxBytes);
  parseXml([&](char* buffer, std::size_t capacity) { return reader->read(buffer, capacity); }, handler,
           {limits.maxXmlDepth, limits.maxXmlPendingBytes});
}

// ---- text -------------------------------------------------------------------

void appendUtf8(std::string& out, unsigned code) {
  // Three bytes are enough because a code comes from four hex digits and so ends at 0xFFFF. 0xE9
  // becomes C3 A9.
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Workbook strings escape characters XML cannot hold as "_xHHHH_" (and a
// literal "_x" as "_x005F_x"); decodes them in place.
void decodeEscapes(std::string& text) {
  // Goes through the text once and never looks at decoded output again, so "_x005F_x000D_" becomes
  // the literal "_x000D_" and not a carriage return. Seven bytes turn into one to three, so the
  // text never grows and never becomes empty.
  if (text.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned code = 0;
    if (i + 7 <= text.size() && text[i] == '_' && text[i + 1] == 'x' && text[i + 6] == '_' &&
        parseNumberHex(std::string_view(text).substr(i + 2, 4), code)) {
      // Surrogates have no UTF-8 form of their own, so each half of an escaped pair becomes
      // U+FFFD.
      if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
      appendUtf8(out, code);
      i += 7;
    } else {
      out.push_back(text[i++]);
    }
  }
  text = std::move(out);
}

// ---- package structure --------------------------------------------------------

struct Relationship {
  // Copies, because expat's attribute strings are valid only during the callback.
  std::string id;
  std::string type;
  std::string target;
};

// Collects the relationships of one part in document order. Both lookups return the first match,
// as a pointer into the vector that holds while the handler lives and nothing more is added.
class RelationshipsHandler final : public XmlHandler {
 public:
  explicit RelationshipsHandler(std::size_t maxEntries) : maxEntries_(maxEntries) {}
  void startElement(const char* name, const char** attributes) override {
    if (!named(name, "Relationship")) return;
    const char* id = findAttribute(attributes, "Id");
    const char* type = findAttribute(attributes, "Type");
    const char* target = findAttribute(attributes, "Target");
    const char* mode = findAttribute(attributes, "TargetMode");
    // Entries that are incomplete or point outside the package are passed over before the cap is
    // checked, so they don't count towards it.
    if (!id || !type || !target || (mode && equalsIgnoringCase(mode, "External"))) return;
    if (relationships.size() >= maxEntries_) throwUnreadableFile();
    relationships.push_back({id, type, target});
  }
  void endElement(const char*) override {}
  void text(const char*, std::size_t) override {}

  const Relationship* byId(std::string_view id) const {
    for (const auto& r : relationships) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }
  // Matching the end of the type URI finds the relationship whatever namespace stands in front of
  // it.
  const Relationship* byTypeSuffix(std::string_view suffix) const {
    for (const auto& r : relationships) {
      if (std::string_view(r.type).ends_with(suffix)) return &r;
    }
    return nullptr;
  }

  std::vector<Relationship> relationships;

 private:
  std::size_t maxEntries_;
};

class WorkbookHandler final : public XmlHandler {
 public:
  void startElement(const char* name, const char** attributes) override {
    if (named(name, "workbookPr")) {
      const char* flag = findAttribute(attributes, "date1904");
      date1904 = flag && (named(flag, "1") || equalsIgnoringCase(flag, "true"));
    } else if (named(name, "sheet") && !firstSheet) {
      // A sheet without an id still sets firstSheet, so the caller doesn't take the file for a
      // workbook without sheets and return no rows.
      const char* id = findAttribute(attributes, "id");
      firstSheet = std::string(id ? id : "");
    }
  }
  void endElement(const char*) override {}
  void text(const char*, std::size_t) override {}

  bool date1904 = false;
  std::optional<std::string> firstSheet;  // its relationship id
};

// Which cell formats show dates.
class StylesHandler final : public XmlHandler {
 public:
  // Takes formats in two lists, custom codes by id and cell formats by position, and joins them
  // only in cellFormatIsDate, once the part is read. The order of the two lists in the file
  // therefore doesn't matter.
  explicit StylesHandler(std::size_t maxStyles) : maxStyles_(maxStyles) {}
  void startElement(const char* name, const char** attributes) override {
    if (named(name, "numFmt")) {
      unsigned id = 0;
      const char* idText = findAttribute(attributes, "numFmtId");
      const char* code = findAttribute(attributes, "formatCode");
      if (!idText || !code || !parseNumber(std::string_view(idText), id)) return;
      if (customDate_.size() >= maxStyles_) throwUnreadableFile();
      customDate_[id] = isDateFormatCode(code);
    } else if (named(name, "cellXfs")) {
      // Other lists in the styles part hold xf elements too; only those inside cellXfs are what a
      // cell's style index counts.
      inCellFormats_ = true;
    } else if (named(name, "xf") && inCellFormats_) {
      unsigned id = 0;
      const char* idText = findAttribute(attributes, "numFmtId");
      if (idText) parseNumber(std::string_view(idText), id);
      if (formatIds_.size() >= maxStyles_) throwUnreadableFile();
      // Each xf takes a slot, with id 0 when it names none; skipping one would shift the style
      // index of all later formats.
      formatIds_.push_back(id);
    }
  }
  void endElement(const char* name) override {
    if (named(name, "cellXfs")) inCellFormats_ = false;
  }
  void text(const char*, std::size_t) override {}

  std::vector<bool> cellFormatIsDate() const {
    std::vector<bool> isDate;
    isDate.reserve(formatIds_.size());
    for (const unsigned id : formatIds_) {
      const auto custom = customDate_.find(id);
      // A custom code wins over the built-in meaning of the same id. The result is indexed by a
      // cell's "s" attribute.
      isDate.push_back(custom != customDate_.end() ? custom->second : isBuiltInDateFormat(id));
    }
    return isDate;
  }

 private:
  std::size_t maxStyles_;
  std::unordered_map<unsigned, bool> customDate_;
  std::vector<unsigned> formatIds_;
  bool inCellFormats_ = false;
};

// ---- shared strings ------------------------------------------------------------

class SharedStrings final : public XmlHandler {
 public:
  // Keeps all strings end to end in text_, with starts_ holding one offset more than there are
  // strings. For "ab", "" and "c" the text is "abc" and the offsets are 0, 2, 2, 3, so string 1
  // runs from 2 to 2 and is empty.
  explicit SharedStrings(const XlsxLimits& limits)
      : limits_(limits),
        maxTextBytes_(std::min<std::size_t>(limits.maxSharedStringTextBytes, std::numeric_limits<std::uint32_t>::max())) {
    starts_.push_back(0);
  }

  std::size_t size() const { return starts_.size() - 1; }
  // Needs i < size(). The view points into text_, so it is good only once no more strings are
  // being added.
  std::string_view at(std::size_t i) const { return std::string_view(text_).substr(starts_[i], starts_[i + 1] - starts_[i]); }

  void startElement(const char* name, const char**) override {
    if (named(name, "si")) {
      // A rich-text item spreads its text over several t elements; current_ is cleared here and
      // not at each t, so their texts join into one string.
      inItem_ = true;
      current_.clear();
    } else if (named(name, "rPh")) {
      // Phonetic runs hold reading aids, not cell text. A count instead of a flag keeps nested
      // runs shut until the outermost one ends.
      ++phonetic_;
    } else if (named(name, "t") && inItem_ && phonetic_ == 0) {
      wantsText_ = true;
    }
  }
  void endElement(const char* name) override {
    if (named(name, "t")) {
      wantsText_ = false;
    } else if (named(name, "rPh")) {
      if (phonetic_ > 0) --phonetic_;
    } else if (named(name, "si") && inItem_) {
      inItem_ = false;
      decodeEscapes(current_);
      // Decoding comes first, so the limit counts the bytes really stored. The subtraction can't
      // wrap, since text_ never exceeds maxTextBytes_.
      if (size() >= limits_.maxSharedStrings || current_.size() > maxTextBytes_ - text_.size()) {
        throwUnreadableFile();
      }
      text_.append(current_);
      // Added for an empty item too, because cells refer to strings by position.
      starts_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
  }
  void text(const char* data, std::size_t length) override {
    // The parser may deliver one text in several pieces, so the limit is checked against the sum.
    // Comparing with the room left avoids an overflow in the addition.
    if (length > limits_.maxCellTextBytes - current_.size()) throwUnreadableFile();
    current_.append(data, length);
  }

 private:
  const XlsxLimits& limits_;
  std::string text_;
  std::size_t maxTextBytes_;  // offsets are 32-bit
  std::vector<std::uint32_t> starts_;
  std::string current_;
  bool inItem_ = false;
  unsigned phonetic_ = 0;
};

// ---- the sheet -----------------------------------------------------------------

enum class CellType { Number, SharedString, Text, InlineText, Boolean, Error, IsoDate };

// A missing or unknown type reads as a number; if the content then doesn't parse as one, endCell
// leaves the cell out.
CellType cellTypeOf(const char* t) {
  if (!t) return CellType::Number;
  if (named(t, "s")) return CellType::SharedString;
  if (named(t, "str")) return CellType::Text;
  if (named(t, "inlineStr")) return CellType::InlineText;
  if (named(t, "b")) return CellType::Boolean;
  if (named(t, "e")) return CellType::Error;
  if (named(t, "d")) return CellType::IsoDate;
  return CellType::Number;
}

// Follows the nesting sheetData, row, c, then v or is/t, with one flag per level, so an element of
// the same name elsewhere in the part has no effect. Cells collect in pending_ and go out as a row
// at the row's end tag.
class SheetHandler final : public XmlHandler {
 public:
  // The limits, strings and callback are kept by reference and must outlive the handler; the date
  // flags become its own.
  SheetHandler(const XlsxLimits& limits, const SharedStrings& strings, std::vector<bool> dateFormats, bool date1904,
               const std::function<void(std::span<const XlsxCell>)>& onRow)
      : limits_(limits), strings_(strings), dateFormats_(std::move(dateFormats)), date1904_(date1904), onRow_(onRow) {}

  void startElement(const char* name, const char** attributes) override {
    switch (name[0]) {
      case 'c':
        if (name[1] == '\0' && inRow_) startCell(attributes);
        break;
      case 'v':
        if (name[1] == '\0' && inCell_) {
          wantsText_ = true;
          // Set by the start tag, so an empty v counts as content: a shared-string cell with one
          // is refused, while a number cell is merely left out.
          hasContent_ = true;
        }
        break;
      case 't':
        if (name[1] == '\0' && inInline_ && phonetic_ == 0) {
          wantsText_ = true;
          hasContent_ = true;
        }
        break;
      case 'i':
        if (named(name, "is") && inCell_) inInline_ = true;
        break;
      case 'r':
        if (named(name, "row") && inSheetData_) startRow();
        else if (named(name, "rPh")) ++phonetic_;
        break;
      case 's':
        if (named(name, "sheetData")) inSheetData_ = true;
        break;
      default:
        break;
    }
  }

  void endElement(const char* name) override {
    switch (name[0]) {
      case 'v':
      case 't':
        // Text is wanted only between these tags, which keeps the formula in an f element out of
        // the cell's value.
        if (name[1] == '\0') wantsText_ = false;
        break;
      case 'c':
        if (name[1] == '\0' && inCell_) endCell();
        break;
      case 'i':
        if (named(name, "is")) inInline_ = false;
        break;
      case 'r':
        if (named(name, "row") && inRow_) endRow();
        else if (named(name, "rPh") && phonetic_ > 0) --phonetic_;
        break;
      case 's':
        if (named(name, "sheetData")) inSheetData_ = false;
        break;
      default:
        break;
    }
  }

  void text(const char* data, std::size_t length) override {
    // cellText_ never exceeds the limit, so this subtraction can't wrap either.
    if (length > limits_.maxCellTextBytes - cellText_.size()) throwUnreadableFile();
    cellText_.append(data, length);
  }

 private:
  // Texts are held in rowText_; views are made when the row ends.
  enum class Held { Value, Text, NumberText };
  // Holds an offset and length because rowText_ may move its buffer as the row grows, which would
  // leave earlier views dangling. Shared strings are stored as views at once, since their text no
  // longer changes.
  struct PendingCell {
    std::size_t column;
    CellValue value;
    std::size_t textOffset;
    std::size_t textLength;
    Held held;
  };

  void startRow() {
    // Counts each row element, including those without values that never reach the callback.
    if (++rows_ > limits_.maxRows) throwUnreadableFile();
    inRow_ = true;
    nextColumn_ = 0;
    pending_.clear();
    rowText_.clear();
  }

  // Resets the cell's state first and then reads the attributes in whatever order they come.
  void startCell(const char** attributes) {
    inCell_ = true;
    hasContent_ = false;
    cellText_.clear();
    type_ = CellType::Number;
    isDate_ = false;
    // A cell without a reference goes just right of the previous one in the file, or to column 0
    // at the start of a row.
    std::size_t column = nextColumn_;
    for (const char** a = attributes; *a; a += 2) {
      const char* key = a[0];
      // The three attributes read here have one-letter names, so longer or prefixed ones are
      // passed over without a string comparison.
      if (key[0] == '\0' || key[1] != '\0') continue;
      if (key[0] == 'r') {
        column = columnOf(a[1]);
      } else if (key[0] == 't') {
        type_ = cellTypeOf(a[1]);
      } else if (key[0] == 's') {
        std::size_t style = 0;
        // A style index beyond the table means no date; without a styles part the table is empty
        // and no cell becomes one.
        if (parseNumber(std::string_view(a[1]), style) && style < dateFormats_.size()) isDate_ = dateFormats_[style];
      }
    }
    // Bounds the column before it is kept; readXlsxTable sizes its header map by column numbers
    // from here.
    if (column >= limits_.maxColumns) throwUnreadableFile();
    column_ = column;
    nextColumn_ = column + 1;
  }

  // "BC12" → 54; the cursor's column when the reference has no letters.
  std::size_t columnOf(const char* reference) const {
    std::size_t column = 0;
    const char* p = reference;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
      // Letters are digits from 1 to 26 in base 26: B gives 2, then C gives 2 * 26 + 3 = 55, and
      // the 1 taken off at the end makes it 54.
      column = column * 26 + static_cast<std::size_t>((*p | 0x20) - 'a' + 1);
      // Checking after each letter stops a long run of letters before the product can overflow.
      if (column > limits_.maxColumns) throwUnreadableFile();
    }
    return p == reference ? nextColumn_ : column - 1;
  }

  // Turns the collected text into a pending cell by type. A bad shared-string index refuses the
  // file; a number that doesn't parse or an error value only leaves the cell out.
  void endCell() {
    inCell_ = false;
    inInline_ = false;
    wantsText_ = false;
    // A cell that carries nothing but a style ends here, yet startCell has already moved
    // nextColumn_ past it.
    if (!hasContent_) return;
    // A row has at most one cell per column; more means repeated references.
    if (pending_.size() >= limits_.maxColumns) throwUnreadableFile();
    const std::string_view text = cellText_;
    switch (type_) {
      case CellType::SharedString: {
        std::size_t index = 0;
        if (!parseNumber(trimAscii(text), index) || index >= strings_.size()) throwUnreadableFile();
        const std::string_view shared = strings_.at(index);
        // Empty strings are dropped to keep the promise that a delivered cell is never empty text.
        if (!shared.empty()) pending_.push_back({column_, shared, 0, 0, Held::Value});
        break;
      }
      case CellType::Text:
      case CellType::InlineText:
        // Only inline strings are decoded here; shared ones were decoded when they were stored.
        addOwnText(text, type_ == CellType::InlineText);
        break;
      case CellType::Boolean:
        pending_.push_back({column_, text == "1" || equalsIgnoringCase(text, "true"), 0, 0, Held::Value});
        break;
      case CellType::Error:
        break;
      case CellType::IsoDate:
        if (const auto ms = protocol::parseIso8601(trimAscii(text))) {
          pending_.push_back({column_, CellDate{*ms}, 0, 0, Held::Value});
        } else {
          // A date that can't be read is kept as the text the cell holds.
          addOwnText(text, false);
        }
        break;
      case CellType::Number: {
        double number = 0;
        if (!parseNumber(trimAscii(text), number)) break;
        if (isDate_) {
          // A serial outside the date system's range falls through and stays a plain number.
          if (const auto ms = excelSerialToEpochMs(number, date1904_)) {
            pending_.push_back({column_, CellDate{*ms}, 0, 0, Held::Value});
            break;
          }
        }
        const std::string_view digits = trimAscii(text);
        // The digits are kept beside the value so that readXlsxTable can use the number as written
        // instead of formatting it again.
        pending_.push_back({column_, number, holdText(digits), digits.size(), Held::NumberText});
        break;
      }
    }
  }

  // Keeps a cell's text for the rest of the row; its offset in rowText_.
  std::size_t holdText(std::string_view text) {
    // A row holding more text than a whole table may hold cannot be kept anyway.
    if (text.size() > limits_.table.maxTextBytes - std::min(rowText_.size(), limits_.table.maxTextBytes)) {
      throwUnreadableFile();
    }
    // Taken before the append, this is where the new text begins.
    const std::size_t offset = rowText_.size();
    rowText_.append(text);
    return offset;
  }

  void addOwnText(std::string_view text, bool decode) {
    if (text.empty()) return;
    // Declared outside the branch because text views it until holdText has made its copy.
    std::string decoded;
    if (decode) {
      decoded = text;
      decodeEscapes(decoded);
      text = decoded;
    }
    // The empty value is a placeholder; endRow puts a view of the held text in its place.
    pending_.push_back({column_, std::monostate{}, holdText(text), text.size(), Held::Text});
  }

  void endRow() {
    inRow_ = false;
    if (pending_.empty()) return;
    const auto byColumn = [](const PendingCell& a, const PendingCell& b) { return a.column < b.column; };
    // Cells normally come in column order, and then the sort is saved. When it is needed it must
    // be stable: equal columns keep file order, on which the rule for repeated references below
    // depends.
    if (!std::is_sorted(pending_.begin(), pending_.end(), byColumn)) {
      std::stable_sort(pending_.begin(), pending_.end(), byColumn);
    }
    cells_.clear();
    for (const auto& cell : pending_) {
      // Now that rowText_ has stopped growing, views into it are sound. Cells without held text
      // have offset and length 0 and get an empty view.
      const std::string_view text = std::string_view(rowText_).substr(cell.textOffset, cell.textLength);
      const XlsxCell made{cell.column, cell.held == Held::Text ? CellValue(text) : cell.value,
                          cell.held == Held::NumberText ? text : std::string_view{}};
      // A repeated reference: the later cell wins.
      if (!cells_.empty() && cells_.back().column == cell.column) {
        cells_.back() = made;
      } else {
        cells_.push_back(made);
      }
    }
    // The callback must copy what it wants to keep: the next row reuses cells_ and rowText_.
    onRow_(cells_);
  }

  // Takes off just the four characters XML counts as white space.
  static std::string_view trimAscii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  }

  const XlsxLimits& limits_;
  const SharedStrings& strings_;
  std::vector<bool> dateFormats_;
  bool date1904_;
  const std::function<void(std::span<const XlsxCell>)>& onRow_;

  bool inSheetData_ = false;
  bool inRow_ = false;
  bool inCell_ = false;
  bool inInline_ = false;
  bool hasContent_ = false;
  // Depth of open phonetic runs, whose t elements are not cell text.
  unsigned phonetic_ = 0;
  std::size_t rows_ = 0;
  // The column for the next cell that has no reference of its own.
  std::size_t nextColumn_ = 0;
  std::size_t column_ = 0;
  CellType type_ = CellType::Number;
  bool isDate_ = false;
  std::string cellText_;
  std::string rowText_;
  std::vector<PendingCell> pending_;
  std::vector<XlsxCell> cells_;
};

}  // namespace

void readXlsxFirstSheet(std::string_view bytes, const XlsxLimits& limits,
                        const std::function<void(std::span<const XlsxCell>)>& onRow) {
  const ZipPackage package(bytes, limits.maxPackageParts);

  // Stays in force when the package has no root relationships or none of the office document type.
  std::string workbookPart(DEFAULT_WORKBOOK);
  if (package.contains(ROOT_RELATIONSHIPS)) {
    RelationshipsHandler root(limits.maxPackageParts);
    parsePart(package, ROOT_RELATIONSHIPS, limits.maxSmallPartBytes, root, limits);
    // Root relationships are resolved from the package root, hence the empty base.
    if (const auto* office = root.byTypeSuffix(OFFICE_DOCUMENT_TYPE)) workbookPart = resolvePartName("", office->target);
  }
  WorkbookHandler workbook;
  parsePart(package, workbookPart, limits.maxSmallPartBytes, workbook, limits);
  if (!workbook.firstSheet) return;  // no sheet: no rows

  // A view into workbookPart, which must not change from here on.
  const std::string_view base = directoryOf(workbookPart);
  RelationshipsHandler parts(limits.maxPackageParts);
  parsePart(package, relationshipsPartOf(workbookPart), limits.maxSmallPartBytes, parts, limits);
  const Relationship* sheet = parts.byId(*workbook.firstSheet);
  // Unlike missing styles or shared strings, a sheet id without a relationship makes the file
  // unreadable.
  if (!sheet) throwUnreadableFile();

  std::vector<bool> dateFormats;
  if (const auto* styles = parts.byTypeSuffix(STYLES_TYPE)) {
    StylesHandler handler(limits.maxStyles);
    parsePart(package, resolvePartName(base, styles->target), limits.maxSmallPartBytes, handler, limits);
    dateFormats = handler.cellFormatIsDate();
  }
  // Made even when the workbook has no such part: with size 0, a cell that refers to a shared
  // string is then refused by the index check.
  SharedStrings strings(limits);
  if (const auto* shared = parts.byTypeSuffix(SHARED_STRINGS_TYPE)) {
    parsePart(package, resolvePartName(base, shared->target), limits.maxSharedStringsBytes, strings, limits);
  }
  SheetHandler handler(limits, strings, std::move(dateFormats), workbook.date1904, onRow);
  parsePart(package, resolvePartName(base, sheet->target), limits.maxSheetBytes, handler, limits);
}

// Runs the reader once, with the first delivered row setting up the table and the state that later
// rows use. Since rows without values are never delivered, blank rows above the headers don't
// matter.
ImportTable readXlsxTable(std::string_view bytes, const XlsxLimits& limits) {
  ImportTable table;
  bool haveHeaders = false;
  // Maps a sheet column to a table column. Headers in A and C with B empty give 0, NO_HEADER, 1,
  // so values under B are dropped and those under C go to table column 1.
  std::vector<std::size_t> headerOfColumn;  // NO_HEADER for a skipped column
  constexpr std::size_t NO_HEADER = static_cast<std::size_t>(-1);
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
  std::vector<std::size_t> filled;

  readXlsxFirstSheet(bytes, limits, [&](std::span<const XlsxCell> cells) {
    if (!haveHeaders) {
      haveHeaders = true;
      std::vector<std::string> headers;
      for (const auto& cell : cells) {
        std::string header = cellToString(cell.value);
        if (header.empty()) continue;
        if (headerOfColumn.size() <= cell.column) headerOfColumn.resize(cell.column + 1, NO_HEADER);
        headerOfColumn[cell.column] = headers.size();
        headers.push_back(std::move(header));
      }
      // One buffer per header, so formatted values of the same row don't overwrite each other. The
      // vector isn't resized again, which keeps views into its strings valid until the row is
      // added.
      texts.resize(headers.size());
      views.resize(headers.size());
      table = ImportTable(std::move(headers), limits.table);
      // A rough guess from the compressed size; the table grows beyond it when needed.
      table.reserve(bytes.size() / 16 + 16, bytes.size() * 2);
      return;
    }
    if (table.empty()) return;
    filled.clear();
    for (const auto& cell : cells) {
      // Cells come in column order, so nothing after this one can have a header either.
      if (cell.column >= headerOfColumn.size()) break;
      const std::size_t header = headerOfColumn[cell.column];
      if (header == NO_HEADER) continue;
      // Texts and plainly written numbers are used as they are; the rest is formatted.
      std::string_view text;
      if (const auto* raw = std::get_if<std::string_view>(&cell.value)) {
        text = trimCell(*raw);
      } else if (std::holds_alternative<double>(cell.value) && isCanonicalNumberText(cell.numberText)) {
        text = cell.numberText;
      } else {
        texts[header].clear();
        appendCellText(cell.value, texts[header]);
        text = texts[header];
      }
      // Text that is empty once trimmed counts as an empty cell, so a row of blanks makes no
      // record.
      if (text.empty()) continue;
      views[header] = text;
      filled.push_back(header);
    }
    if (filled.empty()) return;  // every kept cell is empty
    // views has one entry per header, and those not filled in this row are empty.
    table.addRow(views);
    // Clears just the entries this row set. Without it, a value would show up again in a later row
    // whose cell is empty.
    for (const std::size_t header : filled) views[header] = {};
  });
  return table;
}

}  // namespace lumaro::import
