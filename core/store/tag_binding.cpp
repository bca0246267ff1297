/*
 * Binds a device code to a product inside a snapshot draft, with a blank code as the way to
 * release the product's first label. A label that already carries the code wins over the one the
 * product has now, and a new label is appended only when neither exists. These three paths share
 * one choice of type and design. Existing labels get their text through a setter that also drops a
 * leftover value of the same name.
 */
#include "core/store/tag_binding.h"

#include <vector>

#include "core/store/design_templates.h"
#include "core/store/new_id.h"
#include "core/store/price.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

// The trimmed text, or none when it is missing or blank.
// `Text` is std::optional<std::string> or OptionalText.
template <class Text>
std::optional<std::string> nonBlank(const Text& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trimWhitespace(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Tag type and design of a label that a device code is bound to: the
// operation's choice first, else the label's own, else the defaults. Without a
// design of that type the label keeps a template name instead.
void chooseDevice(EslTag& tag, const ops::UpsertProductDevice& op, const json::array& designs) {
  // Blank counts as missing at each step: with "  " in the operation and " A " on the label, the
  // type becomes "A".
  const std::string type = nonBlank(op.deviceType).value_or(nonBlank(tag.deviceType).value_or(std::string(DEFAULT_DEVICE_TYPE)));
  const std::optional<std::string> preferred = nonBlank(op.designTemplateId) ? nonBlank(op.designTemplateId)
                                                                                    : std::optional<std::string>(tag.designTemplateId);
  setTagText(tag, &EslTag::deviceType, "deviceType", type);
  if (const json::object* design = resolvePreferDesign(designs, type, preferred)) {
    applyDesignToTag(tag, *design);
  } else {
    setTagText(tag, &EslTag::templateName, "template",
               nonBlank(op.templateName).value_or(nonBlank(tag.templateName).value_or(std::string(DEFAULT_TEMPLATE))));
  }
}

}  // namespace

void setTagText(EslTag& tag, OptionalText EslTag::*member, std::string_view name, OptionalText value) {
  tag.*member = std::move(value);
  // stable_erase keeps the remaining members in their order, where erase would move the last one
  // into the gap.
  tag.extra.stable_erase(name);
}

void applyDesignToTag(EslTag& tag, const json::object& design) {
  DesignFields fields = designFieldsFromTemplate(design);
  setTagText(tag, &EslTag::designTemplateId, "designTemplateId",
             fields.designTemplateId.empty() ? std::nullopt : std::optional<std::string>(std::move(fields.designTemplateId)));
  setTagText(tag, &EslTag::layoutKey, "layoutKey", fields.layoutKey);
  setTagText(tag, &EslTag::templateName, "template", fields.templateName);
}

void unbindProduct(SnapshotDraft& draft, std::string_view productId) {
  draft.unbindTagsOf(productId);
}

void upsertProductDevice(SnapshotDraft& draft, const ops::UpsertProductDevice& op, std::int64_t nowMs) {
  const std::string code(trimWhitespace(op.eslCode));
  const auto bound = draft.tagsBoundTo(op.productId);
  const bool hasCurrent = !bound.empty();
  // The 0 is a filler, read only where hasCurrent is true.
  const std::uint32_t current = hasCurrent ? bound.front() : 0;

  if (code.empty()) {
    if (hasCurrent) draft.setTagProduct(current, std::nullopt);
    return;
  }

  // Looked up before the product's own label is used, so that the code is not written to a second
  // one. With the code on label 3 and the product on label 5, label 3 takes the product and label
  // 5 loses it.
  if (const auto carrying = draft.tagsWithCode(code); !carrying.empty()) {
    const std::uint32_t chosen = carrying.front();
    draft.editTag(chosen, [&](EslTag& tag) {
      setTagText(tag, &EslTag::productId, "productId", op.productId);
      chooseDevice(tag, op, draft.designs());
    });
    for (const std::uint32_t position : draft.tagsBoundTo(op.productId)) {
      // The chosen label is bound to this product too; without the test its new binding would be
      // undone.
      if (position != chosen) draft.setTagProduct(position, std::nullopt);
    }
    return;
  }

  if (hasCurrent) {
    draft.editTag(current, [&](EslTag& tag) {
      setTagText(tag, &EslTag::eslCode, "eslCode", code);
      chooseDevice(tag, op, draft.designs());
    });
    return;
  }

  EslTag added;
  added.id = nonBlank(op.newTagId).value_or("tag-local-" + std::to_string(nowMs));
  added.eslCode = code;
  added.productId = op.productId;
  chooseDevice(added, op, draft.designs());
  draft.appendTag(std::move(added));
}

}  // namespace lumaro::store
