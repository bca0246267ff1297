/*
 * Checks that an index built once over a snapshot answers like a search of the snapshot from the
 * front. Stores are read from JSON, a SnapshotLookup is built on each, and its answers are held
 * against findProductIn and a plain loop over the labels. Results are compared by address, so the
 * lookup must point at the snapshot's own items and not at copies.
 */
#include "core/store/snapshot_lookup.h"

#include <gtest/gtest.h>

#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using fixtures::snapshotFrom;

// A product id twice (p1 in two departments) and a product with two labels:
// the first of each, in the store's order, is the one found.
constexpr std::string_view DOUBLES = R"json({
  "storeId": "s1", "plan": {"gondolas": []},
  "productsByReparto": {
    "a": [{"id": "p1", "name": "FIRST"}, {"id": "p2", "name": "TWO"}],
    "b": [{"id": "p1", "name": "SECOND"}, {"id": "p3", "name": "THREE"}]},
  "eslTags": [
    {"id": "t0", "eslCode": "E0", "productId": null},
    {"id": "t1", "eslCode": "E1", "productId": "p3"},
    {"id": "t2", "eslCode": "E2", "productId": "p3"},
    {"id": "t3", "eslCode": "E3", "productId": "p1"}]
})json";

TEST(SnapshotLookup, AnswersAsAScanOfTheStoreWould) {
  for (const auto text : {fixtures::SHOP, DOUBLES}) {
    const auto snapshot = snapshotFrom(text);
    const SnapshotLookup lookup(snapshot);
    // "" is asked for as well: in DOUBLES the label t0 has a null product, and that must not match
    // an empty id.
    for (const std::string id : {"p0", "p1", "p2", "p3", "nope", ""}) {
      EXPECT_EQ(lookup.product(id), findProductIn(snapshot, id)) << id;
      const EslTag* firstTag = nullptr;
      for (const auto& tag : *snapshot.eslTags) {
        if (tag.productId && std::string_view(*tag.productId) == id) {
          firstTag = &tag;
          break;
        }
      }
      EXPECT_EQ(lookup.tagFor(id), firstTag) << id;
    }
  }
  const auto doubles = snapshotFrom(DOUBLES);
  const SnapshotLookup lookup(doubles);
  EXPECT_EQ(*lookup.product("p1")->name, "FIRST");
  EXPECT_EQ(*lookup.repartoIdOf("p1"), "a");
  EXPECT_EQ(*lookup.repartoIdOf("p3"), "b");
  EXPECT_EQ(lookup.repartoIdOf("nope"), nullptr);
  EXPECT_EQ(*lookup.tagFor("p3")->id, "t1");
}

TEST(SnapshotLookup, KnowsWhichSnapshotItIndexes) {
  const auto snapshot = snapshotFrom(fixtures::SHOP);
  const SnapshotLookup lookup(snapshot);
  EXPECT_TRUE(lookup.indexes(snapshot));
  auto renamed = snapshot;
  renamed.storeName = "Altro";  // the indexed parts are shared
  EXPECT_TRUE(lookup.indexes(renamed));
  auto changed = snapshot;
  // Replacing one indexed part is enough for the index to no longer fit, even though the products
  // are still shared.
  changed.eslTags = std::make_shared<const std::vector<EslTag>>();
  EXPECT_FALSE(lookup.indexes(changed));
  EXPECT_EQ(lookup.tagFor("p1"), &(*snapshot.eslTags)[0]);  // still answers for its own snapshot
}

TEST(SnapshotLookup, AStoreWithoutPartsFindsNothing) {
  // No part is set here, so building the index and asking it must both cope with missing lists.
  StoreSnapshot bare;
  const SnapshotLookup lookup(bare);
  EXPECT_EQ(lookup.product("p1"), nullptr);
  EXPECT_EQ(lookup.tagFor("p1"), nullptr);
}

}  // namespace
}  // namespace lumaro::store
