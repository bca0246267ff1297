/*
 * Runs the import code on files from the command line and prints what it makes of them. Catalogues
 * and price lists share one path: the file name is checked, the bytes are loaded into a table, a
 * column mapping is built from the headers, and the mapped rows or the price preview are streamed
 * out piece by piece. Tag lists take a shorter path, from decoded text straight to a parser and
 * one JSON value. Import errors are turned into ToolError with their message kept, so that callers
 * meet a single kind of failure.
 */
#include "tools/table_commands.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serializer.hpp>
#include <boost/json/value.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/import/apply_column_mapping.h"
#include "core/import/column_mapping.h"
#include "core/import/csv_reader.h"
#include "core/import/import_error.h"
#include "core/import/load_import_table.h"
#include "core/import/price_import_preview.h"
#include "core/import/product_import_checks.h"
#include "core/import/tag_list.h"
#include "core/import/text_input.h"
#include "core/store/snapshot.h"
#include "core/store/snapshot_reader.h"

namespace lumaro::tool {

namespace {

namespace json = boost::json;

constexpr std::string_view TABLE_USAGE =
    "  table read FILE               a CSV or XLSX file as the imports read it: {\"headers\",\"rows\"}\n"
    "  table map FILE                the proposed column mapping applied to FILE: mapping, products,\n"
    "                                invalidCount, duplicateCount, rejectedRows\n";
constexpr std::string_view PRICES_USAGE =
    "  prices preview SNAPSHOT FILE  the price import preview of the price list FILE against the store\n"
    "                                snapshot SNAPSHOT: rows, rejected, hint\n";
constexpr std::string_view TAGS_USAGE =
    "  tags parse FILE [--type T]    a tag list: the codes of device type T, or without --type a table of\n"
    "                                types and codes: preview, tags, invalidCount, duplicateInFileCount\n";

// The file as the import dialogs see it: by its name, with no media type.
import::ImportFile importFileOf(std::string_view path) {
  // The part after the last slash is the name: lists/may.csv gives may.csv, and a path with no
  // slash is used whole. The result is cut from path without changing it, and the path itself is
  // still what gets opened.
  const auto slash = path.rfind('/');
  return {slash == std::string_view::npos ? path : path.substr(slash + 1), {}};
}

// `unsupportedMessage`: the words of the caller for a file that is neither CSV nor XLSX.
import::ImportTable loadTable(std::string_view path,
                              std::string_view unsupportedMessage = import::UNSUPPORTED_FORMAT_MESSAGE) {
  const import::ImportFile file = importFileOf(path);
  // The type is judged by name before anything is opened, so a file with an unsupported name gets
  // that message even if it doesn't exist.
  if (!import::isCsvOrXlsxFile(file)) throw ToolError(std::string(unsupportedMessage));
  // InputBytes can't be copied or assigned, so the optional lets it be built inside the try block
  // and still be alive afterwards, when the table is loaded from its bytes.
  std::optional<InputBytes> input;
  try {
    input.emplace(path);
  } catch (const ToolError&) {
    // The reader's own message is replaced by the import's text for an unreadable file.
    throw ToolError(std::string(import::UNREADABLE_FILE_MESSAGE));
  }
  try {
    return import::loadImportTable(file, input->bytes());
  } catch (const import::ImportError& error) {
    throw ToolError(error.what());
  }
}

// Compact JSON written to stdout in pieces, so that a table of 100,000 rows
// is never held as one JSON tree.
class JsonStream {
 public:
  // raw() flushes only after appending, so the buffer can hold just under 65536 bytes and then
  // take a chunk of up to 4096 more. Reserving 69632 covers that without a reallocation.
  JsonStream() { buffer_.reserve(BUFFER_BYTES + 4096); }
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  JsonStream& raw(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= BUFFER_BYTES) flush();
    return *this;
  }
  JsonStream& value(const json::value& v) {
    // The serializer keeps a pointer to v and yields its text in chunks, so v must stay alive
    // until done() is true. A temporary argument does, since it lasts to the end of the calling
    // expression.
    serializer_.reset(&v);
    char chunk[4096];
    while (!serializer_.done()) raw(serializer_.read(chunk, sizeof chunk));
    return *this;
  }
  // "key": with a leading comma unless first.
  JsonStream& key(std::string_view name, bool first = false) {
    if (!first) raw(",");
    // The name goes through the serializer to get its quotes and escapes, so rows after another
    // member comes out as ,"rows":
    return value(json::string(name)).raw(":");
  }
  // Must be the last call on the stream: there is no destructor that flushes, so without it the
  // text still in the buffer would be lost. The fflush also brings out write errors that stdio's
  // own buffering had held back.
  void finish() {
    raw("\n");
    flush();
    if (std::fflush(stdout) != 0) throw ToolError("lumaro-tool: cannot write to stdout");
  }

