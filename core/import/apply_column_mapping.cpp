/*
 * Turns an import table into product rows, one per EAN, and a list of rejected rows. The mapping
 * is resolved to column numbers once; each table row is then read as views, checked, given a
 * display price and looked up by EAN. A new EAN is appended to the list, a known one overwrites
 * its earlier place. EanPlaces keeps no texts but reads them from the list being filled, so a
 * place it records must be added to that list before the next lookup.
 */
#include "core/import/apply_column_mapping.h"

#include <algorithm>
#include <limits>

#include "core/import/import_error.h"
#include "core/import/text_input.h"
#include "core/store/price.h"

namespace lumaro::import {
namespace {


// Stands for a field that is not mapped and for a source the table does not have; both read as
// empty text.
constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);

struct AttributeColumn {
  std::string key;
  std::size_t column;
};

// Where each field and attribute is read, resolved once for the whole table.
struct ResolvedMapping {
  // Indexed by the field's enum value, so those values must stay below IMPORT_FIELDS.size().
  std::size_t fieldColumn[IMPORT_FIELDS.size()];
  std::vector<AttributeColumn> attributes;

  ResolvedMapping(const ImportTable& table, std::span<const MappingRow> rows) {
    for (const auto field : IMPORT_FIELDS) {
      const auto source = fieldSource(rows, field);
      const auto key = source ? table.keyIndex(*source) : std::nullopt;
      fieldColumn[static_cast<std::size_t>(field)] = key.value_or(NO_COLUMN);
    }
    for (const auto& row : rows) {
      if (!row.included || row.target || !row.attributeKey || row.attributeKey->empty()) continue;
      const auto key = table.keyIndex(row.source);
      // Attributes keep the order of the mapping rows, and a key may occur more than once;
      // applyColumnMapping settles that for each table row.
      attributes.push_back({*row.attributeKey, key.value_or(NO_COLUMN)});
    }
  }

