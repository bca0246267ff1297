// Two operators on one store of the real lumaro-service: each with its own
// connection, account state and store data provider.
#include "app/store/store_data_provider.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QQuickItem>
#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>
#include <memory>

#include "app/service/account_api.h"
#include "app/service/store_api.h"
#include "core/plan/plan_status.h"
#include "core/store/snapshot_wire.h"
#include "support/await_task.h"
#include "support/open_store.h"
#include "support/program_account.h"
#include "support/running_service.h"
#include "support/scripted_http_responder.h"
#include "support/service_client.h"
#include "support/wait_until.h"

namespace lumaro::app::store {
namespace {

namespace json = boost::json;
using testing::awaitTask;
using testing::waitUntil;

using testing::SHARED_STORE;
constexpr char UNSAVED_NOTICE[] = "Negozio aggiornato da un altro dispositivo. Salva o scarta le modifiche locali.";
constexpr int LONG_DEBOUNCE_MS = 60'000;  // keeps an edit unsaved for as long as a test needs

using testing::OpenStore;
using testing::Operator;

// Holds a copy of the product, so it stays usable after the provider has replaced its snapshot.
struct ProductAt {
  std::string repartoId;
  lumaro::store::Product product;
};

// The named products of a snapshot, department by department.
std::vector<ProductAt> namedProducts(const lumaro::store::StoreSnapshot& snapshot) {
  std::vector<ProductAt> found;
  for (const auto& [repartoId, products] : snapshot.productsByReparto->entries()) {
    for (const auto& product : *products) {
      // Products without a name are passed over, since the tests compare names and look for them
      // in notices.
      if (product->name && !product->name->empty()) found.push_back({repartoId, *product});
    }
  }
  // Three are required because the tests use the indexes 0, 1 and 2 without checking them.
  if (found.size() < 3) throw std::runtime_error("the demo store has too few products");
  return found;
}

// The result points into the given snapshot and is good only as long as that lives. nullptr means
// the product is in no department, which the discard test expects of a deleted one.
const lumaro::store::Product* productIn(const lumaro::store::StoreSnapshot& snapshot, const std::string& id) {
  for (const auto& [repartoId, products] : snapshot.productsByReparto->entries()) {
    for (const auto& product : *products) {
      if (product->id == id) return product.get();
    }
  }
  return nullptr;
}

// One of the store's QML components in a window, bound to a provider.
class ComponentView {
 public:
  // Wraps the component in a small window written on the fly. The provider is a required property
  // of that window, so it has to be passed at creation and cannot be set afterwards. Both a
  // compile error and a failed creation throw with the engine's own text.
  ComponentView(const QString& type, StoreDataProvider* provider) {
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));  // where the program's own modules live
    QQmlComponent component(&engine_);
    component.setData(("import QtQuick\nimport Lumaro.Store\n"
                       "Window {\n  id: window\n  required property StoreDataProvider store\n"
                       "  width: 640; height: 480; visible: true\n  " +
                       type + " { provider: window.store; reducedMotion: true }\n}")
                          .toUtf8(),
                      QUrl("qrc:/test/ComponentView.qml"));
    if (!component.isReady()) throw std::runtime_error(component.errorString().toStdString());
    window_.reset(component.createWithInitialProperties({{"store", QVariant::fromValue(provider)}}));
    if (!window_) throw std::runtime_error(component.errorString().toStdString());
  }

  // The texts of the visible items.
  QStringList texts() const {
    QStringList found;
    for (auto* item : window_->findChildren<QQuickItem*>()) {
      // An item without a text property yields an invalid QVariant and is skipped. isVisible()
      // also reflects hidden parents, while opacity() is the item's own value only.
      const auto text = item->property("text");
      if (text.isValid() && item->isVisible() && item->opacity() > 0) found << text.toString();
    }
    return found;
  }

 private:
  // Declared before the window, so the window is destroyed first, while its engine still exists.
  QQmlApplicationEngine engine_;
  std::unique_ptr<QObject> window_;
};

// Revisions travel as strings; as numbers they allow checks such as before + 1, which count the
// saves made. A missing revision becomes -1, and text that does not start with a number makes
// stoll throw.
long long number(const std::optional<std::string>& revision) { return revision ? std::stoll(*revision) : -1; }

// Id and name are pasted in without escaping, so neither may contain a double quote or a
// backslash.
std::string renameOps(const ProductAt& target, const char* name) {
  return R"([{"op":"patchProduct","productId":")" + target.product.id + R"(","patch":{"name":")" + name + R"("}}])";
}

// The words a refused save fails with.
std::string failureOf(QCoro::Task<void> task) {
  try {
    awaitTask(std::move(task));
  } catch (const std::exception& error) {
    return error.what();
  }
  // Returned and not thrown, so a save that unexpectedly succeeds shows up as a readable
  // difference in the caller's comparison.
  return "(no failure)";
}

// One service serves the whole suite, so store changes carry over from test to test, and every
// test measures from the revision it finds. The two operators are made anew for each test on one
// network manager. Suites derived from this fixture start a service of their own.
class StoreDataProviderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = std::make_unique<testing::RunningService>(); }
  static void TearDownTestSuite() { service.reset(); }
  static inline std::unique_ptr<testing::RunningService> service;

  QNetworkAccessManager network;
  std::unique_ptr<Operator> owner = std::make_unique<Operator>(network, service->apiBase(), testing::DEMO_OWNER);
  std::unique_ptr<Operator> member = std::make_unique<Operator>(network, service->apiBase(), testing::DEMO_MEMBER);

  // Read through the member's client, so what the service holds is seen without going through the
  // owner's provider.
  app::service::LoadedStore serviceCopy() { return awaitTask(app::service::apiLoadStore(member->client.api, owner->storeId())); }
  app::service::StoreOpsAnswer memberWrites(const char* opsText) {
    // Fetched just before the write, so the batch is based on the service's current revision and
    // not on the one the owner's provider last saw.
    const auto revision = serviceCopy().snapshotRevision;
    return awaitTask(app::service::apiStoreOps(member->client.api, owner->storeId(), json::parse(opsText).as_array(),
                                          revision));
  }
};