 private:
  static constexpr std::size_t BUFFER_BYTES = std::size_t{1} << 16;
  void flush() {
    // fwrite returns the number of bytes taken, so a short count, as on a full disk, ends the
    // command instead of leaving a gap in the output.
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
      throw ToolError("lumaro-tool: cannot write to stdout");
    }
    buffer_.clear();
  }
  std::string buffer_;
  json::serializer serializer_;
};

// Converts and writes one item at a time, so just one item's JSON tree exists at once. The comma
// goes before each item but the first, which makes an empty list come out as [].
template <typename Items, typename ToJson>
void writeArray(JsonStream& out, const Items& items, ToJson toJson) {
  out.raw("[");
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.raw(",");
    first = false;
    out.value(toJson(item));
  }
  out.raw("]");
}

// A column without a target or attribute key still gets both members, set to null, so the rows all
// have the same shape.
json::value mappingRowJson(const import::MappingRow& row) {
  json::object out;
  out["source"] = row.source;
  out["target"] = row.target ? json::value(import::importFieldName(*row.target)) : json::value(nullptr);
  out["attributeKey"] = row.attributeKey ? json::value(*row.attributeKey) : json::value(nullptr);
  out["included"] = row.included;
  return out;
}

json::value productJson(const import::ProductImportRow& row) {
  json::object out;
  out["ean"] = row.ean;
  out["name"] = row.name;
  out["price"] = row.price;
  // These fields are left out when empty, while ean, name and price are written even if they are
  // empty strings.
  const auto optional = [&](std::string_view key, const std::string& text) {
    if (!text.empty()) out[key] = text;
  };
  optional("repartoLabel", row.repartoLabel);
  optional("brand", row.brand);
  optional("internalCode", row.internalCode);
  optional("imageUrl", row.imageUrl);
  optional("eslCode", row.eslCode);
  optional("tagDeviceType", row.tagDeviceType);
  if (!row.attributes.empty()) {
    json::object attributes;
    for (const auto& [key, text] : row.attributes) attributes[key] = text;
    out["attributes"] = std::move(attributes);
  }
  return out;
}

json::value rejectedRowJson(const import::RejectedRow& row) {
  json::object out;
  out["rowIndex"] = row.rowIndex;
  out["reason"] = row.reason;
  // Present only when the rejection carries a value, so a reader can tell a missing value from an
  // empty one.
  if (row.value) out["value"] = *row.value;
  return out;
}

void tableRead(std::string_view path) {
  const import::ImportTable table = loadTable(path);
  JsonStream out;
  out.raw("{").key("headers", true);
  writeArray(out, table.headers(), [](const std::string& header) { return json::value(header); });
  out.key("rows").raw("[");
  for (std::size_t row = 0; row < table.rowCount(); ++row) {
    if (row > 0) out.raw(",");
    json::object record;
    // Cells are found by position but named by the table's keys, which are a separate list from
    // the headers printed above. Each record is built, written and dropped before the next.
    for (std::size_t key = 0; key < table.keys().size(); ++key) record[table.keys()[key]] = table.cell(row, key);
    out.value(record);
  }
  out.raw("]}").finish();
}

void tableMap(std::string_view path) {
  const import::ImportTable table = loadTable(path);
  // The mapping is the proposal made from the headers alone; it is applied as it stands and
  // printed next to the outcome, so the two can be compared.
  const auto mapping = import::buildColumnMapping(table.headers());
  const auto result = import::applyColumnMapping(table, mapping);
  JsonStream out;
  out.raw("{").key("mapping", true);
  writeArray(out, mapping, mappingRowJson);
  out.key("products");
  out.raw("[");
  import::ProductImportRow product;
  // Products are copied out by index into one record declared outside the loop, which is reused
  // from row to row.
  for (std::size_t i = 0; i < result.products.size(); ++i) {
    if (i > 0) out.raw(",");
    result.products.copyTo(i, product);
    out.value(productJson(product));
  }
  out.raw("]");
  out.key("invalidCount").value(result.invalidCount);
  out.key("duplicateCount").value(result.duplicateCount);
  out.key("rejectedRows");
  writeArray(out, result.rejectedRows, rejectedRowJson);
  out.raw("}").finish();
}

