// The small rules around the snapshot: ids, template names, department ids,
// default departments, store keys, store meta, the ordered map, pin figures
// and finding a product in a snapshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <algorithm>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "core/store/default_repartos.h"
#include "core/store/new_id.h"
#include "core/store/ordered_map.h"
#include "core/store/reparto_ids.h"
#include "core/store/reparto_pin_stats.h"
#include "core/store/snapshot.h"
#include "core/store/store_meta.h"
#include "core/store/template_names.h"
#include "snapshot_samples.h"

namespace lumaro::store {
namespace {

using samples::NOW_MS;

// ---------------------------------------------------------------- newId

TEST(ToBase36, WritesLowerCaseDigits) {
  // Zero still gets one digit; a loop that stops once the value reaches zero would give an empty
  // text here.
  EXPECT_EQ(toBase36(0), "0");
  EXPECT_EQ(toBase36(35), "z");
  // The first number with two digits: 36 is one times 36 plus zero, so it follows "z" as "10".
  EXPECT_EQ(toBase36(36), "10");
  EXPECT_EQ(toBase36(1'735'725'600'000), "m5dq7gg0");
  EXPECT_EQ(toBase36(-36), "-10");
  // The lowest 64-bit value has no positive counterpart, so negating it in the same type would
  // overflow. The expected text is a minus sign followed by the digits of 2^63.
  EXPECT_EQ(toBase36(INT64_MIN), "-1y2p0ij32e8e8");
}

// The last group of an id is a counter in base 36. It has to be read back as a number before it is
// compared: after "z" comes "10", which is one more but sorts earlier as text. The check for one
// apart also needs that no other thread asks for an id between the two calls.
TEST(NewId, IsPrefixTimeAndAFreshCounter) {
  const std::string first = newId("prod", NOW_MS);
  const std::string second = newId("prod", NOW_MS);
  const std::regex shape("prod-" + toBase36(NOW_MS) + "-([0-9a-z]+)");
  std::smatch a;
  std::smatch b;
  // The match results point into first and second, so both strings must be named variables that
  // outlive them. The matches are asserted, not just expected, because group 1 is read right
  // after.
  ASSERT_TRUE(std::regex_match(first, a, shape)) << first;
  ASSERT_TRUE(std::regex_match(second, b, shape)) << second;
  // Same millisecond, different counters, one apart.
  EXPECT_EQ(std::stoll(b[1].str(), nullptr, 36), std::stoll(a[1].str(), nullptr, 36) + 1);
  // A time of zero is written as "0"; the group is not left out.
  EXPECT_THAT(newId("tag", 0), ::testing::StartsWith("tag-0-"));
}

// All 4000 ids have the same prefix and the same time, 1, so the counter alone can keep them
// apart. A counter that two threads could read at the same value would show up here as a repeated
// id.
TEST(NewId, CounterIsSharedAcrossThreads) {
  std::vector<std::string> ids(4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Thread t writes slots t * 1000 to t * 1000 + 999 and the vector never grows meanwhile, so
    // the slots need no lock. t is captured by value because the loop changes it while earlier
    // threads are still running.
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < 1000; ++i) ids[static_cast<std::size_t>(t * 1000 + i)] = newId("x", 1);
    });
  }
  // The ids may be read only after every thread has been joined.
  for (auto& thread : threads) thread.join();
  // A set keeps one of each text, so equal sizes mean that no id came twice.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

// ---------------------------------------------------------------- template names

struct NameCase {
  // nullopt is a template without a name; the table expects the same result for it as for an empty
  // or blank one.
  std::optional<std::string> name;
  std::string expected;
};

class TemplateName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemplateName, IsNormalised) { EXPECT_EQ(normalizeTemplateName(GetParam().name), GetParam().expected); }

