/*
 * Exercises the path a product takes from storage into an editable form and back out: picking the
 * fields from a design, reading their values, splitting them into members and attributes,
 * submitting, and judging whether the edit alters what a label shows. The fixtures are rebuilt on
 * each call, so a test may change its copy freely. They are tied to each other by the design id,
 * the product id and the ESL-35BWRY type, so altering one fixture shifts expectations in several
 * tests.
 */
#include "core/workspace/product_form.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace lumaro::workspace {
namespace {

using lumaro::store::EslTag;
using lumaro::store::InsertionOrderedMap;
using lumaro::store::Product;

// A default design with its own form (name, price and an attribute), a
// factory design without one, and a small type whose form has no price.
boost::json::array designs() {
  // Order matters here, because the field tests pick designs by index: 0 has a form, 1 has none.
  // The first two share a tag type and differ in role, which lets a lookup by type show which role
  // wins.
  return boost::json::parse(R"([
    {"id":"d-def","name":"Default 35","tagType":"ESL-35BWRY","role":"default",
     "form":{"fields":[{"id":"f1","key":"name","label":"Nome"},{"id":"f2","key":"price","label":"Prezzo"},
                       {"id":"f3","key":"origin","label":"Origine"}]}},
    {"id":"d-fac","name":"Factory 35","tagType":"ESL-35BWRY","role":"factory"},
    {"id":"d-small","name":"Small","tagType":"ESL-213BWRY","form":{"fields":[{"key":"name","label":"Nome"}]}}
  ])").as_array();
}

// Of the attributes, only origin is on the default design's form; kept and weight are there to
// show what happens to values the user never sees. The weight is a number so that tests notice if
// it turns into text. No image is set.
Product product() {
  Product p;
  p.id = "p1";
  p.name = std::string("Latte");
  p.ean = std::string("800");
  p.price = std::string("1,99 €");
  p.priceOriginal = std::string("1,99 €");
  p.brand = std::string("Alpi");
  p.internalCode = std::string("SKU-1");
  p.attributes = boost::json::parse(R"({"origin":"IT","kept":"yes","weight":500})").as_object();
  return p;
}

// The type, template name and design id all agree with the d-def design, so a form built from this
// tag starts out in step with it.
EslTag tag(std::string designId = "d-def") {
  EslTag t;
  t.id = std::string("t1");
  t.eslCode = std::string("1001");
  t.productId = std::string("p1");
  t.deviceType = std::string("ESL-35BWRY");
  t.templateName = std::string("Default 35");
  t.designTemplateId = designId;
  return t;
}

// Keeps the order of the fields, so comparing the result checks sequence as well as membership.
std::vector<std::string> keys(const std::vector<FormField>& fields) {
  std::vector<std::string> out;
  for (const auto& field : fields) out.push_back(field.key);
  return out;
}

TEST(ProductFormFields, FromTheDesignOrTheLegacyForm) {
  const auto list = designs();
  const std::vector<std::string> legacy{"brand", "name", "price", "ean", "sku"};
  EXPECT_EQ(keys(resolveFormFieldsFromTemplate(nullptr)), legacy);
  EXPECT_EQ(keys(resolveFormFieldsFromTemplate(&list[0].as_object())),
            (std::vector<std::string>{"name", "price", "origin"}));
  EXPECT_EQ(keys(resolveFormFieldsFromTemplate(&list[1].as_object())), legacy);
  // Each of these forms yields no usable field: an empty list, a list that is not an array, a form
  // that is not an object, and entries with a numeric key, a blank key or no object at all. All
  // must end in the legacy form.
  for (const char* form : {R"({"form":{"fields":[]}})", R"({"form":{"fields":"x"}})", R"({"form":7})",
                           R"({"form":{"fields":[{"key":5},{"key":"  "},3,null]}})"}) {
    const auto design = boost::json::parse(form).as_object();
    EXPECT_EQ(keys(resolveFormFieldsFromTemplate(&design)), legacy) << form;
  }
  // A key alone is enough for a field. The rest is derived from it: color gives the id fld_color,
  // the label color and the type text.
  const auto loose = boost::json::parse(R"({"form":{"fields":[{"key":"color"}]}})").as_object();
  const auto fields = resolveFormFieldsFromTemplate(&loose);
  ASSERT_EQ(fields.size(), 1U);
  EXPECT_EQ(fields[0], (FormField{"fld_color", "color", "color", "text"}));
  EXPECT_EQ(legacyFormFields()[3], (FormField{"fld_ean", "ean", "EAN / Bar Code", "text"}));
}

