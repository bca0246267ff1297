// The price queue's operations as plans, on a small store in Europe/Rome:
// what each leaves in the edits held in memory, in the one local edit of the
// store, and for the sends in the batch, the log, the feedback and the result.
#include "core/workspace/price_queue.h"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/store/apply_ops.h"
#include "core/store/product_edits.h"
#include "rome_calendar.h"
#include "store/store_fixtures.h"

namespace lumaro::workspace {
namespace {

using store::LogLevel;
using store::StoreSnapshot;
using store::fixtures::productView;
using store::fixtures::queueView;
using store::fixtures::snapshotFrom;

// 2026-06-15 10:00 in Rome.
constexpr std::int64_t NOW = 1'781'510'400'000;
// The same instant as NOW in the form the store writes; Rome is two hours ahead in June. The two
// must be changed together, because the views below shorten this text to "now" and the edits are
// stamped from NOW.
constexpr std::string_view NOW_ISO = "2026-06-15T08:00:00.000Z";

// p1 MELE as on its label; p2 PERE 1,00 €; p3 LATTE with a blank device code;
// p4 UOVA without EAN; p5 SALE queued; p6 ROTTO with an unreadable price;
// p7 PANE changed today and not sent; p8 OLIO without a label.
constexpr std::string_view SHOP = R"json({
  "storeId": "s1", "plan": {"gondolas": []},
  "productsByReparto": {
    "frutta": [
      {"id": "p1", "name": "MELE", "ean": "801", "price": "1,99 €", "priceOriginal": "1,99 €"},
      {"id": "p2", "name": "PERE", "ean": "802", "price": "1,00 €"},
      {"id": "p3", "name": "LATTE", "ean": "803", "price": "1,20 €"},
      {"id": "p4", "name": "UOVA", "ean": " ", "price": "2,00 €"}],
    "pane": [
      {"id": "p5", "name": "SALE", "ean": "805", "price": "0,60 €", "priceOriginal": "0,50 €",
       "priceChangedAt": "2026-06-14T07:00:00.000Z"},
      {"id": "p6", "name": "ROTTO", "ean": "806", "price": "abc"},
      {"id": "p7", "name": "PANE", "ean": "807", "price": "2,20 €", "priceOriginal": "2,00 €",
       "priceChangedAt": "2026-06-15T07:00:00.000Z"},
      {"id": "p8", "name": "", "ean": "808", "price": "5,00 €"}]},
  "eslTags": [
    {"id": "t1", "eslCode": "E1", "productId": "p1"}, {"id": "t2", "eslCode": "E2", "productId": "p2"},
    {"id": "t3", "eslCode": "  ", "productId": "p3"}, {"id": "t4", "eslCode": "E4", "productId": "p4"},
    {"id": "t5", "eslCode": "E5", "productId": "p5"}, {"id": "t6", "eslCode": "E6", "productId": "p6"},
    {"id": "t7", "eslCode": "E7", "productId": "p7"}, {"id": "t9", "eslCode": "E9", "productId": null}],
  "enqueuedPrices": {"p5": 60},
  "updatedAt": "2026-06-01T00:00:00.000Z"
})json";

// An empty zone key stands for no zone being open. Each context carries the same instant, so the
// stamps in the results can be compared exactly.
QueueContext at(std::string zoneKey = "") { return QueueContext{NOW, testing::ROME, std::move(zoneKey)}; }

// "p2=1,50 €" per list edit, then "| frutta:p2=1,50 €" per zone edit.
std::string editsView(const PriceEdits& edits) {
  std::string out;
  for (const auto& [id, price] : edits.list) out += (out.empty() ? "" : " ") + id + "=" + price;
  // The bar is written even when there is nothing on either side, so no edits at all reads " |",
  // with the space in front.
  out += " |";
  for (const auto& [key, edit] : edits.zone) {
    // Each view also checks that a zone edit is stored under the key made from its own zone and
    // product. An operation that files an edit under the wrong key fails here, whatever the text
    // says.
    EXPECT_EQ(key, zoneEditKey(edit.zoneKey, edit.productId));
    out += " " + key + "=" + edit.price;
  }
  return out;
}

// The edits keep the order in which they were first inserted, and the expected texts rely on it:
// p2 can stand before p1.
PriceEdits editsOf(std::initializer_list<std::pair<const char*, const char*>> list,
                   std::initializer_list<std::tuple<const char*, const char*, const char*>> zone = {}) {
  PriceEdits edits;
  for (const auto& [id, price] : list) edits.list.insertOrAssign(id, price);
  for (const auto& [zoneKey, id, price] : zone) {
    edits.zone.insertOrAssign(zoneEditKey(zoneKey, id), ZoneEdit{zoneKey, id, price});
  }
  return edits;
}

std::string logView(const std::vector<store::LogLine>& log) {
  std::string out;
  for (const auto& line : log) {
    // Every level other than info and ok is shown as err.
    const char* level = line.level == LogLevel::info ? "info" : line.level == LogLevel::ok ? "ok" : "err";
    out += std::string(out.empty() ? "" : "\n") + level + " " + line.text;
  }
  return out;
}

std::string feedbackView(const std::optional<EnqueueFeedback>& feedback) {
  // No feedback at all is kept apart from a feedback with zero counts; the sends below produce
  // both.
  if (!feedback) return "none";
  std::string out = std::to_string(feedback->ok) + " ok, " + std::to_string(feedback->skipped) + " skipped";
  for (const auto& error : feedback->errors) out += "; " + error;
  return out;
}