// Names are trimmed first and compared afterwards, which is why a replaced name is also recognised
// with spaces around it. The comparison minds the case: the lower-case spelling of a replaced name
// is kept as it is. Any other name only loses its outer spaces, so " Promo 35 " becomes "Promo
// 35".
INSTANTIATE_TEST_SUITE_P(Table, TemplateName,
                         ::testing::Values(NameCase{std::nullopt, "ESL-35 Product"}, NameCase{"", "ESL-35 Product"},
                                           NameCase{" \t", "ESL-35 Product"},
                                           NameCase{"Quendel-Design", "ESL-35 Product"},
                                           NameCase{" Quendel Design ", "ESL-35 Product"},
                                           NameCase{"Lumaro-ESL35", "ESL-35 Product"},
                                           NameCase{"quendel design", "quendel design"},
                                           NameCase{" Promo 35 ", "Promo 35"}));

// ---------------------------------------------------------------- department ids

struct SlugCase {
  std::string label;
  std::string expected;
};

class RepartoSlug : public ::testing::TestWithParam<SlugCase> {};

// The time is passed but does not show in these results: it is needed only when the slug comes out
// empty.
TEST_P(RepartoSlug, IsRepPlusTheSlug) { EXPECT_EQ(slugifyRepartoId(GetParam().label, NOW_MS), GetParam().expected); }

// A run of characters other than ASCII letters and digits becomes a single dash, and dashes at the
// ends are dropped. In "Caffè, Tè" the run "è, " gives one dash and the last "è" falls away, hence
// "rep-caff-t"; accented letters are not turned into plain ones. The last row has a UTF-8 no-break
// space at both ends.
INSTANTIATE_TEST_SUITE_P(Table, RepartoSlug,
                         ::testing::Values(SlugCase{"Ortofrutta", "rep-ortofrutta"},
                                           SlugCase{"  Frutta & Verdura  ", "rep-frutta-verdura"},
                                           SlugCase{"Caffè, Tè", "rep-caff-t"}, SlugCase{"--Bio--", "rep-bio"},
                                           SlugCase{"Senza glutine 2", "rep-senza-glutine-2"},
                                           SlugCase{"\xC2\xA0Latte\xC2\xA0", "rep-latte"}));

// When nothing of the label is left, the id comes from the prefix, the time and the counter, as
// newId builds it. Without this fallback all such labels would share the bare id "rep-".
TEST(RepartoSlug, LabelWithoutLettersOrDigitsGetsANewId) {
  EXPECT_THAT(slugifyRepartoId("  ★ ★ ", NOW_MS), ::testing::MatchesRegex("rep-" + toBase36(NOW_MS) + "-[0-9a-z]+"));
  EXPECT_THAT(slugifyRepartoId("", NOW_MS), ::testing::StartsWith("rep-" + toBase36(NOW_MS) + "-"));
}

TEST(EnsureUniqueRepartoId, AddsTheTimeOnlyWhenTaken) {
  // The second department has no id at all. That must not count as the empty id, so "" below is
  // still free and comes back unchanged.
  const std::vector<Reparto> repartos{{"rep-frutta", "Frutta", "🍎", {}}, {std::nullopt, "Senza id", "", {}}};
  EXPECT_EQ(ensureUniqueRepartoId("rep-pane", repartos, NOW_MS), "rep-pane");
  EXPECT_EQ(ensureUniqueRepartoId("rep-frutta", repartos, NOW_MS), "rep-frutta-" + toBase36(NOW_MS));
  EXPECT_EQ(ensureUniqueRepartoId("", repartos, NOW_MS), "");

  // Here the plain id, the one with the time and the one ending in "-2" are all taken. The search
  // has to go on to "-3", because the time alone does not separate departments added within one
  // millisecond.
  const std::string stamped = "rep-frutta-" + toBase36(NOW_MS);
  const std::vector<Reparto> sameMillisecond{
      {"rep-frutta", "Frutta", "", {}}, {stamped, "Frutta!", "", {}}, {stamped + "-2", "Frutta?", "", {}}};
  EXPECT_EQ(ensureUniqueRepartoId("rep-frutta", sameMillisecond, NOW_MS), stamped + "-3");
}

// Each call returns a list of its own: relabelling the row in the first list must not show in the
// next one. The row's id is the empty text, which is a real id and not a missing one.
TEST(DefaultRepartos, AreOneFreshNessunRepartoRow) {
  auto first = cloneDefaultRepartos();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], (Reparto{"", "Nessun reparto", "📍", {}}));
  first[0].label = "changed";
  EXPECT_EQ(cloneDefaultRepartos()[0].label, "Nessun reparto");
}