TEST(ProductFormFields, PriceFieldFoundAndDropped) {
  const auto legacy = legacyFormFields();
  EXPECT_TRUE(formHasPriceField(legacy));
  // Five legacy fields less the price leave four.
  const auto without = formFieldsWithoutPrice(legacy);
  EXPECT_FALSE(formHasPriceField(without));
  EXPECT_EQ(without.size(), 4U);
}

TEST(ProductFormValues, ReadFromTheProduct) {
  const Product p = product();
  // Both sku and internalCode read the same member, and the numeric weight comes back as the text
  // 500. A key found nowhere gives an empty string, not an error.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"name", "Latte"},  {"price", "1,99 €"}, {"ean", "800"},    {"brand", "Alpi"}, {"sku", "SKU-1"},
      {"internalCode", "SKU-1"}, {"origin", "IT"}, {"weight", "500"}, {"missing", ""}, {"priceUnit", ""}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(fieldValueFromProduct(p, key), expected) << key;
  // This product has neither a brand nor an attributes object, so both lookups must cope with an
  // absent optional.
  Product bare;
  bare.id = "p2";
  EXPECT_EQ(fieldValueFromProduct(bare, "brand"), "");
  EXPECT_EQ(fieldValueFromProduct(bare, "origin"), "");
}

TEST(ProductImage, BlankAndLegacyStockPhotoAreNoImage) {
  EXPECT_FALSE(hasProductImage(std::nullopt));
  EXPECT_FALSE(hasProductImage("  "));
  // The leading space proves that the value is trimmed before it is compared with the stock photo.
  EXPECT_FALSE(hasProductImage(std::string(" ") + std::string(LEGACY_DEFAULT_PRODUCT_IMG)));
  EXPECT_TRUE(hasProductImage("https://cdn.example/p.jpg"));
}

TEST(SplitFormToProduct, TrimsAndSeparatesAttributes) {
  InsertionOrderedMap<std::string> values;
  values.insertOrAssign("name", " Latte ");
  values.insertOrAssign("price", "2,10");
  values.insertOrAssign("brand", "  ");
  values.insertOrAssign("sku", "");
  values.insertOrAssign("internalCode", " IC ");
  values.insertOrAssign("origin", " IT ");
  values.insertOrAssign("empty", "   ");
  // Absent and blank inputs end differently by member: the missing ean becomes an empty string,
  // while the blank brand becomes nullopt. The empty sku gives way to internalCode, trimmed to IC.
  const auto split = splitFormToProduct(values);
  EXPECT_EQ(split.name, "Latte");
  EXPECT_EQ(split.ean, "");
  EXPECT_EQ(split.price, "2,10");
  EXPECT_EQ(split.brand, std::nullopt);
  EXPECT_EQ(split.internalCode, "IC");
  EXPECT_EQ(split.attributes, boost::json::parse(R"({"origin":"IT"})").as_object());

  values.insertOrAssign("sku", "S1");
  EXPECT_EQ(splitFormToProduct(values).internalCode, "S1");  // sku comes first
  // With origin emptied no attribute has text left, and the result is nullopt rather than an empty
  // object.
  values.insertOrAssign("origin", "");
  EXPECT_EQ(splitFormToProduct(values).attributes, std::nullopt);
}

TEST(SplitFormToProduct, KeepsPreviousAttributesTheFormDoesNotShow) {
  // One entry per rule: origin is on the form, so the form decides; kept and weight are hidden and
  // survive, the number unchanged; blank holds only a space and is dropped; ean is dropped because
  // that key belongs to a product member.
  const auto previous = boost::json::parse(R"({"origin":"IT","kept":"yes","weight":500,"blank":" ","ean":"x"})").as_object();
  InsertionOrderedMap<std::string> values;
  values.insertOrAssign("name", "Latte");
  values.insertOrAssign("origin", "");  // shown and emptied by the user: dropped
  const auto split = splitFormToProduct(values, {std::vector<std::string>{"name", "origin"}, &previous});
  EXPECT_EQ(split.attributes, boost::json::parse(R"({"kept":"yes","weight":500})").as_object());
}