// A product's price members: "price/priceOriginal/priceChangedAt" ("-" when absent, "now" for NOW_ISO).
std::string priceView(const StoreSnapshot& snapshot, std::string_view id) {
  const auto* product = store::fixtures::findProduct(snapshot, id);
  if (product == nullptr) return "none";
  const auto member = [](const store::OptionalText& text) -> std::string {
    if (!text) return "-";
    return *text == NOW_ISO ? "now" : std::string(*text);
  };
  return member(product->price) + "/" + member(product->priceOriginal) + "/" + member(product->priceChangedAt);
}

// ---- one product ----

TEST(PriceEditsOneProduct, ListAndZoneEdits) {
  const auto shop = snapshotFrom(SHOP);
  struct Case {
    const char* name;
    // Wrapping each call lets one table hold operations with different arguments. The edits are
    // passed in by value and come back in the step, so a case cannot affect the next one.
    std::function<QueueStep(PriceEdits)> run;
    PriceEdits start;
    const char* edits;
    std::vector<std::pair<const char*, const char*>> prices;  // product → priceView; empty: store untouched
  };
  // The shop is shared by all cases and is not changed: a changed store comes back in the step.
  // When " 1,00 € " is typed back, the comparison ignores the spaces, so the edit and the change
  // date go, but the price is stored as it was typed. Marking a price as pending touches only the
  // edits, so those cases expect no store.
  const std::vector<Case> cases = {
      {"a list edit records the new price and marks the change",
       [&](PriceEdits e) { return handleListPriceChange(shop, std::move(e), "p2", "1,50 €", "1,00 €", at()); },
       {}, "p2=1,50 € |", {{"p2", "1,50 €/1,00 €/now"}}},
      {"typing the original price back drops the list edit",
       [&](PriceEdits e) { return handleListPriceChange(shop, std::move(e), "p2", " 1,00 € ", "1,00 €", at()); },
       editsOf({{"p2", "1,50 €"}}), " |", {{"p2", " 1,00 € /1,00 €/-"}}},
      {"a queued product is not edited",
       [&](PriceEdits e) { return handleListPriceChange(shop, std::move(e), "p5", "0,70 €", "0,50 €", at()); },
       {}, " |", {}},
      {"an unknown product is not edited",
       [&](PriceEdits e) { return handleListPriceChange(shop, std::move(e), "ghost", "1,00 €", "", at()); },
       {}, " |", {}},
      {"a zone edit is keyed by the zone and changes the price in its department",
       [&](PriceEdits e) { return handlePriceChange(shop, std::move(e), "p2", "1,50 €", "1,00 €", at("frutta")); },
       {}, " | frutta:p2=1,50 €", {{"p2", "1,50 €/1,00 €/now"}}},
      {"a zone edit typed back to the original is dropped",
       [&](PriceEdits e) { return handlePriceChange(shop, std::move(e), "p2", "1,00 €", "1,00 €", at("frutta")); },
       editsOf({}, {{"frutta", "p2", "1,50 €"}}), " |", {{"p2", "1,00 €/1,00 €/-"}}},
      {"without a zone the edit is kept but no price changes",
       [&](PriceEdits e) { return handlePriceChange(shop, std::move(e), "p2", "1,50 €", "1,00 €", at()); },
       {}, " | :p2=1,50 €", {}},
      {"a queued product has no zone edit",
       [&](PriceEdits e) { return handlePriceChange(shop, std::move(e), "p5", "0,70 €", "0,50 €", at("pane")); },
       {}, " |", {}},
      {"marking pending sets the list edit and, with a zone, the zone edit",
       [&](PriceEdits e) { return markPricePending(shop, std::move(e), "p1", "1,99 €", true, at("frutta")); },
       {}, "p1=1,99 € | frutta:p1=1,99 €", {}},
      {"unmarking drops both",
       [&](PriceEdits e) { return markPricePending(shop, std::move(e), "p1", "1,99 €", false, at("frutta")); },
       editsOf({{"p1", "1,99 €"}, {"p2", "1,50 €"}}, {{"frutta", "p1", "1,99 €"}}), "p2=1,50 € |", {}},
      {"a queued product is not marked",
       [&](PriceEdits e) { return markPricePending(shop, std::move(e), "p5", "0,60 €", true, at()); },
       {}, " |", {}},
      {"a label to rewrite is marked with its current price",
       [&](PriceEdits e) { return markTagUpdatePending(shop, std::move(e), "p7", at()); },
       {}, "p7=2,20 € |", {}},
      {"reverting puts the label's price back and drops every edit of the product",
       [&](PriceEdits e) { return revertListPendingPrice(shop, std::move(e), "p7", at()); },
       editsOf({{"p7", "2,20 €"}, {"p2", "1,50 €"}}, {{"pane", "p7", "2,20 €"}, {"old", "p7", "2,10 €"}}),
       "p2=1,50 € |", {{"p7", "2,00 €/2,00 €/-"}}},
      {"after a deletion the product's edits and queue entry go, prices untouched",
       [&](PriceEdits e) { return removePendingForProduct(shop, std::move(e), "p5", at()); },
       editsOf({{"p5", "0,70 €"}}, {{"pane", "p5", "0,70 €"}}), " |", {{"p5", "0,60 €/0,50 €/2026-06-14T07:00:00.000Z"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueueStep step = c.run(c.start);
    EXPECT_EQ(editsView(step.edits), c.edits);
    // Editing a price is an ordinary local change; none of these operations asks for an immediate
    // save.
    EXPECT_FALSE(step.flush);
    if (c.prices.empty() && std::string(c.name).find("deletion") == std::string::npos) {
      // Without expected prices the step must carry no store, which leaves nothing more to
      // compare.
      EXPECT_FALSE(step.snapshot.has_value());
      continue;
    }
    ASSERT_TRUE(step.snapshot.has_value());
    EXPECT_EQ(step.snapshot->updatedAt, NOW_ISO);
    for (const auto& [id, view] : c.prices) EXPECT_EQ(priceView(*step.snapshot, id), view) << id;
  }
}

TEST(PriceEditsOneProduct, EditedAndTypedBackIsNoLongerPending) {
  auto shop = snapshotFrom(SHOP);
  PriceEdits edits;
  // The edits and the store of each step are the input of the next, as in use: first away from the
  // label's 1,99 €, then back to it.
  for (const char* price : {"2,49 €", "1,99 €"}) {
    auto step = handleListPriceChange(shop, std::move(edits), "p1", price, "1,99 €", at());
    edits = std::move(step.edits);
    shop = std::move(*step.snapshot);
  }
  EXPECT_EQ(priceView(shop, "p1"), "1,99 €/1,99 €/-");
  EXPECT_EQ(editsView(edits), " |");
  // Only p7, changed earlier the same day, is still pending. If typing the price back had left a
  // change date on p1, p1 would be listed too.
  EXPECT_EQ(listPendingSet(shop, edits, UltimiCambiWindow(NOW, testing::ROME)).ids, std::vector<std::string>{"p7"});
}

TEST(PriceEditsOneProduct, ChangeThePriceAsTheStoreDataDoes) {
  // Each edit equals the store data's own updateProductPrice of the same price.
  constexpr std::string_view PRODUCTS = R"json({
    "storeId": "s1", "plan": {"gondolas": []},
    "productsByReparto": {"r": [
      {"id": "same", "name": "A", "price": "1,00 €", "priceOriginal": "1,00 €"},
      {"id": "changed", "name": "B", "price": "1,50 €", "priceOriginal": "1,00 €", "priceChangedAt": "2026-06-14T07:00:00.000Z"},
      {"id": "unchanged", "name": "C", "price": "1,00 €", "priceOriginal": "1.00", "priceChangedAt": "2026-06-14T07:00:00.000Z"},
      {"id": "bare", "name": "D"},
      {"id": "unreadable", "name": "E", "price": "abc", "priceOriginal": "abc"}]}
  })json";
  const auto shop = snapshotFrom(PRODUCTS);
  for (const char* id : {"same", "changed", "unchanged", "bare", "unreadable"}) {
    // The prices include an incomplete decimal, an empty text and an unreadable one, since each of
    // them can be in the field while someone is typing.
    for (const char* price : {"1,50 €", "1,00 €", "1,0", "2,00 €", "", "abc"}) {
      SCOPED_TRACE(std::string(id) + " → " + price);
      // The original price passed here is "?", which matches none of the typed prices. The product
      // still has to equal the store data's own result, so its price members must come from the
      // stored product and not from this argument.
      const QueueStep step = handleListPriceChange(shop, {}, id, price, "?", at());
      ASSERT_TRUE(step.snapshot.has_value());
      EXPECT_EQ(productView(*step.snapshot, id), productView(store::updateProductPrice(shop, "r", id, price, NOW), id));
    }
  }
}

// ---- the queue ----

TEST(TakingOutOfTheQueue, RestoresTheLabelPriceAndSavesAtOnce) {
  const auto shop = snapshotFrom(SHOP);
  auto twoQueued = snapshotFrom(SHOP);
  {
    // p7 queued as well, for the removals of several at once.
    PriceEdits none;
    // With no edits the only pending product is p7, by its change today, so this plan queues just
    // that one beside p5.
    auto plan = planListSend(twoQueued, none, at());
    ASSERT_TRUE(plan.has_value());
    twoQueued = store::applySnapshotOpsLocal(twoQueued, plan->ops, NOW);
    ASSERT_EQ(queueView(twoQueued), "p5=60 p7=220");
  }
  struct Case {
    const char* name;
    std::function<QueueStep(PriceEdits)> run;
    PriceEdits start;
    const char* edits;
    bool flush;
    const char* queue;  // null: store untouched
    std::vector<std::pair<const char*, const char*>> prices;
  };
  // Leaving the queue puts the label's price back and removes the change date: p5 goes from 0,60 €
  // to 0,50 €. The immediate save is asked for only when a product really left the queue;
  // reverting an edit that was never queued can wait for the normal save.
  const std::vector<Case> cases = {
      {"one queued product", [&](PriceEdits e) { return removeFromTaskQueue(shop, std::move(e), "p5", at()); }, {},
       " |", true, "", {{"p5", "0,50 €/0,50 €/-"}}},
      {"a product not in the queue", [&](PriceEdits e) { return removeFromTaskQueue(shop, std::move(e), "p2", at()); },
       {}, " |", false, nullptr, {}},
      {"from the update queue, a queued product leaves the queue",
       [&](PriceEdits e) { return removeFromUpdateQueue(shop, std::move(e), "p5", at()); }, {}, " |", true, "",
       {{"p5", "0,50 €/0,50 €/-"}}},
      {"from the update queue, a list edit is reverted",
       [&](PriceEdits e) { return removeFromUpdateQueue(shop, std::move(e), "p7", at()); },
       editsOf({{"p7", "2,20 €"}}), " |", false, "p5=60", {{"p7", "2,00 €/2,00 €/-"}}},
      {"several: queued ones leave together, list edits are reverted, repeats and strangers ignored",
       [&](PriceEdits e) {
         // p7 appears twice and ghost is in no department; the whole selection must still give one
         // step with each product handled once.
         const std::vector<std::string> ids{"p7", "p5", "p2", "p7", "ghost"};
         return removeManyFromUpdateQueue(twoQueued, std::move(e), ids, at());
       },
       editsOf({{"p2", "1,50 €"}}), " |", true, "", {{"p5", "0,50 €/0,50 €/-"}, {"p7", "2,00 €/2,00 €/-"}, {"p2", "1,00 €/1,00 €/-"}}},
      {"several without a queued one are not saved at once",
       [&](PriceEdits e) {
         const std::vector<std::string> ids{"p2"};
         return removeManyFromUpdateQueue(shop, std::move(e), ids, at());
       },
       editsOf({{"p2", "1,50 €"}}), " |", false, "p5=60", {{"p2", "1,00 €/1,00 €/-"}}},
      {"an empty selection does nothing",
       [&](PriceEdits e) { return removeManyFromUpdateQueue(shop, std::move(e), {}, at()); }, {}, " |", false,
       nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueueStep step = c.run(c.start);
    EXPECT_EQ(editsView(step.edits), c.edits);
    EXPECT_EQ(step.flush, c.flush);
    // A null queue in the table means that no store may come back, while an empty text means a
    // store whose queue is empty.
    ASSERT_EQ(step.snapshot.has_value(), c.queue != nullptr);
    if (!step.snapshot) continue;
    EXPECT_EQ(queueView(*step.snapshot), c.queue);
    // A queue that loses its last price is stored as no queue at all, not as an empty one.
    EXPECT_EQ(step.snapshot->enqueuedPrices == nullptr, std::string(c.queue).empty());
    for (const auto& [id, view] : c.prices) EXPECT_EQ(priceView(*step.snapshot, id), view) << id;
  }
}

// ---- all edits ----

TEST(ClearingEdits, RestoresWhatEachRuleSays) {
  const auto shop = snapshotFrom(SHOP);
  // p2 edited in the list, p1 edited in the zone "frutta" (price in the store), ghost gone.
  auto edited = handleListPriceChange(shop, {}, "p2", "1,50 €", "1,00 €", at());
  // This edit starts from the store that the previous one returned; starting from the shop again
  // would lose p2's new price.
  edited = handlePriceChange(*edited.snapshot, std::move(edited.edits), "p1", "2,10 €", "1,99 €", at("frutta"));
  // Inserted by hand because the store has no such product. It stands for an edit whose product
  // was deleted in the meantime.
  edited.edits.zone.insertOrAssign(zoneEditKey("frutta", "ghost"), ZoneEdit{"frutta", "ghost", "9,00 €"});
  // The three ways of clearing below all start from this one state, so their results can be
  // compared with each other.
  const StoreSnapshot store = *edited.snapshot;
  ASSERT_EQ(editsView(edited.edits), "p2=1,50 € | frutta:p1=2,10 € frutta:ghost=9,00 €");

  // Clearing the zone restores p1, which was edited there, and drops the ghost edit without any
  // price to restore. p2's list edit and its price stay.
  const QueueStep zone = clearPendingEdits(store, edited.edits, at("frutta"));
  EXPECT_EQ(editsView(zone.edits), "p2=1,50 € |");
  EXPECT_EQ(priceView(*zone.snapshot, "p1"), "1,99 €/1,99 €/-");
  EXPECT_EQ(priceView(*zone.snapshot, "p2"), "1,50 €/1,00 €/now");
  EXPECT_FALSE(zone.flush);

  // This works on the edits alone and returns no store, so the prices in the store stay as they
  // were edited.
  EXPECT_EQ(editsView(clearListPendingPrices(edited.edits)), " | frutta:p1=2,10 € frutta:ghost=9,00 €");

  // Both kinds of edits go, but only the zone's product gets its label price back.
  const QueueStep all = clearAllPendingPrices(store, edited.edits, at("frutta"));
  EXPECT_EQ(editsView(all.edits), " |");
  EXPECT_EQ(priceView(*all.snapshot, "p1"), "1,99 €/1,99 €/-");
  EXPECT_EQ(priceView(*all.snapshot, "p2"), "1,50 €/1,00 €/now");  // list prices stay as edited

  // "Cancella": every product of the list-pending set (p2 by its edit, p7
  // and p1 by their changes today) gets its label price back, and the zone
  // edits of those products go; the edit of a product that is gone stays.
  auto cancelled = cancelAllListPendingChanges(store, edited.edits, at("frutta"));
  // ghost is not in the list-pending set, so its zone edit is not among those removed.
  EXPECT_EQ(editsView(cancelled.edits), " | frutta:ghost=9,00 €");
  EXPECT_EQ(priceView(*cancelled.snapshot, "p2"), "1,00 €/1,00 €/-");
  EXPECT_EQ(priceView(*cancelled.snapshot, "p7"), "2,00 €/2,00 €/-");
  EXPECT_EQ(priceView(*cancelled.snapshot, "p1"), "1,99 €/1,99 €/-");
  EXPECT_EQ(priceView(*cancelled.snapshot, "p5"), "0,60 €/0,50 €/2026-06-14T07:00:00.000Z");  // queued: untouched
  EXPECT_TRUE(cancelled.flush);
  // Nothing pending: nothing to restore, the save is still flushed.
  auto nothing = cancelAllListPendingChanges(cancelled.snapshot.value(), cancelled.edits, at());
  EXPECT_FALSE(nothing.snapshot.has_value());
  EXPECT_TRUE(nothing.flush);
  EXPECT_EQ(editsView(nothing.edits), " | frutta:ghost=9,00 €");
}

// ---- percentages ----

TEST(BulkPricePercent, CompoundsAndPassesOverWhatItCannotChange) {
  struct Case {
    const char* price;
    double percent;
    const char* result;  // the price afterwards
    std::size_t applied;
  };
  // The result is rounded to whole cents: 0,01 € less 10 % is 0.9 cents, which is 1 cent again,
  // and 10,00 € less 12.5 % is 8,75 €. What counts as applied is a change of the price text, not
  // of the amount: "3,5" becomes "3,50 €" and is counted, although both are 350 cents. A
  // percentage that is not finite is passed over like zero.
  const Case cases[] = {
      {"1,00 €", 10, "1,10 €", 1},
      {"0,01 €", -10, "0,01 €", 0},  // rounds back to the same cent: no change, not counted
      {"0,00 €", 100, "0,00 €", 0},
      {"3,49 €", -100, "0,00 €", 1},
      {"10,00 €", -12.5, "8,75 €", 1},
      {"3,5", 0.0001, "3,50 €", 1},  // the same amount, but its text changes: recorded
      {"abc", 10, "abc", 0},      // an unreadable price is not made 0,00 €
      {"", 10, "", 0},
      {"2,00 €", 0, "2,00 €", 0},
      {"2,00 €", std::numeric_limits<double>::quiet_NaN(), "2,00 €", 0},
      {"2,00 €", std::numeric_limits<double>::infinity(), "2,00 €", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.price) + " " + std::to_string(c.percent));
    // The price goes into the JSON as it is, so the table must not use quotes or backslashes.
    const std::string json = R"({"storeId":"s1","plan":{"gondolas":[]},"productsByReparto":{"r":[{"id":"p","name":"X","price":")" +
                             std::string(c.price) + R"("}]}})";
    const auto store = snapshotFrom(json);
    const std::vector<std::string> ids{"p"};
    const BulkPercentStep step = applyBulkPricePercent(store, {}, ids, c.percent, at());
    EXPECT_EQ(step.applied, c.applied);
    EXPECT_EQ(step.skippedEnqueued, 0u);
    EXPECT_EQ(step.step.snapshot.has_value(), c.applied > 0);
    // When nothing was applied there is no new store, and the price is read from the one the
    // operation started with.
    const StoreSnapshot& after = step.step.snapshot ? *step.step.snapshot : store;
    EXPECT_EQ(std::string(*store::fixtures::findProduct(after, "p")->price), c.result);
  }
}