TEST_F(StoreDataProviderTest, QuickLocalEditsMakeOneSaveOfTheLastSnapshot) {
  OpenStore store(*owner);
  const auto before = number(store->revision());
  const auto target = namedProducts(*store->snapshot()).front();
  // The event loop does not run between the three edits, so no timer can fire and the store is
  // still dirty on the next line.
  for (const char* price : {"1,11 €", "2,22 €", "3,33 €"}) store->updateProductPrice(target.repartoId, target.product.id, price);
  EXPECT_EQ(store->saveStatus(), lumaro::store::SaveStatus::dirty);

  ASSERT_TRUE(waitUntil([&] { return store.settled(); }));
  const auto saved = serviceCopy();
  // One step for three edits: had each been sent alone, the revision would stand at before + 3.
  EXPECT_EQ(number(saved.snapshotRevision), before + 1);
  EXPECT_EQ(number(store->revision()), before + 1);
  EXPECT_EQ(productIn(saved.snapshot, target.product.id)->price, "3,33 €");
  EXPECT_FALSE(store->lastSavedAt().isEmpty());
}

// The pending edit takes the first new revision and the batch the second, hence before + 2. In the
// other order the batch would move the service on, and the edit's save would still be based on the
// old revision.
TEST_F(StoreDataProviderTest, AnEditFollowedByABatchIsSavedFirstAndTheBatchUsesItsRevision) {
  OpenStore store(*owner);
  const auto before = number(store->revision());
  const auto products = namedProducts(*store->snapshot());
  store->updateProductPrice(products[0].repartoId, products[0].product.id, "4,44 €");
  const auto applied = awaitTask(store->updateProduct(products[1].repartoId, products[1].product.id,
                                                      lumaro::store::ProductPatch{{"name", "RINOMINATO DAL BATCH"}}));
  EXPECT_EQ(applied.size(), 1u);
  // Checked without waiting: once the awaited update is done, nothing may be left to save.
  EXPECT_TRUE(store.settled());
  EXPECT_EQ(number(store->revision()), before + 2);

  const auto saved = serviceCopy();
  EXPECT_EQ(number(saved.snapshotRevision), before + 2);
  EXPECT_EQ(productIn(saved.snapshot, products[0].product.id)->price, "4,44 €");
  EXPECT_EQ(productIn(saved.snapshot, products[1].product.id)->name, "RINOMINATO DAL BATCH");
  EXPECT_EQ(productIn(*store->snapshot(), products[1].product.id)->name, "RINOMINATO DAL BATCH");
}

TEST_F(StoreDataProviderTest, AnotherOperatorsPriceChangeReloadsAndNamesTheProduct) {
  OpenStore store(*owner);
  const auto target = namedProducts(*store->snapshot())[2];
  // Two operations on one product, its displayed price and a queued price of 987 cents, which is
  // the same 9,87 €. One notice is expected to name the product.
  const auto ops = R"([{"op":"patchProduct","productId":")" + target.product.id +
                   R"(","patch":{"price":"9,87 €"}},{"op":"enqueuePrice","productId":")" + target.product.id +
                   R"(","cents":987}])";
  const auto answer = memberWrites(ops.c_str());

  // The member wrote straight to the service, so the owner learns of it from the live stream and a
  // reload. Once the notice is up, revision, price and log are checked without further waiting.
  ASSERT_TRUE(waitUntil([&] { return !store->notice().isEmpty(); }));
  EXPECT_EQ(store->notice(), "Prezzo aggiornato: " + QString::fromStdString(*target.product.name));
  EXPECT_EQ(store->revision(), answer.revision);
  EXPECT_EQ(productIn(*store->snapshot(), target.product.id)->price, "9,87 €");
  EXPECT_TRUE(owner->logged("Sync remoto rev " + QString::fromStdString(*answer.revision)));

  ComponentView view("RemoteUpdateNotice", store.provider.get());
  EXPECT_TRUE(view.texts().contains(store->notice()));
  EXPECT_TRUE(view.texts().contains("Ok"));
  store->dismissNotice();
  EXPECT_TRUE(store->notice().isEmpty());
  // The provider's text is empty at once, but the component may need a few turns of the event loop
  // to hide its button.
  EXPECT_TRUE(waitUntil([&] { return !view.texts().contains("Ok"); }));
}

// Unsaved edits meet another operator's change: the notice, then the
// conflict at the next save, with nothing sent until the user chooses.
class ConflictTest : public StoreDataProviderTest {
 protected:
  std::vector<ProductAt> products;
  // Optional because it can be built only in SetUp, with the long debounce, and because one test
  // ends the session early by resetting it.
  std::optional<OpenStore> store;
  long long serviceRevision = 0;

