/*
 * Turns stored JSON objects into typed products, departments and labels, and writes them back
 * through the shared emit functions. Products are normalised: known members are converted and the
 * rest dropped. Departments and labels lose nothing of another type: a member that does not fit
 * its typed slot goes to `extra`, which the writer puts after the typed members.
 */
#include "core/store/snapshot_members.h"

#include "core/store/json_value_builder.h"
#include "core/store/new_id.h"
#include "core/store/number_text.h"
#include "core/store/price.h"
#include "core/store/snapshot_emit.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

bool isNotBlankText(const std::optional<std::string>& text) { return text && !trimWhitespace(*text).empty(); }

// Strings are typed; anything else is kept in `extra` under its own name.
template <class Text>
bool readText(Text& slot, const json::value& stored) {
  const auto* text = stored.if_string();
  if (text == nullptr) return false;
  // The slot is filled only on success. On false it is untouched, and the caller keeps the value
  // in `extra` instead.
  slot.emplace(*text);
  return true;
}

// A stored text (taken without an intermediate std::string), a number as its text, or absent.
OptionalText storedText(const json::value* value) {
  if (value != nullptr) {
    if (const auto* text = value->if_string()) return OptionalText(std::string_view(*text));
  }
  return OptionalText(textOf(value));
}

// `emitItem` must write one complete value, since the builder is released straight after it.
template <class Emit>
json::value toJson(Emit emitItem) {
  JsonValueBuilder builder;
  emitItem(builder);
  return builder.release();
}

}  // namespace

Product migrateProduct(const json::object& stored, std::int64_t nowMs) {
  // These members need a rule of their own, so the pass only notes where they are. Null means the
  // member was not stored. The pointers reach into `stored`, which stays unchanged during the
  // call.
  const json::value* id = nullptr;
  const json::value* priceOriginal = nullptr;
  const json::value* priceChangedAt = nullptr;
  const json::value* preferredDeviceType = nullptr;
  const json::value* priceType = nullptr;
  const json::value* attributes = nullptr;
  Product product;
  // One pass over the stored members; anything not named here is dropped.
  for (const auto& member : stored) {
    const std::string_view key = member.key();
    const json::value& value = member.value();
    if (key == "id") {
      id = &value;
    } else if (key == "name") {
      product.name = storedText(&value);
    } else if (key == "ean") {
      product.ean = storedText(&value);
    } else if (key == "price") {
      product.price = storedText(&value);
    } else if (key == "img") {
      product.img = storedText(&value);
    } else if (key == "brand") {
      product.brand = storedText(&value);
    } else if (key == "internalCode") {
      product.internalCode = storedText(&value);
    } else if (key == "priceOriginal") {
      priceOriginal = &value;
    } else if (key == "priceChangedAt") {
      priceChangedAt = &value;
    } else if (key == "preferredDeviceType") {
      preferredDeviceType = &value;
    } else if (key == "priceType") {
      priceType = &value;
    } else if (key == "attributes") {
      attributes = &value;
    }
  }
  auto idText = textOf(id);
  // A numeric id is taken as its text, so 12 becomes "12". Only a missing or empty id gets a new
  // one, and that one depends on `nowMs`.
  product.id = idText && !idText->empty() ? std::move(*idText) : newId("prod", nowMs);
  product.priceOriginal = storedText(priceOriginal);
  // Must wait until the pass is over, because `price` may be stored after `priceOriginal`. A
  // product with only a price of "1.50" gets "1.50" for both.
  if (!product.priceOriginal) product.priceOriginal = product.price;
  if (auto changedAt = textOf(priceChangedAt); changedAt && !changedAt->empty()) {
    product.priceChangedAt = changedAt;
  }
  // Blank text is dropped and other text is trimmed: " a4 " is kept as "a4", while "  " leaves the
  // field absent.
  if (auto deviceType = textOf(preferredDeviceType); isNotBlankText(deviceType)) {
    product.preferredDeviceType.emplace(trimWhitespace(*deviceType));
  }
  if (priceType != nullptr && priceType->is_string()) {
    const std::string_view type = priceType->get_string();
    // Compared exactly, so "Promo" or "promo " leaves the type absent.
    if (type == "promo" || type == "default") product.priceType.emplace(type);
  }
  if (attributes != nullptr && attributes->is_object() && !attributes->get_object().empty()) {
    // The explicit storage pointer puts the copy in default storage, so the product does not
    // depend on the memory resource of the object it was read from.
    product.attributes.emplace(attributes->get_object(), json::storage_ptr());
  }
  return product;
}

Reparto repartoFromJson(const json::object& stored) {
  Reparto reparto;
  for (const auto& member : stored) {
    const std::string_view key = member.key();
    const json::value& value = member.value();
    // readText runs only when the name matches, and its false for a non-string sends the member on
    // to `extra`. An `icon` of 5 thus survives a read and a write as the number 5.
    const bool typed = (key == "id" && readText(reparto.id, value)) ||
                       (key == "label" && readText(reparto.label, value)) ||
                       (key == "icon" && readText(reparto.icon, value));
    if (!typed) reparto.extra.emplace(key, value);
  }
  return reparto;
}

EslTag eslTagFromJson(const json::object& stored) {
  EslTag tag;
  for (const auto& member : stored) {
    const std::string_view key = member.key();
    const json::value& value = member.value();
    // A null `productId` counts as handled without filling anything, so it does not land in
    // `extra`. The writer then puts null back. A label stored without the member reads the same
    // way and is written with null too.
    const bool typed = (key == "id" && readText(tag.id, value)) ||
                       (key == "eslCode" && readText(tag.eslCode, value)) ||
                       (key == "productId" && (value.is_null() || readText(tag.productId, value))) ||
                       (key == "deviceType" && readText(tag.deviceType, value)) ||
                       (key == "template" && readText(tag.templateName, value)) ||
                       (key == "designTemplateId" && readText(tag.designTemplateId, value)) ||
                       (key == "layoutKey" && readText(tag.layoutKey, value));
    if (!typed) tag.extra.emplace(key, value);
  }
  return tag;
}

json::value productToJson(const Product& product) {
  return toJson([&](JsonValueBuilder& out) { emit::product(out, product); });
}

json::value repartoToJson(const Reparto& reparto) {
  return toJson([&](JsonValueBuilder& out) { emit::reparto(out, reparto); });
}

json::value eslTagToJson(const EslTag& tag) {
  return toJson([&](JsonValueBuilder& out) { emit::eslTag(out, tag); });
}

}  // namespace lumaro::store