TEST(BulkPricePercent, OneLocalEditForTheWholeSelection) {
  const auto shop = snapshotFrom(SHOP);
  // The selection mixes two products that can change with a queued one, one that is gone and one
  // whose price cannot be read.
  const std::vector<std::string> ids{"p2", "p5", "p1", "ghost", "p6"};
  BulkPercentStep first = applyBulkPricePercent(shop, editsOf({{"p1", "1,99 €"}}), ids, 10, at());
  // Only p2 and p1 count. ghost and p6 are in neither count, so the two numbers need not add up to
  // the size of the selection.
  EXPECT_EQ(first.applied, 2u);
  EXPECT_EQ(first.skippedEnqueued, 1u);  // p5
  ASSERT_TRUE(first.step.snapshot.has_value());
  // 1,99 € plus 10 % is 2.189, rounded to 2,19 €. p1 keeps the place it had in the starting edits,
  // before p2.
  EXPECT_EQ(editsView(first.step.edits), "p1=2,19 € p2=1,10 € |");
  EXPECT_EQ(priceView(*first.step.snapshot, "p6"), "abc/abc/-");
  // The departments the selection did not write stay shared with the store.
  EXPECT_EQ(*first.step.snapshot->productsByReparto->find("pane"), *shop.productsByReparto->find("pane"));
  EXPECT_EQ(first.step.snapshot->eslTags, shop.eslTags);

  // Percentages compound: +10 % twice on 1,00 € gives 1,21 €.
  const BulkPercentStep second =
      applyBulkPricePercent(*first.step.snapshot, std::move(first.step.edits), ids, 10, at());
  // The second run starts from the first one's prices: 2,19 € gives 2.409, so 2,41 €. Taken from
  // the label's price again, p1 would stay at 2,19 €.
  EXPECT_EQ(editsView(second.step.edits), "p1=2,41 € p2=1,21 € |");
  // The original stays at the label's 1,00 € however often the price is raised, which is what
  // allows a later return to it.
  EXPECT_EQ(priceView(*second.step.snapshot, "p2"), "1,21 €/1,00 €/now");
  // Back to the label's price by the percentage: the list edit goes.
  const std::vector<std::string> p2{"p2"};
  // The store still says 1,00 € while the list edit says 1,25 €. The percentage starts from the
  // edit: 1,25 € less 20 % is 1,00 €, the label's price, so the edit is dropped. From the store's
  // price it would have been 0,80 €.
  const BulkPercentStep back =
      applyBulkPricePercent(snapshotFrom(SHOP), editsOf({{"p2", "1,25 €"}}), p2, -20, at());
  EXPECT_EQ(editsView(back.step.edits), " |");
  EXPECT_EQ(priceView(*back.step.snapshot, "p2"), "1,00 €/1,00 €/-");
}