  void SetUp() override {
    // With the default delay the edit below could be saved before the other operator's write, and
    // no conflict would arise.
    store.emplace(*owner, LONG_DEBOUNCE_MS);
    products = namedProducts(*(*store)->snapshot());
    // Edited here, deleted there.
    (*store)->updateProductLocal(products[0].repartoId, products[0].product.id,
                                 lumaro::store::ProductPatch{{"name", "MODIFICATO QUI"}});
    // Gives a merge both kinds of work: product 0 is edited here and deleted there, product 1 is
    // changed only there. Product 2 stays free for edits that tests make after the conflict.
    const auto ops = R"([{"op":"deleteProduct","productId":")" + products[0].product.id +
                     R"("},{"op":"patchProduct","productId":")" + products[1].product.id +
                     R"(","patch":{"name":"MODIFICATO ALTROVE"}}])";
    // The service's revision at the moment of the conflict; tests compare with it to see whether
    // anything was sent since.
    serviceRevision = number(memberWrites(ops.c_str()).revision);
    // The notice has to come first: it shows that the provider knows of the other write and has
    // kept the local edit instead of reloading. A failed ASSERT in SetUp keeps the test body from
    // running.
    ASSERT_TRUE(waitUntil([&] { return !(*store)->notice().isEmpty(); }));
    ASSERT_EQ((*store)->notice(), UNSAVED_NOTICE);
    ASSERT_EQ(productIn(*(*store)->snapshot(), products[0].product.id)->name, "MODIFICATO QUI");

    // The save is based on the revision from before the member's write, so it ends in the
    // conflict. Its failure text is a fixed beginning followed by the conflict message.
    const auto failure = failureOf((*store)->flushSave());
    ASSERT_TRUE((*store)->hasConflict());
    EXPECT_EQ(failure, "Salvataggio negozio non riuscito: " + conflictText());
  }
  std::string conflictText() { return (*store)->conflictMessage().toStdString(); }
};

TEST_F(ConflictTest, TheRefusedSaveWaitsForTheUserAndSendsNothingMore) {
  EXPECT_EQ((*store)->saveStatus(), lumaro::store::SaveStatus::error);
  EXPECT_FALSE((*store)->conflictMessage().isEmpty());
  EXPECT_TRUE(owner->logged("Conflitto di revisione negozio: " + (*store)->conflictMessage()));

  (*store)->updateProductPrice(products[2].repartoId, products[2].product.id, "7,77 €");
  // A new edit does not lift the conflict: the next save fails with the same words.
  const auto failure = failureOf((*store)->flushSave());
  EXPECT_EQ(failure, "Salvataggio negozio non riuscito: " + conflictText());
  // Batches are held back too, not only whole-store saves. The unchanged revision on the next line
  // confirms that neither got through.
  EXPECT_THROW(awaitTask((*store)->deleteProduct(products[2].repartoId, products[2].product.id)), std::exception);
  EXPECT_EQ(number(serviceCopy().snapshotRevision), serviceRevision);
  EXPECT_TRUE((*store)->hasConflict());
}

TEST_F(ConflictTest, ReapplyMergesTheLocalEditsOverTheOtherOperatorsChanges) {
  (*store)->updateProductPrice(products[2].repartoId, products[2].product.id, "7,77 €");
  awaitTask((*store)->reapplyConflict());
  EXPECT_FALSE((*store)->hasConflict());
  EXPECT_EQ((*store)->saveStatus(), lumaro::store::SaveStatus::saved);

  const auto saved = serviceCopy();
  // The merged copy goes out as a single save on top of the member's write, which is why the
  // revision rises by exactly one.
  EXPECT_EQ(number(saved.snapshotRevision), serviceRevision + 1);
  // The service had deleted this product; the local edit brings it back under the name given here.
  // The other two show the member's rename kept and the later price edit included.
  const auto* comeBack = productIn(saved.snapshot, products[0].product.id);
  ASSERT_NE(comeBack, nullptr);
  EXPECT_EQ(comeBack->name, "MODIFICATO QUI");
  EXPECT_EQ(productIn(saved.snapshot, products[1].product.id)->name, "MODIFICATO ALTROVE");
  EXPECT_EQ(productIn(saved.snapshot, products[2].product.id)->price, "7,77 €");
}

// A recorded conflict is unsaved work: the other operator's next write
// neither reloads over it nor closes the dialog.
TEST_F(ConflictTest, TheOtherOperatorsNextWriteKeepsTheConflictAndTheEdits) {
  const auto next = memberWrites(renameOps(products[1], "ANCORA ALTROVE").c_str());
  // The notice has been up since SetUp and would tell nothing new, so the log line naming this
  // revision shows that the second write was noticed.
  ASSERT_TRUE(waitUntil([&] {
    return owner->logged("Negozio aggiornato da un altro dispositivo (rev " + QString::fromStdString(*next.revision) +
                         "); modifiche locali non salvate");
  }));
  EXPECT_TRUE((*store)->hasConflict());
  EXPECT_EQ(productIn(*(*store)->snapshot(), products[0].product.id)->name, "MODIFICATO QUI");

  awaitTask((*store)->reapplyConflict());
  EXPECT_FALSE((*store)->hasConflict());
  const auto saved = serviceCopy();
  // The merge has to start from the newest copy, not from the one that caused the conflict:
  // product 1 ends as "ANCORA ALTROVE" and the save lands one above the second write.
  EXPECT_EQ(number(saved.snapshotRevision), number(next.revision) + 1);
  ASSERT_NE(productIn(saved.snapshot, products[0].product.id), nullptr);
  EXPECT_EQ(productIn(saved.snapshot, products[0].product.id)->name, "MODIFICATO QUI");
  EXPECT_EQ(productIn(saved.snapshot, products[1].product.id)->name, "ANCORA ALTROVE");
}

// Leaving must not look like a good save, and the session's end sends no
// stale save that the service would refuse.
TEST_F(ConflictTest, TheSessionsEndSendsNoStaleSaveOverAConflict) {
  // Destroys the provider while the conflict is open, which is how a session ends here.
  store.reset();
  // Leaves time for a save sent by mistake to reach the service before its revision is read.
  testing::spinFor(std::chrono::milliseconds(800));
  EXPECT_EQ(number(serviceCopy().snapshotRevision), serviceRevision);
  EXPECT_FALSE(owner->loggedStartingWith("Salvataggio in chiusura fallito"));
}

