// A queue entry beyond 64-bit cents (another client may store 1e30) is kept,
// rounded, through reading, writing, a batch and both sides of a merge, and
// written as the shortest number that reads back.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "core/store/apply_ops.h"
#include "core/store/json_text_writer.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_merge.h"
#include "core/store/snapshot_wire.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace fixtures;

// SHOP with its queue replaced by `queue` (JSON object text).
StoreSnapshot shopQueuing(std::string_view queue) {
  // The queue is swapped in the JSON and the result goes through the normal reader, so large
  // numbers arrive the way stored ones do and are not set directly in the snapshot.
  auto stored = boost::json::parse(SHOP).as_object();
  stored["enqueuedPrices"] = boost::json::parse(queue);
  return snapshotFrom(boost::json::serialize(stored));
}

// The queue as every JSON form the program writes gives it; the forms must agree.
std::string writtenQueue(const StoreSnapshot& snapshot) {
  const auto json = snapshotToJson(snapshot).as_object();
  const auto* queue = json.if_contains("enqueuedPrices");
  const std::string tree = queue != nullptr ? jsonText(*queue) : "none";
  const auto wire = snapshotForApiWire(snapshot).as_object();
  const auto* wireQueue = wire.if_contains("enqueuedPrices");
  // The tree form is the reference for the other two. EXPECT is used because ASSERT needs a
  // function that returns void.
  EXPECT_EQ(wireQueue != nullptr ? jsonText(*wireQueue) : "none", tree);
  const std::string text = writeSnapshotText(snapshot);
  // The key is part of the searched text, so a match elsewhere in the snapshot does not count. A
  // snapshot without a queue fails here, as "none" is not written as a value.
  EXPECT_NE(text.find("\"enqueuedPrices\":" + tree), std::string::npos) << text;
  return tree;
}

struct QueueCase {
  const char* name;
  // A plain function pointer, which a lambda without captures converts to. Each snapshot is
  // therefore built when its test runs and not when the table is set up.
  StoreSnapshot (*result)();
  const char* queue;  // as written
};

// 18446744073709551615 is not a double; the nearest one is 2^64, hence the final 6. The 64-bit
// limits in the second case must stay exact, which shows that normal entries do not pass through a
// double, and 2.5 is rounded to 3.
const QueueCase QUEUE_CASES[] = {
    {"readAndWrittenBack",
     [] { return shopQueuing(R"({"big":1e30,"p1":249,"neg":-1E30,"u64":18446744073709551615,"half":1.5e19})"); },
     R"({"big":1e+30,"p1":249,"neg":-1e+30,"u64":18446744073709551616,"half":15000000000000000000})"},
    {"normalValuesBesideItUnchanged",
     [] { return shopQueuing(R"({"p1":249,"max":9223372036854775807,"min":-9223372036854775808,"big":1e30,"r":2.5})"); },
     R"({"p1":249,"max":9223372036854775807,"min":-9223372036854775808,"big":1e+30,"r":3})"},
    {"keptByABatchThatAddsAndRemovesOthers",
     [] {
       // p1 keeps its place and changes to 250, p3 disappears and p2 goes to the end. The
       // untouched large entry must survive the rewriting of the queue around it.
       return applySnapshotOpsLocal(shopQueuing(R"({"p1":249,"big":1e30,"p3":120})"),
                                    opsFrom(R"([{"op":"dequeuePrice","productId":"p3"},)"
                                            R"({"op":"enqueuePrice","productId":"p2","cents":300},)"
                                            R"({"op":"enqueuePrice","productId":"p1","cents":250}])"),
                                    NOW_MS);
     },
     R"({"p1":250,"big":1e+30,"p2":300})"},
    {"keptByABatchThatOnlyRemoves",
     [] {
       // Deleting a product also removes its queued price, so p1 goes although no operation
       // dequeues it.
       return applySnapshotOpsLocal(shopQueuing(R"({"p1":249,"big":1e30})"),
                                    opsFrom(R"([{"op":"deleteProduct","productId":"p1"}])"), NOW_MS);
     },
     R"({"big":1e+30})"},
    {"mergedFromTheOtherSide",
     [] {
       const auto base = snapshotFrom(SHOP);
       const auto local = applySnapshotOpsLocal(base, opsFrom(R"([{"op":"enqueuePrice","productId":"p2","cents":1}])"),
                                                NOW_MS);
       // The large entry exists just in the fresh snapshot. The merged queue follows the fresh
       // order, and p2, added locally, comes last.
       const auto fresh = shopQueuing(R"({"p1":249,"p3":120,"big":1e30})");
       return mergeSnapshotAfterConflict(&base, local, fresh, NOW_MS).snapshot;
     },
     R"({"p1":249,"p3":120,"big":1e+30,"p2":1})"},
    {"mergedFromTheLocalSide",
     [] {
       const auto base = snapshotFrom(SHOP);
       const auto local = shopQueuing(R"({"p1":249,"p3":120,"big":1e30})");
       // Here the other side removed p1 and the local side left it unchanged, so the removal holds
       // while the local large entry is kept.
       const auto fresh = applySnapshotOpsLocal(base, opsFrom(R"([{"op":"dequeuePrice","productId":"p1"}])"), NOW_MS);
       return mergeSnapshotAfterConflict(&base, local, fresh, NOW_MS).snapshot;
     },
     R"({"p3":120,"big":1e+30})"},
    {"changedLocallyWinsOverTheOtherSide",
     [] {
       const auto base = shopQueuing(R"({"p1":249,"big":1e30})");
       // The merge decides entry by entry against the base: big changed locally and p1 changed on
       // the other side, so each change is kept. If large values were cut to the 64-bit limit,
       // 1e30 and 2e30 would look alike and the local change would be lost.
       const auto local = shopQueuing(R"({"p1":249,"big":2e30})");
       const auto fresh = shopQueuing(R"({"p1":100,"big":1e30})");
       return mergeSnapshotAfterConflict(&base, local, fresh, NOW_MS).snapshot;
     },
     R"({"p1":100,"big":2e+30})"},
};

class QueueBeyondInt64 : public ::testing::TestWithParam<QueueCase> {};

TEST_P(QueueBeyondInt64, KeepsTheEntryRounded) {
  const StoreSnapshot result = GetParam().result();
  EXPECT_EQ(writtenQueue(result), GetParam().queue);
  // Written once, the queue reads back as the same values.
  const StoreSnapshot reread = snapshotFrom(writeSnapshotText(result));
  // Stops the test before the next line dereferences an absent queue.
  ASSERT_TRUE(reread.enqueuedPrices);
  EXPECT_TRUE(*reread.enqueuedPrices == *result.enqueuedPrices);
}

// The names become part of the test names, so they must be unique and use letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, QueueBeyondInt64, ::testing::ValuesIn(QUEUE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::store