TEST(ZoneBulkPricePercent, ChangesTheZoneEditsOnly) {
  const auto shop = snapshotFrom(SHOP);
  const std::vector<std::string> ids{"p2", "p1", "p5"};
  // p1 has an edit in the list and p2 one in the zone, so the result shows which kind of edit the
  // zone's percentage reads.
  const PriceEdits start = editsOf({{"p1", "5,00 €"}}, {{"frutta", "p2", "2,00 €"}});
  const BulkPercentStep zone = planZoneBulkPricePercent(shop, start, ids, 10, at("frutta"));
  EXPECT_EQ(zone.applied, 2u);
  EXPECT_EQ(zone.skippedEnqueued, 1u);
  // p2 starts from its zone edit of 2,00 €. p1 has none and starts from the store's 1,99 €, not
  // from the 5,00 € of the list, which stays as it is.
  EXPECT_EQ(editsView(zone.step.edits), "p1=5,00 € | frutta:p2=2,20 € frutta:p1=2,19 €");
  EXPECT_EQ(priceView(*zone.step.snapshot, "p2"), "2,20 €/1,00 €/now");
  // Without a zone nothing happens.
  const BulkPercentStep closed = planZoneBulkPricePercent(shop, start, ids, 10, at());
  EXPECT_EQ(closed.applied, 0u);
  EXPECT_FALSE(closed.step.snapshot.has_value());
  EXPECT_EQ(closed.step.edits, start);
}

