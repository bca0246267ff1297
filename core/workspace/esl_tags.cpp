/*
 * Derives what the workspace shows and changes about labels, returning new values, patches or
 * update operations and never altering the labels passed in. Types are compared through typeOf,
 * which normalises them, so a label with no type still belongs to one. The assign-tags mode
 * depends on order: rememberBindings must run before the edits, and assignTagsRestoreOps later
 * compares the labels with that record. hasAssignTagsChanges and, through its result,
 * assignButtonAction rest on the same comparison.
 */
#include "core/workspace/esl_tags.h"

#include <algorithm>

#include "core/store/new_id.h"
#include "core/store/price.h"

namespace lumaro::workspace {
namespace {

// Absent and empty text read alike here, so code that must tell them apart tests the optional
// itself. The view is valid only while the label's text lives.
std::string_view textOf(const store::OptionalText& text) {
  return text ? std::string_view(*text) : std::string_view();
}

std::string typeOf(const store::EslTag& tag) { return store::normalizeTagType(textOf(tag.deviceType)); }

// A missing member and one that is not a string both read as empty, so a malformed design needs no
// separate handling. The view borrows from the object.
std::string_view stringMember(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  const auto* text = value ? value->if_string() : nullptr;
  return text ? std::string_view(*text) : std::string_view();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Unlike textOf, this keeps absent apart from empty: absent becomes null, which a restore uses to
// remove the member again.
boost::json::value memberValue(const store::OptionalText& text) {
  return text ? boost::json::value(std::string_view(*text)) : boost::json::value(nullptr);
}

}  // namespace

// productId stays unset, which makes the new label free. While its code is blank, though,
// unusedTagsOfType leaves it out, so the picker does not offer it.
store::EslTag buildEslTag(std::string_view code, const NewTagOptions& options, std::int64_t nowMs) {
  store::EslTag tag;
  tag.id = store::newId("tag", nowMs);
  tag.eslCode = store::trimWhitespace(code);
  const auto type = store::trimWhitespace(options.deviceType);
  const auto templateName = store::trimWhitespace(options.templateName);
  tag.deviceType = type.empty() ? store::DEFAULT_DEVICE_TYPE : type;
  tag.templateName = templateName.empty() ? store::DEFAULT_TEMPLATE : templateName;
  return tag;
}

std::string resolveDesignTemplateId(const store::EslTag& tag, std::span<const boost::json::object* const> designsOfType,
                                    const boost::json::array& allDesigns) {
  // The label's own design id is returned as it stands, without checking that such a design still
  // exists.
  if (!textOf(tag.designTemplateId).empty()) return std::string(textOf(tag.designTemplateId));
  if (tag.templateName) {
    for (const auto& design : allDesigns) {
      const auto* object = design.if_object();
      if (object && stringMember(*object, "name") == textOf(tag.templateName)) {
        return std::string(stringMember(*object, "id"));
      }
    }
  }
  if (designsOfType.empty()) return {};
  const auto* first = designsOfType.front();
  // The operational design is sought for the type of the first listed design, not the label's own
  // type; when there is none, that first design itself is used.
  if (const auto* operational = store::resolveOperationalDesign(allDesigns, stringMember(*first, "tagType"))) {
    return std::string(stringMember(*operational, "id"));
  }
  return std::string(stringMember(*first, "id"));
}

// Digit runs are compared as text and never converted, so a long code cannot overflow. For "A10"
// and "A2" the runs "10" and "2" have lengths 2 and 1, which puts "A2" first.
bool naturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Compare the runs as numbers: leading zeros aside, the longer run is larger.
      const auto runEnd = [](std::string_view s, std::size_t k) {
        while (k < s.size() && isDigit(s[k])) ++k;
        return k;
      };
      // Keeps at least one digit, so "000" becomes "0" rather than an empty run. "007" and "7"
      // therefore compare equal, and the scan goes on behind both runs.
      const auto skipZeros = [](std::string_view s, std::size_t k, std::size_t end) {
        while (k + 1 < end && s[k] == '0') ++k;
        return k;
      };
      const auto endA = runEnd(a, i);
      const auto endB = runEnd(b, j);
      const auto startA = skipZeros(a, i, endA);
      const auto startB = skipZeros(b, j, endB);
      const auto digitsA = a.substr(startA, endA - startA);
      const auto digitsB = b.substr(startB, endB - startB);
      if (digitsA.size() != digitsB.size()) return digitsA.size() < digitsB.size();
      if (digitsA != digitsB) return digitsA < digitsB;
      i = endA;
      j = endB;
      continue;
    }
    // Compared as unsigned bytes; where char is signed, the bytes of non-ASCII text would
    // otherwise sort before every letter and digit.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // At least one text is used up here, so the one with less left comes first: "A" before "A1".
  // When nothing is left of either, neither is less.
  return a.size() - i < b.size() - j;
}

