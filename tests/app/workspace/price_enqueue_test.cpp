// The price queue as an operator works it, against the real lumaro-service:
// prices edited in the list and the zone, sent to the queue, taken out of it
// and changed by percentages; a second operator's program checks what
// reached the service.
#include "app/workspace/workspace_controller.h"

#include <gtest/gtest.h>

#include "support/open_store.h"

namespace lumaro::app::workspace {
namespace {

using testing::awaitTask;
using testing::OpenStore;
using testing::Operator;
using testing::waitUntil;

// Drives the price queue from one operator's store and checks the outcome in a second operator's
// store, so whatever is seen there has passed through the service. An edit first becomes a pending
// change, which already alters the product's price; sending moves it into the enqueued prices, and
// cancelling it or leaving the queue brings the earlier price back. The small readers turn one
// snapshot into optional values, so that a product or entry that has not arrived yet compares
// unequal instead of failing.
const lumaro::store::Product* productWithId(const lumaro::store::StoreSnapshot& snapshot, std::string_view id) {
  return lumaro::store::findProductIn(snapshot, id);
}

// The product's price in that copy; none while the copy does not hold the product yet.
std::optional<std::string> priceIn(const lumaro::store::StoreSnapshot& snapshot, std::string_view id) {
  const auto* product = productWithId(snapshot, id);
  return product && product->price ? std::optional<std::string>(std::string(*product->price)) : std::nullopt;
}

// Reads as none both when the snapshot has no queue at all and when the queue has no entry for the
// product. Amounts are whole cents: 1,50 € is 150.
std::optional<std::int64_t> queuedCents(const lumaro::store::StoreSnapshot& snapshot, std::string_view id) {
  const auto* cents = snapshot.enqueuedPrices ? snapshot.enqueuedPrices->find(id) : nullptr;
  return cents ? cents->whole() : std::nullopt;
}

// Two operators on a service of their own, so each test starts from the demo store.
class PriceEnqueueTest : public ::testing::Test {
 protected:
  // Lets a derived fixture start the service with other arguments; they have to be known here,
  // since the service is the first member built.
  explicit PriceEnqueueTest(QStringList serviceArguments = {}) : service(std::move(serviceArguments)) {}

  testing::RunningService service;
  QNetworkAccessManager network;
  // The declaration order is a dependency chain: operators need the network and the service,
  // stores need their operator, and the controller needs the first store. Destruction runs the
  // other way round.
  Operator owner{network, service.apiBase(), testing::DEMO_OWNER};
  Operator member{network, service.apiBase(), testing::DEMO_MEMBER};
  OpenStore mine{owner};
  OpenStore theirs{member};
  WorkspaceController controller{*mine};
  PriceEnqueue& queue = *controller.priceQueue();
  // Takes the key of the last reparto, which requires a store that already has its snapshot and at
  // least one reparto.
  std::string repartoId = mine->snapshot()->productsByReparto->entries().back().first;

  // Waits for each step, so the product exists in the first store on return. An empty code skips
  // the device step and leaves the product without a label.
  std::string addProduct(const std::string& name, const std::string& ean, const std::string& price,
                         const std::string& code) {
    const auto product = awaitTask(mine->addProduct(repartoId, {name, ean, price, std::nullopt, std::nullopt,
                                                                std::nullopt, {}}));
    if (!code.empty()) awaitTask(mine->upsertProductDevice(product.id, code));
    return product.id;
  }

  template <class Holds>
  bool theySee(Holds holds) {
    // The second store may have no snapshot yet, hence the null check. The condition is evaluated
    // again on the current snapshot each round, and gives up after waitUntil's default 15 seconds.
    return waitUntil([&] { return theirs->snapshot() && holds(*theirs->snapshot()); });
  }