// ---- the zone's send ----

TEST(ZoneSend, QueuesWhatCanBeWrittenAndKeepsTheRest) {
  const auto shop = snapshotFrom(SHOP);
  // One edit for each outcome: p2 can be queued, p3 has a blank device code, p4 no EAN, p6 an
  // unreadable price, ghost no product and p8 no label. p2 also has a list edit, which the zone's
  // send must leave alone.
  const PriceEdits start = editsOf({{"p2", "1,50 €"}}, {{"frutta", "p2", "1,50 €"},
                                                         {"frutta", "p3", "1,30 €"},
                                                         {"frutta", "p4", "2,10 €"},
                                                         {"pane", "p6", "abc"},
                                                         {"pane", "ghost", "1,00 €"},
                                                         {"pane", "p8", "5,50 €"}});
  auto sent = commitAllPendingPrices(shop, start, at("frutta"));
  ASSERT_TRUE(sent.has_value());
  // Only the zone edit that was queued goes. The others stay, so that the user can correct the
  // product and send again.
  EXPECT_EQ(editsView(sent->step.edits),
            "p2=1,50 € | frutta:p3=1,30 € frutta:p4=2,10 € pane:p6=abc pane:ghost=1,00 € pane:p8=5,50 €");
  ASSERT_TRUE(sent->step.snapshot.has_value());
  // The queue holds cents: 1,50 € is stored as 150, after the price that was already waiting.
  EXPECT_EQ(queueView(*sent->step.snapshot), "p5=60 p2=150");
  EXPECT_TRUE(sent->step.flush);
  // The two skipped are p3 and p8, which have no usable device code. p4 and p6 are reported by
  // name instead, and ghost is not mentioned. p6 belongs to another department than the open zone,
  // so the send covers the edits of all zones.
  EXPECT_EQ(feedbackView(sent->feedback), "1 ok, 2 skipped; UOVA: EAN mancante; ROTTO: prezzo non valido");
  // The missing EAN appears only in the feedback, while the unreadable price is logged as well.
  EXPECT_EQ(logView(sent->log), "err ✗ ROTTO: prezzo non valido");

  // Nothing queued: the store is untouched.
  const PriceEdits refused = editsOf({}, {{"frutta", "p3", "1,30 €"}});
  sent = commitAllPendingPrices(shop, refused, at("frutta"));
  ASSERT_TRUE(sent.has_value());
  EXPECT_FALSE(sent->step.snapshot.has_value());
  EXPECT_FALSE(sent->step.flush);
  EXPECT_EQ(feedbackView(sent->feedback), "0 ok, 1 skipped");
  // Only edits of products gone: no counts, no feedback.
  EXPECT_EQ(feedbackView(commitAllPendingPrices(shop, editsOf({}, {{"pane", "ghost", "1,00 €"}}), at())->feedback),
            "none");
  // With no zone edit there is no send at all. That differs from the case above, where an edit
  // exists but its product is gone and a send without feedback comes back.
  EXPECT_FALSE(commitAllPendingPrices(shop, editsOf({{"p2", "1,50 €"}}), at()).has_value());
}

