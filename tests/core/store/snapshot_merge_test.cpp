// The three-way merge after a refused save: base is the shop, local and fresh
// are the shop changed by the user and by the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <random>
#include <sstream>

#include "core/store/apply_ops.h"
#include "core/store/snapshot_merge.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace fixtures;
using Texts = std::vector<std::string>;

// What the report lists as taken from the service when the user changed no whole field. Reports
// are compared as ordered lists, so the order here counts.
const Texts ALL_REMOTE = {"plan", "repartos", "storeName", "storePlan", "storeAvatarUrl"};

// Both lists of operations start from the same shop, so neither side sees what the other did. The
// name also becomes the test's name and must be a valid one.
struct MergeCase {
  std::string name;
  std::string localOps;
  std::string freshOps;
  std::map<std::string, std::string> changes;  // merged against the shop
  // In order: the whole fields kept from local, those taken from the service, then the ids of the
  // products and of the labels whose local change was applied again.
  MergeReport report;
};

// Lets a failing test show the case's name in place of the raw bytes of the struct.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

class MergeAfterConflict : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeAfterConflict, KeepsLocalEditsOverTheServicesCopy) {
  const StoreSnapshot base = snapshotFrom(SHOP);
  // The two sides and the merge get three different times, so the last check can tell that
  // updatedAt is the time of the merge and not one carried over from a side.
  const StoreSnapshot local = applySnapshotOpsLocal(base, opsFrom(GetParam().localOps), NOW_MS - 2);
  const StoreSnapshot fresh = applySnapshotOpsLocal(base, opsFrom(GetParam().freshOps), NOW_MS - 1);
  const auto merged = mergeSnapshotAfterConflict(&base, local, fresh, NOW_MS);
  expectChanges(base, merged.snapshot, GetParam().changes);
  EXPECT_EQ(merged.report, GetParam().report) << boost::json::serialize(mergeReportToJson(merged.report));
  EXPECT_EQ(merged.snapshot.updatedAt, NOW_ISO);
}