// ---------------------------------------------------------------- store meta

struct MetaCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  std::string name;
  std::string json;  // "" for a missing answer
  StoreMeta expected;
};

class StoreMetaReading : public ::testing::TestWithParam<MetaCase> {};

TEST_P(StoreMetaReading, DefaultsWhatIsMissing) {
  const auto& param = GetParam();
  // A missing answer is passed as a null pointer, while the "null" row passes a pointer to a JSON
  // null; both must give the defaults. The value is a local variable so that the pointer stays
  // valid during the call.
  const boost::json::value value = param.json.empty() ? boost::json::value() : boost::json::parse(param.json);
  EXPECT_EQ(storeMetaFromJson(param.json.empty() ? nullptr : &value), param.expected);
}

// The two members are read independently: without a radio, hasBaseStation still comes out true. A
// value of the wrong kind counts as missing, so the text "yes" does not become true, and an
// unknown radio text reads as never.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreMetaReading,
    ::testing::Values(MetaCase{"missing", "", {false, StationRadio::never}},
                      MetaCase{"null", "null", {false, StationRadio::never}},
                      MetaCase{"online", R"({"hasBaseStation":true,"stationRadio":"online"})", {true, StationRadio::online}},
                      MetaCase{"offline", R"({"hasBaseStation":true,"stationRadio":"offline"})",
                               {true, StationRadio::offline}},
                      MetaCase{"noRadio", R"({"hasBaseStation":true})", {true, StationRadio::never}},
                      MetaCase{"unknownRadio", R"({"stationRadio":"sleeping"})", {false, StationRadio::never}},
                      MetaCase{"wrongKinds", R"({"hasBaseStation":"yes","stationRadio":1})", {false, StationRadio::never}}),
    [](const auto& info) { return info.param.name; });

// The reading table above parses "online" and "offline" back to the same values, so the texts must
// change on both sides together.
TEST(StationRadioText, IsTheWireValue) {
  EXPECT_EQ(stationRadioText(StationRadio::online), "online");
  EXPECT_EQ(stationRadioText(StationRadio::offline), "offline");
  EXPECT_EQ(stationRadioText(StationRadio::never), "never");
}

// The base station is looked at first: without one the badge is empty even if the radio says
// online. Offline and never share one text.
TEST(BaseStationBadge, IsOnOnlyWhileTheRadioIsOnline) {
  EXPECT_EQ(baseStationBadge({true, StationRadio::online}), "Base Station: On");
  EXPECT_EQ(baseStationBadge({true, StationRadio::offline}), "Base Station: Offline");
  EXPECT_EQ(baseStationBadge({true, StationRadio::never}), "Base Station: Offline");
  EXPECT_EQ(baseStationBadge({false, StationRadio::online}), "");
}

// ---------------------------------------------------------------- ordered map

TEST(InsertionOrderedMap, KeepsInsertionOrderThroughReplaceAndErase) {
  InsertionOrderedMap<int> map;
  map.insertOrAssign("b", 1);
  map.insertOrAssign("a", 2);
  map.insertOrAssign("c", 3);
  map.insertOrAssign("b", 4);  // keeps its place
  // erase tells whether there was something to remove, so the second call for the same key returns
  // false.
  EXPECT_TRUE(map.erase("a"));
  EXPECT_FALSE(map.erase("a"));
  map.insertOrAssign("a", 5);  // comes back last
  std::vector<std::pair<std::string, int>> seen(map.begin(), map.end());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"b", 4}, {"c", 3}, {"a", 5}}));
  ASSERT_NE(map.find("c"), nullptr);
  EXPECT_EQ(*map.find("c"), 3);
  EXPECT_EQ(map.find("z"), nullptr);
  EXPECT_TRUE(map.contains("a"));
  // Releasing takes the entries out and must also clear whatever serves the lookups; otherwise "a"
  // would still be reported after its entry had gone.
  const auto released = map.releaseEntries();
  EXPECT_EQ(released.size(), 3u);
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.contains("a"));
}