// ---- the list's send ----

// Three pending: p7 by its change today, p3 (no device code) and p4 (no EAN) by their list edits.
PriceEdits threePending() { return editsOf({{"p3", "1,30 €"}, {"p4", "2,10 €"}}); }

TEST(ListSend, ThreePendingQueueOneSkipOneAndReportOne) {
  const auto shop = snapshotFrom(SHOP);
  // Planning leaves the store and the edits alone: it gives the batch, the log lines and the
  // counts. What happens to them is decided by one of the three finishing functions, depending on
  // how the batch went.
  const auto plan = planListSend(shop, threePending(), at());
  ASSERT_TRUE(plan.has_value());
  // The price is patched before it is queued. The comparison is on the serialized text, so the
  // order of the members counts too. The change date is not part of the patch, which is why it is
  // still on the product after the batch is applied.
  EXPECT_EQ(boost::json::serialize(store::storeOpsToJson(plan->ops)),
            R"([{"op":"patchProduct","productId":"p7","repartoId":"pane","patch":{"price":"2,20 €","priceOriginal":"2,00 €"}},)"
            R"({"op":"enqueuePrice","productId":"p7","cents":220}])");
  // p7 is sent, p3 is skipped for its blank device code and p4 is an error for its missing EAN.
  // The log's first line counts all three, because it is written for everything pending and not
  // for what passes the checks.
  EXPECT_EQ(plan->sentCount, 1u);
  EXPECT_EQ(plan->skipped, 1u);
  EXPECT_EQ(plan->errors, std::vector<std::string>{"UOVA: EAN mancante"});
  EXPECT_FALSE(plan->refusal.has_value());
  EXPECT_EQ(logView(plan->log),
            "info Invio ESL: 3 prodotti in coda…\n"
            "ok ✓ PANE → €2,20 in coda\n"
            "info Saltato LATTE: nessun device code assegnato\n"
            "err ✗ UOVA: EAN mancante");

  // Accepted: the batch applied by the store data; the sent product stays a row while it waits.
  const ListSendOutcome done = finishListSendAccepted(*plan, threePending());
  // The edits of p3 and p4 stay because they were not sent.
  EXPECT_EQ(editsView(done.edits), "p3=1,30 € p4=2,10 € |");
  // No store comes back and no save is asked for: the operations already carry the change, and
  // they are applied by the store data.
  EXPECT_FALSE(done.snapshot.has_value());
  EXPECT_FALSE(done.flush);
  EXPECT_EQ(logView(done.log),
            "ok 1 prodotto in coda. Premi Cambia.\n"
            "info 1 prodotto saltato (senza device o EAN mancante)");
  EXPECT_EQ(feedbackView(done.feedback), "1 ok, 1 skipped; UOVA: EAN mancante");
  EXPECT_EQ(done.result, (SendResult{true, "1 prodotto messo in coda. 1 prodotto saltato."}));
  // Applies the batch the way the store data would, to look at the state after an accepted send.
  const StoreSnapshot applied = store::applySnapshotOpsLocal(shop, plan->ops, NOW);
  EXPECT_EQ(queueView(applied), "p5=60 p7=220");
  EXPECT_EQ(priceView(applied, "p7"), "2,20 €/2,00 €/2026-06-15T07:00:00.000Z");
  const UltimiCambiWindow window(NOW, testing::ROME);
  // The kept change date and the queue entry still make p7 a row of today's changes, but the
  // pending set below no longer has it, so it cannot be sent twice.
  EXPECT_TRUE(isUltimiCambiRow(*store::fixtures::findProduct(applied, "p7"), applied.enqueuedPrices.get(), window));
  EXPECT_EQ(listPendingSet(applied, done.edits, window).ids, (std::vector<std::string>{"p3", "p4"}));
}