// Parts are merged separately: p1, edited locally, comes back after p2, but its label stays
// unbound and its queue entry gone, since the user changed neither. A local deletion holds only
// while the service's item still equals the base: p2 goes when untouched and stays when its price
// became 2,20 €. templateId is not a whole field, so 815 stands against the local 12. A dissolved
// department does not return, and its p3 is found under "".
INSTANTIATE_TEST_SUITE_P(
    Table, MergeAfterConflict,
    ::testing::Values(
        MergeCase{"EditedLocallyDeletedRemotelyComesBackAfterTheServicesProducts",
                  R"([{"op":"patchProduct","productId":"p1","patch":{"name":"MELE ROSSE"}}])",
                  R"([{"op":"deleteProduct","productId":"p1"}])",
                  {{"catalogue", R"({"":["p0"],"frutta":["p2","p1"],"pane":["p3"]})"},
                   {"product:p1", R"({"id":"p1","name":"MELE ROSSE","ean":"801","price":"2,49 €","brand":"Val","priceOriginal":"2,49 €"})"},
                   {"tags", "t1>- t2>- t3>p3"},
                   {"tag:t1", R"({"id":"t1","eslCode":"E1","productId":null,"deviceType":"ESL-35BWRY","template":"ESL-35 Product"})"},
                   {"queue", "p3=120"}},
                  {{}, ALL_REMOTE, {"p1"}, {}}},
        MergeCase{"DeletedLocallyAndUnchangedRemotelyGoes",
                  R"([{"op":"deleteProduct","productId":"p2"}])",
                  R"([{"op":"patchProduct","productId":"p0","patch":{"price":"0,60 €"}}])",
                  {{"catalogue", R"({"":["p0"],"frutta":["p1"],"pane":["p3"]})"},
                   {"product:p2", "none"},
                   {"product:p0", R"({"id":"p0","name":"SALE","ean":"800","price":"0,60 €","priceOriginal":"0,50 €"})"}},
                  {{}, ALL_REMOTE, {"p2"}, {}}},
        MergeCase{"DeletedLocallyButEditedRemotelyStaysAsTheServiceHasIt",
                  R"([{"op":"deleteProduct","productId":"p2"}])",
                  R"([{"op":"patchProduct","productId":"p2","patch":{"price":"2,20 €"}}])",
                  {{"product:p2", R"({"id":"p2","name":"PERE","ean":"802","price":"2,20 €","priceOriginal":"1,99 €"})"}},
                  {{}, ALL_REMOTE, {}, {}}},
        MergeCase{"QueueEntryRemovedLocallyGoesAndOneSetRemotelyStays",
                  R"([{"op":"dequeuePrice","productId":"p1"}])",
                  R"([{"op":"enqueuePrice","productId":"p2","cents":300}])",
                  {{"queue", "p3=120 p2=300"}},
                  {{}, ALL_REMOTE, {}, {}}},
        MergeCase{"WholeFieldsChangedLocallyWinOthersStayRemote",
                  R"([{"op":"updateStoreInfo","patch":{"storeName":"Nuova","templateId":12}}])",
                  R"([{"op":"updateStoreInfo","patch":{"storeName":"Remota","storePlan":"Remoto","templateId":815}},
                      {"op":"updateReparto","repartoId":"pane","patch":{"label":"Forno"}}])",
                  {{"info", "Nuova|Remoto|https://img.example/logo.png|815"},
                   {"repartos", R"([{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"},{"id":"pane","label":"Forno","icon":"🥖"}])"},
                   {"plan", R"({"planWidth":960,"planHeight":640,"doors":[],"gondolas":[{"id":"g1","repartoId":"frutta","label":"Frutta","icon":"🍎"},{"id":"g2","repartoId":"pane","label":"Forno","icon":"🥖"},{"id":"g3","repartoId":"frutta"}]})"}},
                  {{"storeName"}, {"plan", "repartos", "storePlan", "storeAvatarUrl"}, {}, {}}},
        MergeCase{"LabelsMergeByIdLikeProducts",
                  R"([{"op":"assignEslTag","tagId":"t2","productId":"p2"},{"op":"addEslTag","tag":{"id":"t4","eslCode":"E4"}}])",
                  R"([{"op":"updateEslTag","tagId":"t3","patch":{"eslCode":"E3"}},{"op":"deleteEslTag","tagId":"t1"}])",
                  {{"tags", "t2>p2 t3>p3 t4>-"},
                   {"tag:t1", "none"},
                   {"tag:t2", R"({"id":"t2","eslCode":"E2","productId":"p2","deviceType":"ESL-29BWR","template":"Promo 29","designTemplateId":"d29c","layoutKey":"promo"})"},
                   {"tag:t3", R"({"id":"t3","eslCode":"E3","productId":"p3"})"},
                   {"tag:t4", R"({"id":"t4","eslCode":"E4","productId":null})"}},
                  {{}, ALL_REMOTE, {}, {"t2", "t4"}}},
        MergeCase{"ADepartmentTheServiceDissolvedStaysGoneLocalNewOnesStay",
                  R"([{"op":"addProduct","repartoId":"bibite","product":{"id":"p9","name":"COLA"}}])",
                  R"([{"op":"deleteReparto","repartoId":"pane"}])",
                  {{"catalogue", R"({"":["p0","p3"],"frutta":["p1","p2"],"bibite":["p9"]})"},
                   {"product:p9", R"({"id":"p9","name":"COLA"})"},
                   {"repartos", R"([{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"}])"},
                   {"plan", R"({"planWidth":960,"planHeight":640,"doors":[],"gondolas":[{"id":"g1","repartoId":"frutta","label":"Frutta","icon":"🍎"},{"id":"g2","repartoId":"","label":"g2","icon":"🥖"},{"id":"g3","repartoId":"frutta"}]})"}},
                  {{}, ALL_REMOTE, {"p9"}, {}}}),
    [](const auto& info) { return info.param.name; });

// With no base there is nothing to compare local with, so each of its items and whole fields wins,
// even those the user never touched. That is why the name is "Bottega" again although only the
// service changed it.
TEST(MergeAfterConflict, WithoutABaseEveryLocalItemAndFieldCountsAsChanged) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  const StoreSnapshot local = applySnapshotOpsLocal(shop, opsFrom(R"([{"op":"patchProduct","productId":"p1","patch":{"name":"X"}}])"), NOW_MS);
  const StoreSnapshot fresh = applySnapshotOpsLocal(
      shop, opsFrom(R"([{"op":"deleteProduct","productId":"p2"},{"op":"updateStoreInfo","patch":{"storeName":"Remota","templateId":815}},
                       {"op":"addProduct","repartoId":"pane","product":{"id":"p8"}}])"),
      NOW_MS);
  const auto merged = mergeSnapshotAfterConflict(nullptr, local, fresh, NOW_MS);
  // Nothing can be seen as deleted: p2 comes back; the service's p8 stays.
  EXPECT_EQ(catalogueView(merged.snapshot), R"({"":["p0"],"frutta":["p1","p2"],"pane":["p3","p8"]})");
  EXPECT_EQ(productView(merged.snapshot, "p1"), productView(local, "p1"));
  EXPECT_EQ(merged.snapshot.storeName, "Bottega");
  EXPECT_EQ(merged.snapshot.templateId, 815);  // not a whole field: the service's
  EXPECT_EQ(queueView(merged.snapshot), "p1=249 p3=120");
  // All five whole fields are listed as local and none as remote. The ids include items that are
  // equal on both sides, such as p3 and the three labels, because equality with fresh is not what
  // decides.
  EXPECT_EQ(merged.report, (MergeReport{ALL_REMOTE, {}, {"p0", "p1", "p2", "p3"}, {"t1", "t2", "t3"}}));
}