// Discarding only reads: product 0 is gone and product 1 has the member's name, while the
// service's revision stays where it was.
TEST_F(ConflictTest, DiscardTakesTheServicesCopy) {
  awaitTask((*store)->discardConflict());
  EXPECT_FALSE((*store)->hasConflict());
  EXPECT_EQ((*store)->saveStatus(), lumaro::store::SaveStatus::saved);
  EXPECT_EQ(productIn(*(*store)->snapshot(), products[0].product.id), nullptr);
  EXPECT_EQ(productIn(*(*store)->snapshot(), products[1].product.id)->name, "MODIFICATO ALTROVE");
  EXPECT_EQ(number((*store)->revision()), serviceRevision);
  EXPECT_EQ(number(serviceCopy().snapshotRevision), serviceRevision);
}

TEST_F(ConflictTest, TheDialogShowsItsTextsAndTheBusyButton) {
  ComponentView view("ConflictDialog", store->provider.get());
  // Waited for, since the dialog may take a moment to appear after the view is created with a
  // conflict already present.
  ASSERT_TRUE(waitUntil([&] { return view.texts().contains("Il negozio è cambiato"); }));
  const auto shown = view.texts();
  EXPECT_TRUE(shown.contains((*store)->conflictMessage()));
  EXPECT_TRUE(shown.contains("Le tue modifiche non sono state perse. Puoi riapplicarle sopra la versione aggiornata, "
                             "oppure scartarle e ripartire da quella del server."));
  EXPECT_TRUE(shown.contains("Scarta le mie modifiche"));
  EXPECT_TRUE(shown.contains("Riapplica le mie modifiche"));

  (*store)->discardLocalChanges();
  // Read right after the call with no turn of the event loop between, so the busy text has to be
  // set before the discard's request is answered.
  EXPECT_TRUE(view.texts().contains("Ricarico…"));
  ASSERT_TRUE(waitUntil([&] { return !(*store)->hasConflict(); }));
  EXPECT_TRUE(waitUntil([&] { return !view.texts().contains("Il negozio è cambiato"); }));
}

// Reapplying is started and not awaited, so the states while it runs can be read at once. The busy
// text belongs to the button that was pressed, while the other keeps its usual label and its
// action is ignored.
TEST_F(ConflictTest, TheReapplyButtonIsBusyUntilTheMergeIsSavedAndTheOtherWaits) {
  EXPECT_EQ((*store)->reapplyButtonText(), "Riapplica le mie modifiche");
  EXPECT_FALSE((*store)->conflictBusy());
  (*store)->reapplyLocalChanges();
  EXPECT_EQ((*store)->conflictAction(), StoreStates::ConflictAction::Reapply);
  EXPECT_TRUE((*store)->conflictBusy());
  EXPECT_EQ((*store)->reapplyButtonText(), "Riapplico…");
  EXPECT_EQ((*store)->discardButtonText(), "Scarta le mie modifiche");
  (*store)->discardLocalChanges();  // the dialog is busy: nothing starts
  EXPECT_EQ((*store)->conflictAction(), StoreStates::ConflictAction::Reapply);

  // NoAction marks the end of the merge and its save; the results are read only after that.
  ASSERT_TRUE(waitUntil([&] { return (*store)->conflictAction() == StoreStates::ConflictAction::NoAction; }));
  EXPECT_FALSE((*store)->hasConflict());
  EXPECT_FALSE((*store)->conflictBusy());
  EXPECT_EQ((*store)->saveStatus(), lumaro::store::SaveStatus::saved);
  // One step for the merged save; a second one would mean that it had been sent twice.
  EXPECT_EQ(number(serviceCopy().snapshotRevision), serviceRevision + 1);
  EXPECT_EQ(productIn(*(*store)->snapshot(), products[0].product.id)->name, "MODIFICATO QUI");
}

// The reload after another operator's change asks about unsaved work when
// the store arrives: an edit typed while it was fetched is merged, and neither
// side's change is lost.
TEST_F(StoreDataProviderTest, AnEditTypedWhileAReloadIsUnderWayIsMergedNotOverwritten) {
  OpenStore store(*owner);
  store->liveSync().stop();  // the test hands the event over itself, at a known moment
  const auto products = namedProducts(*store->snapshot());
  const auto answer = memberWrites(renameOps(products[1], "CAMBIATO DAL COLLEGA").c_str());
  // Starts the reload as the stream would have. The edit that follows comes before the event loop
  // runs again, so it falls between the request for the store and its arrival.
  store->liveSync().handleEvent(
      {owner->storeId().toStdString(), *answer.revision, "u-collega", {products[1].product.id}, {"patchProduct"}});
  store->updateProductLocal(products[0].repartoId, products[0].product.id,
                            lumaro::store::ProductPatch{{"name", "DIGITATO DURANTE"}});

  // A plain reload would bring the provider level with answer.revision. Being above it shows that
  // the merged edit was also saved.
  ASSERT_TRUE(waitUntil([&] { return store.settled() && number(store->revision()) > number(answer.revision); }));
  const auto saved = serviceCopy();
  EXPECT_EQ(productIn(saved.snapshot, products[0].product.id)->name, "DIGITATO DURANTE");
  EXPECT_EQ(productIn(saved.snapshot, products[1].product.id)->name, "CAMBIATO DAL COLLEGA");
  EXPECT_EQ(productIn(*store->snapshot(), products[1].product.id)->name, "CAMBIATO DAL COLLEGA");
}

