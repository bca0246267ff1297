// The product dialogs' rules: which fields a label design asks for, how a
// product fills them, and how the filled fields become a product again.
// Attributes are kept as JSON objects because a store may hold values other
// than text; the dialogs show such a value as its JSON text.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/design_templates.h"
#include "core/store/ordered_map.h"
#include "core/store/snapshot.h"
#include "core/store/store_ops.h"

namespace lumaro::workspace {

// One input of a design's form: `key` is a product member or an attribute.
struct FormField {
  std::string id;
  std::string key;
  std::string label;
  std::string type = "text";

  friend bool operator==(const FormField&, const FormField&) = default;
};

// The form of a design that asks for nothing: Marca, Nome prodotto, Prezzo, EAN / Bar Code, SKU.
std::span<const FormField> legacyFormFields();

// Form keys that are product members, not attributes; `sku` and `internalCode`
// both mean the product's internal code.
inline constexpr std::array<std::string_view, 7> PRODUCT_TOP_LEVEL_KEYS{"name",         "price",     "ean", "brand",
                                                                        "internalCode", "priceUnit", "sku"};
bool isTopLevelKey(std::string_view key);

// The address older stores carry as every product's image: shown as no image.
inline constexpr std::string_view LEGACY_DEFAULT_PRODUCT_IMG =
    "https://images.unsplash.com/photo-1542838132-92c53300491e?auto=format&fit=crop&w=400&q=60";

// False for a blank image or the legacy stock photo.
bool hasProductImage(std::optional<std::string_view> img);

// "promo" stays "promo"; anything else is "default".
std::string_view normalizeProductPriceType(std::string_view value);

// What the add and edit dialogs hold. The price is typed without the euro sign.
struct ProductForm {
  std::string name;
  std::string ean;
  std::string price;
  std::string brand;
  std::string internalCode;
  boost::json::object attributes;
  std::string repartoId;
  std::string repartoLabel;
  std::string eslCode;
  std::string deviceType{lumaro::store::DEFAULT_DEVICE_TYPE};
  std::string templateName{lumaro::store::DEFAULT_TEMPLATE};
  std::optional<std::string> designTemplateId;
  std::optional<std::string> img;

  friend bool operator==(const ProductForm&, const ProductForm&) = default;
};

ProductForm emptyProductForm(std::string repartoId, std::string repartoLabel = {});

// The design's form fields when it lists at least one usable field (an object
// with a non-blank text `key`), else the legacy form. No design: the legacy form.
std::vector<FormField> resolveFormFieldsFromTemplate(const boost::json::object* design);

bool formHasPriceField(std::span<const FormField> fields);
// The price has its own input in the dialog.
std::vector<FormField> formFieldsWithoutPrice(std::span<const FormField> fields);

// An attribute's value as the dialog shows it: text as it is, null as "",
// anything else as its JSON text.
std::string attributeText(const boost::json::value& value);

// name, price, ean from the product; brand; sku and internalCode → the
// internal code; priceUnit; any other key → that attribute. Absent → "".
std::string fieldValueFromProduct(const lumaro::store::Product& product, std::string_view key);
lumaro::store::InsertionOrderedMap<std::string> formValuesFromProduct(const lumaro::store::Product& product,
                                                                      std::span<const FormField> fields);

// name, ean, price, brand, sku, internalCode, then every attribute (an
// attribute with one of those keys replaces it).
lumaro::store::InsertionOrderedMap<std::string> productFieldBag(const ProductForm& form);

struct SplitProduct {
  std::string name;
  std::string ean;
  std::string price;
  std::optional<std::string> brand;
  std::optional<std::string> internalCode;
  std::optional<boost::json::object> attributes;  // absent when none remains

  friend bool operator==(const SplitProduct&, const SplitProduct&) = default;
};

struct SplitOptions {
  std::optional<std::vector<std::string>> formKeys;
  const boost::json::object* prevAttributes = nullptr;
};

// Trimmed name, EAN and price; brand and internal code (sku first) only when
// not blank; every other non-blank key an attribute. With form keys and the
// previous attributes, a previous attribute the form does not show (and that
// is not a top-level key, not set already, not blank) is kept unchanged.
SplitProduct splitFormToProduct(const lumaro::store::InsertionOrderedMap<std::string>& values,
                                const SplitOptions& options = {});

// The design a form uses: the form's design id when it names a design, else
// the operational design of the form's device type; nullptr when there is none.
const boost::json::object* formDesign(const ProductForm& form, const boost::json::array& designs);

// The add dialog's result: fields split by the design's form, price with the
// euro sign, code trimmed, type and template filled in, design id resolved.
ProductForm submitAddForm(const ProductForm& form, const boost::json::array& designs);
// The edit dialog's result: as adding, keeping the attributes the form does
// not show; the image is the form's trimmed image, else the product's.
ProductForm submitEditForm(const ProductForm& form, const lumaro::store::Product& product,
                           const boost::json::array& designs);

// The edit dialog's form for a product and its label (nullptr: no label).
ProductForm formFromProduct(const lumaro::store::Product& product, const lumaro::store::EslTag* tag,
                            std::string repartoId, std::string repartoLabel, const boost::json::array& designs);

// The fields printed on a label, for telling whether an edit makes it stale.
struct TagPaintFields {
  std::string name;
  std::string ean;
  std::string brand;
  std::string internalCode;
  std::string price;
  std::string eslCode;
  std::string deviceType;
  std::string templateName;

  friend bool operator==(const TagPaintFields&, const TagPaintFields&) = default;
};

// The product as its label shows it: the price is the label's (priceOriginal, else price).
TagPaintFields paintFieldsOf(const lumaro::store::Product& product, const lumaro::store::EslTag* tag);
TagPaintFields paintFieldsOf(const ProductForm& form);
// Trimmed comparison; types normalised, template names normalised.
bool tagPaintFieldsChanged(const TagPaintFields& before, const TagPaintFields& after);
// The attributes (as JSON text, absent = {}) or the label's design id differ.
bool tagExtrasChanged(const lumaro::store::Product& product, const lumaro::store::EslTag* tag,
                      const ProductForm& form);

// What an edit does to `priceChangedAt`: a price back to the label's price
// drops a pending stamp; a new price stamps now; otherwise it stays.
enum class PriceStamp { keep, remove, stampNow };
PriceStamp priceStampFor(const lumaro::store::Product& product, std::string_view formPrice);

// The patch the edit dialog's save sends: name, EAN, price, the stamp, image
// (trimmed or empty), brand, internal code and attributes; cleared members null.
lumaro::store::ProductPatch editProductPatch(const lumaro::store::Product& product, const ProductForm& form,
                                             std::int64_t nowMs);

}  // namespace lumaro::workspace