// ---------------------------------------------------------------- the pieces

TEST(SameJson, ComparesTextIncludingMemberOrder) {
  const auto same = [](std::string_view a, std::string_view b) { return sameJson(boost::json::parse(a), boost::json::parse(b)); };
  // 1 and 1.0 are parsed into different kinds of number but count as the same value.
  EXPECT_TRUE(same(R"({"a":1,"b":[1,"x",null,true]})", R"({"a":1.0,"b":[1,"x",null,true]})"));
  // Member order counts here, unlike in the == of Boost.JSON objects, so the two cannot be
  // exchanged.
  EXPECT_FALSE(same(R"({"a":1,"b":2})", R"({"b":2,"a":1})"));
  // A member that is null is not the same as a member that is absent.
  EXPECT_FALSE(same(R"({"a":1})", R"({"a":1,"b":null})"));
  EXPECT_FALSE(same(R"([1,2])", R"([1,2,3])"));
  EXPECT_FALSE(same(R"("1")", "1"));
  EXPECT_FALSE(same("true", "false"));
  EXPECT_TRUE(same("null", "null"));

  // The same rule must reach into a product: its attributes hold equal pairs in another order and
  // so make it different.
  Product a{.id = "p", .name = "A"};
  a.attributes = boost::json::parse(R"({"x":"1","y":"2"})").as_object();
  Product b = a;
  b.attributes = boost::json::parse(R"({"y":"2","x":"1"})").as_object();
  EXPECT_FALSE(sameJson(a, b));
  b.attributes = a.attributes;
  EXPECT_TRUE(sameJson(a, b));
}

// tags[1] has no id and is left out. The second "a" takes over the entry of the first but keeps
// its place before "b", so four labels give two entries.
TEST(IndexById, DropsItemsWithoutIdAndLetsALaterDuplicateReplaceInPlace) {
  std::vector<EslTag> tags(4);
  tags[0].id = "a";
  tags[0].eslCode = "1";
  tags[2].id = "b";
  tags[3].id = "a";
  tags[3].eslCode = "2";
  const auto index = indexById(tags);
  ASSERT_EQ(index.entries().size(), 2u);
  EXPECT_EQ(index.entries()[0].id, "a");
  // Entries point into the vector that was indexed, which therefore must outlive the index and not
  // be resized meanwhile.
  EXPECT_EQ(index.entries()[0].item, &tags[3]);
  EXPECT_EQ(index.entries()[1].id, "b");
  EXPECT_EQ(index.find("a"), &tags[3]);
  EXPECT_EQ(index.find("z"), nullptr);
}

// Labels written "id:code" ("-:code" for a label without an id).
std::vector<EslTag> labels(std::string_view text) {
  // Words are split at blanks, so an empty text gives an empty list.
  std::vector<EslTag> out;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    const auto colon = word.find(':');
    EslTag tag;
    // "-" leaves the id unset, which is not the same as an empty id.
    if (word.substr(0, colon) != "-") tag.id = word.substr(0, colon);
    tag.eslCode = word.substr(colon + 1);
    out.push_back(std::move(tag));
  }
  return out;
}

// Writes the merged labels in order, then a bar and the ids applied again. It reads each label's
// id without a check, which relies on the merge having dropped the labels that have none.
std::string summary(const KeyedMerge<EslTag>& merged) {
  std::string out;
  for (const auto& tag : merged.items) out += std::string(*tag.id) + ":" + std::string(*tag.eslCode) + " ";
  out += "|";
  for (const auto& id : merged.reappliedIds) out += " " + id;
  return out;
}