// The same account signed in on two devices: each sees the other's writes,
// and neither takes its own write for news.
TEST_F(StoreDataProviderTest, TheSameAccountOnAnotherDeviceIsKeptInStep) {
  // A second operator with the owner's name but with its own sign-in, provider and log, so the two
  // devices can be told apart in the checks.
  Operator sameAccount(network, service->apiBase(), testing::DEMO_OWNER);
  OpenStore here(*owner);
  OpenStore there(sameAccount);
  const auto target = namedProducts(*here->snapshot())[1];
  awaitTask(there->updateProduct(target.repartoId, target.product.id,
                                 lumaro::store::ProductPatch{{"name", "DALL'ALTRO DISPOSITIVO"}}));
  const auto revision = QString::fromStdString(*there->revision());

  ASSERT_TRUE(waitUntil([&] { return productIn(*here->snapshot(), target.product.id)->name == "DALL'ALTRO DISPOSITIVO"; }));
  EXPECT_FALSE(here->notice().isEmpty());
  EXPECT_TRUE(owner->logged("Sync remoto rev " + revision));
  // Time for the writer's own event to come back to it. It must then have neither a notice nor a
  // log line about that revision.
  testing::spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(there->notice().isEmpty());
  EXPECT_FALSE(sameAccount.logged("Sync remoto rev " + revision));
}

TEST_F(StoreDataProviderTest, ALegacySeedPlanIsReplacedBySampleAndSavedAtLoad) {
  const auto current = serviceCopy();
  // Starts from the service's own copy in wire form and swaps only the plan, so the rest of the
  // snapshot stays as it was.
  auto wire = lumaro::store::snapshotForApiWire(current.snapshot);
  wire.as_object()["plan"] = json::parse(R"({"planSource": "legacy-seed", "gondolas": [
      {"id": "gond-1"}, {"id": "gond-2"}, {"id": "gond-3"}]})");
  json::object body{{"snapshot", wire}, {"expectedRevision", *current.snapshotRevision}};
  // Sent as a plain request, so the old plan reaches the service without any provider having a
  // chance to replace it.
  awaitTask(member->client.api.apiFetch("/stores/" + owner->storeId(),
                                        {"PUT", QByteArray::fromStdString(json::serialize(body)), {}}));
  const auto seeded = number(serviceCopy().snapshotRevision);

  OpenStore store(*owner);
  const auto& plan = *store->snapshot()->plan;
  EXPECT_FALSE(plan::shouldReplaceWithSamplePlan(plan));
  // The seed has three gondolas, so a larger number tells the sample plan from the one put in
  // above.
  EXPECT_GT(plan.gondolas.size(), 3u);
  const auto saved = serviceCopy();
  // Read without waiting after the store was opened: by then the replacement has been saved, and
  // only once.
  EXPECT_EQ(number(saved.snapshotRevision), seeded + 1);
  ASSERT_TRUE(saved.snapshot.plan);
  EXPECT_EQ(saved.snapshot.plan->gondolas.size(), plan.gondolas.size());
  EXPECT_EQ(saved.snapshot.plan->planSource, plan.planSource);
}

TEST_F(StoreDataProviderTest, LeavingRightAfterAnEditSendsThePendingSnapshotOnce) {
  // Held by pointer so that the test can end the session itself. With a delay of 60 seconds, only
  // the closing can send the edit in the time this test takes.
  auto store = std::make_unique<OpenStore>(*owner, LONG_DEBOUNCE_MS);
  const auto before = number((*store)->revision());
  const auto target = namedProducts(*(*store)->snapshot()).front();
  (*store)->updateProductPrice(target.repartoId, target.product.id, "5,55 €");
  store.reset();

  ASSERT_TRUE(waitUntil([&] { return number(serviceCopy().snapshotRevision) == before + 1; }));
  // The first save has arrived by now; the extra time would let a second one show itself as before
  // + 2.
  testing::spinFor(std::chrono::milliseconds(800));
  const auto saved = serviceCopy();
  EXPECT_EQ(number(saved.snapshotRevision), before + 1);
  EXPECT_EQ(productIn(saved.snapshot, target.product.id)->price, "5,55 €");
}

TEST_F(StoreDataProviderTest, AFailedLoadShowsItsErrorAndOpensTheFrameSoItCanBeSeen) {
  StoreDataProvider::Options options;
  options.variant = LoadingVariant::frame;
  // Built directly, since no store has this id and the boot is meant to fail.
  StoreDataProvider provider({owner->client.api, network, owner->account, owner->log, owner->lasting},
                             "00000000-0000-0000-0000-000000000000", options);
  bool unlocked = false;
  QObject::connect(&provider, &StoreDataProvider::unlockFrameRequested, [&] { unlocked = true; });
  // Read before the event loop has run, so the load cannot have failed yet; after the failure the
  // same property shows the error.
  EXPECT_EQ(provider.loadingMessage(), "Caricamento negozio…");
  ASSERT_TRUE(waitUntil([&] { return provider.bootState() == StoreStates::BootState::Failed; }));
  EXPECT_FALSE(provider.bootError().isEmpty());
  EXPECT_EQ(provider.loadingMessage(), provider.bootError());
  EXPECT_TRUE(owner->logged("Boot fallito: " + provider.bootError()));
  EXPECT_TRUE(unlocked);
  EXPECT_FALSE(provider.showWorkspace());
  // Without a loaded store an action has nothing to work on and must fail instead of ending
  // quietly.
  EXPECT_THROW(awaitTask(provider.deleteProducts({"p1"})), std::exception);
}

