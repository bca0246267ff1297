// The Ultimi cambi rule in Europe/Rome: the window is the local day up to now,
// rows are queued products and today's pending changes, and the badge counts
// rows the operator has not seen yet.
#include "core/workspace/ultimi_cambi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protocol/iso8601.h"
#include "core/workspace/price_queue.h"
#include "rome_calendar.h"
#include "store/store_fixtures.h"

namespace lumaro::workspace {
namespace {

using store::fixtures::snapshotFrom;
using testing::ROME;

// 2026-06-15 10:00 in Rome (summer time).
constexpr std::int64_t NOW = 1'781'510'400'000;

// The parsed result is dereferenced unchecked, so the text must be a readable instant. Malformed
// texts are handed to the functions under test as plain text instead.
std::int64_t at(const char* iso) { return *protocol::parseIso8601(iso); }

// Rome is one hour ahead of UTC in winter and two in summer, so the local date turns at 23:00Z or
// at 22:00Z. 2025-12-31T23:00Z already gives "2026-1-1", while 2026-06-14T21:59Z still gives
// "2026-6-14".
TEST(LocalDateKey, IsTheLocalDateWithoutPadding) {
  struct Case {
    const char* utc;
    const char* key;
  };
  const Case cases[] = {
      {"2026-01-05T07:07:00Z", "2026-1-5"},
      {"2025-12-31T22:59:59.999Z", "2025-12-31"},  // 23:59 in winter
      {"2025-12-31T23:00:00Z", "2026-1-1"},         // midnight in winter
      {"2026-06-14T21:59:00Z", "2026-6-14"},       // 23:59 in summer
      {"2026-06-14T22:00:00Z", "2026-6-15"},
  };
  for (const auto& c : cases) EXPECT_EQ(localDateKey(at(c.utc), ROME), c.key) << c.utc;
}

TEST(FormatUltimoCambio, WritesTheLocalDateAndTimeInItalianForm) {
  struct Case {
    const char* iso;
    const char* text;
  };
  // On 29 March the local clock jumps from 01:59 to 03:00, so two instants one minute apart read
  // an hour and a minute apart. An offset in the text is honoured: 09:07+02:00 is 07:07Z, shown as
  // 08:07. Empty text, a plain word and month 13 all give the dash.
  const Case cases[] = {
      {"2026-01-05T07:07:00.000Z", "05/01/2026, 08:07"},
      {"2026-07-01T22:30:00Z", "02/07/2026, 00:30"},
      {"2026-03-29T00:59:00Z", "29/03/2026, 01:59"},  // the last minute before summer time
      {"2026-03-29T01:00:00Z", "29/03/2026, 03:00"},
      {"2026-01-05T09:07:00+02:00", "05/01/2026, 08:07"},
      {"", "—"},
      {"ieri", "—"},
      {"2026-13-01T00:00:00Z", "—"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatUltimoCambio(c.iso, ROME), c.text) << c.iso;
}

TEST(UltimiCambiWindow, IsTheLocalDayUpToNow) {
  struct Case {
    std::int64_t now;
    const char* iso;
    bool inside;
  };
  // On these two days the offset at the given instant differs from the offset at midnight. In
  // spring midnight was still UTC+1, so the day starts at 23:00Z; in autumn it was still UTC+2, so
  // it starts at 22:00Z. Taking midnight with the current offset would shift either start by an
  // hour.
  const std::int64_t springDay = at("2026-03-29T10:00:00Z");  // the day summer time begins
  const std::int64_t autumnDay = at("2026-10-25T10:00:00Z");  // the day it ends
  const Case cases[] = {
      {NOW, "2026-06-14T22:00:00.000Z", true},   // 00:00 today
      {NOW, "2026-06-14T21:59:59.999Z", false},  // 23:59 yesterday: out at midnight, not 24 hours later
      {NOW, "2026-06-15T08:00:00.000Z", true},   // now
      {NOW, "2026-06-15T08:01:00.000Z", false},  // one minute in the future
      {NOW, "2026-06-14T09:00:00.000Z", false},  // less than 24 hours ago, but yesterday
      {NOW, "2026-06-15T06:00:00+00:00", true},
      {NOW, "", false},
      {NOW, "oggi", false},
      {springDay, "2026-03-28T23:00:00Z", true},
      {springDay, "2026-03-28T22:59:59.999Z", false},
      {autumnDay, "2026-10-24T22:00:00Z", true},
      {autumnDay, "2026-10-24T21:59:59.999Z", false},
  };
  for (const auto& c : cases) {
    // The window object and the free function state the same rule, so each case is put to both and
    // they must agree.
    EXPECT_EQ(UltimiCambiWindow(c.now, ROME).contains(c.iso), c.inside) << c.now << " " << c.iso;
    EXPECT_EQ(isWithinUltimiCambiWindow(c.iso, c.now, ROME), c.inside) << c.now << " " << c.iso;
  }
  EXPECT_EQ(UltimiCambiWindow(NOW, ROME).dayStartMs(), at("2026-06-14T22:00:00Z"));
}

// Products by their pending state; "Q" queued. Today is NOW's day.
constexpr std::string_view ROWS = R"json({
  "storeId": "s1", "plan": {"gondolas": []},
  "productsByReparto": {
    "frutta": [
      {"id": "today", "name": "A", "price": "2,49 €", "priceOriginal": "1,99 €", "priceChangedAt": "2026-06-15T07:00:00.000Z"},
      {"id": "yesterday", "name": "B", "price": "2,49 €", "priceOriginal": "1,99 €", "priceChangedAt": "2026-06-14T07:00:00.000Z"},
      {"id": "yesterdayQ", "name": "C", "price": "2,49 €", "priceOriginal": "1,99 €", "priceChangedAt": "2026-06-14T07:00:00.000Z"}],
    "pane": [
      {"id": "sameAmount", "name": "D", "price": "1,9 €", "priceOriginal": "1.90", "priceChangedAt": "2026-06-15T07:00:00.000Z"},
      {"id": "leadingZero", "name": "D2", "price": "01,90 €", "priceOriginal": "1,90 €", "priceChangedAt": "2026-06-15T07:00:00.000Z"},
      {"id": "bigAmount", "name": "D3", "price": "999999999,99 €", "priceOriginal": "999.999.999,99", "priceChangedAt": "2026-06-15T07:00:00.000Z"},
      {"id": "tooBig", "name": "D4", "price": "1000000000,00 €", "priceOriginal": "1000000000", "priceChangedAt": "2026-06-15T07:00:00.000Z"},
      {"id": "future", "name": "E", "price": "3,00 €", "priceOriginal": "2,00 €", "priceChangedAt": "2026-06-15T08:01:00.000Z"},
      {"id": "untouched", "name": "F", "price": "3,00 €"}],
    "latte": [
      {"id": "todayQ", "name": "G", "price": "1,10 €", "priceOriginal": "1,00 €", "priceChangedAt": "2026-06-15T07:00:00.000Z"},
      {"id": "plainQ", "name": "H", "price": "1,00 €"}]},
  "enqueuedPrices": {"yesterdayQ": 249, "todayQ": 110, "plainQ": 100}
})json";

TEST(UltimiCambiRows, AreQueuedProductsAndTodaysPendingChanges) {
  const auto store = snapshotFrom(ROWS);
  const UltimiCambiWindow window(NOW, ROME);
  struct Case {
    const char* id;
    bool row;
    bool pending;
  };
  // A queued product is a row whatever its change date, even with no change at all (plainQ), but
  // it is never pending here. An unqueued one needs a change inside the window and a different
  // amount: "1,9 €" and "1.90" are both 190 cents, so sameAmount is out.
  const Case cases[] = {
      {"today", true, true},       {"yesterday", false, false}, {"yesterdayQ", true, false},
      {"sameAmount", false, false}, {"leadingZero", false, false}, {"bigAmount", false, false},
      {"tooBig", true, true},  // neither reads as a price: compared as texts without the euro sign
      {"future", false, false},   {"untouched", false, false},
      {"todayQ", true, false},     {"plainQ", true, false},
  };
  for (const auto& c : cases) {
    const auto* product = store::fixtures::findProduct(store, c.id);
    ASSERT_NE(product, nullptr) << c.id;
    EXPECT_EQ(isUltimiCambiRow(*product, store.enqueuedPrices.get(), window), c.row) << c.id;
    EXPECT_EQ(isPendingPriceChange(*product, store.enqueuedPrices.get(), window), c.pending) << c.id;
  }
  EXPECT_EQ(countUltimiCambiRows(*store.productsByReparto, store.enqueuedPrices.get(), window), 5u);
  // latte holds only queued products, for which isPendingPriceChange is false above, yet it is
  // listed: one queued product is enough to include a department. The result follows the order of
  // the snapshot, not the alphabet.
  EXPECT_EQ(repartosWithPendingPriceChange(*store.productsByReparto, store.enqueuedPrices.get(), window),
            (std::vector<std::string>{"frutta", "pane", "latte"}));
  const auto rows = ultimiCambiRows(*store.productsByReparto, store.enqueuedPrices.get(), window);
  EXPECT_EQ(rows.count, 5u);
  // The signature is the sorted row ids joined by NUL characters. The explicit length of 37 (33
  // letters and 4 separators) is needed because a string built from the bare literal would stop at
  // the first NUL.
  EXPECT_EQ(rows.signature, std::string("plainQ\0today\0todayQ\0tooBig\0yesterdayQ", 37));
  // Without a queue only today's changes are left.
  EXPECT_EQ(countUltimiCambiRows(*store.productsByReparto, nullptr, window), 3u);
  // At midnight today's change leaves the window although its price still differs.
  EXPECT_EQ(countUltimiCambiRows(*store.productsByReparto, nullptr, UltimiCambiWindow(at("2026-06-15T22:00:00Z"), ROME)),
            0u);
}

TEST(UltimiCambiBadge, CountsRowsNotSeenSinceTheModeWasTurnedOn) {
  constexpr std::string_view SHOP = R"json({
    "storeId": "s1", "plan": {"gondolas": []},
    "productsByReparto": {"frutta": [
      {"id": "p1", "name": "A", "price": "1,00 €"}, {"id": "p2", "name": "B", "price": "1,00 €"},
      {"id": "p3", "name": "C", "price": "1,00 €"}, {"id": "p4", "name": "D", "price": "1,00 €"}]}
  })json";
  auto store = snapshotFrom(SHOP);
  PriceEdits edits;
  const QueueContext context{NOW, ROME, ""};
  // Makes one price change and carries both results forward, so each call builds on the earlier
  // ones. A failed assertion leaves only the lambda: the store then keeps its previous snapshot
  // and the test goes on.
  const auto change = [&](const char* id) {
    auto step = handleListPriceChange(store, std::move(edits), id, "1,50 €", "1,00 €", context);
    edits = std::move(step.edits);
    ASSERT_TRUE(step.snapshot.has_value()) << id;
    store = std::move(*step.snapshot);
  };
  // Recomputed on each call from the store captured by reference, so it reflects the changes made
  // so far.
  const auto rows = [&] { return ultimiCambiRows(*store.productsByReparto, store.enqueuedPrices.get(), UltimiCambiWindow(NOW, ROME)); };
  std::string seen;  // the mode has not been turned on yet
  EXPECT_EQ(ultimiCambiBadgeCount(rows(), seen), 0u);
  change("p1");
  change("p2");
  change("p3");
  EXPECT_EQ(ultimiCambiBadgeCount(rows(), seen), 3u);
  seen = rows().signature;  // the mode turned on
  EXPECT_EQ(ultimiCambiBadgeCount(rows(), seen), 0u);
  change("p4");
  // The badge is not a difference. Once the signature no longer matches the seen one, every row
  // counts again, so a single new row after p1 to p3 were seen gives 4, not 1.
  EXPECT_EQ(ultimiCambiBadgeCount(rows(), seen), 4u);
}

}  // namespace
}  // namespace lumaro::workspace
