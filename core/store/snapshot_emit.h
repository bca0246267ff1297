// The one description of how snapshot parts are written: member names and
// their order. Works with any writer that has JsonTextWriter's calls
// (JsonTextWriter for text, JsonValueBuilder for JSON values).
// Internal to core/store.
#pragma once

#include <initializer_list>
#include <string_view>

#include "core/plan/store_plan.h"
#include "core/store/snapshot.h"

namespace lumaro::store::emit {

// `Text` is std::optional<std::string> or OptionalText.
template <class W, class Text>
void optionalText(W& out, std::string_view name, const Text& text) {
  // An absent text writes neither key nor value: a key already sent would be left waiting for its
  // value.
  if (!text) return;
  out.key(name);
  out.string(*text);
}

// Kept members follow the typed ones; a kept member never repeats a name
// that a typed member has just written.
struct Written {
  // A view, not a copy: the text must outlive the call that uses it. The callers below pass
  // literals.
  std::string_view name;
  // False means the typed part left this name out, so a kept member of the same name may still be
  // written.
  bool written;
};

// Writes what `extra` holds, in its own order, into the object the caller has open. The caller
// writes its typed members first and then states in `typed` which of them really went out.
template <class W>
void extraMembers(W& out, const boost::json::object& extra, std::initializer_list<Written> typed) {
  for (const auto& member : extra) {
    bool shadowed = false;
    // Both halves matter. For a department stored as {"id": 7, "label": "Bread"}, the 7 sits in
    // `extra` and the typed `id` is empty, so `id` is listed as not written and goes out here,
    // after `label`.
    for (const auto& field : typed) shadowed = shadowed || (field.written && field.name == member.key());
    if (shadowed) continue;
    out.key(member.key());
    out.value(member.value());
  }
}

// Only `id` is written on every call. Products have no `extra`, so a new product member must be
// added here to reach the stored text.
template <class W>
void product(W& out, const Product& product) {
  out.beginObject();
  out.key("id");
  out.string(product.id);
  optionalText(out, "name", product.name);
  optionalText(out, "ean", product.ean);
  optionalText(out, "price", product.price);
  optionalText(out, "img", product.img);
  optionalText(out, "brand", product.brand);
  optionalText(out, "internalCode", product.internalCode);
  optionalText(out, "priceOriginal", product.priceOriginal);
  optionalText(out, "priceChangedAt", product.priceChangedAt);
  optionalText(out, "preferredDeviceType", product.preferredDeviceType);
  optionalText(out, "priceType", product.priceType);
  // Tests presence, not size: an empty attributes object would be written as {}, an absent one not
  // at all.
  if (product.attributes) {
    out.key("attributes");
    out.beginObject();
    for (const auto& member : *product.attributes) {
      out.key(member.key());
      out.value(member.value());
    }
    out.endObject();
  }
  out.endObject();
}

// A null list is written as [], the same as an empty one. The items themselves are dereferenced
// without a check, so a list must not hold null products.
template <class W>
void productList(W& out, const ProductListPtr& list) {
  out.beginArray();
  if (list) {
    for (const auto& item : *list) product(out, *item);
  }
  out.endArray();
}

// A null map gives {}. A department whose list is null keeps its key and gets [], so the
// department itself is not lost from the output.
template <class W>
void productsByReparto(W& out, const std::shared_ptr<const ProductsByReparto>& map) {
  out.beginObject();
  if (map) {
    for (const auto& [repartoId, list] : *map) {
      out.key(repartoId);
      productList(out, list);
    }
  }
  out.endObject();
}

template <class W>
void reparto(W& out, const Reparto& reparto) {
  out.beginObject();
  optionalText(out, "id", reparto.id);
  optionalText(out, "label", reparto.label);
  optionalText(out, "icon", reparto.icon);
  extraMembers(out, reparto.extra,
               {{"id", reparto.id.has_value()}, {"label", reparto.label.has_value()}, {"icon", reparto.icon.has_value()}});
  out.endObject();
}

// Writes a label with its typed members first and the kept ones last. `productId` is the one
// member with three outcomes: a text, null, or a kept value of another kind.
template <class W>
void eslTag(W& out, const EslTag& tag) {
  out.beginObject();
  optionalText(out, "id", tag.id);
  optionalText(out, "eslCode", tag.eslCode);
  // No product is written as null, unless a stored value of another kind is kept.
  const bool productIdKept = !tag.productId && tag.extra.contains("productId");
  // With a stored `productId` of 42, the typed field is empty and `extra` holds 42. Null is then
  // skipped here, and extraMembers writes the 42 because the list below marks the name as not
  // written.
  if (!productIdKept) {
    out.key("productId");
    if (tag.productId) {
      out.string(*tag.productId);
    } else {
      out.null();
    }
  }
  optionalText(out, "deviceType", tag.deviceType);
  optionalText(out, "template", tag.templateName);
  optionalText(out, "designTemplateId", tag.designTemplateId);
  optionalText(out, "layoutKey", tag.layoutKey);
  // This list must match the writes above, name for name and condition for condition. A name
  // missing here could appear twice in the object; one wrongly marked as written would drop the
  // kept value.
  extraMembers(out, tag.extra,
               {{"id", tag.id.has_value()},
                {"eslCode", tag.eslCode.has_value()},
                {"productId", !productIdKept},
                {"deviceType", tag.deviceType.has_value()},
                {"template", tag.templateName.has_value()},
                {"designTemplateId", tag.designTemplateId.has_value()},
                {"layoutKey", tag.layoutKey.has_value()}});
  out.endObject();
}

// Has no optional members and no `extra`: the same ten keys go out for every profile, in this
// order.
template <class W>
void deviceProfile(W& out, const DeviceProfile& profile) {
  out.beginObject();
  out.key("tagType");
  out.string(profile.tagType);
  out.key("width");
  out.number(profile.width);
  out.key("height");
  out.number(profile.height);
  out.key("colorMode");
  out.string(profile.colorMode);
  out.key("bpp");
  out.number(profile.bpp);
  out.key("scanOrder");
  out.string(profile.scanOrder);
  out.key("bitOrder");
  out.string(profile.bitOrder);
  out.key("packetHeader");
  out.beginArray();
  for (const double byte : profile.packetHeader) out.number(byte);
  out.endArray();
  out.key("bleWriteService");
  out.string(profile.bleWriteService);
  out.key("safeMarginPx");
  out.number(profile.safeMarginPx);
  out.endObject();
}

template <class W>
void eslTemplate(W& out, const EslTemplate& entry) {
  out.beginObject();
  optionalText(out, "id", entry.id);
  out.key("name");
  out.string(entry.name);
  out.key("externalTemplateId");
  out.integer(entry.externalTemplateId);
  out.key("tagType");
  out.string(entry.tagType);
  // Three names are marked true because they are written unconditionally above, so a kept member
  // can never repeat them. Only `id` depends on the entry.
  extraMembers(out, entry.extra,
               {{"id", entry.id.has_value()}, {"name", true}, {"externalTemplateId", true}, {"tagType", true}});
  out.endObject();
}

// Shared by the snapshot's plain lists. `emitItem` must write exactly one value per call, since
// the array is already open. A null list gives [].
template <class W, class T, class Emit>
void list(W& out, const std::shared_ptr<const std::vector<T>>& items, Emit emitItem) {
  out.beginArray();
  if (items) {
    for (const auto& item : *items) emitItem(out, item);
  }
  out.endArray();
}

// The plan in its JSON form (the plan model owns its member order).
template <class W>
void plan(W& out, const plan::StorePlanPtr& storePlan) {
  // A null plan is written as a default-built one, so the `plan` key that the caller has just sent
  // gets a value either way.
  out.value(plan::planToJson(storePlan ? *storePlan : plan::StorePlan{}));
}

// The snapshot's members in their stored order. `planOverride`, when given,
// is written in place of the snapshot's plan.
template <class W>
void snapshotMembers(W& out, const StoreSnapshot& snapshot, const plan::StorePlan* planOverride = nullptr) {
  // Writes members only: the caller opens and closes the object around them. The version comes
  // from the constant, not from the snapshot.
  out.key("version");
  out.integer(SNAPSHOT_VERSION);
  out.key("storeId");
  out.string(snapshot.storeId);
  out.key("storeName");
  out.string(snapshot.storeName);
  out.key("storePlan");
  out.string(snapshot.storePlan);
  optionalText(out, "storeAvatarUrl", snapshot.storeAvatarUrl);
  if (snapshot.templateId) {
    out.key("templateId");
    out.integer(*snapshot.templateId);
  }
  out.key("plan");
  // Compared with null rather than tested for content, so an override that is an empty plan still
  // replaces the snapshot's own.
  if (planOverride != nullptr) {
    out.value(plan::planToJson(*planOverride));
  } else {
    plan(out, snapshot.plan);
  }
  out.key("repartos");
  list(out, snapshot.repartos, [](W& w, const Reparto& item) { reparto(w, item); });
  out.key("productsByReparto");
  productsByReparto(out, snapshot.productsByReparto);
  out.key("eslTags");
  list(out, snapshot.eslTags, [](W& w, const EslTag& item) { eslTag(w, item); });
  out.key("designTemplates");
  // Held as a ready JSON value and passed through unchanged. Without one the member is still
  // written, as an empty array.
  if (snapshot.designTemplates) {
    out.value(*snapshot.designTemplates);
  } else {
    out.beginArray();
    out.endArray();
  }
  out.key("deviceProfiles");
  list(out, snapshot.deviceProfiles, [](W& w, const DeviceProfile& item) { deviceProfile(w, item); });
  out.key("eslTemplates");
  list(out, snapshot.eslTemplates, [](W& w, const EslTemplate& item) { eslTemplate(w, item); });
  // An empty queue is left out just like a null one, so the two cannot be told apart in the
  // output.
  if (snapshot.enqueuedPrices && !snapshot.enqueuedPrices->empty()) {
    out.key("enqueuedPrices");
    out.beginObject();
    for (const auto& [productId, cents] : *snapshot.enqueuedPrices) {
      out.key(productId);
      // The price is written as an integer when whole() yields one and through number() otherwise,
      // so a fractional amount is not cut.
      if (const auto whole = cents.whole()) {
        out.integer(*whole);
      } else {
        out.number(cents.number());
      }
    }
    out.endObject();
  }
  out.key("updatedAt");
  out.string(snapshot.updatedAt);
}

}  // namespace lumaro::store::emit
