/*
 * Converts between a stored product with its label tag and the text form that edits them, and
 * works out what an edit changes. On the way in, the tag picks a design, the design's field list
 * decides which attributes are shown, and the values become plain text. On the way out, the form
 * is flattened into one bag of keys, split again into product members and attributes, and
 * completed with price suffix, type, template and design id. Separate comparisons then tell
 * whether the label's painted content, its other data or its pending-price stamp differ, and build
 * the patch. Everything is computed from the arguments, with no state kept between calls.
 */
#include "core/workspace/product_form.h"

#include <algorithm>

#include "core/protocol/iso8601.h"
#include "core/store/json_text_writer.h"
#include "core/store/price.h"
#include "core/store/template_names.h"

namespace lumaro::workspace {

namespace {

using lumaro::store::EslTag;
using lumaro::store::InsertionOrderedMap;
using lumaro::store::Product;
using lumaro::store::trimWhitespace;

std::string trimmed(std::string_view text) { return std::string(trimWhitespace(text)); }

std::string textOf(const lumaro::store::OptionalText& text) { return text ? std::string(*text) : std::string(); }

// Trims, and turns blank text into no value, so callers can chain fallbacks with value_or.
std::optional<std::string> nonBlank(std::string_view text) {
  const std::string_view value = trimWhitespace(text);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

// A member of another JSON type is treated like a missing one, so malformed designs fall through
// to the defaults. The pointer refers into the object.
const boost::json::string* textMember(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  return value ? value->if_string() : nullptr;
}

bool isSkuKey(std::string_view key) { return key == "sku" || key == "internalCode"; }

// The keys whose value the form holds outside its attributes.
bool isFormMemberKey(std::string_view key) {
  return key == "name" || key == "price" || key == "ean" || key == "brand" || isSkuKey(key);
}

// The result points into `designs` and is valid only while that array is alive and unchanged.
// Entries that are not objects are skipped; the first matching id wins.
const boost::json::object* designById(const boost::json::array& designs, std::string_view id) {
  // Without this, a tag that has no design id would match a design whose id is an empty string.
  if (id.empty()) return nullptr;
  for (const auto& entry : designs) {
    const auto* design = entry.if_object();
    if (!design) continue;
    const auto* designId = textMember(*design, "id");
    if (designId && *designId == id) return design;
  }
  return nullptr;
}

// No design, no such member, a member that is not text and empty text all give no value, so one
// value_or covers the four cases.
std::optional<std::string> designText(const boost::json::object* design, std::string_view key) {
  if (!design) return std::nullopt;
  const auto* text = textMember(*design, key);
  if (!text || text->empty()) return std::nullopt;
  return std::string(*text);
}

std::vector<std::string> keysOf(std::span<const FormField> fields) {
  std::vector<std::string> keys;
  keys.reserve(fields.size());
  for (const auto& field : fields) keys.push_back(field.key);
  return keys;
}

// The common part of both dialogs' submit: split by the design's form, price
// with the euro sign, type, template and design resolved.
ProductForm submitForm(const ProductForm& form, const boost::json::array& designs,
                       const boost::json::object* prevAttributes) {
  // The field keys and `prevAttributes` go into the split together: they let it tell an attribute
  // the user blanked from one the design never showed.
  const auto* design = formDesign(form, designs);
  const auto fields = resolveFormFieldsFromTemplate(design);
  const auto split = splitFormToProduct(productFieldBag(form), {keysOf(fields), prevAttributes});
  ProductForm result = form;
  result.name = split.name;
  result.ean = split.ean;
  // The split price is already trimmed; the form's own text is used only when the split gives an
  // empty one.
  result.price = lumaro::store::withEuroSuffix(split.price.empty() ? std::string_view(form.price) : split.price);
  result.brand = split.brand.value_or("");
  result.internalCode = split.internalCode.value_or("");
  result.attributes = split.attributes.value_or(boost::json::object());
  result.eslCode = trimmed(form.eslCode);
  if (trimWhitespace(form.deviceType).empty()) result.deviceType = std::string(lumaro::store::DEFAULT_DEVICE_TYPE);
  // The resolved design's name wins over the form's template name, and the default is used only
  // when both are missing or blank.
  result.templateName = designText(design, "name")
                            .value_or(nonBlank(form.templateName).value_or(std::string(lumaro::store::DEFAULT_TEMPLATE)));
  // When the design has no usable id, the id copied from the form stays.
  if (auto id = designText(design, "id")) result.designTemplateId = std::move(id);
  return result;
}

}  // namespace

// The static array outlives every call, so the returned span stays valid.
std::span<const FormField> legacyFormFields() {
  static const std::array<FormField, 5> fields{
      FormField{"fld_brand", "brand", "Marca", "text"},        FormField{"fld_name", "name", "Nome prodotto", "text"},
      FormField{"fld_price", "price", "Prezzo", "text"},       FormField{"fld_ean", "ean", "EAN / Bar Code", "text"},
      FormField{"fld_sku", "sku", "SKU", "text"},
  };
  return fields;
}

bool isTopLevelKey(std::string_view key) {
  return std::find(PRODUCT_TOP_LEVEL_KEYS.begin(), PRODUCT_TOP_LEVEL_KEYS.end(), key) != PRODUCT_TOP_LEVEL_KEYS.end();
}

// The legacy default picture counts as no image, just like blank text.
bool hasProductImage(std::optional<std::string_view> img) {
  if (!img) return false;
  const std::string_view value = trimWhitespace(*img);
  return !value.empty() && value != LEGACY_DEFAULT_PRODUCT_IMG;
}

// The match is exact: "Promo" or " promo" gives "default". Both results view string literals, so
// they never dangle.
std::string_view normalizeProductPriceType(std::string_view value) {
  return value == "promo" ? std::string_view("promo") : std::string_view("default");
}

ProductForm emptyProductForm(std::string repartoId, std::string repartoLabel) {
  ProductForm form;
  form.repartoId = std::move(repartoId);
  form.repartoLabel = std::move(repartoLabel);
  return form;
}

// Reads `form.fields` of the design in order. A field needs a non-blank text key; the other
// members are optional. The key is kept untrimmed, because it is later compared exactly with
// attribute keys.
std::vector<FormField> resolveFormFieldsFromTemplate(const boost::json::object* design) {
  std::vector<FormField> fields;
  const auto* form = design ? design->if_contains("form") : nullptr;
  const auto* list = form && form->is_object() ? form->get_object().if_contains("fields") : nullptr;
  if (list && list->is_array()) {
    for (const auto& entry : list->get_array()) {
      const auto* field = entry.if_object();
      const auto* key = field ? textMember(*field, "key") : nullptr;
      if (!key || trimWhitespace(*key).empty()) continue;
      FormField read;
      read.key = std::string(*key);
      const auto* id = textMember(*field, "id");
      // A field with key "origin" and no id or label gets id "fld_origin" and label "origin". A
      // label that is present but empty stays empty.
      read.id = id ? std::string(*id) : "fld_" + read.key;
      const auto* label = textMember(*field, "label");
      read.label = label ? std::string(*label) : read.key;
      const auto* type = textMember(*field, "type");
      if (type && !type->empty()) read.type = std::string(*type);
      fields.push_back(std::move(read));
    }
  }
  // Covers a null design, a missing or malformed list, and a list where no entry had a usable key,
  // so the result is never empty.
  if (fields.empty()) {
    const auto legacy = legacyFormFields();
    fields.assign(legacy.begin(), legacy.end());
  }
  return fields;
}

bool formHasPriceField(std::span<const FormField> fields) {
  return std::any_of(fields.begin(), fields.end(), [](const FormField& field) { return field.key == "price"; });
}

std::vector<FormField> formFieldsWithoutPrice(std::span<const FormField> fields) {
  std::vector<FormField> kept;
  std::copy_if(fields.begin(), fields.end(), std::back_inserter(kept),
               [](const FormField& field) { return field.key != "price"; });
  return kept;
}

// Strings are returned without quotes and null as empty text; other values become their JSON text,
// for example true becomes "true".
std::string attributeText(const boost::json::value& value) {
  if (const auto* text = value.if_string()) return std::string(*text);
  if (value.is_null()) return {};
  return lumaro::store::jsonText(value);
}

std::string fieldValueFromProduct(const Product& product, std::string_view key) {
  if (key == "name") return textOf(product.name);
  if (key == "price") return textOf(product.price);
  if (key == "ean") return textOf(product.ean);
  if (key == "brand") return textOf(product.brand);
  // Both sku names read the same member, so an attribute stored under either name is not
  // consulted.
  if (isSkuKey(key)) return textOf(product.internalCode);
  const auto* value = product.attributes ? product.attributes->if_contains(key) : nullptr;
  return value ? attributeText(*value) : std::string();
}

InsertionOrderedMap<std::string> formValuesFromProduct(const Product& product, std::span<const FormField> fields) {
  InsertionOrderedMap<std::string> values;
  // Two fields with the same key end up as one entry.
  for (const auto& field : fields) values.insertOrAssign(field.key, fieldValueFromProduct(product, field.key));
  return values;
}

// The form's internal code is entered under both of its names, so the split finds it whichever one
// it reads. Attributes come last and therefore replace a member's value when they share its key.
InsertionOrderedMap<std::string> productFieldBag(const ProductForm& form) {
  InsertionOrderedMap<std::string> bag;
  bag.insertOrAssign("name", form.name);
  bag.insertOrAssign("ean", form.ean);
  bag.insertOrAssign("price", form.price);
  bag.insertOrAssign("brand", form.brand);
  bag.insertOrAssign("sku", form.internalCode);
  bag.insertOrAssign("internalCode", form.internalCode);
  for (const auto& [key, value] : form.attributes) bag.insertOrAssign(key, attributeText(value));
  return bag;
}

// Absent keys read as empty text. Name, EAN and price stay as trimmed text even when empty, while
// brand, internal code and attributes become no value.
SplitProduct splitFormToProduct(const InsertionOrderedMap<std::string>& values, const SplitOptions& options) {
  const auto value = [&](std::string_view key) {
    const auto* found = values.find(key);
    return found ? trimmed(*found) : std::string();
  };
  SplitProduct split;
  split.name = value("name");
  split.ean = value("ean");
  split.price = value("price");
  split.brand = nonBlank(value("brand"));
  split.internalCode = nonBlank(value("sku"));
  // "sku" has priority; "internalCode" counts only when the first is missing or blank.
  if (!split.internalCode) split.internalCode = nonBlank(value("internalCode"));

  boost::json::object attributes;
  for (const auto& [key, text] : values) {
    // Top-level keys are filtered out so that a value is not stored both as a member and as an
    // attribute.
    if (isTopLevelKey(key)) continue;
    if (auto kept = nonBlank(text)) attributes[key] = *kept;
  }
  // Carries over attributes the design does not show, which would otherwise be lost on saving.
  // With previous {"origin": "Italia", "size": "L"}, form keys holding only "size" and a blanked
  // size, "size" is dropped and "origin" survives. Without previous attributes, as when adding,
  // the step is skipped.
  if (options.formKeys && options.prevAttributes) {
    const auto& formKeys = *options.formKeys;
    for (const auto& [key, previous] : *options.prevAttributes) {
      const bool shown = std::find(formKeys.begin(), formKeys.end(), key) != formKeys.end();
      if (shown || isTopLevelKey(key) || attributes.contains(key)) continue;
      if (trimWhitespace(attributeText(previous)).empty()) continue;
      // The previous value is copied as JSON, so a number or a boolean that was not shown keeps
      // its type.
      attributes[key] = previous;
    }
  }
  if (!attributes.empty()) split.attributes = std::move(attributes);
  return split;
}

const boost::json::object* formDesign(const ProductForm& form, const boost::json::array& designs) {
  // An id that matches no design is not an error: the choice falls back to the one for the device
  // type.
  if (form.designTemplateId) {
    if (const auto* design = designById(designs, *form.designTemplateId)) return design;
  }
  return lumaro::store::resolveOperationalDesign(designs, form.deviceType);
}

ProductForm submitAddForm(const ProductForm& form, const boost::json::array& designs) {
  return submitForm(form, designs, nullptr);
}

ProductForm submitEditForm(const ProductForm& form, const Product& product, const boost::json::array& designs) {
  // Static because its address is passed on; a product without attributes then takes the same path
  // with nothing to carry over.
  static const boost::json::object none;
  ProductForm result = submitForm(form, designs, product.attributes ? &*product.attributes : &none);
  // A blank image in the form means "unchanged": the product's own value is put back as stored,
  // untrimmed.
  result.img = form.img ? nonBlank(*form.img) : std::nullopt;
  if (!result.img && product.img) result.img = std::string(*product.img);
  return result;
}

ProductForm formFromProduct(const Product& product, const EslTag* tag, std::string repartoId,
                            std::string repartoLabel, const boost::json::array& designs) {
  // Only attributes the design shows are loaded into the form. The rest stay on the product, and
  // submitEditForm needs that same product to bring them back.
  ProductForm form = emptyProductForm(std::move(repartoId), std::move(repartoLabel));
  const auto tagText = [&](lumaro::store::OptionalText EslTag::*member) {
    return tag ? textOf(tag->*member) : std::string();
  };
  form.deviceType = tag && tag->deviceType ? std::string(*tag->deviceType) : std::string(lumaro::store::DEFAULT_DEVICE_TYPE);
  // The tag's own design comes first; a missing or unknown id leads to the one resolved for the
  // device type.
  const boost::json::object* design = designById(designs, tagText(&EslTag::designTemplateId));
  if (!design) design = lumaro::store::resolveOperationalDesign(designs, form.deviceType);
  const auto fields = resolveFormFieldsFromTemplate(design);

  for (const auto& field : fields) {
    // These values have members of their own, filled below. Copied into the attributes as well,
    // they would override the edited members in productFieldBag.
    if (isFormMemberKey(field.key)) continue;
    std::string value = fieldValueFromProduct(product, field.key);
    const auto* existing = product.attributes ? product.attributes->if_contains(field.key) : nullptr;
    if (value.empty() && existing) value = attributeText(*existing);
    form.attributes[field.key] = value;
  }
  form.name = textOf(product.name);
  form.ean = textOf(product.ean);
  // The sign is removed for editing and added again by submitForm.
  form.price = lumaro::store::stripEuroSuffix(textOf(product.price));
  form.brand = textOf(product.brand);
  form.internalCode = textOf(product.internalCode);
  form.eslCode = tagText(&EslTag::eslCode);
  form.templateName = designText(design, "name")
                          .value_or(nonBlank(tagText(&EslTag::templateName))
                                        .value_or(std::string(lumaro::store::DEFAULT_TEMPLATE)));
  // The id follows the design actually resolved: if the tag names "A", which is not in the list,
  // and the device type leads to "B", the form holds "B". The tag's id is kept only when the
  // resolved design gives none.
  if (auto id = designText(design, "id")) {
    form.designTemplateId = std::move(id);
  } else if (auto own = nonBlank(tagText(&EslTag::designTemplateId))) {
    form.designTemplateId = std::move(own);
  }
  // A blank or legacy default image leaves `img` unset; submitEditForm then restores whatever the
  // product had.
  if (hasProductImage(product.img ? std::optional<std::string_view>(*product.img) : std::nullopt)) {
    form.img = textOf(product.img);
  }
  return form;
}

TagPaintFields paintFieldsOf(const Product& product, const EslTag* tag) {
  TagPaintFields fields;
  fields.name = trimmed(textOf(product.name));
  fields.ean = trimmed(textOf(product.ean));
  fields.brand = trimmed(textOf(product.brand));
  fields.internalCode = trimmed(textOf(product.internalCode));
  // The label's price, not a pending one, so that a comparison measures the distance from what the
  // label carries.
  fields.price = trimmed(product.priceOriginal ? textOf(product.priceOriginal) : textOf(product.price));
  fields.eslCode = tag ? trimmed(textOf(tag->eslCode)) : std::string();
  fields.deviceType = lumaro::store::normalizeTagType(tag ? textOf(tag->deviceType) : std::string());
  fields.templateName = lumaro::store::normalizeTemplateName(
      tag && tag->templateName ? std::optional<std::string_view>(*tag->templateName) : std::nullopt);
  return fields;
}

// Mirrors the product version field by field, with the same trimming and normalizing, so that
// spacing alone does not count as a change. The price stays text and gets no euro handling here,
// so it matters whether the form has been through submitForm or comes straight from
// formFromProduct.
TagPaintFields paintFieldsOf(const ProductForm& form) {
  TagPaintFields fields;
  fields.name = trimmed(form.name);
  fields.ean = trimmed(form.ean);
  fields.brand = trimmed(form.brand);
  fields.internalCode = trimmed(form.internalCode);
  fields.price = trimmed(form.price);
  fields.eslCode = trimmed(form.eslCode);
  fields.deviceType = lumaro::store::normalizeTagType(form.deviceType);
  fields.templateName = lumaro::store::normalizeTemplateName(form.templateName);
  return fields;
}

bool tagPaintFieldsChanged(const TagPaintFields& before, const TagPaintFields& after) { return before != after; }

// Covers what the paint fields leave out: attributes and design id. Absent attributes equal an
// empty object, and a missing tag or design id equals empty text.
bool tagExtrasChanged(const Product& product, const EslTag* tag, const ProductForm& form) {
  const auto attributesText = lumaro::store::jsonText(product.attributes.value_or(boost::json::object()));
  if (attributesText != lumaro::store::jsonText(form.attributes)) return true;
  const std::string tagDesign = tag ? textOf(tag->designTemplateId) : std::string();
  return tagDesign != form.designTemplateId.value_or("");
}

// Compares the new price with the label's first, then the stored price with the label's. With
// label 2,00 and stored 2,50: entering 3,00 stamps now, entering 2,50 again also stamps now, and
// entering 2,00 removes the stamp. With both at 2,00, entering 2,00 keeps things as they are.
PriceStamp priceStampFor(const Product& product, std::string_view formPrice) {
  const std::string baseline = trimmed(product.priceOriginal ? textOf(product.priceOriginal) : textOf(product.price));
  if (!lumaro::store::pricesAreEqual(formPrice, baseline)) return PriceStamp::stampNow;
  return lumaro::store::pricesAreEqual(textOf(product.price), baseline) ? PriceStamp::keep : PriceStamp::remove;
}

// Expects a form that submitEditForm has completed: name, EAN and price are written as they stand,
// without trimming or adding the euro sign.
lumaro::store::ProductPatch editProductPatch(const Product& product, const ProductForm& form, std::int64_t nowMs) {
  lumaro::store::ProductPatch patch;
  patch["name"] = form.name;
  patch["ean"] = form.ean;
  patch["price"] = form.price;
  switch (priceStampFor(product, form.price)) {
    case PriceStamp::keep:
      // The key is left out of the patch, which differs from writing null as the next case does.
      break;
    case PriceStamp::remove:
      patch["priceChangedAt"] = nullptr;
      break;
    case PriceStamp::stampNow:
      patch["priceChangedAt"] = protocol::formatIso8601(nowMs);
      break;
  }
  // A missing image is written as empty text, whereas brand, internal code and attributes are
  // written as null when empty.
  patch["img"] = trimmed(form.img.value_or(""));
  patch["brand"] = form.brand.empty() ? boost::json::value(nullptr) : boost::json::value(form.brand);
  patch["internalCode"] =
      form.internalCode.empty() ? boost::json::value(nullptr) : boost::json::value(form.internalCode);
  patch["attributes"] = form.attributes.empty() ? boost::json::value(nullptr) : boost::json::value(form.attributes);
  return patch;
}

}  // namespace lumaro::workspace
