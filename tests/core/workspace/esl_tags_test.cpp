// The label rules of the workspace: new labels, the design a label shows,
// free labels in natural order, product departments, the list's type and
// design edits and the assign-tags mode's memory.
#include "core/workspace/esl_tags.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace lumaro::workspace {
namespace {

// Code, product and type may each be absent, and absent is kept apart from blank: the free-label
// test uses both a "  " code and a missing one.
store::EslTag tag(std::string id, std::optional<std::string> code, std::optional<std::string> productId,
                  std::optional<std::string> type = std::nullopt) {
  store::EslTag t;
  t.id = id;
  t.eslCode = code;
  t.productId = productId;
  t.deviceType = type;
  return t;
}

// Reads the code without checking that it is there, so it is only for lists whose labels all have
// one, such as the result of unusedTagsOfType.
std::vector<std::string> codesOf(const std::vector<store::EslTag>& tags) {
  std::vector<std::string> codes;
  for (const auto& t : tags) codes.emplace_back(*t.eslCode);
  return codes;
}

// The factory design stands before the default one, so picking d35p shows that the role decided
// and not the position. The tests hold pointers into this array, which therefore has to outlive
// them and stay unchanged.
const boost::json::array DESIGNS = boost::json::parse(R"([
  {"id":"d35f","name":"ESL-35 Factory","tagType":"ESL-35BWRY","role":"factory","layoutKey":"basic"},
  {"id":"d35p","name":"ESL-35 Product","tagType":"ESL-35BWRY","role":"default","layoutKey":"product"},
  {"id":"d35x","name":"ESL-35 Promo","tagType":"ESL-35BWRY","role":"custom"},
  {"id":"d213","name":"Piccolo","tagType":"ESL-213BWRY","role":"custom","layoutKey":"small"}
])").as_array();

TEST(BuildEslTag, TrimmedWithDefaults) {
  // The type is trimmed, and the blank design name is replaced by "ESL-35 Product" although the
  // type is ESL-213BWRY: the default name does not follow the type.
  const auto built = buildEslTag("  1002 ", {" ESL-213BWRY ", "  "}, 1'700'000'000'000);
  EXPECT_TRUE(std::string_view(*built.id).starts_with("tag-")) << std::string_view(*built.id);
  EXPECT_EQ(*built.eslCode, "1002");
  EXPECT_FALSE(built.productId);
  EXPECT_EQ(*built.deviceType, "ESL-213BWRY");
  EXPECT_EQ(*built.templateName, "ESL-35 Product");
  // A blank code is kept as an empty text and not refused, so a caller that needs a code has to
  // check for it.
  const auto empty = buildEslTag("", {}, 1);
  EXPECT_EQ(*empty.eslCode, "");
  EXPECT_EQ(*empty.deviceType, "ESL-35BWRY");
}

