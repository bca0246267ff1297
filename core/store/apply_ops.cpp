/*
 * Applies a list of store operations to a snapshot and returns the resulting snapshot, leaving the
 * input as it is. applySnapshotOpsLocal opens a draft, walks the operations in order and visits an
 * Applier with each, whose overloads look things up in the draft and then edit it; long runs of
 * product deletions may take a one-pass route instead. Later operations see the effects of earlier
 * ones, so their order matters. An operation whose target is not found mostly changes nothing. The
 * product and tag patch functions do the member-by-member work and can be called on their own.
 */
#include "core/store/apply_ops.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/store/bulk_delete.h"
#include "core/store/design_templates.h"
#include "core/store/number_text.h"
#include "core/store/price.h"
#include "core/store/snapshot_draft.h"
#include "core/store/tag_binding.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

// The plan name used when a blank one is sent.
constexpr std::string_view BLANK_STORE_PLAN_NAME = "Piano del negozio";

// JavaScript's Number() of a store template id as sent: numbers as they are,
// texts read as decimal numbers (blank is 0), anything else not a number.
std::optional<double> numberOf(const json::value& value) {
  // For example, true gives 1, null and "  " give 0, "12" gives 12, and an array or object gives
  // none.
  if (value.is_number()) return value.to_number<double>();
  if (value.is_bool()) return value.get_bool() ? 1.0 : 0.0;
  if (value.is_null()) return 0.0;
  if (!value.is_string()) return std::nullopt;
  // The copy gives std::strtod the terminated string it needs, which a view does not promise.
  const std::string text(trimWhitespace(value.get_string()));
  if (text.empty()) return 0.0;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // Trailing characters make the whole text invalid: "12abc" gives none, not 12.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return number;
}

// Whole numbers JavaScript holds exactly.
constexpr double MAX_TEMPLATE_ID = 9007199254740991.0;

// The gondola's text member, with any stored value of another kind under the same name dropped.
void setGondolaText(plan::Gondola& gondola, std::optional<std::string> plan::Gondola::*member, std::string_view name,
                    std::optional<std::string> value) {
  // The typed member and an entry in extra must not both carry the same name, or the gondola would
  // hold two values for it.
  gondola.*member = std::move(value);
  gondola.extra.stable_erase(name);
}

// One call operator per operation type, as std::visit requires for every alternative of StoreOp.
// It holds a reference to the draft, which must outlive it.
class Applier {
 public:
  Applier(SnapshotDraft& draft, std::int64_t nowMs) : draft_(draft), nowMs_(nowMs) {}

  void operator()(const ops::PatchProduct& op) {
    if (const auto ref = draft_.findProduct(op.productId, op.repartoId)) {
      applyProductPatch(draft_.editProduct(*ref), op.patch);
    }
  }

  void operator()(const ops::EnqueuePrice& op) { draft_.enqueue(op.productId, op.cents); }

  void operator()(const ops::DequeuePrice& op) { draft_.dequeue(op.productId); }

  void operator()(const ops::AddProduct& op) {
    // The lookup uses the id alone, without the target reparto. A product already present is left
    // as it is, neither overwritten nor moved.
    if (draft_.findProduct(op.product->id)) return;
    draft_.appendProduct(op.repartoId, op.product);
  }

  void operator()(const ops::DeleteProduct& op) {
    if (const auto ref = draft_.findProduct(op.productId, op.repartoId)) {
      draft_.removeProduct(*ref);
      unbindProduct(draft_, op.productId);
    }
    // Runs even when the product was not found, so a price still queued for that id goes too.
    draft_.dequeue(op.productId);
  }

  void operator()(const ops::MoveProductToReparto& op) {
    const auto ref = draft_.findProduct(op.productId, op.fromRepartoId);
    // A product already in the target reparto is left in place, so its position does not change.
    if (!ref || draft_.repartoOf(*ref) == op.toRepartoId) return;
    draft_.moveProduct(*ref, op.toRepartoId);
  }

  // These two imports leave the draft untouched.
  void operator()(const ops::ImportProductsCatalog&) {}
  void operator()(const ops::ImportEslTags&) {}