  // Three pending products: one sendable, one without a device code, one without an EAN.
  struct ThreePending {
    std::string sendable, withoutCode, withoutEan;
  };
  ThreePending editThree() {
    ThreePending three{addProduct("UNO", "80001", "1,00 €", "Q-1"), addProduct("DUE", "80002", "2,00 €", ""),
                       addProduct("TRE", "", "3,00 €", "Q-3")};
    // The arguments are the new price followed by the old one.
    queue.handleListPriceChange(QString::fromStdString(three.sendable), "1,50 €", "1,00 €");
    queue.handleListPriceChange(QString::fromStdString(three.withoutCode), "2,50 €", "2,00 €");
    queue.handleListPriceChange(QString::fromStdString(three.withoutEan), "3,50 €", "3,00 €");
    return three;
  }
};

TEST_F(PriceEnqueueTest, InviaAllaCodaQueuesTheSendableAndReportsTheRest) {
  const auto three = editThree();
  EXPECT_EQ(queue.listPendingCount(), 3);
  // Only the missing device code lowers this count. The product without an EAN is still included
  // and is turned down during the send, so the two sendable ones end as one success and one error.
  EXPECT_EQ(queue.listSendableCount(), 2);
  EXPECT_EQ(queue.inviaAllaCodaLabel(), "Invia alla coda");

  // The send as a whole succeeds even though one product is reported as an error and another is
  // skipped.
  EXPECT_TRUE(awaitTask(controller.sendListToQueue()));
  EXPECT_FALSE(controller.operationStatus()->isOpen());  // a success shows only in the feedback
  EXPECT_EQ(queue.feedbackOk(), 1);
  EXPECT_EQ(queue.feedbackSkipped(), 1);
  EXPECT_EQ(queue.feedbackErrors(), QStringList{"TRE: EAN mancante"});
  EXPECT_TRUE(owner.logged("✗ TRE: EAN mancante"));
  EXPECT_TRUE(owner.logged("1 prodotto in coda. Premi Cambia."));
  // A sent product leaves the pending list.
  EXPECT_EQ(queue.listPendingPrice(three.sendable), std::nullopt);
  EXPECT_TRUE(queue.listPendingPrice(three.withoutCode).has_value());  // skipped products keep their edits
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* sent = productWithId(s, three.sendable);
    return sent && queuedCents(s, three.sendable) == 150 && !queuedCents(s, three.withoutCode) &&
           !queuedCents(s, three.withoutEan) && sent->price == "1,50 €" && sent->priceOriginal == "1,00 €";
  }));
}

class PriceEnqueueWithoutOpsTest : public PriceEnqueueTest {
 protected:
  PriceEnqueueWithoutOpsTest() : PriceEnqueueTest({"--no-ops"}) {}
};

// With the service started without ops, the same three edits must give the same queue entry by
// saving the store instead.
TEST_F(PriceEnqueueWithoutOpsTest, InviaAllaCodaFallsBackToSavingTheStore) {
  const auto three = editThree();
  EXPECT_TRUE(awaitTask(controller.sendListToQueue()));
  EXPECT_TRUE(owner.logged("Invia lista: fallback PUT (ops non disponibile)"));
  EXPECT_EQ(queue.feedbackOk(), 1);
  EXPECT_TRUE(theySee([&](const auto& s) { return queuedCents(s, three.sendable) == 150; }));
}

TEST_F(PriceEnqueueTest, ZoneEditsAreSentFromTheZone) {
  const auto id = addProduct("ZONA", "80010", "4,00 €", "Q-10");
  controller.openZone(QString::fromStdString(repartoId));
  // Zone edits have a pending count and a send of their own, apart from those of the list.
  queue.handlePriceChange(QString::fromStdString(id), "4,40 €", "4,00 €");
  EXPECT_EQ(queue.pendingCount(), 1);
  EXPECT_TRUE(awaitTask(queue.commitAllPendingPrices()));
  EXPECT_EQ(queue.pendingCount(), 0);
  EXPECT_EQ(queue.feedbackOk(), 1);
  EXPECT_TRUE(theySee([&](const auto& s) {
    return queuedCents(s, id) == 440 && priceIn(s, id) == "4,40 €";
  }));

  // Closing the zone drops its edits with their prices restored.
  queue.handlePriceChange(QString::fromStdString(id), "9,99 €", "4,40 €");
  controller.closeZone();
  EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(PriceEnqueueTest, OutOfTheQueueTheLabelsPriceComesBack) {
  const auto id = addProduct("CODA", "80020", "5,00 €", "Q-20");
  queue.handleListPriceChange(QString::fromStdString(id), "5,50 €", "5,00 €");
  ASSERT_TRUE(awaitTask(controller.sendListToQueue()));
  // The rest relies on the product being queued, so the test stops if that never reaches the
  // service.
  ASSERT_TRUE(theySee([&](const auto& s) { return queuedCents(s, id) == 550; }));

  // A queued product's price cannot be edited until it leaves the queue.
  queue.handleListPriceChange(QString::fromStdString(id), "6,00 €", "5,00 €");
  // The attempt at 6,00 € is ignored, and the price stays the queued one.
  EXPECT_EQ(productWithId(*mine->snapshot(), id)->price, "5,50 €");

  // This call returns nothing to await, so the result is polled for in the second store.
  queue.removeFromUpdateQueue(QString::fromStdString(id));
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* p = productWithId(s, id);
    return p && !queuedCents(s, id) && p->price == "5,00 €" && !p->priceChangedAt;
  }));
}