std::vector<store::EslTag> unusedTagsOfType(std::span<const store::EslTag> tags, std::string_view type,
                                            std::string_view productId) {
  const auto wanted = store::normalizeTagType(type);
  std::vector<store::EslTag> unused;
  for (const auto& tag : tags) {
    if (store::trimWhitespace(textOf(tag.eslCode)).empty() || typeOf(tag) != wanted) continue;
    // A label already bound to this product stays in the list, so a row can still offer its own
    // current code.
    if (tag.productId && textOf(tag.productId) != productId) continue;
    unused.push_back(tag);
  }
  // Codes such as "07" and "7" are equal to naturalLess; the stable sort keeps them in the labels'
  // order, so the menu does not reshuffle them.
  std::stable_sort(unused.begin(), unused.end(), [](const store::EslTag& x, const store::EslTag& y) {
    return naturalLess(store::trimWhitespace(textOf(x.eslCode)), store::trimWhitespace(textOf(y.eslCode)));
  });
  return unused;
}

std::unordered_map<std::string, ProductReparto> buildProductRepartoMap(const store::ProductsByReparto& productsByReparto,
                                                                       std::span<const store::Reparto> repartos) {
  std::unordered_map<std::string, ProductReparto> map;
  for (const auto& [repartoId, products] : productsByReparto.entries()) {
    const std::string_view id = repartoId;
    const auto found = std::find_if(repartos.begin(), repartos.end(),
                                    [id](const store::Reparto& r) { return textOf(r.id) == id; });
    const auto* reparto = found != repartos.end() ? &*found : nullptr;
    const std::string label = reparto && !textOf(reparto->label).empty() ? std::string(textOf(reparto->label)) : repartoId;
    const auto icon = reparto ? store::trimWhitespace(textOf(reparto->icon)) : std::string_view();
    // A department id without a matching record still gets an entry, with the id as its label and
    // the default icon.
    const ProductReparto entry{repartoId, label, icon.empty() ? std::string("📦") : std::string(icon)};
    if (!products) continue;
    for (const auto& product : *products) {
      // A product listed under several departments ends up with the last one visited.
      if (product) map.insert_or_assign(product->id, entry);
    }
  }
  return map;
}

std::string effectiveDeviceType(const store::EslTag* productTag, std::optional<std::string_view> chosenInRow,
                                const store::Product* product) {
  // An existing label decides even when its own type is blank: it then gives the default type, not
  // the row's choice or the product's preference.
  if (productTag) return typeOf(*productTag);
  if (chosenInRow) return store::normalizeTagType(*chosenInRow);
  return store::normalizeTagType(product ? textOf(product->preferredDeviceType) : std::string_view());
}

DeviceTypeChange listDeviceTypeChange(const store::Product& product, const store::EslTag* productTag,
                                      std::string_view type) {
  DeviceTypeChange change;
  change.type = store::normalizeTagType(type);
  // The stored preference is trimmed but not given the default. A product without one that is set
  // to "ESL-35BWRY" therefore still gets that type written as its preference.
  if (store::trimWhitespace(textOf(product.preferredDeviceType)) != change.type) {
    change.preferredDeviceType = change.type;
  }
  if (productTag && productTag->id && typeOf(*productTag) != change.type) {
    change.unassignTagId = std::string(*productTag->id);
  }
  return change;
}