TEST(ListSend, WithoutTheOperationsEndpointQueuesLocallyAndSavesAtOnce) {
  const auto shop = snapshotFrom(SHOP);
  const auto plan = planListSend(shop, threePending(), at());
  ASSERT_TRUE(plan.has_value());
  // Without the endpoint the queue entry is made in the local store instead. This outcome
  // therefore carries a store, stamped with the instant passed in, and has to be saved at once to
  // reach the server.
  const ListSendOutcome done = finishListSendFallback(*plan, shop, threePending(), NOW);
  ASSERT_TRUE(done.snapshot.has_value());
  EXPECT_EQ(queueView(*done.snapshot), "p5=60 p7=220");
  EXPECT_EQ(done.snapshot->updatedAt, NOW_ISO);
  // Only the queue may change here. The products are the same as before, so the fallback must not
  // build new ones.
  EXPECT_EQ(done.snapshot->productsByReparto, shop.productsByReparto);  // prices were already in the store
  EXPECT_TRUE(done.flush);
  // The note about the fallback comes first; the closing lines are the same as after an accepted
  // batch.
  EXPECT_EQ(logView(done.log),
            "info Invia lista: fallback PUT (ops non disponibile)\n"
            "ok 1 prodotto in coda. Premi Cambia.\n"
            "info 1 prodotto saltato (senza device o EAN mancante)");
  EXPECT_EQ(done.result.message, "1 prodotto messo in coda. 1 prodotto saltato.");
  EXPECT_EQ(editsView(done.edits), "p3=1,30 € p4=2,10 € |");
}

TEST(ListSend, AFailedBatchLeavesTheEditsAsTheyWere) {
  // The server's message becomes the result as it is. No log line and no feedback are added, and
  // all edits are kept, so the same send can be tried again.
  const ListSendOutcome failed = finishListSendFailed(threePending(), "Ops rifiutate dal server");
  EXPECT_EQ(editsView(failed.edits), "p3=1,30 € p4=2,10 € |");
  EXPECT_EQ(failed.result, (SendResult{false, "Ops rifiutate dal server"}));
  EXPECT_FALSE(failed.snapshot.has_value());
  EXPECT_TRUE(failed.log.empty());
  EXPECT_FALSE(failed.feedback.has_value());
}

TEST(ListSend, ManySentAndSkippedAreCountedInWords) {
  const auto shop = snapshotFrom(SHOP);
  // Together with p7, which is pending by its change today, these four make the five products of
  // the first log line.
  const PriceEdits edits = editsOf({{"p2", "1,50 €"}, {"p1", "2,00 €"}, {"p3", "1,30 €"}, {"p8", "5,10 €"}});
  const auto plan = planListSend(shop, edits, at());
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->log.front().text, "Invio ESL: 5 prodotti in coda…");
  // One heading and one line for each product, in the order of the pending set: p7 first, then the
  // list edits as they were made.
  ASSERT_EQ(plan->log.size(), 6u);  // p7, p2, p1 sent; p3 and p8 skipped
  EXPECT_EQ(plan->log[4].text, "Saltato LATTE: nessun device code assegnato");
  EXPECT_EQ(plan->log[5].text, "Saltato 808: nessun device code assegnato");  // no name: the EAN
  const ListSendOutcome done = finishListSendAccepted(*plan, edits);
  EXPECT_EQ(done.result.message, "3 prodotti messi in coda. 2 prodotti saltati.");
  EXPECT_EQ(logView(done.log),
            "ok 3 prodotti in coda. Premi Cambia.\n"
            "info 2 prodotti saltati (senza device o EAN mancante)");
  // The edits of p2 and p1 go because they were sent; p7 had none to remove.
  EXPECT_EQ(editsView(done.edits), "p3=1,30 € p8=5,10 € |");
}