TEST_F(PriceEnqueueTest, PercentagesCompoundAndCancelAllRestoresTheLabelsPrices) {
  const auto one = addProduct("PERCENTO", "80030", "1,00 €", "Q-30");
  const auto other = addProduct("ALTRO", "80031", "2,00 €", "Q-31");
  const QStringList both{QString::fromStdString(one), QString::fromStdString(other)};
  EXPECT_EQ(queue.applyBulkPricePercent(both, 10).applied, 2);
  // The second rise builds on the pending price and not on the original: 1,00 € becomes 1,10 € and
  // then 1,21 €. The other product had only the first rise.
  EXPECT_EQ(queue.applyBulkPricePercent({QString::fromStdString(one)}, 10).applied, 1);
  EXPECT_EQ(queue.listPendingPrice(one), "1,21 €");
  EXPECT_TRUE(theySee([&](const auto& s) { return priceIn(s, one) == "1,21 €"; }));
  EXPECT_EQ(queue.cancellaLabel(), "Cancella tutti i cambi");

  // Cancelling goes back to the price before the first edit, 1,00 €, and not to the intermediate
  // 1,10 €.
  queue.cancelAllListPendingChanges();
  EXPECT_EQ(queue.listPendingCount(), 0);
  EXPECT_TRUE(theySee([&](const auto& s) {
    return priceIn(s, one) == "1,00 €" && priceIn(s, other) == "2,00 €";
  }));
}

TEST_F(PriceEnqueueTest, TheBadgeCountsRowsNotSeenYet) {
  auto& ultimi = *controller.ultimiCambi();
  ultimi.toggleUltimiCambiMode();  // what the store shows now counts as seen
  ultimi.toggleUltimiCambiMode();
  ASSERT_EQ(ultimi.ultimiCambiBadgeCount(), 0);
  const int before = ultimi.rowCount();

  for (const char* name : {"B1", "B2", "B3"}) {
    const auto id = addProduct(name, "8004" + std::string(name), "1,00 €", "");
    queue.handleListPriceChange(QString::fromStdString(id), "1,10 €", "1,00 €");
  }
  // Changes made after the filter time count from its next tick.
  EXPECT_EQ(ultimi.ultimiCambiBadgeCount(), 0);
  // Calls the tick directly, so that the test need not wait for it.
  ultimi.refreshUltimiCambiFilter();
  EXPECT_EQ(ultimi.ultimiCambiBadgeCount(), before + 3);
  EXPECT_EQ(ultimi.buttonText(), "Nuovi Prezzi");
  EXPECT_TRUE(ultimi.ultimiCambiRepartoIds().contains(QString::fromStdString(repartoId)));

  ultimi.toggleUltimiCambiMode();
  EXPECT_EQ(ultimi.buttonText(), "Nuovi Prezzi attiva");
  // Switching the mode on marks the rows as seen and clears the badge.
  EXPECT_EQ(ultimi.ultimiCambiBadgeCount(), 0);
  const auto fourth = addProduct("B4", "80044", "1,00 €", "");
  queue.handleListPriceChange(QString::fromStdString(fourth), "1,20 €", "1,00 €");
  ultimi.refreshUltimiCambiFilter();
  EXPECT_EQ(ultimi.ultimiCambiBadgeCount(), before + 4);
  EXPECT_TRUE(ultimi.isRow(*mine->getProductById(fourth)));
}

TEST_F(PriceEnqueueTest, AFailedSendShowsInTheOperationStatusAndKeepsTheEdits) {
  const auto id = addProduct("FALLITO", "80050", "7,00 €", "Q-50");
  queue.handleListPriceChange(QString::fromStdString(id), "7,70 €", "7,00 €");
  // The edit must have reached the service before it stops; otherwise a save still under way would
  // fail too, and not just the send.
  ASSERT_TRUE(waitUntil([&] { return mine.settled(); }));
  service.stop();

  EXPECT_FALSE(awaitTask(controller.sendListToQueue()));
  const auto& status = *controller.operationStatus();
  EXPECT_TRUE(status.isOpen());
  EXPECT_EQ(status.phase(), OperationStatus::Phase::Error);
  EXPECT_EQ(status.title(), "Invio non riuscito");
  EXPECT_FALSE(status.message().isEmpty());
  EXPECT_EQ(queue.listPendingPrice(id), "7,70 €");
  // The busy flag must be released after a failure as well, while the edit stays pending and
  // nothing is marked as queued locally.
  EXPECT_FALSE(queue.listCommitBusy());
  EXPECT_FALSE(queuedCents(*mine->snapshot(), id).has_value());
}

}  // namespace
}  // namespace lumaro::app::workspace