TEST_F(StoreDataProviderTest, TheWorkspaceShowsAfterTheFadeOrInTheOpenFrame) {
  StoreDataProvider::Options options;  // full window, motion allowed: the loading card fades first
  StoreDataProvider provider({owner->client.api, network, owner->account, owner->log, owner->lasting}, owner->storeId(), options);
  ASSERT_TRUE(waitUntil([&] { return provider.bootState() == StoreStates::BootState::Ready; }));
  // Loading is done, but the card still covers the view: Ready alone does not show the workspace,
  // the end of the fade does.
  EXPECT_EQ(provider.bootPhase(), StoreStates::BootPhase::BgFade);
  EXPECT_FALSE(provider.showWorkspace());
  ASSERT_TRUE(waitUntil([&] { return provider.showWorkspace(); }));
  EXPECT_EQ(provider.bootPhase(), StoreStates::BootPhase::App);
  EXPECT_EQ(owner->account.storeName(), SHARED_STORE);
  // More than one, so the plural wording is the right one to expect below.
  ASSERT_GT(provider.productCount(), 1);
  EXPECT_EQ(provider.productCountText(), QString::number(provider.productCount()) + " prodotti");

  options.variant = LoadingVariant::frame;
  StoreDataProvider framed({owner->client.api, network, owner->account, owner->log, owner->lasting}, owner->storeId(), options);
  ASSERT_TRUE(waitUntil([&] { return framed.bootState() == StoreStates::BootState::Ready; }));
  // In a frame there is no card to fade, so the phase goes straight to App. What holds the
  // workspace back here is the frame, until setFrameReady says it is open.
  EXPECT_EQ(framed.bootPhase(), StoreStates::BootPhase::App);
  EXPECT_FALSE(framed.showWorkspace());
  framed.setFrameReady(true);
  EXPECT_TRUE(framed.showWorkspace());
}

TEST(StoreDataProviderServiceTest, WithoutAnOperationsEndpointActionsFallBackToASave) {
  // A service of its own, because this one runs without the operations endpoint.
  testing::RunningService service({"--no-ops"});
  QNetworkAccessManager network;
  Operator owner(network, service.apiBase(), testing::DEMO_OWNER);
  OpenStore store(owner);
  const auto before = number(store->revision());
  const auto target = namedProducts(*store->snapshot()).front();

  const auto applied = awaitTask(store->updateProduct(target.repartoId, target.product.id,
                                                      lumaro::store::ProductPatch{{"name", "SALVATO CON PUT"}}));
  // Empty because no batch was applied: the change went out as a save of the whole store, which
  // the log line and the single new revision confirm.
  EXPECT_TRUE(applied.empty());
  EXPECT_TRUE(owner.logged("patchProduct: fallback PUT (ops non disponibile)"));
  EXPECT_TRUE(store.settled());
  const auto saved = awaitTask(app::service::apiLoadStore(owner.client.api, owner.storeId()));
  EXPECT_EQ(number(saved.snapshotRevision), before + 1);
  EXPECT_EQ(productIn(saved.snapshot, target.product.id)->name, "SALVATO CON PUT");
}

// The edit is made while the service is down, so its save fails and the edit stays in the
// provider. Once the service is back it has to be sent without any help from the test.
TEST(StoreDataProviderServiceTest, AServiceRestartMidSessionLosesNothing) {
  testing::RunningService service;
  QNetworkAccessManager network;
  Operator owner(network, service.apiBase(), testing::DEMO_OWNER);
  OpenStore store(owner);
  const auto target = namedProducts(*store->snapshot()).front();

  service.stop();
  store->updateProductPrice(target.repartoId, target.product.id, "6,66 €");
  ASSERT_TRUE(waitUntil([&] { return store->saveStatus() == lumaro::store::SaveStatus::error; }));
  ASSERT_TRUE(waitUntil([&] { return owner.logged("Canale live: riconnessione…"); }));
  testing::spinFor(std::chrono::milliseconds(2500));  // a few failed attempts

  // Cleared by hand, since it is still set from the first connection. When it is true again, the
  // stream has come back after the restart.
  store.live = false;
  service.restart();
  ASSERT_TRUE(waitUntil([&] { return store.live && store.settled(); }, std::chrono::seconds(30)));
  // Several attempts failed in the meantime, but the outage may be logged only once.
  EXPECT_EQ(owner.count("Canale live: riconnessione…"), 1);
  const auto saved = awaitTask(app::service::apiLoadStore(owner.client.api, owner.storeId()));
  EXPECT_EQ(productIn(saved.snapshot, target.product.id)->price, "6,66 €");
  EXPECT_EQ(saved.snapshotRevision, store->revision());
}

