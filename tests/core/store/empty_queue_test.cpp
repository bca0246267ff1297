// An emptied price queue is absent, however it was emptied, in every JSON
// form the program writes.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "core/store/apply_ops.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_merge.h"
#include "core/store/snapshot_wire.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace fixtures;

// Two dequeues in one batch. The queue is empty afterwards only because the shop fixture queues no
// product besides p1 and p3; another queued price there would fail the cases built on this batch.
constexpr char DEQUEUE_BOTH[] = R"([{"op":"dequeuePrice","productId":"p1"},{"op":"dequeuePrice","productId":"p3"}])";

TEST(EmptyQueue, IsAbsentWhicheverWayItWasEmptied) {
  const StoreSnapshot shop = snapshotFrom(SHOP);
  // Without a queued price to begin with, the checks below would pass without anything having been
  // emptied, so the test stops here.
  ASSERT_TRUE(shop.enqueuedPrices);
  const auto emptiedLocally = applySnapshotOpsLocal(shop, opsFrom(DEQUEUE_BOTH), NOW_MS);

  auto storedEmpty = boost::json::parse(SHOP).as_object();
  // Written into the JSON text, because an emptied snapshot no longer has the member: only stored
  // text can still carry an empty object for the reader to drop.
  storedEmpty["enqueuedPrices"] = boost::json::object{};

  const struct {
    const char* how;
    StoreSnapshot snapshot;
  } cases[] = {
      {"a batch", emptiedLocally},
      {"a merge that keeps the local emptying",
       mergeSnapshotAfterConflict(&shop, emptiedLocally, shop, NOW_MS).snapshot},
      {"a merge that takes the other side's emptying",
       mergeSnapshotAfterConflict(&shop, shop, emptiedLocally, NOW_MS).snapshot},
      {"a migration of a stored empty object", snapshotFrom(boost::json::serialize(storedEmpty))},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.snapshot.enqueuedPrices) << c.how;
    // Searches the whole text, so the name may not appear at any depth, not even with null or {}
    // as its value.
    EXPECT_EQ(writeSnapshotText(c.snapshot).find("enqueuedPrices"), std::string::npos) << c.how;
    EXPECT_FALSE(snapshotForApiWire(c.snapshot).as_object().contains("enqueuedPrices")) << c.how;
    EXPECT_FALSE(snapshotToJson(c.snapshot).as_object().contains("enqueuedPrices")) << c.how;
  }
}

}  // namespace
}  // namespace lumaro::store
