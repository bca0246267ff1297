/*
 * Applies imported rows to a store by opening a SnapshotDraft on the given snapshot, editing it
 * row by row and returning what finish() yields together with the counts. The product import
 * settles the department first, then the product, then the label, because each step needs the id
 * found by the one before. Its lookups by EAN and by department label are updated as rows are
 * applied, so later rows find what earlier ones created. The tag import asks the draft itself
 * whether a code is already carried.
 */
#include "core/store/import_effects.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "core/import/ean_keys.h"
#include "core/store/case_fold.h"
#include "core/store/design_templates.h"
#include "core/store/new_id.h"
#include "core/store/price.h"
#include "core/store/reparto_ids.h"
#include "core/store/snapshot_draft.h"
#include "core/store/tag_binding.h"

namespace lumaro::store {
namespace {

using ProductRef = SnapshotDraft::ProductRef;

std::optional<std::string> nonEmptyTrimmed(std::string_view text) {
  const std::string_view trimmed = trimWhitespace(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Departments found by label, ignoring case; an unknown label makes a new one.
class DepartmentsByLabel {
 public:
  // try_emplace keeps the first department when several labels fold to the same key. A department
  // without an id or a label is left out and cannot be matched.
  DepartmentsByLabel(SnapshotDraft& draft, std::int64_t nowMs) : draft_(draft), nowMs_(nowMs) {
    for (const Reparto& reparto : draft.repartos()) {
      if (reparto.id && reparto.label) byLabel_.try_emplace(foldCase(trimWhitespace(*reparto.label)), *reparto.id);
    }
  }

  std::string idFor(std::string_view repartoLabel) {
    const std::string_view label = trimWhitespace(repartoLabel);
    if (label.empty()) return {};
    std::string key = foldCase(label);
    if (const auto found = byLabel_.find(key); found != byLabel_.end()) return found->second;
    auto& repartos = draft_.editRepartos();
    Reparto created;
    // `repartos` already holds the departments made by earlier rows, so the new id is checked
    // against those too, before this one joins the list.
    created.id = ensureUniqueRepartoId(slugifyRepartoId(label, nowMs_), repartos, nowMs_);
    created.label = std::string(label);
    created.icon = std::string(IMPORTED_REPARTO_ICON);
    repartos.push_back(created);
    draft_.ensureProductList(*created.id);
    // Without this entry the next row with the same label would create a second department:
    // "Dairy" followed by " dairy " must give one.
    byLabel_.emplace(std::move(key), *created.id);
    return *created.id;
  }

 private:
  SnapshotDraft& draft_;
  std::int64_t nowMs_;
  std::unordered_map<std::string, std::string> byLabel_;
};

// The id is left alone, so labels bound to the product stay bound. Name, EAN and price are
// assigned even when blank, whereas a blank brand, code or image leaves the stored value as it is.
void overwriteProduct(Product& product, const import::ProductImportRow& row) {
  product.name = std::string(trimWhitespace(row.name));
  product.ean = std::string(trimWhitespace(row.ean));
  product.price = std::string(trimWhitespace(row.price));
  product.priceOriginal = product.price;  // the label shows the imported price: nothing pending
  if (auto brand = nonEmptyTrimmed(row.brand)) product.brand = brand;
  if (auto code = nonEmptyTrimmed(row.internalCode)) product.internalCode = code;
  if (auto image = nonEmptyTrimmed(row.imageUrl)) product.img = image;
  if (!row.attributes.empty()) {
    // Starts from the stored attributes so that those absent from the row survive: stored a=1, b=2
    // with a row giving b=3, c=4 ends as a=1, b=3, c=4. A row without attributes changes nothing.
    boost::json::object merged = product.attributes.value_or(boost::json::object());
    for (const auto& [key, text] : row.attributes) merged[key] = text;
    product.attributes = std::move(merged);
  }
}

Product newProduct(const import::ProductImportRow& row, std::int64_t nowMs) {
  Product product;
  product.id = newId("prod", nowMs);
  product.name = std::string(trimWhitespace(row.name));
  product.ean = std::string(trimWhitespace(row.ean));
  product.price = std::string(trimWhitespace(row.price));
  // A blank image is stored as empty text, while a blank brand or internal code stays unset.
  product.img = std::string(trimWhitespace(row.imageUrl));
  product.brand = nonEmptyTrimmed(row.brand);
  product.internalCode = nonEmptyTrimmed(row.internalCode);
  product.priceOriginal = product.price;
  if (!row.attributes.empty()) {
    boost::json::object attributes;
    for (const auto& [key, text] : row.attributes) attributes[key] = text;
    product.attributes = std::move(attributes);
  }
  return product;
}

// The label carrying `code` goes to the product (from whichever product had
// it); without one, the product's labels are freed and a new label is made.
void bindImportedCode(SnapshotDraft& draft, const std::string& productId, std::string_view code,
                      std::string_view tagDeviceType, bool updatedProduct, std::int64_t nowMs) {
  const std::string type = nonEmptyTrimmed(tagDeviceType).value_or(std::string(DEFAULT_DEVICE_TYPE));
  if (const auto carrying = draft.tagsWithCode(code); !carrying.empty()) {
    // When several labels carry the code, the first is bound and the others are not rebound.
    const std::uint32_t chosen = carrying.front();
    draft.editTag(chosen, [&](EslTag& tag) {
      setTagText(tag, &EslTag::productId, "productId", productId);
      setTagText(tag, &EslTag::deviceType, "deviceType", type);
      // A label that already has a template keeps it; only a missing or blank one gets the
      // default.
      if (!tag.templateName || trimWhitespace(*tag.templateName).empty()) {
        setTagText(tag, &EslTag::templateName, "template", std::string(DEFAULT_TEMPLATE));
      }
    });
    // A product just added has a new id that no label refers to yet, so only an updated one can
    // have other labels to free.
    if (!updatedProduct) return;
    // Leaves the product with the chosen label alone: if it held the labels at positions 3 and 7
    // and the code is on 9, then 3 and 7 are freed.
    for (const std::uint32_t position : draft.tagsBoundTo(productId)) {
      if (position != chosen) draft.setTagProduct(position, std::nullopt);
    }
    return;
  }
  // Must come before the append: the new label already names this product and would be freed with
  // the rest.
  unbindProduct(draft, productId);
  EslTag added;
  added.id = newId("tag", nowMs);
  added.eslCode = std::string(code);
  added.productId = productId;
  added.deviceType = type;
  added.templateName = std::string(DEFAULT_TEMPLATE);
  draft.appendTag(std::move(added));
}

}  // namespace

ProductImportOutcome applyImportProductsToSnapshot(const StoreSnapshot& snapshot,
                                                   std::span<const import::ProductImportRow> rows,
                                                   std::int64_t nowMs) {
  if (rows.empty()) return {snapshot, {}};
  SnapshotDraft draft(snapshot);
  ProductImportResult result;

  // The last product met with a key is the one found.
  std::unordered_map<std::string, ProductRef> byEan;
  draft.forEachProduct([&byEan](ProductRef ref, const Product& product) {
    std::string key = import::normalizeEan(product.ean.value_or(""));
    // Products with a blank EAN stay out of the map, as there is no key by which a row could reach
    // them.
    if (!key.empty()) byEan.insert_or_assign(std::move(key), ref);
  });
  DepartmentsByLabel departments(draft, nowMs);

  for (const auto& row : rows) {
    std::string key = import::normalizeEan(row.ean);
    // Checked before the department lookup, so a skipped row never creates a department.
    if (key.empty()) {
      ++result.skipped;
      continue;
    }
    const std::string repartoId = departments.idFor(row.repartoLabel);
    ProductRef ref{};
    const auto found = byEan.find(key);
    const bool updated = found != byEan.end();
    if (updated) {
      ref = found->second;
      overwriteProduct(draft.editProduct(ref), row);
      // moveProduct returns the product's new ref, which has to replace the old one for the map
      // and the label step below.
      if (draft.repartoOf(ref) != repartoId) ref = draft.moveProduct(ref, repartoId);
      ++result.updated;
    } else {
      ref = draft.appendProduct(repartoId, newProduct(row, nowMs));
      ++result.added;
    }
    // Recorded for both cases: an added product must be found by later rows, and a moved one has a
    // new ref. Two rows with the same unknown EAN therefore count as one added and one updated.
    byEan.insert_or_assign(std::move(key), ref);
    if (const std::string_view code = trimWhitespace(row.eslCode); !code.empty()) {
      const std::string productId = draft.product(ref).id;
      bindImportedCode(draft, productId, code, row.tagDeviceType, updated, nowMs);
    }
  }
  return {std::move(draft).finish(nowMs), result};
}

TagImportOutcome applyImportEslTagsToSnapshot(const StoreSnapshot& snapshot,
                                              std::span<const import::TagImportRow> rows,
                                              std::optional<std::string_view> deviceTypeFilter, std::int64_t nowMs) {
  if (rows.empty()) return {snapshot, {}};
  const std::optional<std::string> filter = deviceTypeFilter ? nonEmptyTrimmed(*deviceTypeFilter) : std::nullopt;
  SnapshotDraft draft(snapshot);
  TagImportResult result;
  for (const auto& row : rows) {
    const std::string_view code = trimWhitespace(row.eslCode);
    const std::string_view type = trimWhitespace(row.tagType);
    // Codes already carried, and those added by earlier rows, are looked up ignoring case.
    if (code.empty() || type.empty() || (filter && type != *filter) || draft.hasTagWithCode(code)) {
      ++result.skipped;
      continue;
    }
    EslTag added;
    added.id = newId("tag", nowMs);
    added.eslCode = std::string(code);
    added.deviceType = std::string(type);
    added.templateName = std::string(DEFAULT_TEMPLATE);
    draft.appendTag(std::move(added));
    ++result.added;
  }
  return {std::move(draft).finish(nowMs), result};
}

}  // namespace lumaro::store