// Random inserts, reassignments and erases against a plain list of pairs;
// every key is then looked up, in the map and in a copy of it.
TEST(InsertionOrderedMap, AgreesWithAPlainListThroughRandomChanges) {
  // A fixed seed makes every run draw the same keys. With 40 keys and 300 steps a round, keys come
  // back often enough to be replaced, erased and inserted again.
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    InsertionOrderedMap<int> map;
    std::vector<std::pair<std::string, int>> expected;
    for (int step = 0; step < 300; ++step) {
      const std::string key = "k" + std::to_string(random() % 40);
      // The place in the plain list is looked up before either side changes, so it shows whether
      // the key was present before this step.
      const auto at = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == key; });
      // About one step in three erases, often a key that is absent; the map's answer must then be
      // false.
      if (random() % 3 == 0) {
        ASSERT_EQ(map.erase(key), at != expected.end()) << key;
        if (at != expected.end()) expected.erase(at);
        continue;
      }
      const int value = static_cast<int>(random() % 1000);
      map.insertOrAssign(key, value);
      if (at != expected.end()) {
        at->second = value;
      } else {
        expected.emplace_back(key, value);
      }
    }
    // The copy is searched as well, since it has to find its keys without relying on the original.
    const InsertionOrderedMap<int> copy = map;
    const std::vector<std::pair<std::string, int>> seen(map.begin(), map.end());
    ASSERT_EQ(seen, expected);
    for (int k = 0; k < 40; ++k) {
      const std::string key = "k" + std::to_string(k);
      const auto at = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == key; });
      // as_const picks the const find for both maps, so the braced list holds one pointer type.
      for (const int* found : {std::as_const(map).find(key), copy.find(key)}) {
        ASSERT_EQ(found != nullptr, at != expected.end()) << key;
        if (found != nullptr) EXPECT_EQ(*found, at->second) << key;
      }
    }
  }
}

// ---------------------------------------------------------------- snapshot equality

TEST(StoreSnapshotEquality, ComparesContentsNotSharing) {
  Product bread;
  bread.id = "p1";
  bread.name = "PANE";
  std::vector<Product> list{bread};
  StoreSnapshot a = emptySnapshot();
  ProductsByReparto shared;
  shared.insertOrAssign("pane", std::make_shared<const ProductList>(shareProducts(list)));
  a.productsByReparto = std::make_shared<const ProductsByReparto>(shared);

  StoreSnapshot b = emptySnapshot();  // the same contents in lists of its own
  ProductsByReparto copied;
  copied.insertOrAssign("pane", std::make_shared<const ProductList>(shareProducts(list)));
  b.productsByReparto = std::make_shared<const ProductsByReparto>(copied);
  // The map's own comparison looks at the list pointers, so equal contents in separate lists
  // differ. sameProducts and the snapshot's equality look at the products themselves.
  EXPECT_FALSE(shared == copied);  // different lists
  EXPECT_TRUE(sameProducts(shared, copied));
  EXPECT_EQ(a, b);

  // The lists built so far hold products of their own, so the new price reaches only the list made
  // next.
  list[0].price = "1,00 €";
  ProductsByReparto changed;
  changed.insertOrAssign("pane", std::make_shared<const ProductList>(shareProducts(list)));
  b.productsByReparto = std::make_shared<const ProductsByReparto>(changed);
  EXPECT_FALSE(a == b);

  // A missing part equals an empty one.
  StoreSnapshot c = emptySnapshot();
  StoreSnapshot d = emptySnapshot();
  d.eslTags.reset();
  d.enqueuedPrices = std::make_shared<const EnqueuedPrices>();
  EXPECT_EQ(c, d);
  // The time of the last update takes part in the equality too.
  d.updatedAt = "x";
  EXPECT_FALSE(c == d);
}

// ---------------------------------------------------------------- pin statistics

Product productWithId(std::string id) {
  Product product;
  product.id = std::move(id);
  return product;
}

// Both arguments are optional so that a label can lack a code or a product, which is not the same
// as having a blank one.
EslTag tagFor(std::optional<std::string> code, std::optional<std::string> productId) {
  EslTag tag;
  tag.eslCode = std::move(code);
  tag.productId = std::move(productId);
  return tag;
}