TEST(ResolveDesignTemplateId, OwnThenNamedThenOperationalThenFirst) {
  const auto of35 = store::designsForDeviceType(DESIGNS, "ESL-35BWRY");
  const auto of213 = store::designsForDeviceType(DESIGNS, "ESL-213BWRY");
  // The label's own design id wins even when the listed designs are those of another type: d35x is
  // returned against the ESL-213BWRY list.
  auto own = tag("t", "1", std::nullopt);
  own.designTemplateId = "d35x";
  // A design name is looked up among all designs, not just the listed ones, so "Piccolo" gives
  // d213 while only ESL-35BWRY designs are listed.
  auto named = tag("t", "1", std::nullopt);
  named.templateName = "Piccolo";
  // A name that matches no design falls through to the listed type: d35p for ESL-35BWRY, and its
  // single design d213 for ESL-213BWRY. With nothing listed the result is an empty id.
  auto neither = tag("t", "1", std::nullopt);
  neither.templateName = "Sconosciuto";
  // The label is held by reference, so own, named and neither must live as long as the table.
  struct Case {
    const store::EslTag& t;
    std::vector<const boost::json::object*> listed;
    const char* id;
  };
  const boost::json::array lonely = boost::json::parse(R"([{"id":"solo","tagType":"Z"}])").as_array();
  const std::vector<const boost::json::object*> noDesigns;
  const Case cases[] = {
      {own, of213, "d35x"},
      {named, of35, "d213"},
      {neither, of35, "d35p"},
      {neither, of213, "d213"},
      {neither, noDesigns, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveDesignTemplateId(c.t, c.listed, DESIGNS), c.id);
  // A listed design whose type has no operational design among all: the first listed one.
  const std::vector<const boost::json::object*> soloList{&lonely[0].as_object()};
  EXPECT_EQ(resolveDesignTemplateId(neither, soloList, DESIGNS), "solo");
}

TEST(NaturalOrder, DigitRunsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // Digit runs compare by value: "A2" comes before "A10", and the leading zeros of "007" do not
  // count. The twenty nines exceed 64 bits and must still be greater than 1, so a run cannot
  // simply be read into an integer. A text that is the start of another comes first, and equal
  // texts are not less than each other, as sorting requires.
  const Case cases[] = {
      {"1", "2", true},      {"2", "10", true},        {"10", "2", false},     {"A2", "A10", true},
      {"A10", "A2", false},  {"007", "8", true},       {"ESL-9", "ESL-10", true}, {"a", "b", true},
      {"a", "a1", true},     {"a1", "a", false},       {"x", "x", false},      {"99999999999999999999", "1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(UnusedTagsOfType, FreeOrMineOfTheTypeInNaturalOrder) {
  const std::vector<store::EslTag> tags{
      tag("a", "2", std::nullopt),         tag("b", "10", std::nullopt),  tag("c", "1", std::nullopt),
      tag("d", "5", "other"),              tag("e", "3", "mine"),         tag("f", "  ", std::nullopt),
      tag("g", "4", std::nullopt, "ESL-213BWRY"), tag("h", std::nullopt, std::nullopt),
      tag("i", "6", std::nullopt, " ESL-35BWRY "),
  };
  // A blank type asks for ESL-35BWRY, which also takes in labels without a type and the padded one
  // with code 6. Code 5 belongs to another product, 3 to this one; the blank and missing codes are
  // left out because there is nothing to choose. 10 ends up last because the order is natural.
  EXPECT_EQ(codesOf(unusedTagsOfType(tags, "", "mine")), (std::vector<std::string>{"1", "2", "3", "6", "10"}));
  // For a product without labels, 3 is no longer "mine" and drops out.
  EXPECT_EQ(codesOf(unusedTagsOfType(tags, "ESL-35BWRY", "nobody")), (std::vector<std::string>{"1", "2", "6", "10"}));
  EXPECT_EQ(codesOf(unusedTagsOfType(tags, "ESL-213BWRY", "mine")), (std::vector<std::string>{"4"}));
  EXPECT_TRUE(unusedTagsOfType(tags, "X", "mine").empty());
}

TEST(ProductRepartoMap, LabelAndIconWithFallbacks) {
  store::ProductsByReparto byReparto;
  const auto product = [](std::string id) {
    store::Product p;
    p.id = std::move(id);
    return std::make_shared<const store::Product>(p);
  };
  byReparto.insertOrAssign("rep-a", std::make_shared<const store::ProductList>(store::ProductList{product("p1"), product("p2")}));
  byReparto.insertOrAssign("rep-b", std::make_shared<const store::ProductList>(store::ProductList{product("p3")}));
  // Products without a department are filed under the empty id, which can have a department entry
  // of its own, as the second one below does.
  byReparto.insertOrAssign("", std::make_shared<const store::ProductList>(store::ProductList{product("p4")}));
  std::vector<store::Reparto> repartos(2);
  repartos[0].id = "rep-a";
  repartos[0].label = "Frutta";
  repartos[0].icon = " 🍎 ";
  repartos[1].id = "";
  repartos[1].label = "Nessun reparto";
  repartos[1].icon = "  ";
  const auto map = buildProductRepartoMap(byReparto, repartos);
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(map.at("p1"), (ProductReparto{"rep-a", "Frutta", "🍎"}));
  EXPECT_EQ(map.at("p2"), (ProductReparto{"rep-a", "Frutta", "🍎"}));
  // No department entry exists for rep-b, so its id serves as the label and the box as the icon.
  EXPECT_EQ(map.at("p3"), (ProductReparto{"rep-b", "rep-b", "📦"}));
  // The entry for the empty id gives the label, but its icon is blank and is replaced by the box.
  EXPECT_EQ(map.at("p4"), (ProductReparto{"", "Nessun reparto", "📦"}));
}

TEST(EffectiveDeviceType, LabelThenRowChoiceThenPreference) {
  store::Product product;
  product.preferredDeviceType = "ESL-213BWRY";
  // The label's type is blank, not absent, and the label still decides: the result is the default
  // ESL-35BWRY, not the row's X or the product's preference.
  const auto bound = tag("t", "1", "p", " ");
  EXPECT_EQ(effectiveDeviceType(&bound, "X", &product), "ESL-35BWRY");
  EXPECT_EQ(effectiveDeviceType(nullptr, " X ", &product), "X");
  EXPECT_EQ(effectiveDeviceType(nullptr, std::nullopt, &product), "ESL-213BWRY");
  EXPECT_EQ(effectiveDeviceType(nullptr, std::nullopt, nullptr), "ESL-35BWRY");
}

TEST(PriceTypes, OptionsAndNormalisation) {
  EXPECT_EQ(PRODUCT_PRICE_TYPE_OPTIONS[0].value, "default");
  EXPECT_EQ(PRODUCT_PRICE_TYPE_OPTIONS[0].label, "Predefinito");
  EXPECT_EQ(PRODUCT_PRICE_TYPE_OPTIONS[1].value, "promo");
  EXPECT_EQ(PRODUCT_PRICE_TYPE_OPTIONS[1].label, "Promo");
}

TEST(ListDeviceTypeChange, PreferenceAndUnbinding) {
  store::Product product;
  const auto of35 = tag("t35", "1", "p", "ESL-35BWRY");
  const auto blank = tag("tb", "2", "p");
  // The members of the change are the resulting type, the preference to store if it differs from
  // the present one, and the id of the label to unbind if its type no longer fits.
  struct Case {
    std::optional<std::string> preferred;
    const store::EslTag* bound;
    const char* type;
    DeviceTypeChange change;
  };
  // Preference and label are judged separately. In the second case the preference is already
  // ESL-213BWRY, so none is written, but the ESL-35BWRY label is still unbound. In the fourth, the
  // blank choice and the label without a type both mean ESL-35BWRY, so nothing is left to change.
  const Case cases[] = {
      {std::nullopt, &of35, "ESL-213BWRY", {"ESL-213BWRY", "ESL-213BWRY", "t35"}},
      {"ESL-213BWRY", &of35, " ESL-213BWRY ", {"ESL-213BWRY", std::nullopt, "t35"}},
      {std::nullopt, &of35, "ESL-35BWRY", {"ESL-35BWRY", "ESL-35BWRY", std::nullopt}},
      {"ESL-35BWRY", &blank, "", {"ESL-35BWRY", std::nullopt, std::nullopt}},
      {std::nullopt, nullptr, "X", {"X", "X", std::nullopt}},
  };
  for (const auto& c : cases) {
    product.preferredDeviceType = c.preferred;
    EXPECT_EQ(listDeviceTypeChange(product, c.bound, c.type), c.change) << c.type;
  }
}

TEST(ListTemplateChange, OnlyADesignOfTheLabelsTypeThatItDoesNotShowYet) {
  auto bound = tag("t", "1", "p");
  EXPECT_EQ(listTemplateChange(nullptr, DESIGNS, "d35p"), std::nullopt);
  EXPECT_EQ(listTemplateChange(&bound, DESIGNS, "d213"), std::nullopt);  // another type's design
  EXPECT_EQ(listTemplateChange(&bound, DESIGNS, "missing"), std::nullopt);
  const auto patch = listTemplateChange(&bound, DESIGNS, "d35p");
  ASSERT_TRUE(patch);
  EXPECT_EQ(*patch, (store::TagPatch{{"designTemplateId", "d35p"}, {"layoutKey", "product"}, {"template", "ESL-35 Product"}}));
  const auto withoutLayout = listTemplateChange(&bound, DESIGNS, "d35x");
  ASSERT_TRUE(withoutLayout);
  // The design has no layout key, and the patch says so with an explicit null instead of leaving
  // the member out.
  EXPECT_TRUE(withoutLayout->at("layoutKey").is_null());
  // Once the label has d35p as its own design, choosing it again gives no patch, so no needless
  // edit is made.
  bound.designTemplateId = "d35p";
  EXPECT_EQ(listTemplateChange(&bound, DESIGNS, "d35p"), std::nullopt);
}

TEST(DeviceCodeChange, ANewCodeMarksTheLabel) {
  const auto bound = tag("t", "1002", "p");
  // Codes are compared after trimming, so " 1002 " is the same code. Without a label, a code that
  // is not blank counts as new; a blank one does not mark the label.
  EXPECT_TRUE(deviceCodeChangeMarksLabel("1003", &bound));
  EXPECT_TRUE(deviceCodeChangeMarksLabel(" 1003 ", nullptr));
  EXPECT_FALSE(deviceCodeChangeMarksLabel(" 1002 ", &bound));
  EXPECT_FALSE(deviceCodeChangeMarksLabel("  ", &bound));
}

TEST(AssignTagsMemory, ChangesAndWhatACancelSends) {
  auto t1 = tag("t1", "A", "p1");
  t1.designTemplateId = "d35p";
  const auto t2 = tag("t2", "B", std::nullopt);
  const auto t3 = tag("t3", "C", "p3");
  // The memory is taken before the edits and compared by label id later, so the labels may come
  // back in another order or number.
  const auto remembered = rememberBindings(std::vector<store::EslTag>{t1, t2, t3});
  EXPECT_FALSE(hasAssignTagsChanges(remembered, std::vector<store::EslTag>{t1, t2, t3}));

  // t1 moved to p2 and lost its design, t2 bound, t3 deleted, t4 new and bound, t5 new and free.
  auto moved = tag("t1", "A", "p2");
  auto bound = tag("t2", "B", "p1");
  const auto fresh = tag("t4", "D", "p3");
  const auto freeNew = tag("t5", "E", std::nullopt);
  const std::vector<store::EslTag> now{moved, bound, fresh, freeNew};
  EXPECT_TRUE(hasAssignTagsChanges(remembered, now));
  // Only what still exists can be put back: t3 was deleted and gets no operation, and t5 is new
  // but free, so it has nothing to undo.
  const auto ops = assignTagsRestoreOps(remembered, now);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].tagId, "t1");
  // A label that was remembered gets all its members back, with null for those it did not have.
  // Restoring the product alone would leave t1 without its design d35p.
  EXPECT_EQ(ops[0].patch, (store::TagPatch{{"productId", "p1"},
                                           {"eslCode", "A"},
                                           {"deviceType", nullptr},
                                           {"template", nullptr},
                                           {"designTemplateId", "d35p"},
                                           {"layoutKey", nullptr}}));
  EXPECT_EQ(ops[1].tagId, "t2");
  EXPECT_TRUE(ops[1].patch.at("productId").is_null());
  EXPECT_EQ(ops[2].tagId, "t4");
  // t4 has no earlier state to return to, so only its binding is removed.
  EXPECT_EQ(ops[2].patch, (store::TagPatch{{"productId", nullptr}}));

  // Only a free new label: no change.
  EXPECT_FALSE(hasAssignTagsChanges(remembered, std::vector<store::EslTag>{t1, t2, t3, freeNew}));
}

TEST(AssignButton, LeavesOnlyWithoutChanges) {
  // The first argument tells whether the mode is on, the second whether there are changes. Changes
  // matter only while the mode is on, where they keep the button from leaving it.
  EXPECT_EQ(assignButtonAction(false, false), AssignButtonAction::Enter);
  EXPECT_EQ(assignButtonAction(false, true), AssignButtonAction::Enter);
  EXPECT_EQ(assignButtonAction(true, false), AssignButtonAction::Leave);
  EXPECT_EQ(assignButtonAction(true, true), AssignButtonAction::Nothing);
}

}  // namespace
}  // namespace lumaro::workspace