int runTable(Arguments args, const ToolContext&) {
  const std::string_view command = args.empty() ? std::string_view{} : args.front();
  if (command == "read") {
    expectArgumentCount(args, 2, "table read FILE");
    tableRead(args[1]);
    return 0;
  }
  if (command == "map") {
    expectArgumentCount(args, 2, "table map FILE");
    tableMap(args[1]);
    return 0;
  }
  throw ToolError("usage:\n" + std::string(TABLE_USAGE.substr(0, TABLE_USAGE.size() - 1)));
}

// ---- prices preview ------------------------------------------------------------------

json::value previewRowJson(const import::PricePreviewRow& row) {
  return json::object{{"id", row.id},
                      {"productId", row.productId},
                      {"name", row.name},
                      {"ean", row.ean},
                      {"currentPrice", row.currentPrice},
                      {"newPrice", row.newPrice},
                      {"newCents", row.newCents},
                      {"hasEsl", row.hasEsl},
                      {"repartoId", row.repartoId}};
}

json::value rejectionJson(const import::PriceImportRejection& row) {
  json::object out;
  out["rowIndex"] = row.rowIndex;
  out["reason"] = row.reason;
  if (row.ean) out["ean"] = *row.ean;
  if (row.value) out["value"] = *row.value;
  return out;
}

// The price list FILE previewed against the store in SNAPSHOT, with the price
// import dialog's words for a file it refuses.
void pricesPreview(std::string_view snapshotPath, std::string_view path, const ToolContext& context) {
  // The snapshot is read before the price list, so when both are bad the snapshot's error is the
  // one reported.
  const auto snapshot = store::readSnapshotText(readInput(snapshotPath), context.nowMs);
  if (!snapshot) throw ToolError(std::string(store::INVALID_SNAPSHOT_MESSAGE));
  const import::ImportTable table = loadTable(path, import::IMPORT_UNSUPPORTED_FILE_MESSAGE);
  // Checked before the mapping, so a table with nothing in it gets its own message and not the one
  // about missing price columns.
  if (table.empty()) throw ToolError(std::string(import::IMPORT_NO_HEADERS_MESSAGE));
  const auto mapping = import::buildColumnMapping(table.headers());
  if (!import::mappingHasPriceImportFields(mapping)) throw ToolError(std::string(import::PRICE_IMPORT_COLUMNS_MESSAGE));

  std::vector<import::CatalogueProduct> products;
  // Keys and values are views of text held by the snapshot, which therefore has to stay alive and
  // unchanged until the preview is built.
  std::unordered_map<std::string_view, std::string_view> repartoOf;
  for (const auto& [repartoId, list] : *snapshot->productsByReparto) {
    // A group may have no list at all; it adds no products.
    if (!list) continue;
    for (const auto& shared : *list) {
      const store::Product& product = *shared;
      // An absent member reads as empty.
      products.push_back({product.id, *product.name, *product.ean, *product.price});
      // If a product id occurs in more than one group, the last one visited wins here, while
      // products keeps an entry for each occurrence.
      repartoOf.insert_or_assign(product.id, repartoId);
    }
  }
  std::unordered_set<std::string_view> withEsl;
  for (const auto& tag : *snapshot->eslTags) {
    // A tag counts only if it names a product and its code is more than blanks: a code of two
    // spaces trims to nothing and leaves the product without an ESL.
    if (tag.productId && tag.eslCode && !import::trimCell(*tag.eslCode).empty()) withEsl.insert(*tag.productId);
  }
  // The preview asks about the store through these three lookups by product id: its group, whether
  // it has an ESL and whether a price is enqueued. They capture local variables by reference, so
  // this object must not be used after the function returns. A snapshot without enqueued prices
  // answers false for each id.
  const import::PriceImportContext store{
      [&](std::string_view id) -> std::optional<std::string> {
        const auto found = repartoOf.find(id);
        if (found == repartoOf.end()) return std::nullopt;
        return std::string(found->second);
      },
      [&](std::string_view id) { return withEsl.contains(id); },
      [&](std::string_view id) { return snapshot->enqueuedPrices && snapshot->enqueuedPrices->contains(id); }};
  const auto preview = import::buildPriceImportPreview(table, mapping, products, store);

  JsonStream out;
  out.raw("{").key("rows", true);
  writeArray(out, preview.rows, previewRowJson);
  out.key("rejected");
  writeArray(out, preview.rejected, rejectionJson);
  // The hint is worked out from the same rejections that were just written, so it needs no count
  // of its own.
  out.key("hint").value(json::string(import::describePriceImportRejected(preview.rejected)));
  out.raw("}").finish();
}