TEST(ListSend, RefusedWhenNothingCanBeQueued) {
  const auto shop = snapshotFrom(SHOP);
  // p7 queued and p5 in the queue: only list edits make the set.
  auto quiet = store::applySnapshotOpsLocal(shop, store::fixtures::opsFrom(R"([{"op":"enqueuePrice","productId":"p7","cents":220}])"), NOW);
  // A label bound to a product that is gone.
  auto ghostly = store::applySnapshotOpsLocal(
      quiet, store::fixtures::opsFrom(R"([{"op":"assignEslTag","tagId":"t9","productId":"ghost"}])"), NOW);
  // The store is held by reference, so quiet and ghostly must outlive the table.
  struct Case {
    const char* name;
    const StoreSnapshot& store;
    PriceEdits edits;
    const char* message;  // null: nothing to send at all
    const char* feedback;
  };
  // Skipped products decide the message first: with p3 skipped and p4 without EAN, the text asks
  // for a device code and the EAN appears only in the feedback. Without skipped products the error
  // itself is the message. ghost passes the device code check through its label E9 but has no
  // product, which leaves the general text and no feedback. When no pending product has a device
  // code, as with p3 alone, there is no plan at all.
  const Case cases[] = {
      {"one skipped, one without EAN", quiet, editsOf({{"p3", "1,30 €"}, {"p4", "2,10 €"}}),
       "1 prodotto non inviato: assegna un device code al prodotto e riprova.", "0 ok, 1 skipped; UOVA: EAN mancante"},
      {"two skipped", quiet, editsOf({{"p3", "1,30 €"}, {"p8", "5,10 €"}, {"p4", "2,10 €"}}),
       "2 prodotti non inviati: verifica device code e EAN.", "0 ok, 2 skipped; UOVA: EAN mancante"},
      {"without EAN", quiet, editsOf({{"p4", "2,10 €"}}), "UOVA: EAN mancante", "0 ok, 0 skipped; UOVA: EAN mancante"},
      {"an unreadable price is not queued as 0 cents", quiet, editsOf({{"p6", "abc"}}), "ROTTO: prezzo non valido",
       "0 ok, 0 skipped; ROTTO: prezzo non valido"},
      {"an empty price neither", quiet, editsOf({{"p2", " "}}), "PERE: prezzo non valido",
       "0 ok, 0 skipped; PERE: prezzo non valido"},
      {"a product that is gone", ghostly, editsOf({{"ghost", "1,00 €"}}), "Nessun prodotto messo in coda.", "none"},
      {"nothing with a device code", quiet, editsOf({{"p3", "1,30 €"}}), nullptr, ""},
      {"nothing pending", quiet, {}, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planListSend(c.store, c.edits, at());
    // No plan and a refused plan are different results: the first has no message, the second
    // explains why nothing was queued.
    ASSERT_EQ(plan.has_value(), c.message != nullptr);
    if (!plan) continue;
    EXPECT_TRUE(plan->ops.empty());
    EXPECT_EQ(plan->refusal, (SendResult{false, c.message}));
    EXPECT_EQ(feedbackView(plan->refusalFeedback), c.feedback);
  }
  const auto refused = planListSend(quiet, editsOf({{"p6", "abc"}}), at());
  // The heading and the reason are logged even for a refused send, but no closing line with counts
  // follows.
  EXPECT_EQ(logView(refused->log), "info Invio ESL: 1 prodotto in coda…\nerr ✗ ROTTO: prezzo non valido");
}

TEST(ListPendingSet, ProductsInStoreOrderThenListEditsAndTheSendableCount) {
  const auto shop = snapshotFrom(SHOP);
  const UltimiCambiWindow window(NOW, testing::ROME);
  // p7 is both changed today and edited in the list. It is listed once, at its place among the
  // products, and the remaining edits follow in their own order, p8 before p2.
  const ListPendingSet set = listPendingSet(shop, editsOf({{"p8", "5,10 €"}, {"p7", "2,30 €"}, {"p2", "1,50 €"}}), window);
  EXPECT_EQ(set.ids, (std::vector<std::string>{"p7", "p8", "p2"}));
  EXPECT_EQ(set.sendable, 2u);  // p7 and p2; p8 has no label
  // Without edits only today's change counts. p5 has a changed price too, but it is already
  // queued.
  EXPECT_EQ(listPendingSet(shop, {}, window).ids, std::vector<std::string>{"p7"});
  // Tomorrow p7's change is no longer pending.
  EXPECT_TRUE(listPendingSet(shop, {}, UltimiCambiWindow(NOW + testing::DAY_MS, testing::ROME)).ids.empty());
}

TEST(SendableTags, TheFirstLabelOfAProductDecides) {
  const auto shop = snapshotFrom(SHOP);
  // Gives p3 a second label, t9, with the usable code E9, after its first one, whose code is
  // blank.
  const auto twice = store::applySnapshotOpsLocal(
      shop, store::fixtures::opsFrom(R"([{"op":"updateEslTag","tagId":"t9","patch":{"productId":"p3"}}])"), NOW);
  struct Case {
    const StoreSnapshot& store;
    const char* id;
    bool sendable;
  };
  // p8 has no label and ghost no product, so neither can be sent. In the last case the later
  // label's good code does not help, because the first label is the one that decides.
  const Case cases[] = {{shop, "p1", true}, {shop, "p3", false}, {shop, "p8", false},
                        {shop, "ghost", false}, {twice, "p3", false}};
  for (const auto& c : cases) EXPECT_EQ(SendableTags(c.store).has(c.id), c.sendable) << c.id;
}

}  // namespace
}  // namespace lumaro::workspace