// A re-apply whose save is refused again keeps the merged copy under the
// conflict, and the next re-apply saves it: the answers come from a script, so
// the refusal falls exactly between the re-apply's fetch and its save.
TEST(StoreDataProviderScriptedTest, ARefusedReapplyKeepsTheMergedCopyUntilASaveIsAccepted) {
  // Builds the service's answer for a revision and a price of p2. The name of p1 is always "MELE",
  // so "MIE MELE" can only come from the local edit.
  const auto storeAt = [](const char* revision, const char* price) {
    return QByteArray(R"({"snapshotRevision":")") + revision +
           R"(","snapshot":{"storeId":"s1","storeName":"Uno","plan":{"planSource":"svg-import@1","gondolas":[]},)"
           R"("productsByReparto":{"r":[{"id":"p1","name":"MELE","ean":"1","price":"1,00 €"},)"
           R"({"id":"p2","name":"PERE","ean":"2","price":")" + price + R"("}]}}})";
  };
  // Names revision 2 as the current one while the provider holds 1, which makes the refusal a
  // revision conflict.
  const testing::ScriptedAnswer refused{409, "application/json", R"({"error":"Cambiato","currentRevision":"2"})"};
  testing::ScriptedHttpResponder responder;
  responder.answer("GET", "/api/stores/s1", {200, "application/json", storeAt("1", "1,00 €")});
  // Answers are scripted per method, so loading works while every save is refused.
  responder.answer("PUT", "/api/stores/s1", refused);

  QNetworkAccessManager network;
  testing::ProgramAccount program(network, QUrl(responder.baseUrl().toString() + "/api"));
  StoreDataProvider::Options options;
  options.reducedMotion = true;
  // Keeps the autosave out of the way, so that saves happen only where the test asks for them.
  options.saveDebounceMs = LONG_DEBOUNCE_MS;
  StoreDataProvider store({program.client.api, network, program.account, program.log, program.lasting}, "s1",
                          options);
  ASSERT_TRUE(waitUntil([&] { return store.bootState() == StoreStates::BootState::Ready; }));

  store.updateProductLocal("r", "p1", lumaro::store::ProductPatch{{"name", "MIE MELE"}});
  EXPECT_THROW(awaitTask(store.flushSave()), std::exception);
  ASSERT_TRUE(store.hasConflict());

  // Meanwhile another product's price changed there; the merged save is refused once more.
  responder.answer("GET", "/api/stores/s1", {200, "application/json", storeAt("2", "2,00 €")});
  // Unlike flushSave, this does not throw when its save is refused; the outcome is read from the
  // conflict, the save status and the log.
  awaitTask(store.reapplyConflict());
  EXPECT_TRUE(store.hasConflict());
  EXPECT_EQ(store.saveStatus(), lumaro::store::SaveStatus::error);
  // The copy is already merged, with the local name on p1 and the other side's new price on p2,
  // although the service has accepted none of it.
  EXPECT_EQ(productIn(*store.snapshot(), "p1")->name, "MIE MELE");
  EXPECT_EQ(productIn(*store.snapshot(), "p2")->price, "2,00 €");
  EXPECT_TRUE(program.loggedStartingWith("Riapplicazione modifiche non riuscita: "));

  // Only the answer to a save changes; the fetch still returns revision 2, so this merge again
  // starts from the price of 2,00 €.
  responder.answer("PUT", "/api/stores/s1", {200, "application/json", storeAt("3", "2,00 €")});
  awaitTask(store.reapplyConflict());
  EXPECT_FALSE(store.hasConflict());
  EXPECT_EQ(store.saveStatus(), lumaro::store::SaveStatus::saved);
  // The scripted answer would say "MELE" whatever was sent, so the merged content is checked in
  // the request itself. Being the last request, it also shows that nothing was sent after the
  // save.
  const auto& sent = responder.requests().last();
  EXPECT_EQ(sent.method, "PUT");
  EXPECT_TRUE(sent.body.contains("MIE MELE"));
  EXPECT_TRUE(sent.body.contains("2,00"));
}

// A provider that ends while its load or its save waits on a service that
// hangs takes that request with it at once (the client's time-out is 30 s)
// and nothing of the task runs after it; the save on close, which must
// outlive the provider, is still sent and left waiting.
TEST(StoreDataProviderScriptedTest, ItsEndCancelsTheLoadOrTheSaveItWaitsOn) {
  const QByteArray stored =
      R"({"snapshotRevision":"1","snapshot":{"storeId":"s1","plan":{"planSource":"svg-import@1","gondolas":[]},)"
      R"("productsByReparto":{"r":[{"id":"p1","name":"MELE","ean":"1","price":"1,00 €"}]}}})";
  const testing::ScriptedAnswer stalls{.stall = true};
  struct Case {
    const char* waitingIn;
    bool loadStalls;
    QByteArray stalledMethod;
    qsizetype putsAfterTheEnd;  // with the save on close of an unsaved edit
  };
  // With the load stalled there is nothing to save, so no PUT is expected. In the other case the
  // first PUT is the autosave that hangs and the second is the save on close, which makes 2.
  for (const auto& c : {Case{"load", true, "GET", 0}, Case{"flush", false, "PUT", 2}}) {
    SCOPED_TRACE(c.waitingIn);
    testing::ScriptedHttpResponder responder;
    responder.answer("GET", "/api/stores/s1", c.loadStalls ? stalls : testing::ScriptedAnswer{200, "application/json", stored});
    responder.answer("PUT", "/api/stores/s1", stalls);
    QNetworkAccessManager network;
    testing::ProgramAccount program(network, QUrl(responder.baseUrl().toString() + "/api"));
    StoreDataProvider::Options options;
    options.reducedMotion = true;
    // The edit in the second case is sent as soon as the event loop runs, so the test need not
    // call flushSave.
    options.saveDebounceMs = 0;
    auto store = std::make_unique<StoreDataProvider>(
        StoreDataProvider::Services{program.client.api, network, program.account, program.log, program.lasting}, "s1",
        options);
    if (!c.loadStalls) {
      ASSERT_TRUE(waitUntil([&] { return store->bootState() == StoreStates::BootState::Ready; }));
      store->updateProductLocal("r", "p1", lumaro::store::ProductPatch{{"name", "MIE MELE"}});
    }
    const auto sent = [&](const QByteArray& method) {
      return std::count_if(responder.requests().begin(), responder.requests().end(),
                           [&](const testing::RecordedRequest& r) { return r.method == method; });
    };
    // The provider may be ended only once its request has reached the responder; before that there
    // would be nothing to abandon.
    ASSERT_TRUE(waitUntil([&] { return sent(c.stalledMethod) == 1; }));
    // Counted before the end, so that any line a cancelled task still writes shows up as a
    // difference.
    const auto logged = program.log.entries().size();

    store.reset();
    // Two seconds are far below the client's time-out, so an abandoned request within them comes
    // from the provider's end.
    EXPECT_TRUE(waitUntil([&] { return responder.abandonedCount() == 1; }, std::chrono::seconds(2)));
    // Gives a late log line, an unwanted request or a second cancellation time to appear before
    // the counts are checked again.
    testing::spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(responder.abandonedCount(), 1);  // the save on close is not cancelled with it
    EXPECT_EQ(sent("PUT"), c.putsAfterTheEnd);
    EXPECT_EQ(program.log.entries().size(), logged);
  }
}

