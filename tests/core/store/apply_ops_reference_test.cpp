// applySnapshotOpsLocal against the plain applier of reference_apply.h, on
// random stores and batches shaped like the heavy ones: long runs of
// deletions (in store order, shuffled, with hints, repeated and unknown ids),
// many price patches, and mixed edits in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/store/apply_ops.h"
#include "reference_apply.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using fixtures::NOW_MS;
namespace json = boost::json;

// Generates a store and a batch from one seed. Both methods draw from the same generator, so the
// batch depends on store() having run first, and swapping the two calls would give other data for
// the same seed.
class RandomBatch {
 public:
  explicit RandomBatch(unsigned seed) : random_(seed) {
    // This gives 1 to 7 departments and 20 to 319 products.
    departments_ = 1 + pick(7);
    products_ = 20 + pick(300);
  }

  // The store is built as JSON and read back through the fixture, so it has the form that the
  // snapshot reader produces.
  StoreSnapshot store() {
    json::object catalogue;
    json::array repartos;
    for (int d = 0; d < departments_; ++d) {
      catalogue[department(d)] = json::array();
      repartos.push_back(json::object{{"id", department(d)}, {"label", "R" + std::to_string(d)}});
    }
    for (int p = 0; p < products_; ++p) {
      json::object product{{"id", productId(p)}, {"name", "N" + std::to_string(p)}, {"price", "1,00 €"}};
      // push_back copies the product, which leaves the object intact for the possible second
      // insertion below.
      catalogue[department(pick(departments_))].as_array().push_back(product);
      // Now and then a second product with the same id, in another department.
      if (pick(40) == 0) catalogue[department(pick(departments_))].as_array().push_back(product);
    }
    json::array tags;
    // With 20 products this makes 10 labels. Their ids are drawn at random and may repeat, while
    // their codes C10 down to C1 are distinct.
    for (int t = products_ / 2; t > 0; --t) {
      json::object tag{{"id", "t" + std::to_string(pick(products_))}, {"eslCode", "C" + std::to_string(t)}};
      tag["productId"] = pick(4) == 0 ? json::value(nullptr) : json::value(anyProductId());
      tags.push_back(std::move(tag));
    }
    json::object queue;
    // A repeated id overwrites its earlier entry, so the queue can hold fewer than a fifth of the
    // product count.
    for (int q = products_ / 5; q > 0; --q) queue[anyProductId()] = pick(900);
    const json::object snapshot{{"storeId", "s"},
                                {"plan", {{"gondolas", json::array()}}},
                                {"repartos", std::move(repartos)},
                                {"productsByReparto", std::move(catalogue)},
                                {"eslTags", std::move(tags)},
                                {"enqueuedPrices", std::move(queue)}};
    return fixtures::snapshotFrom(json::serialize(snapshot));
  }

  // A batch joins 1 to 4 segments of randomly chosen kinds, so a long run of deletions may stand
  // next to patches or mixed edits, or follow another run.
  std::vector<StoreOp> batch() {
    json::array ops;
    for (int segment = 1 + pick(4); segment > 0; --segment) {
      switch (pick(5)) {
        case 0: deleteEveryProduct(ops, false); break;
        case 1: deleteEveryProduct(ops, true); break;
        case 2: deleteRandomIds(ops); break;
        case 3: patchPrices(ops); break;
        default: mixedEdits(ops);
      }
    }
    return fixtures::opsFrom(json::serialize(ops));
  }

 private:
  // Returns 0 to n - 1, so n must be at least 1. The unsigned arithmetic keeps the result from
  // being negative.
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  // Department 0 has the empty text as its id, which brings that special key into the random
  // stores.
  static std::string department(int d) { return d == 0 ? "" : "r" + std::to_string(d); }
  static std::string productId(int p) { return "p" + std::to_string(p); }
  // Mostly ids the store holds, some it never had.
  std::string anyProductId() { return productId(pick(products_ + products_ / 8 + 1)); }
  // The range goes one past the last department: with three of them it yields "", "r1", "r2" or
  // the unknown "r3".
  std::string anyDepartment() { return department(pick(departments_ + 1)); }

  // Names each product id exactly once, in the order the store was filled or shuffled.
  void deleteEveryProduct(json::array& ops, bool shuffled) {
    std::vector<int> order(static_cast<std::size_t>(products_));
    for (int p = 0; p < products_; ++p) order[static_cast<std::size_t>(p)] = p;
    if (shuffled) std::shuffle(order.begin(), order.end(), random_);
    for (const int p : order) ops.push_back(json::object{{"op", "deleteProduct"}, {"productId", productId(p)}});
  }

  void deleteRandomIds(json::array& ops) {
    // At least 16 and at most 135 deletions. Ids may repeat, so a later deletion can find its
    // product already gone.
    for (int i = 16 + pick(120); i > 0; --i) {
      json::object op{{"op", "deleteProduct"}, {"productId", anyProductId()}};
      // About one in three carries a department hint, drawn independently of where the product is,
      // so it is often wrong.
      if (pick(3) == 0) op["repartoId"] = anyDepartment();
      ops.push_back(std::move(op));
    }
  }

