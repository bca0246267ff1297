/*
 * Checks the decisions a client makes when another device changes the same shop: whether an
 * announced revision is newer, whether local edits are still unsaved, how long to wait before
 * reconnecting, and what to tell the user. Each is a plain function of its arguments, so the tests
 * call it directly with small tables of inputs and need no connection or timer. Only the toast
 * tests need a snapshot, because product names are looked up in it. The tests share no state and
 * can run in any order.
 */
#include "core/store/live_sync_rules.h"

#include <gtest/gtest.h>

#include "store_fixtures.h"

namespace lumaro::store {
namespace {

// A local revision of nullopt means that none is known yet, and then the remote one counts as
// newer.
struct RevisionCase {
  const char* remote;
  std::optional<std::string> local;
  bool newer;
};

// Integers compare by value at any length: "10" is newer than "9" although it sorts first as text,
// "0010" equals 10, and the 30-digit pair does not fit in 64 bits. When either side is not an
// integer there is no order to go by, so any difference counts as newer, in both directions: "abc"
// against "abd" is true.
TEST(LiveSyncRulesTest, RevisionNewerComparesIntegersByValueAndOtherTextsByDifference) {
  const RevisionCase cases[] = {
      {"1", std::nullopt, true},
      {"1", std::string(), true},
      {"10", "9", true},
      {"9", "10", false},
      {"10", "10", false},
      {"0010", "9", true},
      {"9", "0010", false},
      {"123456789012345678901234567890", "123456789012345678901234567889", true},
      {"123456789012345678901234567889", "123456789012345678901234567890", false},
      {"99999999999999999999999", "100000000000000000000000", false},
      {"-1", "0", false},
      {"1", "-5", true},
      {"-2", "-3", true},
      {"-0", "0", false},
      {"abc", "abd", true},
      {"abc", "abc", false},
      {"10", "v9", true},
      {"", "3", true},
      {"1.5", "1.5", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isRemoteRevisionNewer(c.remote, c.local), c.newer)
        << "remote " << c.remote << " local " << c.local.value_or("<none>");
  }
}

// A failed save alone does not count as unsaved work, but an error with a save still pending does,
// so the status cannot be judged without the two flags.
TEST(LiveSyncRulesTest, LocalDirtyCountsPendingTimerDirtyAndSavingButNotErrorAlone) {
  const struct {
    LocalSaveState state;
    bool dirty;
  } cases[] = {
      {{false, false, SaveStatus::saved}, false}, {{false, false, SaveStatus::idle}, false},
      {{false, false, SaveStatus::error}, false}, {{false, false, SaveStatus::dirty}, true},
      {{false, false, SaveStatus::saving}, true}, {{true, false, SaveStatus::saved}, true},
      {{false, true, SaveStatus::saved}, true},   {{true, false, SaveStatus::error}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isLocalDirty(c.state), c.dirty) << saveStatusText(c.state.status) << " pending "
                                               << c.state.hasPendingSave << " timer " << c.state.saveTimerRunning;
  }
}

// The delay is 800 doubled n times, and 800 * 32 = 25600 is reached at n = 5, after which it stays
// there.
TEST(LiveSyncRulesTest, ReconnectDelayDoublesFrom800UpTo25600) {
  const std::int64_t expected[] = {800, 1'600, 3'200, 6'400, 12'800, 25'600, 25'600, 25'600};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(reconnectDelayMs(n), expected[n]) << n;
  // A client that stays offline keeps counting attempts. Doubling a million times would overflow,
  // so the limit has to apply before that.
  EXPECT_EQ(reconnectDelayMs(1'000'000), 25'600);
  // A negative count is treated as the first attempt.
  EXPECT_EQ(reconnectDelayMs(-3), 800);
}

// The name appears only for a price change to exactly one product that the snapshot knows; two
// products, none or an unknown id give the general price text. With several kinds the first does
// not decide: replacePlan followed by addEslTag speaks of labels. A kind without its own text,
// such as put, and an empty list fall back to the shop text.
TEST(LiveSyncRulesTest, ToastNamesTheOneRepricedProductElseTheKindOfChange) {
  auto snapshot = fixtures::snapshotFrom(fixtures::SHOP);
  const struct {
    std::vector<std::string> kinds;
    std::vector<std::string> productIds;
    const char* text;
  } cases[] = {
      {{"patchProduct"}, {"p1"}, "Prezzo aggiornato: MELE"},
      {{"enqueuePrice", "patchProduct"}, {"p3"}, "Prezzo aggiornato: PANE"},
      {{"dequeuePrice"}, {"p2"}, "Prezzo aggiornato: PERE"},
      {{"patchProduct"}, {"p1", "p2"}, "Prezzo aggiornato da un altro dispositivo"},
      {{"patchProduct"}, {"gone"}, "Prezzo aggiornato da un altro dispositivo"},
      {{"patchProduct"}, {}, "Prezzo aggiornato da un altro dispositivo"},
      {{"addProduct"}, {"p1"}, "Catalogo aggiornato da un altro dispositivo"},
      {{"importProductsCatalog"}, {}, "Catalogo aggiornato da un altro dispositivo"},
      {{"assignEslTag"}, {"p1"}, "Etichette aggiornate da un altro dispositivo"},
      {{"replacePlan"}, {}, "Piano aggiornato da un altro dispositivo"},
      {{"updateReparto"}, {}, "Reparti aggiornati da un altro dispositivo"},
      {{"updateStoreInfo"}, {}, "Negozio aggiornato da un altro dispositivo"},
      {{"put"}, {}, "Negozio aggiornato da un altro dispositivo"},
      {{}, {}, "Negozio aggiornato da un altro dispositivo"},
      {{"replacePlan", "addEslTag"}, {}, "Etichette aggiornate da un altro dispositivo"},
  };
  for (const auto& c : cases) {
    // The event takes the product ids before the kinds, the reverse of the table's order. Both are
    // lists of strings, so a swap would still compile.
    const protocol::StoreLiveEvent event{"s1", "5", "u2", c.productIds, c.kinds};
    EXPECT_EQ(toastMessageFor(event, snapshot), c.text) << (c.kinds.empty() ? "" : c.kinds.front());
  }
}

// The product is found but has only an EAN, which must not stand in for the missing name in the
// message.
TEST(LiveSyncRulesTest, ToastWithAProductWithoutNameFallsBackToTheGenericPriceText) {
  auto snapshot = emptySnapshot();
  ProductsByReparto products;
  products.insertOrAssign("", std::make_shared<const ProductList>(shareProducts({Product{.id = "p9", .ean = "1"}})));
  snapshot.productsByReparto = std::make_shared<const ProductsByReparto>(std::move(products));
  const protocol::StoreLiveEvent event{"s1", "5", "u2", {"p9"}, {"patchProduct"}};
  EXPECT_EQ(toastMessageFor(event, snapshot), "Prezzo aggiornato da un altro dispositivo");
}

}  // namespace
}  // namespace lumaro::store