// "frutta" has four products, and p1, p2 and p3 have a label with a code, which gives 4 and 3 and
// a ratio of 3 / 4 = 0.75. The label of p5 has no code, so its department counts 1 and 0. E6 and
// E7 name no product; the empty product id of E7 must not be taken for the department "".
TEST(RepartoPinStats, CountsProductsAndThoseWithALabelPerDepartment) {
  ProductsByReparto products;
  products.insertOrAssign("frutta", std::make_shared<const ProductList>(shareProducts({
                                        productWithId("p1"), productWithId("p2"), productWithId("p3"), productWithId("p4")})));
  products.insertOrAssign("", std::make_shared<const ProductList>(shareProducts({productWithId("p5")})));
  // A department without products still gets its row, with zeros.
  products.insertOrAssign("vuoto", std::make_shared<const ProductList>());
  const std::vector<EslTag> tags{
      tagFor("E1", "p1"),       tagFor("E2", " p2 "),  // product id compared trimmed
      tagFor("E3", "p3"),       tagFor("  ", "p4"),    // blank code: not a label on the shelf
      tagFor(std::nullopt, "p5"), tagFor("E6", std::nullopt), tagFor("E7", "")};

  const auto stats = buildRepartoPinStats(products, tags);
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats.entries()[0].first, "frutta");
  EXPECT_EQ(*stats.find("frutta"), (plan::RepartoPinStats{4, 3}));
  EXPECT_EQ(*stats.find(""), (plan::RepartoPinStats{1, 0}));
  EXPECT_EQ(*stats.find("vuoto"), (plan::RepartoPinStats{0, 0}));
  EXPECT_DOUBLE_EQ(plan::tagCoverageRatio(stats.find("frutta")), 0.75);
  EXPECT_DOUBLE_EQ(plan::tagCoverageRatio(stats.find("")), 0.0);
}

// ---------------------------------------------------------------- findProductIn

TEST(FindProductIn, TriesTheHintedDepartmentFirstThenEveryOneInMapOrder) {
  // "p1" is in two departments, with different names.
  const auto named = [](const char* id, const char* name) {
    return std::make_shared<const Product>(Product{.id = id, .name = std::string(name)});
  };
  ProductsByReparto catalogue;
  catalogue.insertOrAssign("frutta", std::make_shared<const ProductList>(ProductList{named("p1", "MELE")}));
  catalogue.insertOrAssign(
      "pane", std::make_shared<const ProductList>(ProductList{named("p2", "PANE"), named("p1", "ALTRE")}));
  // A department can be present with a null list; the search must step over it, both as the hint
  // and in map order.
  catalogue.insertOrAssign("vuoto", nullptr);
  StoreSnapshot snapshot;
  snapshot.productsByReparto = std::make_shared<const ProductsByReparto>(std::move(catalogue));

  struct Case {
    const char* id;
    std::optional<std::string_view> hint;
    const char* name;  // nullptr: not found
  };
  // Without a hint p1 is found in "frutta", the first department in map order; the hint "pane"
  // leads to the other p1. A hint that is unknown, has no list or lacks the product falls back to
  // the full search, as for p2 with "frutta".
  const Case cases[] = {
      {"p1", std::nullopt, "MELE"}, {"p1", "pane", "ALTRE"},  {"p1", "nessuno", "MELE"},
      {"p1", "vuoto", "MELE"},      {"p2", "frutta", "PANE"}, {"p9", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    // The pointer leads into the snapshot's own product, so it is valid only while the snapshot
    // keeps that product alive.
    const Product* found = findProductIn(snapshot, c.id, c.hint);
    const std::string where = std::string(c.id) + " hint " + std::string(c.hint.value_or("-"));
    if (c.name == nullptr) {
      EXPECT_EQ(found, nullptr) << where;
    } else {
      ASSERT_NE(found, nullptr) << where;
      EXPECT_EQ(*found->name, c.name) << where;
    }
  }
  // A default snapshot has no departments to search. The temporary is gone after this line, which
  // does no harm as the expected result is null.
  EXPECT_EQ(findProductIn(StoreSnapshot{}, "p1"), nullptr);
}

}  // namespace
}  // namespace lumaro::store