int runPrices(Arguments args, const ToolContext& context) {
  const std::string_view command = args.empty() ? std::string_view{} : args.front();
  if (command != "preview") {
    throw ToolError("usage:\n" + std::string(PRICES_USAGE.substr(0, PRICES_USAGE.size() - 1)));
  }
  expectArgumentCount(args, 3, "prices preview SNAPSHOT FILE");
  pricesPreview(args[1], args[2], context);
  return 0;
}

// ---- tags parse ------------------------------------------------------------------------

json::value tagParseJson(const import::TagImportParseResult& result) {
  json::object out;
  json::array preview;
  for (const auto& line : result.preview) preview.push_back(json::object{{"source", line.source}, {"target", line.target}});
  json::array tags;
  for (const auto& tag : result.tags) tags.push_back(json::object{{"tagType", tag.tagType}, {"eslCode", tag.eslCode}});
  out["preview"] = std::move(preview);
  out["tags"] = std::move(tags);
  out["invalidCount"] = result.invalidCount;
  out["duplicateInFileCount"] = result.duplicateInFileCount;
  return out;
}

// Accepts the path and --type T in either order after the command word. Without a type the file is
// parsed as CSV with types and codes; with one, the text is read as codes that all get that type.
int runTags(Arguments args, const ToolContext&) {
  constexpr std::string_view usage = "tags parse FILE [--type T]";
  const std::string_view command = args.empty() ? std::string_view{} : args.front();
  if (command != "parse") throw ToolError("usage:\n" + std::string(TAGS_USAGE.substr(0, TAGS_USAGE.size() - 1)));
  std::optional<std::string_view> path, type;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Three things must hold for --type to be an option: a word follows it, and no type was given
    // before, besides the exact spelling. The ++i consumes the value, so that parse --type A
    // list.csv sets type to A and path to list.csv. A second loose word is a usage error.
    if (args[i] == "--type" && i + 1 < args.size() && !type) {
      type = args[++i];
    } else if (!path) {
      path = args[i];
    } else {
      throw ToolError("usage: lumaro-tool " + std::string(usage));
    }
  }
  if (!path) throw ToolError("usage: lumaro-tool " + std::string(usage));
  // Judged by the file name, before the file is opened; a returned value is the message to report.
  if (const auto problem = import::tagImportFileProblem(importFileOf(*path))) throw ToolError(std::string(*problem));
  std::string text;
  try {
    // The temporary InputBytes lives until the end of this statement, long enough for decoding.
    // The result is stored in text, so nothing refers to the mapping once it is gone.
    text = import::decodeUtf8Text(InputBytes(*path).bytes());
  } catch (const ToolError&) {
    throw ToolError(std::string(import::UNREADABLE_FILE_MESSAGE));
  }
  try {
    printJson(tagParseJson(type ? import::parseTagImportCodes(text, *type)
                                : import::parseTagImportTable(import::parseCsvText(text))));
  } catch (const import::ImportError& error) {
    throw ToolError(error.what());
  }
  return 0;
}

}  // namespace

// Constant-initialised, so main's table may copy them during static initialisation.
constinit const CommandFamily TABLE_COMMANDS{"table", TABLE_USAGE, runTable};
constinit const CommandFamily PRICES_COMMANDS{"prices", PRICES_USAGE, runPrices};
constinit const CommandFamily TAGS_COMMANDS{"tags", TAGS_USAGE, runTags};

}  // namespace lumaro::tool