  // With old products A and B and new ones B and C, tags bound to A or B are all freed, even
  // though B survives, and a queued price for B stays while one for A goes. A tag bound to an id
  // the old catalog did not have keeps its binding. The old ids must be gathered before
  // replaceProducts, since afterwards the draft answers with the new ones.
  void operator()(const ops::ReplaceProductCatalog& op) {
    const auto oldIds = draft_.allProductIds();
    std::vector<std::uint32_t> freed;
    for (std::uint32_t i = 0; i < draft_.tagPositions(); ++i) {
      const EslTag* tag = draft_.tag(i);
      if (tag != nullptr && tag->productId && oldIds.contains(*tag->productId)) freed.push_back(i);
    }
    draft_.unbindTags(freed);
    draft_.replaceProducts(op.productsByReparto);
    const auto newIds = draft_.allProductIds();
    draft_.retainQueued([&newIds](std::string_view productId) { return newIds.contains(productId); });
  }

  // Unlike a catalog replacement, this frees tags bound to ids the catalog does not know as well.
  void operator()(const ops::ClearAllProducts&) {
    draft_.unbindAllTags();
    draft_.clearProducts();
    draft_.clearQueue();
  }

  void operator()(const ops::AddEslTag& op) {
    // A tag without an id cannot be matched to an existing one, so it is appended each time.
    if (op.tag->id && draft_.hasTagWithId(*op.tag->id)) return;
    draft_.appendTag(*op.tag);
  }

  void operator()(const ops::UpdateEslTag& op) {
    for (const std::uint32_t position : draft_.tagsWithId(op.tagId)) {
      draft_.editTag(position, [&op](EslTag& tag) { applyTagPatch(tag, op.patch); });
    }
  }

  // Binds the tag to the product, applies the design for its device type, then frees the product's
  // other tags, so that it ends up bound to tags of this id alone.
  void operator()(const ops::AssignEslTag& op) {
    bool assigned = false;
    for (const std::uint32_t position : draft_.tagsWithId(op.tagId)) {
      assigned = true;
      // Resolved for each tag, since tags sharing an id may differ in device type; a missing type
      // is looked up as "". With no design found, the tag keeps the design members it has.
      const json::object* design =
          resolveOperationalDesign(draft_.designs(), normalizeTagType(draft_.tag(position)->deviceType.value_or("")));
      draft_.editTag(position, [&](EslTag& tag) {
        setTagText(tag, &EslTag::productId, "productId", op.productId);
        if (design != nullptr) applyDesignToTag(tag, *design);
      });
    }
    // An unknown tag id must stop here; otherwise the loop below would take away the product's
    // present tags and give it none in return.
    if (!assigned) return;
    for (const std::uint32_t position : draft_.tagsBoundTo(op.productId)) {
      if (draft_.tag(position)->id != op.tagId) draft_.setTagProduct(position, std::nullopt);
    }
  }

  void operator()(const ops::UnassignEslTag& op) {
    for (const std::uint32_t position : draft_.tagsWithId(op.tagId)) {
      draft_.setTagProduct(position, std::nullopt);
    }
  }

  void operator()(const ops::DeleteEslTag& op) {
    // The loop relies on removeTag leaving the other positions valid, as several tags may share
    // the id.
    for (const std::uint32_t position : draft_.tagsWithId(op.tagId)) draft_.removeTag(position);
  }

  void operator()(const ops::DeleteEslTags& op) {
    for (const auto& tagId : op.tagIds) {
      for (const std::uint32_t position : draft_.tagsWithId(tagId)) draft_.removeTag(position);
    }
  }

  void operator()(const ops::UpsertProductDevice& op) { upsertProductDevice(draft_, op, nowMs_); }

  void operator()(const ops::ReplacePlan& op) {
    if (!op.plan) return;
    if (!op.plan->gondolasAsStored && op.plan->doors) {
      draft_.setPlan(op.plan);  // shared: the operation's plan is immutable too
      return;
    }
    // Fixtures or doors that were not lists (or no doors at all) become empty lists.
    auto plan = std::make_shared<plan::StorePlan>(*op.plan);
    // The changes go to a copy because op.plan is shared and must stay as sent. Doors that did
    // arrive as a list are kept.
    plan->gondolasAsStored.reset();
    plan->doorsAsStored.reset();
    if (!plan->doors) plan->doors.emplace();
    draft_.setPlan(std::move(plan));
  }

  void operator()(const ops::AddReparto& op) {
    const auto& repartos = draft_.repartos();
    const bool exists =
        std::any_of(repartos.begin(), repartos.end(), [&op](const Reparto& r) { return r.id == op.reparto.id; });
    // editRepartos is asked for only when there is something to add; an existing reparto is not
    // updated.
    if (!exists) draft_.editRepartos().push_back(op.reparto);
  }