  std::string_view read(const ImportTable& table, std::size_t row, std::size_t column) const {
    return column == NO_COLUMN ? std::string_view{} : trimCell(table.cell(row, column));
  }
  std::string_view read(const ImportTable& table, std::size_t row, ImportField field) const {
    return read(table, row, fieldColumn[static_cast<std::size_t>(field)]);
  }
};

// The hash of the folded text (store::foldCase), so that texts equal ignoring
// case hash alike; ASCII text, nearly every EAN, is folded on the fly.
std::uint64_t hashIgnoringCase(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    const std::string folded = store::foldCase(text);
    return hashIgnoringCase(folded);
  }
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char c : text) {
    hash ^= static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The place of each product by its EAN key (normalizeEan: trimmed, ignoring
// case), without a string per key: open addressing over product places, each
// slot keeping part of the hash so that probes rarely touch the texts.
class EanPlaces {
 public:
  // Keeps a reference to the list, which must outlive this index and may still be empty here.
  EanPlaces(const ProductImportList& products, std::size_t expected) : products_(products) {
    // A power of two, so that a mask can replace the modulo, and at least twice the expected
    // count: 100 expected gives 256 slots.
    std::size_t size = 64;
    while (size < expected * 2) size *= 2;
    slots_.assign(size, EMPTY);
  }

  // The place of the product whose EAN has the same key, or none after
  // recording `place` for it.
  std::optional<std::size_t> findOrAdd(std::string_view ean, std::size_t place) {
    // At most half the slots are ever used. The probe loop relies on this, since it ends for an
    // unknown EAN only at a free slot.
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::uint64_t hash = hashIgnoringCase(ean);
    // The upper half of the hash becomes the tag, while the low bits choose the slot.
    const std::uint64_t tag = hash >> 32;
    std::size_t slot = hash & (slots_.size() - 1);
    while (slots_[slot] != EMPTY) {
      const std::uint64_t entry = slots_[slot];
      const auto entryPlace = static_cast<std::uint32_t>(entry);
      // The tag is compared first because it needs no text; the texts still decide, as different
      // EANs can share a tag.
      if ((entry >> 32) == tag && equalsIgnoringCase(products_.ean(entryPlace), ean)) return entryPlace;
      // The mask wraps the probe from the last slot to the first.
      slot = (slot + 1) & (slots_.size() - 1);
    }
    // Tag above, place below, 32 bits each. Places must stay below 2^32 − 1, since all ones marks
    // a free slot.
    slots_[slot] = (tag << 32) | static_cast<std::uint32_t>(place);
    ++count_;
    return std::nullopt;
  }

 private:
  static constexpr std::uint64_t EMPTY = std::numeric_limits<std::uint64_t>::max();

  void grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, EMPTY);
    // After the swap slots_ is the empty table of twice the size and old holds the entries to
    // move.
    old.swap(slots_);
    for (const std::uint64_t entry : old) {
      if (entry == EMPTY) continue;
      // The low bits of the hash are gone: find the home slot again from the text.
      std::size_t slot = hashIgnoringCase(products_.ean(static_cast<std::uint32_t>(entry))) & (slots_.size() - 1);
      while (slots_[slot] != EMPTY) slot = (slot + 1) & (slots_.size() - 1);
      // The entries are already distinct, so a free slot is enough and no texts are compared. Tag
      // and place move unchanged.
      slots_[slot] = entry;
    }
  }

  const ProductImportList& products_;
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace

// ---- ProductImportList ------------------------------------------------------------

std::uint32_t ProductImportList::store(const ProductImportTexts& t) {
  // The order here is the stored order: copyTo must list the same fields in the same sequence, and
  // ean must stay first because ean() reads field 0.
  const std::string_view fields[FIELDS] = {t.ean,   t.name,         t.price,    t.repartoLabel, t.brand,
                                           t.internalCode, t.imageUrl, t.eslCode, t.tagDeviceType};
  // Summed before anything is appended, so a product too large for the offsets is refused while
  // the list is still unchanged.
  std::size_t bytes = 0;
  for (const auto f : fields) bytes += f.size();
  for (const auto& [key, value] : t.attributes) bytes += key.size() + value.size();
  // Offsets are 32-bit; a list this large cannot come from a table within its limits.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - text_.size()) throwUnreadableFile();

  const auto start = static_cast<std::uint32_t>(spans_.size());
  // Only ends are stored, as each text begins where the one before ends. With an empty buffer, ean
  // "123", name "Tea" and no attributes, the entries begin 0, 0, 3, 6. An absent field repeats the
  // previous end.
  spans_.push_back(static_cast<std::uint32_t>(text_.size()));
  spans_.push_back(static_cast<std::uint32_t>(t.attributes.size()));
  for (const auto f : fields) {
    text_.append(f);
    spans_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  for (const auto& [key, value] : t.attributes) {
    text_.append(key);
    spans_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_.append(value);
    spans_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  return start;
}

void ProductImportList::reserve(std::size_t rows, std::size_t textBytes) {
  records_.reserve(rows);
  // Two leading entries and one end per field; attributes are not counted, so they can make the
  // vector grow.
  spans_.reserve(rows * (2 + FIELDS));
  text_.reserve(textBytes);
}

void ProductImportList::add(const ProductImportTexts& texts) { records_.push_back(store(texts)); }

// The new content goes to the end of the buffers and the record is pointed at it. The old text
// stays there unused, so each replacement costs space.
void ProductImportList::replace(std::size_t i, const ProductImportTexts& texts) { records_[i] = store(texts); }

// The view points into text_, so a later add or replace can invalidate it.
std::string_view ProductImportList::field(std::size_t i, std::size_t f) const {
  const std::uint32_t* s = spans_.data() + records_[i];
  // s[1] is the attribute count, which is why field 0 starts at s[0] and the others at the
  // previous field's end: the name runs from s[2] to s[3].
  const std::size_t from = f == 0 ? s[0] : s[1 + f];
  return slice(from, s[2 + f]);
}

void ProductImportList::copyTo(std::size_t i, ProductImportRow& row) const {
  std::string* fields[FIELDS] = {&row.ean,          &row.name,     &row.price,   &row.repartoLabel, &row.brand,
                                 &row.internalCode, &row.imageUrl, &row.eslCode, &row.tagDeviceType};
  for (std::size_t f = 0; f < FIELDS; ++f) fields[f]->assign(field(i, f));
  const std::uint32_t* s = spans_.data() + records_[i];
  const std::size_t attributes = s[1];
  row.attributes.resize(attributes);
  // The end of the last field, where the first key begins. With nine fields that is s[10]; the
  // first key then ends at s[11] and its value at s[12].
  std::size_t at = s[1 + FIELDS];
  for (std::size_t a = 0; a < attributes; ++a) {
    const std::size_t keyEnd = s[2 + FIELDS + 2 * a];
    const std::size_t valueEnd = s[3 + FIELDS + 2 * a];
    row.attributes[a].first.assign(slice(at, keyEnd));
    row.attributes[a].second.assign(slice(keyEnd, valueEnd));
    at = valueEnd;
  }
}

ProductImportRow ProductImportList::operator[](std::size_t i) const {
  ProductImportRow row;
  copyTo(i, row);
  return row;
}

std::vector<ProductImportRow> ProductImportList::toVector() const {
  std::vector<ProductImportRow> rows(size());
  for (std::size_t i = 0; i < size(); ++i) copyTo(i, rows[i]);
  return rows;
}

// ---- applyColumnMapping -----------------------------------------------------------

ApplyMappingResult applyColumnMapping(const ImportTable& table, std::span<const MappingRow> rows) {
  const ResolvedMapping mapping(table, rows);
  ApplyMappingResult result;
  // Sized for one product per table row, so the index does not have to grow during this loop.
  EanPlaces places(result.products, table.rowCount());
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  const auto field = [&](std::size_t row, ImportField f) { return mapping.read(table, row, f); };
  // Products hold at most the table's text and a display price each.
  result.products.reserve(table.rowCount(), table.textSize() + table.rowCount() * 16);

  for (std::size_t i = 0; i < table.rowCount(); ++i) {
    const std::string_view ean = field(i, ImportField::Ean);
    const std::string_view name = field(i, ImportField::Name);
    const std::string_view price = field(i, ImportField::Price);
    const std::string_view missing = ean.empty()     ? REASON_MISSING_EAN
                                     : name.empty()  ? REASON_MISSING_NAME
                                     : price.empty() ? REASON_MISSING_PRICE
                                                     : std::string_view{};
    // A rejected row is left here or at the price check, before the EAN lookup, so it neither
    // replaces an earlier product nor counts as a duplicate.
    if (!missing.empty()) {
      result.rejectedRows.push_back({i, std::string(missing), std::nullopt});
      continue;
    }
    const auto parsed = store::parsePriceStrict(price);
    if (!parsed.ok) {
      result.rejectedRows.push_back(
          {i, std::string(PRICE_REASON_PREFIX) + std::string(parsed.reason), std::string(price)});
      continue;
    }

    // One vector serves all rows to reuse its memory. Its keys are views into mapping and texts
    // refers to it, so it must stay untouched until the product is stored.
    attributes.clear();
    for (const auto& attribute : mapping.attributes) {
      const std::string_view text = mapping.read(table, i, attribute.column);
      if (text.empty()) continue;
      const auto same = std::find_if(attributes.begin(), attributes.end(),
                                     [&](const auto& entry) { return entry.first == attribute.key; });
      if (same != attributes.end()) {
        // The last non-empty column wins but keeps the first one's position: "red" then "blue"
        // under one key gives "blue", while an empty later cell leaves "red".
        same->second = text;
      } else {
        attributes.emplace_back(attribute.key, text);
      }
    }
    // Needs a name of its own: texts holds only a view of it, and the list copies it further down.
    const std::string displayPrice = store::formatCentsForDisplay(parsed.cents);
    const ProductImportTexts texts{ean,
                                   name,
                                   displayPrice,
                                   field(i, ImportField::RepartoLabel),
                                   field(i, ImportField::Brand),
                                   field(i, ImportField::InternalCode),
                                   field(i, ImportField::ImageUrl),
                                   field(i, ImportField::EslCode),
                                   field(i, ImportField::TagDeviceType),
                                   attributes};
    // size() is the place that add will give this product. For the EANs A1, B2, a1 the third row
    // finds place 0, replaces it and makes duplicateCount 1.
    if (const auto earlier = places.findOrAdd(ean, result.products.size())) {
      result.products.replace(*earlier, texts);
      ++result.duplicateCount;
    } else {
      result.products.add(texts);
    }
  }
  result.invalidCount = result.rejectedRows.size();
  return result;
}

}  // namespace lumaro::import