TEST(ProductFieldBag, AttributesReplaceMembersOfTheSameKey) {
  auto form = emptyProductForm("rep-a");
  form.name = "Latte";
  form.internalCode = "IC";
  form.attributes["origin"] = "IT";
  // This key collides with the brand member, which the form leaves unset, and the attribute's
  // value must be the one found in the bag.
  form.attributes["brand"] = "From attribute";
  const auto bag = productFieldBag(form);
  EXPECT_EQ(*bag.find("sku"), "IC");
  EXPECT_EQ(*bag.find("internalCode"), "IC");
  EXPECT_EQ(*bag.find("brand"), "From attribute");
  EXPECT_EQ(*bag.find("origin"), "IT");
}

TEST(FormFromProduct, FollowsTheLabelsDesign) {
  const auto list = designs();
  const Product p = product();
  const EslTag t = tag();
  const auto form = formFromProduct(p, &t, "rep-a", "Latticini", list);
  // The form holds the bare amount: 1,99 € is stored, 1,99 is edited. Submitting puts the unit
  // back.
  EXPECT_EQ(form.price, "1,99");
  EXPECT_EQ(form.eslCode, "1001");
  EXPECT_EQ(form.designTemplateId, "d-def");
  EXPECT_EQ(form.templateName, "Default 35");
  EXPECT_EQ(form.repartoLabel, "Latticini");
  // Only the design's non-member keys become attribute entries.
  EXPECT_EQ(form.attributes, boost::json::parse(R"({"origin":"IT"})").as_object());
  EXPECT_EQ(form.img, std::nullopt);

  // Without a tag the type falls back to ESL-35BWRY. Two designs have that type, and the one with
  // the default role is chosen over the factory one.
  const auto untagged = formFromProduct(p, nullptr, "rep-a", "Latticini", list);
  EXPECT_EQ(untagged.deviceType, "ESL-35BWRY");
  EXPECT_EQ(untagged.designTemplateId, "d-def");  // the type's operational design
  EXPECT_EQ(untagged.eslCode, "");

  const auto noDesigns = formFromProduct(p, &t, "rep-a", "Latticini", boost::json::array());
  EXPECT_EQ(noDesigns.templateName, "Default 35");  // the tag's template
  EXPECT_EQ(noDesigns.designTemplateId, "d-def");   // the tag's design id
  EXPECT_TRUE(noDesigns.attributes.empty());        // legacy form: no attribute keys
}

TEST(SubmitForm, AddDerivesPriceTemplateAndDesign) {
  const auto list = designs();
  auto form = emptyProductForm("rep-a");
  form.name = " Pane ";
  form.price = "1,5";
  form.eslCode = " 2002 ";
  // An empty type is filled in first, and the template and design then follow from it.
  form.deviceType = "";
  form.attributes["origin"] = " IT ";
  const auto added = submitAddForm(form, list);
  EXPECT_EQ(added.name, "Pane");
  // Only the unit is added; the decimals are not padded, so 1,5 becomes 1,5 € and not 1,50 €.
  EXPECT_EQ(added.price, "1,5 €");
  EXPECT_EQ(added.eslCode, "2002");
  EXPECT_EQ(added.deviceType, "ESL-35BWRY");
  EXPECT_EQ(added.templateName, "Default 35");
  EXPECT_EQ(added.designTemplateId, "d-def");
  EXPECT_EQ(added.attributes, boost::json::parse(R"({"origin":"IT"})").as_object());

  form.designTemplateId = "d-small";  // an existing design wins over the type's
  form.templateName = " Mine ";
  EXPECT_EQ(submitAddForm(form, list).templateName, "Small");
  // Neither the id nor the type matches a design now, so the form's own values stand: the typed
  // template name, trimmed, and the id as given.
  form.designTemplateId = "gone";
  form.deviceType = "UNKNOWN";
  const auto fallback = submitAddForm(form, list);
  EXPECT_EQ(fallback.templateName, "Mine");
  EXPECT_EQ(fallback.designTemplateId, "gone");
}