  void operator()(const ops::UpdateReparto& op) {
    const auto& current = draft_.repartos();
    const auto found = std::find_if(current.begin(), current.end(), [&op](const Reparto& r) { return r.id == op.repartoId; });
    if (found == current.end()) return;
    // A sent text counts only when it is not blank, and is stored trimmed: " Pane " becomes
    // "Pane", while "  " keeps the old value.
    const auto replacement = [](const std::optional<std::string>& sent, const OptionalText& old) {
      if (sent && !trimWhitespace(*sent).empty()) return OptionalText(trimWhitespace(*sent));
      return old;
    };
    // Both values are worked out before editRepartos is called, because found points into the list
    // as it was and may not be valid afterwards.
    const OptionalText label = replacement(op.patch.label, found->label);
    const OptionalText icon = replacement(op.patch.icon, found->icon);
    for (Reparto& reparto : draft_.editRepartos()) {
      if (reparto.id != op.repartoId) continue;
      reparto.label = label;
      reparto.icon = icon;
      reparto.extra.stable_erase("label");
      reparto.extra.stable_erase("icon");
    }
    // The gondolas follow only the members that were sent. A blank label still counts as sent, so
    // it writes the reparto's kept label over the gondolas' own.
    if (!op.patch.label && !op.patch.icon) return;
    editGondolasOf(op.repartoId, [&](plan::Gondola& gondola) {
      if (op.patch.icon) setGondolaText(gondola, &plan::Gondola::icon, "icon", std::optional<std::string>(icon));
      if (op.patch.label) setGondolaText(gondola, &plan::Gondola::label, "label", std::optional<std::string>(label));
    });
  }

  void operator()(const ops::DeleteReparto& op) {
    const auto& current = draft_.repartos();
    if (std::any_of(current.begin(), current.end(), [&op](const Reparto& r) { return r.id == op.repartoId; })) {
      std::erase_if(draft_.editRepartos(), [&op](const Reparto& r) { return r.id == op.repartoId; });
    }
    // This and the gondola step run even when the reparto is not in the list, so leftovers that
    // still name it are cleaned up as well.
    draft_.dissolveProductList(op.repartoId, "");
    editGondolasOf(op.repartoId, [](plan::Gondola& gondola) {
      setGondolaText(gondola, &plan::Gondola::repartoId, "repartoId", std::string());
      // Without a reparto to name it, the gondola falls back to its own id as label.
      setGondolaText(gondola, &plan::Gondola::label, "label", gondola.id);
    });
  }

  // A blank store name is ignored, but a blank plan name is replaced by the default one. The
  // avatar is taken as sent, without trimming.
  void operator()(const ops::UpdateStoreInfo& op) {
    const StoreInfoPatch& patch = *op.patch;
    if (patch.storeName) {
      const std::string_view name = trimWhitespace(*patch.storeName);
      if (!name.empty()) draft_.storeName = std::string(name);
    }
    if (patch.storePlan) {
      const std::string_view name = trimWhitespace(*patch.storePlan);
      draft_.storePlan = std::string(name.empty() ? BLANK_STORE_PLAN_NAME : name);
    }
    if (patch.storeAvatarUrl) draft_.storeAvatarUrl = *patch.storeAvatarUrl;
    if (patch.templateId) {
      const auto number = numberOf(*patch.templateId);
      if (number && std::isfinite(*number)) {
        // The fraction is cut before the check: 12.7 gives 12, while 0.5 gives 0 and is refused,
        // as are null and blank text. The bounds also keep the cast to a 64-bit integer well
        // defined.
        const double whole = std::trunc(*number);
        if (whole > 0 && whole <= MAX_TEMPLATE_ID) draft_.templateId = static_cast<std::int64_t>(whole);
      }
    }
  }

 private:
  template <class Edit>
  void editGondolasOf(std::string_view repartoId, Edit edit) {
    const auto& gondolas = draft_.plan().gondolas;
    const auto belongs = [repartoId](const plan::Gondola& g) { return g.repartoId == repartoId; };
    if (std::none_of(gondolas.begin(), gondolas.end(), belongs)) return;  // the plan stays shared
    // The list is fetched again from editPlan, since the one read above is the read-only view used
    // for the check.
    for (plan::Gondola& gondola : draft_.editPlan().gondolas) {
      if (belongs(gondola)) edit(gondola);
    }
  }

  SnapshotDraft& draft_;
  std::int64_t nowMs_;
};

// A text member of the product as the snapshot keeps it (see migrateProduct).
std::optional<std::string> keptText(const json::value& value) { return textOf(&value); }

}  // namespace