std::optional<store::TagPatch> listTemplateChange(const store::EslTag* productTag, const boost::json::array& designs,
                                                  std::string_view designId) {
  if (!productTag) return std::nullopt;
  // Only designs for the label's type are searched, so an id belonging to another type ends in no
  // patch.
  for (const auto* design : store::designsForDeviceType(designs, typeOf(*productTag))) {
    if (stringMember(*design, "id") != designId) continue;
    if (textOf(productTag->designTemplateId) == designId) return std::nullopt;
    const auto fields = store::designFieldsFromTemplate(*design);
    store::TagPatch patch;
    patch["designTemplateId"] = fields.designTemplateId;
    // A design without a layout key writes null instead of leaving the member out, so the previous
    // design's key is not carried over.
    patch["layoutKey"] = fields.layoutKey ? boost::json::value(*fields.layoutKey) : boost::json::value(nullptr);
    patch["template"] = fields.templateName;
    return patch;
  }
  return std::nullopt;
}

// Typing "A1 " over a label coded "A1" gives false, and so does clearing the field; with no
// previous label, any code that is not blank gives true.
bool deviceCodeChangeMarksLabel(std::string_view code, const store::EslTag* previousTag) {
  const auto trimmed = store::trimWhitespace(code);
  return !trimmed.empty() && trimmed != (previousTag ? textOf(previousTag->eslCode) : std::string_view());
}

// The members are filled by position and share one type, so this order must match TagBinding's
// declaration; a swap would compile unnoticed.
TagBinding bindingOf(const store::EslTag& tag) {
  return {tag.productId, tag.eslCode, tag.deviceType, tag.templateName, tag.designTemplateId, tag.layoutKey};
}

RememberedBindings rememberBindings(std::span<const store::EslTag> tags) {
  RememberedBindings remembered;
  for (const auto& tag : tags) {
    // Labels without an id cannot be matched later and are skipped here, as they are in
    // assignTagsRestoreOps.
    if (tag.id) remembered.insert_or_assign(std::string(*tag.id), bindingOf(tag));
  }
  return remembered;
}

// Asks the restore itself, so a change is reported exactly when cancelling would send something. A
// deleted label alone is not a change.
bool hasAssignTagsChanges(const RememberedBindings& remembered, std::span<const store::EslTag> tags) {
  return !assignTagsRestoreOps(remembered, tags).empty();
}

std::vector<store::ops::UpdateEslTag> assignTagsRestoreOps(const RememberedBindings& remembered,
                                                           std::span<const store::EslTag> tags) {
  std::vector<store::ops::UpdateEslTag> ops;
  for (const auto& tag : tags) {
    if (!tag.id) continue;
    const std::string id(*tag.id);
    const auto found = remembered.find(id);
    // A label added during the mode only loses its product; its code, type and design stay. One
    // added but never bound needs no update.
    if (found == remembered.end()) {
      if (!textOf(tag.productId).empty()) ops.push_back({id, {{"productId", nullptr}}});
      continue;
    }
    const auto& was = found->second;
    if (bindingOf(tag) == was) continue;
    // All six members are sent even if one differs, so the label returns to a matching set. If
    // only the product went from "p1" to "p2", the update carries "p1" and the five unchanged
    // values. templateName is written under the key "template".
    ops.push_back({id,
                   {{"productId", memberValue(was.productId)},
                    {"eslCode", memberValue(was.eslCode)},
                    {"deviceType", memberValue(was.deviceType)},
                    {"template", memberValue(was.templateName)},
                    {"designTemplateId", memberValue(was.designTemplateId)},
                    {"layoutKey", memberValue(was.layoutKey)}}});
  }
  return ops;
}

AssignButtonAction assignButtonAction(bool modeOn, bool hasChanges) {
  if (!modeOn) return AssignButtonAction::Enter;
  return hasChanges ? AssignButtonAction::Nothing : AssignButtonAction::Leave;
}

}  // namespace lumaro::workspace