  void patchPrices(json::array& ops) {
    for (int i = 1 + pick(products_); i > 0; --i) {
      json::object op{{"op", "patchProduct"},
                      {"productId", anyProductId()},
                      {"patch", {{"price", std::to_string(pick(50)) + ",99 €"}}}};
      if (pick(2) == 0) op["repartoId"] = anyDepartment();
      ops.push_back(std::move(op));
    }
  }

  // Small edits of ten kinds break up the long runs and change labels, queue and departments
  // between them.
  void mixedEdits(json::array& ops) {
    for (int i = 1 + pick(30); i > 0; --i) {
      json::object op;
      switch (pick(10)) {
        case 0: op = {{"op", "patchProduct"}, {"productId", anyProductId()}, {"patch", {{"name", "X"}, {"brand", nullptr}}}}; break;
        case 1: op = {{"op", "enqueuePrice"}, {"productId", anyProductId()}, {"cents", pick(900)}}; break;
        case 2: op = {{"op", "dequeuePrice"}, {"productId", anyProductId()}}; break;
        case 3: op = {{"op", "addProduct"}, {"repartoId", anyDepartment()}, {"product", {{"id", anyProductId()}, {"name", "new"}}}}; break;
        case 4: op = {{"op", "deleteProduct"}, {"productId", anyProductId()}, {"repartoId", anyDepartment()}}; break;
        case 5: op = {{"op", "moveProductToReparto"}, {"productId", anyProductId()}, {"toRepartoId", anyDepartment()}}; break;
        case 6: op = {{"op", "unassignEslTag"}, {"tagId", "t" + std::to_string(pick(products_))}}; break;
        case 7: op = {{"op", "deleteEslTag"}, {"tagId", "t" + std::to_string(pick(products_))}}; break;
        // Clearing everything is kept rare, about one edit in a hundred, because it leaves little
        // for the operations after it to work on. Otherwise this case dequeues an id that no
        // product has.
        case 8: op = pick(10) == 0 ? json::object{{"op", "clearAllProducts"}} : json::object{{"op", "dequeuePrice"}, {"productId", "none"}}; break;
        default: op = {{"op", "deleteProduct"}, {"productId", anyProductId()}};
      }
      ops.push_back(std::move(op));
    }
  }

  // Every pick advances this generator, so a draw added anywhere changes all later data of a seed.
  std::mt19937 random_;
  int departments_;
  int products_;
};

TEST(ApplyOpsAgainstReference, RandomBatchesGiveTheSameSnapshot) {
  for (unsigned seed = 1; seed <= 250; ++seed) {
    RandomBatch random(seed);
    const StoreSnapshot store = random.store();
    const std::vector<StoreOp> batch = random.batch();
    // The written text is compared, which covers contents and order but not which parts the two
    // results share with the store.
    const std::string expected = writeSnapshotText(reference::applyOps(store, batch, NOW_MS));
    ASSERT_EQ(writeSnapshotText(applySnapshotOpsLocal(store, batch, NOW_MS)), expected) << "seed " << seed;
  }
}

// Throwing matters here: if the reference skipped an unknown operation, a batch using it would be
// compared with a wrong expectation.
TEST(ApplyOpsAgainstReference, TheReferenceRefusesAnOperationItDoesNotKnow) {
  const StoreSnapshot shop = fixtures::snapshotFrom(fixtures::SHOP);
  const auto ops = fixtures::opsFrom(R"([{"op":"deleteReparto","repartoId":"pane"}])");
  EXPECT_THROW(reference::applyOps(shop, ops, NOW_MS), std::invalid_argument);
}

// The reference itself, on the small store whose every effect is known.
TEST(ApplyOpsAgainstReference, TheReferenceDeletesAProductWithItsLabelsAndQueueEntry) {
  const StoreSnapshot shop = fixtures::snapshotFrom(fixtures::SHOP);
  const auto after = reference::applyOps(
      shop, fixtures::opsFrom(R"([{"op":"deleteProduct","productId":"p1"},{"op":"deleteProduct","productId":"zz"}])"),
      NOW_MS);
  EXPECT_EQ(fixtures::catalogueView(after), R"({"":["p0"],"frutta":["p2"],"pane":["p3"]})");
  EXPECT_FALSE((*after.eslTags)[0].productId);
  EXPECT_EQ((*after.eslTags)[2].productId, "p3");
  ASSERT_TRUE(after.enqueuedPrices);
  EXPECT_FALSE(after.enqueuedPrices->contains("p1"));
  EXPECT_TRUE(after.enqueuedPrices->contains("p3"));
}

}  // namespace
}  // namespace lumaro::store