// Members absent from the patch stay as they are, and keys not listed here are ignored.
void applyProductPatch(Product& product, const ProductPatch& patch) {
  for (const auto& member : patch) {
    const std::string_view key = member.key();
    const json::value& value = member.value();
    if (key == "name") {
      product.name = keptText(value);
    } else if (key == "ean") {
      product.ean = keptText(value);
    } else if (key == "price") {
      product.price = keptText(value);
    } else if (key == "img") {
      product.img = keptText(value);
    } else if (key == "brand") {
      product.brand = keptText(value);
    } else if (key == "internalCode") {
      product.internalCode = keptText(value);
    } else if (key == "priceOriginal") {
      product.priceOriginal = keptText(value);
    } else if (key == "priceChangedAt") {
      auto text = keptText(value);
      // An empty text means no change time, so it is stored as none.
      product.priceChangedAt = text && !text->empty() ? std::move(text) : std::nullopt;
    } else if (key == "preferredDeviceType") {
      const auto text = keptText(value);
      const std::string_view trimmed = text ? trimWhitespace(*text) : std::string_view{};
      product.preferredDeviceType = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
    } else if (key == "priceType") {
      const auto* type = value.if_string();
      // Any type other than "promo" or "default" clears the member rather than keeping the old
      // one.
      product.priceType = type != nullptr && (*type == "promo" || *type == "default")
                              ? std::optional<std::string>(std::string_view(*type))
                              : std::nullopt;
    } else if (key == "attributes") {
      const auto* attributes = value.if_object();
      // The copy is made with the default storage, so the product does not depend on the memory
      // resource behind the patch. An empty object is stored as none.
      product.attributes = attributes != nullptr && !attributes->empty()
                               ? std::optional<json::object>(json::object(*attributes, json::storage_ptr()))
                               : std::nullopt;
    }
  }
  // Done after the loop so that the order of keys in the patch does not matter. A product without
  // an original price takes the price it has now; later price patches then leave that original
  // alone.
  if (!product.priceOriginal) product.priceOriginal = product.price;
}

void applyTagPatch(EslTag& tag, const TagPatch& patch) {
  for (const auto& member : patch) {
    const std::string_view key = member.key();
    const json::value& value = member.value();
    // A patch cannot rename a tag, so lookups by its id still find it afterwards.
    if (key == "id") continue;
    // Points at the member a key belongs to; still null after the checks, it marks a key without a
    // typed member, which is kept in extra.
    OptionalText EslTag::*typed = nullptr;
    if (key == "eslCode") typed = &EslTag::eslCode;
    if (key == "productId") typed = &EslTag::productId;
    if (key == "deviceType") typed = &EslTag::deviceType;
    if (key == "template") typed = &EslTag::templateName;
    if (key == "designTemplateId") typed = &EslTag::designTemplateId;
    if (key == "layoutKey") typed = &EslTag::layoutKey;
    if (typed == nullptr) {
      if (value.is_null()) {
        // For such keys null means removal. stable_erase keeps the remaining members in their
        // order.
        tag.extra.stable_erase(key);
      } else {
        tag.extra[key] = value;
      }
      continue;
    }
    if (const auto* text = value.if_string()) {
      setTagText(tag, typed, key, std::string(*text));
    } else {
      // A non-string value empties the typed member and is kept raw: a layoutKey of 7 leaves
      // layoutKey none and puts 7 in extra, while null just clears it.
      setTagText(tag, typed, key, std::nullopt);
      if (!value.is_null()) tag.extra[key] = value;  // kept as stored, as the snapshot keeps it
    }
  }
}

StoreSnapshot applySnapshotOpsLocal(const StoreSnapshot& snapshot, std::span<const StoreOp> ops, std::int64_t nowMs) {
  SnapshotDraft draft(snapshot);
  Applier applier(draft, nowMs);
  for (std::size_t i = 0; i < ops.size();) {
    std::size_t end = i;
    while (end < ops.size() && std::holds_alternative<ops::DeleteProduct>(ops[end])) ++end;
    // Empty when the operation at i is not a product deletion.
    const auto run = ops.subspan(i, end - i);
    // When deleteProductsInOnePass declines by returning false, it must have left the draft
    // unchanged, because the same run is then applied one by one below.
    if (run.size() >= ONE_PASS_DELETE_MIN_RUN && deleteProductsInOnePass(draft, run)) {
      i = end;
      continue;
    }
    // Other operations, short runs and runs whose hints matter go one by one.
    const std::size_t last = std::max(end, i + 1);
    for (; i < last; ++i) std::visit(applier, ops[i]);
  }
  // finish consumes the draft, so neither it nor the applier may be used after this.
  return std::move(draft).finish(nowMs);
}

}  // namespace lumaro::store