// The service stopped and started again while a store is open.
class ServiceRestartTest : public ::testing::Test {
 protected:
  // Not shared as in the other fixtures, since every test here stops it. Members are destroyed in
  // reverse order, so the store goes before its operators, and they before the network and the
  // service.
  testing::RunningService service;
  QNetworkAccessManager network;
  Operator owner{network, service.apiBase(), testing::DEMO_OWNER};
  Operator member{network, service.apiBase(), testing::DEMO_MEMBER};
  std::optional<OpenStore> store;
  std::vector<ProductAt> products;

  void SetUp() override {
    store.emplace(owner);
    products = namedProducts(*(*store)->snapshot());
  }
  // Down long enough for a few failed connections: the next attempt is seconds away.
  void stopForAWhile() {
    service.stop();
    // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(waitUntil([&] { return owner.logged("Canale live: riconnessione…"); }));
    testing::spinFor(std::chrono::milliseconds(2500));
  }
  // Started again; the member writes before the owner's stream is back.
  app::service::StoreOpsAnswer restartAndMemberWrites(const ProductAt& target, const char* name) {
    // Cleared before the restart, so that a later true can only come from a new connection.
    store->live = false;
    service.restart();
    return memberWrites(target, name);
  }
  app::service::StoreOpsAnswer memberWrites(const ProductAt& target, const char* name) {
    // Taken from the service each time, so the member's write is accepted even after earlier
    // writes of the same test.
    const auto revision = serviceCopy().snapshotRevision;
    return awaitTask(app::service::apiStoreOps(member.client.api, owner.storeId(),
                                               json::parse(renameOps(target, name)).as_array(), revision));
  }
  app::service::LoadedStore serviceCopy() {
    return awaitTask(app::service::apiLoadStore(member.client.api, owner.storeId()));
  }
};

TEST_F(ServiceRestartTest, ChangesMadeWhileTheStreamWasDownAreCaughtUpOnReconnect) {
  stopForAWhile();
  const auto answer = restartAndMemberWrites(products[1], "SCRITTO A CANALE CHIUSO");
  // The stream was down when this write was made, so the provider has to find the newer revision
  // by itself once it reconnects. The wait is long because the next attempt may be seconds away.
  ASSERT_TRUE(waitUntil([&] { return (*store)->revision() == answer.revision; }, std::chrono::seconds(30)));
  EXPECT_EQ(productIn(*(*store)->snapshot(), products[1].product.id)->name, "SCRITTO A CANALE CHIUSO");
  EXPECT_TRUE(store->settled());
}

TEST_F(ServiceRestartTest, AFailedBatchIsNotSentAgainAsAWholeStoreSave) {
  const auto before = number((*store)->revision());
  stopForAWhile();
  // The caller is told of the failure, so the change must not turn up later on its own. This
  // differs from a service without the endpoint, where the same action is deliberately carried out
  // as a save.
  EXPECT_THROW(awaitTask((*store)->updateProduct(products[0].repartoId, products[0].product.id,
                                                 lumaro::store::ProductPatch{{"name", "MAI ARRIVATO"}})),
               std::exception);
  EXPECT_EQ((*store)->saveStatus(), lumaro::store::SaveStatus::error);
  store->live = false;
  service.restart();
  ASSERT_TRUE(waitUntil([&] { return store->live && store->settled(); }, std::chrono::seconds(30)));
  // Reconnected and settled, but a belated save would still need a moment to arrive; the revision
  // must then be the one from before the stop.
  testing::spinFor(std::chrono::milliseconds(500));
  EXPECT_EQ(number(serviceCopy().snapshotRevision), before);
  EXPECT_NE(productIn(*(*store)->snapshot(), products[0].product.id)->name, "MAI ARRIVATO");
}

// An edit made while the service was down meets another operator's write on
// reconnect: the conflict, which later writes neither clear nor overwrite.
TEST_F(ServiceRestartTest, AnEditMadeWhileTheServiceWasDownSurvivesTheConflictAndLaterWrites) {
  stopForAWhile();
  (*store)->updateProductLocal(products[0].repartoId, products[0].product.id,
                               lumaro::store::ProductPatch{{"name", "SCRITTO OFFLINE"}});
  // The automatic save has to fail first, so the edit is known to be unsaved when the service
  // comes back.
  ASSERT_TRUE(waitUntil([&] { return (*store)->saveStatus() == lumaro::store::SaveStatus::error; }));
  restartAndMemberWrites(products[1], "PRIMA SCRITTURA");
  // The edit rests on the revision from before the outage and the member has written since, so the
  // conflict arises on reconnect without a save requested by the test.
  ASSERT_TRUE(waitUntil([&] { return (*store)->hasConflict(); }, std::chrono::seconds(30)));

  const auto later = memberWrites(products[2], "SECONDA SCRITTURA");
  ASSERT_TRUE(waitUntil([&] {
    return owner.logged("Negozio aggiornato da un altro dispositivo (rev " + QString::fromStdString(*later.revision) +
                        "); modifiche locali non salvate");
  }));
  EXPECT_TRUE((*store)->hasConflict());
  EXPECT_EQ(productIn(*(*store)->snapshot(), products[0].product.id)->name, "SCRITTO OFFLINE");

  // One merge has to bring together the offline edit and both of the member's writes, the second
  // of which came after the conflict was recorded. Each touches a different product, so all three
  // names must be in the service's copy.
  awaitTask((*store)->reapplyConflict());
  EXPECT_FALSE((*store)->hasConflict());
  const auto saved = serviceCopy();
  EXPECT_EQ(productIn(saved.snapshot, products[0].product.id)->name, "SCRITTO OFFLINE");
  EXPECT_EQ(productIn(saved.snapshot, products[1].product.id)->name, "PRIMA SCRITTURA");
  EXPECT_EQ(productIn(saved.snapshot, products[2].product.id)->name, "SECONDA SCRITTURA");
}

}  // namespace
}  // namespace lumaro::app::store