// Lists that pair up by position, and the duplicates and id-less labels
// that keep them from being read that way.
TEST(MergeKeyed, LabelsEditedInPlaceAndTheirExceptions) {
  struct Case {
    const char* name;
    const char* base;
    const char* local;
    const char* fresh;
    const char* merged;
  };
  // An id is listed as applied again even if fresh already holds the same change, and so is the id
  // of a deletion. The duplicate in fresh shows why an unchanged local side does not always allow
  // taking fresh's list as it is: "a:1 b:1 a:2" has to become "a:2 b:1". In the row without an id
  // only "a" is merged, and the nameless label of each side is left out.
  const Case cases[] = {
      {"both sides edit in place", "a:1 b:1 c:1", "a:1 b:2 c:1", "a:3 b:1 c:1", "a:3 b:2 c:1 | b"},
      {"local unchanged", "a:1 b:1", "a:1 b:1", "a:1 b:4", "a:1 b:4 |"},
      {"local unchanged, fresh reordered", "a:1 b:1", "a:1 b:1", "b:1 a:2", "b:1 a:2 |"},
      {"both sides the same change", "a:1 b:1", "a:1 b:2", "a:1 b:2", "a:1 b:2 | b"},
      {"duplicate on every side", "a:1 a:1", "a:1 a:2", "a:1 a:1", "a:2 | a"},
      {"local unchanged, duplicate in fresh", "a:1", "a:1", "a:1 b:1 a:2", "a:2 b:1 |"},
      {"label without an id", "-:1 a:1", "-:1 a:2", "-:2 a:1", "a:2 | a"},
      {"local deleted one", "a:1 b:1", "a:1", "a:1 b:1", "a:1 | b"},
      {"all empty", "", "", "", "|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary(mergeKeyed(labels(c.base), labels(c.local), labels(c.fresh))), c.merged) << c.name;
  }
}

// Products here differ only in id and name, which is all that the summaries below write.
ProductList products(std::initializer_list<std::pair<const char*, const char*>> items) {
  std::vector<Product> out;
  for (const auto& [id, name] : items) out.push_back(Product{.id = id, .name = std::string(name)});
  return shareProducts(std::move(out));
}

// The two overloads let one summary read both a merge of plain products and a merge of shared
// ones.
const Product& itemOf(const Product& product) { return product; }
const Product& itemOf(const ProductPtr& product) { return *product; }

// Gives the reference merge plain copies, so it can judge by content alone and never by shared
// addresses.
std::vector<Product> values(const ProductList& list) {
  std::vector<Product> out;
  for (const auto& product : list) out.push_back(*product);
  return out;
}

// For products, plain or shared. A merge of labels still goes to the function above, since a plain
// function is preferred to a template that fits equally well.
template <class Item>
std::string summary(const KeyedMerge<Item>& merged) {
  std::string out;
  for (const auto& element : merged.items) {
    const Product& item = itemOf(element);
    out += item.id + "=" + *item.name + " ";
  }
  out += "|";
  for (const auto& id : merged.reappliedIds) out += " " + id;
  return out;
}

// Fresh gives the order c x a b. c takes the local "2", a keeps fresh's "3" because local left it
// as in base, and b goes because local deleted it and fresh did not change it. z and y, new in
// local, follow in local order. The ids list the local changes in local order, z c y, and the
// deletions after them.
TEST(MergeKeyed, FreshOrderFirstThenLocalAdditionsInLocalOrder) {
  const auto base = products({{"a", "1"}, {"b", "1"}, {"c", "1"}});
  const auto local = products({{"z", "1"}, {"c", "2"}, {"a", "1"}, {"y", "1"}});  // deleted b, changed c
  const auto fresh = products({{"c", "1"}, {"x", "1"}, {"a", "3"}, {"b", "1"}});  // moved c, added x, changed a
  EXPECT_EQ(summary(mergeKeyed(base, local, fresh)), "c=2 x=1 a=3 z=1 y=1 | z c y b");
}

TEST(MergeKeyed, KeepsProductsSharedWithTheSideTheyComeFrom) {
  const auto base = products({{"a", "1"}, {"b", "1"}});
  ProductList local = base;
  local[1] = std::make_shared<const Product>(Product{.id = "b", .name = std::string("2")});
  ProductList fresh = base;
  fresh.push_back(std::make_shared<const Product>(Product{.id = "c", .name = std::string("1")}));
  const auto merged = mergeKeyed(base, local, fresh);
  ASSERT_EQ(summary(merged), "a=1 b=2 c=1 | b");
  // Comparing the pointers checks that the merge hands on the very product of the side it came
  // from and makes no copy.
  EXPECT_EQ(merged.items[0], fresh[0]);
  EXPECT_EQ(merged.items[1], local[1]);
  EXPECT_EQ(merged.items[2], fresh[2]);
}

// The merge of keyed lists written out step by step with linear searches.
KeyedMerge<Product> referenceMergeKeyed(const std::vector<Product>& base, const std::vector<Product>& local,
                                        const std::vector<Product>& fresh) {
  // Keeps one item per id: a later duplicate replaces the earlier one in its place, the same rule
  // as in indexById.
  const auto byId = [](const std::vector<Product>& list) {
    std::vector<Product> out;
    for (const auto& item : list) {
      auto at = std::find_if(out.begin(), out.end(), [&](const Product& p) { return p.id == item.id; });
      if (at == out.end()) {
        out.push_back(item);
      } else {
        *at = item;
      }
    }
    return out;
  };
  const auto find = [](const std::vector<Product>& list, const std::string& id) -> const Product* {
    auto at = std::find_if(list.begin(), list.end(), [&](const Product& p) { return p.id == id; });
    return at == list.end() ? nullptr : &*at;
  };
  const auto baseById = byId(base);
  const auto localById = byId(local);
  const auto freshById = byId(fresh);
  // Fresh's order is the starting point. The slots are optional so that a deletion can empty one
  // without moving the items behind it.
  std::vector<std::optional<Product>> result(freshById.begin(), freshById.end());
  KeyedMerge<Product> out;
  for (const auto& item : localById) {
    const Product* before = find(baseById, item.id);
    // Local did not change this item, so whatever fresh did stands, including having deleted it.
    if (before != nullptr && sameJson(*before, item)) continue;
    auto at = std::find_if(result.begin(), result.end(), [&](const auto& p) { return p && p->id == item.id; });
    if (at != result.end()) {
      *at = item;
    } else {
      // Fresh does not have the item: either local added it, or fresh deleted it while local
      // edited it. Both go to the end, in local order.
      result.emplace_back(item);
    }
    out.reappliedIds.push_back(item.id);
  }
  // Deletions are handled after the edits, which puts their ids last in the report.
  for (const auto& item : baseById) {
    if (find(localById, item.id) != nullptr) continue;
    auto at = std::find_if(result.begin(), result.end(), [&](const auto& p) { return p && p->id == item.id; });
    // A deletion is dropped if fresh has already removed the item, or has changed it since base.
    // In both cases its id is not reported either.
    if (at == result.end() || !sameJson(**at, item)) continue;
    at->reset();
    out.reappliedIds.push_back(item.id);
  }
  for (auto& item : result) {
    if (item) out.items.push_back(std::move(*item));
  }
  return out;
}

// Each seed is a complete case of its own and is printed on failure, so a single one can be run
// again.
TEST(MergeKeyed, AgreesWithTheStepByStepMergeOnRandomLists) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    // Gives 0 to n - 1. n must not be zero, so the callers that pick from a list first check that
    // it has items.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Twelve ids and three names are few enough for duplicates within a list and for chance
    // matches between the sides.
    const auto anItem = [&] {
      return std::make_shared<const Product>(
          Product{.id = "p" + std::to_string(pick(12)), .name = std::string(1, char('a' + pick(3)))});
    };
    ProductList base;
    for (int i = pick(10); i > 0; --i) base.push_back(anItem());
    // Each side starts from base (sharing its products, or from nothing now
    // and then) and adds, drops, edits and swaps items; now and then an
    // unchanged item is replaced by an equal copy of its own.
    // One seed in three edits items in place only, so the lists still pair up by position.
    const bool inPlaceOnly = seed % 3 == 0;
    const auto edited = [&] {
      ProductList side = pick(6) == 0 && !inPlaceOnly ? ProductList{} : base;
      for (int i = pick(7); i > 0; --i) {
        // In-place rounds draw only 2 or 4, an edit or an equal copy, neither of which changes the
        // length or the order.
        const int what = inPlaceOnly ? 2 + 2 * pick(2) : pick(5);
        const auto any = [&] { return static_cast<std::size_t>(pick(static_cast<int>(side.size()))); };
        if (what == 0) side.push_back(anItem());
        if (what == 1 && !side.empty()) side.erase(side.begin() + static_cast<std::ptrdiff_t>(any()));
        // The edit makes a new product and swaps the pointer. Changing the product itself would
        // also change base and the other side, which share it. "z" is not among the drawn names,
        // so the edited item differs from the one in base.
        if (what == 2 && !side.empty()) {
          ProductPtr& item = side[any()];
          Product changed = *item;
          changed.name = "z";
          item = std::make_shared<const Product>(std::move(changed));
        }
        if (what == 3 && side.size() > 1) std::swap(side.front(), side.back());
        // Same content at a new address: a merge that took a different pointer for a change would
        // report this id, and the reference would not.
        if (what == 4 && !side.empty()) {
          ProductPtr& item = side[any()];
          item = std::make_shared<const Product>(*item);
        }
      }
      return side;
    };
    // Two separate statements fix which side draws first from the shared generator, so a seed
    // gives the same lists on every compiler.
    const auto local = edited();
    const auto fresh = edited();
    EXPECT_EQ(summary(mergeKeyed(base, local, fresh)),
              summary(referenceMergeKeyed(values(base), values(local), values(fresh))))
        << "seed " << seed;
  }
}