TEST(SubmitForm, EditKeepsHiddenAttributesAndTheImage) {
  const auto list = designs();
  Product p = product();
  p.img = std::string("https://cdn.example/latte.jpg");
  const EslTag t = tag();
  auto form = formFromProduct(p, &t, "rep-a", "Latticini", list);
  // Emptying a field the form shows removes that attribute, whereas kept and weight, which it does
  // not show, are carried over from the product.
  form.attributes["origin"] = "";
  const auto edited = submitEditForm(form, p, list);
  EXPECT_EQ(edited.attributes, boost::json::parse(R"({"kept":"yes","weight":500})").as_object());
  EXPECT_EQ(edited.img, "https://cdn.example/latte.jpg");
  form.img = " https://cdn.example/new.jpg ";
  EXPECT_EQ(submitEditForm(form, p, list).img, "https://cdn.example/new.jpg");
}

TEST(LabelStaleness, PaintFieldsExtrasAndThePriceStamp) {
  const auto list = designs();
  const Product p = product();
  const EslTag t = tag();
  const auto base = formFromProduct(p, &t, "rep-a", "Latticini", list);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(ProductForm&);
    bool paint;
    bool extras;
  };
  const Case cases[] = {
      {"nothing", [](ProductForm&) {}, false, false},
      {"department only", [](ProductForm& f) { f.repartoId = "rep-b"; }, false, false},
      {"blank around the name", [](ProductForm& f) { f.name = " Latte "; }, false, false},
      {"name", [](ProductForm& f) { f.name = "Latte intero"; }, true, false},
      {"price", [](ProductForm& f) { f.price = "2,49 €"; }, true, false},
      {"code", [](ProductForm& f) { f.eslCode = "1002"; }, true, false},
      {"blank type is the default", [](ProductForm& f) { f.deviceType = " "; }, false, false},
      {"legacy template name", [](ProductForm& f) { f.templateName = "Quendel Design"; }, true, false},
      {"attribute", [](ProductForm& f) { f.attributes["origin"] = "FR"; }, false, true},
      {"design", [](ProductForm& f) { f.designTemplateId = "d-fac"; }, false, true},
  };
  // The form from the product shows only the design's attributes: start from the product's own.
  for (const auto& c : cases) {
    // A fresh copy per case keeps one edit from leaking into the next.
    ProductForm form = base;
    // The base form holds 1,99 without the unit, so the product's own text is put back before
    // comparing.
    form.price = "1,99 €";
    form.attributes = *p.attributes;
    c.edit(form);
    EXPECT_EQ(tagPaintFieldsChanged(paintFieldsOf(p, &t), paintFieldsOf(form)), c.paint) << c.what;
    EXPECT_EQ(tagExtrasChanged(p, &t, form), c.extras) << c.what;
  }

  // Stands for a product whose price has already been changed: price is 2,49 € while priceOriginal
  // is still 1,99 €.
  Product pending = p;
  pending.price = std::string("2,49 €");
  // The same new price gives different answers: 1,99 € leaves p as it is, but takes pending back
  // to its original, so the stamp goes. Moving p to 2,49 € is a new change and is stamped.
  EXPECT_EQ(priceStampFor(p, "1,99 €"), PriceStamp::keep);
  EXPECT_EQ(priceStampFor(pending, "1,99 €"), PriceStamp::remove);
  EXPECT_EQ(priceStampFor(p, "2,49 €"), PriceStamp::stampNow);
}

TEST(EditProductPatch, ClearsEmptiedMembers) {
  const Product p = product();
  auto form = emptyProductForm("rep-a");
  form.name = "Latte";
  form.ean = "800";
  form.price = "2,49 €";
  // The time is passed in as milliseconds since the Unix epoch, which keeps the expected stamp
  // fixed.
  const auto patch = editProductPatch(p, form, 1767225600000);
  EXPECT_EQ(patch.at("price"), "2,49 €");
  EXPECT_EQ(patch.at("priceChangedAt"), "2026-01-01T00:00:00.000Z");
  // These members are set on the product but empty in the form; an explicit null in the patch
  // marks them as cleared. The image uses an empty string instead.
  EXPECT_TRUE(patch.at("brand").is_null());
  EXPECT_TRUE(patch.at("internalCode").is_null());
  EXPECT_TRUE(patch.at("attributes").is_null());
  EXPECT_EQ(patch.at("img"), "");
}

}  // namespace
}  // namespace lumaro::workspace