TEST(MergeEnqueuedPrices, LocalChangesWinIncludingRemovals) {
  const auto queue = [](std::initializer_list<std::pair<const char*, std::int64_t>> entries) {
    auto out = std::make_shared<EnqueuedPrices>();
    for (const auto& [id, cents] : entries) out->insertOrAssign(id, cents);
    return std::shared_ptr<const EnqueuedPrices>(std::move(out));
  };
  // A null queue is written as "none", to tell it apart from an empty one, which would give an
  // empty text.
  const auto text = [](const std::shared_ptr<const EnqueuedPrices>& merged) {
    if (!merged) return std::string("none");
    std::string out;
    for (const auto& [id, cents] : *merged) out += id + "=" + cents.text() + " ";
    return out;
  };
  // b was removed by local and is unchanged in fresh, so it goes. c takes the local 30, d is added
  // at the end, and a stays gone because only fresh touched it.
  const auto base = queue({{"a", 1}, {"b", 2}, {"c", 3}});
  const auto local = queue({{"a", 1}, {"c", 30}, {"d", 4}});  // removed b, changed c, added d
  const auto fresh = queue({{"b", 2}, {"c", 3}, {"e", 5}});   // removed a, added e
  EXPECT_EQ(text(mergeEnqueuedPrices(base.get(), local.get(), fresh)), "c=30 e=5 d=4 ");
  // Local removed all three entries and fresh still has them as in base. With nothing left the
  // result is null, not an empty queue.
  EXPECT_EQ(text(mergeEnqueuedPrices(base.get(), queue({}).get(), base)), "none");
  EXPECT_EQ(text(mergeEnqueuedPrices(nullptr, nullptr, nullptr)), "none");
  // Local reordered only: no entry changed, so fresh's stand.
  EXPECT_EQ(text(mergeEnqueuedPrices(base.get(), queue({{"c", 3}, {"a", 1}, {"b", 2}}).get(), fresh)),
            "b=2 c=3 e=5 ");
  // Local changed nothing: fresh's queue itself, or none when fresh's is empty.
  const auto same = queue({{"a", 1}, {"b", 2}, {"c", 3}});
  // These compare pointers: when local changed nothing, fresh's own queue is handed back without a
  // copy.
  EXPECT_EQ(mergeEnqueuedPrices(base.get(), same.get(), fresh), fresh);
  EXPECT_EQ(mergeEnqueuedPrices(nullptr, queue({}).get(), fresh), fresh);
  // An empty fresh queue is not handed back as it is but becomes null, like a merge that leaves
  // nothing.
  EXPECT_EQ(mergeEnqueuedPrices(base.get(), same.get(), queue({})), nullptr);
}

// Deleting p0 touches only the department "", so the list of "frutta" must be the same object as
// in base; the comparison is between the list pointers.
TEST(MergeProductsByReparto, SharesDepartmentsLocalDidNotTouch) {
  const StoreSnapshot base = snapshotFrom(SHOP);
  const StoreSnapshot local = applySnapshotOpsLocal(base, opsFrom(R"([{"op":"deleteProduct","productId":"p0"}])"), NOW_MS);
  const auto merged = mergeProductsByReparto(base.productsByReparto.get(), *local.productsByReparto, *base.productsByReparto);
  EXPECT_EQ(*merged.productsByReparto->find("frutta"), *base.productsByReparto->find("frutta"));
  // A department that loses its last product stays in the map with an empty list.
  EXPECT_TRUE((*merged.productsByReparto->find(""))->empty());
  EXPECT_EQ(merged.reappliedProductIds, Texts{"p0"});
}

}  // namespace
}  // namespace lumaro::store
