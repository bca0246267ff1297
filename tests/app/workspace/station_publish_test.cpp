// "Cambia" as an operator presses it, against the real lumaro-service with a
// quick simulated Base Station: Milano's demo queue of six, two of whose
// labels the station cannot reach; Torino's offline station; Firenze without one.
#include "app/workspace/workspace_controller.h"

#include <gtest/gtest.h>

#include "app/service/station_api.h"
#include "support/open_store.h"

namespace lumaro::app::workspace {
namespace {

using testing::awaitTask;
using testing::OpenStore;
using testing::Operator;
using testing::waitUntil;

// Zero also when no snapshot or no queue has been loaded, so a test that expects an empty queue
// should first have seen it filled.
std::size_t queueSizeOf(const store::StoreDataProvider& provider) {
  const auto& snapshot = provider.snapshot();
  return snapshot && snapshot->enqueuedPrices ? snapshot->enqueuedPrices->size() : 0;
}

// Needs a loaded snapshot with a queue. The ids are copied out so that they stay valid while the
// queue they came from is being emptied.
QStringList queuedIds(const store::StoreDataProvider& provider) {
  QStringList ids;
  for (const auto& [id, cents] : provider.snapshot()->enqueuedPrices->entries()) ids << QString::fromStdString(id);
  return ids;
}

// What the operation status showed while it worked, each change once.
struct StatusRecorder {
  QStringList titles;
  QStringList messages;

  // The connection captures this recorder's address, so the recorder must be neither moved nor
  // destroyed while the status can still emit.
  explicit StatusRecorder(OperationStatus& status) {
    QObject::connect(&status, &OperationStatus::changed, [this, &status] {
      // Only texts shown during the work are kept, so the final success or error text never
      // becomes the last entry.
      if (!status.processing()) return;
      // Only neighbouring repeats are dropped: A, A, B, A is recorded as A, B, A.
      if (titles.isEmpty() || titles.last() != status.title()) titles << status.title();
      if (messages.isEmpty() || messages.last() != status.message()) messages << status.message();
    });
  }
};

class StationPublishTest : public ::testing::Test {
 protected:
  // Each test gets its own service, so the queue starts full whatever an earlier test sent or
  // removed. The 300 ms steps leave time to cancel or stop the service in the middle of a job.
  testing::RunningService service{{"--station-step-ms", "300"}};
  QNetworkAccessManager network;
  Operator owner{network, service.apiBase(), testing::DEMO_OWNER};

  std::unique_ptr<OpenStore> open(std::string_view storeName) {
    return std::make_unique<OpenStore>(owner, store::StoreDataProvider::SAVE_DEBOUNCE_MS, owner.storeId(storeName));
  }
  static void cambia(WorkspaceController& controller) {
    awaitTask(controller.runStationPublish(), std::chrono::seconds(30));
  }
};

class MilanoStationTest : public StationPublishTest {
 protected:
  std::unique_ptr<OpenStore> mine = open("Marelo Market Milano");
  WorkspaceController controller{**mine};
  OperationStatus& status = *controller.operationStatus();

  // Polling every 40 ms fits several polls into one 300 ms station step, so that short phases are
  // not missed.
  MilanoStationTest() { controller.setStationPollMs(40); }
};

TEST_F(MilanoStationTest, CambiaWritesFourLeavesTwoAndRiprovaExplainsThem) {
  ASSERT_EQ(queueSizeOf(**mine), 6u);
  StatusRecorder recorder(status);
  cambia(controller);

  EXPECT_EQ(recorder.titles.first(), "Aggiornando 0/6");
  for (const auto& title : recorder.titles) EXPECT_TRUE(title.startsWith("Aggiornando ")) << title.toStdString();
  EXPECT_EQ(recorder.titles.last(), "Aggiornando 6/6");
  // The five phases in their order (a phase's count-down may show several texts).
  const QStringList phases{"Preparazione immagini…", "Attivando tags…", "Connessione alla BS…",
                           "Invio alla Base Station…", "Salvataggio…"};
  qsizetype next = 0;
  for (const auto& message : recorder.messages) {
    // `next` moves on only when the awaited phase appears; other texts are passed over. It reaches
    // five only if all the phases were seen in this order.
    if (next < phases.size() && message.startsWith(phases[next])) ++next;
  }
  EXPECT_EQ(next, phases.size()) << recorder.messages.join(" | ").toStdString();

  // A partly successful job counts as a success: four labels written and two left in the queue
  // make up the six sent.
  EXPECT_EQ(status.phase(), OperationStatus::Phase::Success);
  EXPECT_EQ(status.title(), "Tag aggiornati");
  EXPECT_EQ(status.message(), "4 tag aggiornati. 2 restano in coda.");
  EXPECT_EQ(status.whyQuestion(), "Perché questi 2 tags non hanno cambiato il prezzo?");
  EXPECT_EQ(status.restanoCount(), 2);
  EXPECT_TRUE(status.showRiprova());
  EXPECT_FALSE(controller.stationBusy());
  ASSERT_TRUE(controller.hasStationAlert());
  const auto alert = controller.stationAlert();
  EXPECT_EQ(alert.userMessage, "La stazione non riesce a contattare l'etichetta.");
  EXPECT_EQ(alert.userHint, "Avvicina il tag (circa 15 m) e riprova Cambia.");
  EXPECT_EQ(alert.okCount, 4);
  EXPECT_EQ(alert.failCount, 2);
  ASSERT_EQ(alert.eslCodes.size(), 2);
  EXPECT_EQ(alert.technicalDetail, "error_code=10 · 2 tag · esl=" + alert.eslCodes.join(", "));
  // The reload brought the queue as the station left it.
  EXPECT_EQ(queueSizeOf(**mine), 2u);
  EXPECT_TRUE(owner.logged("Cambia tags: 6 tag…"));

  // "Riprova Cambia": the two labels the station cannot reach fail again.
  controller.riprovaCambia();
  // The retry returns at once with the job under way, so the end has to be waited for through
  // `stationBusy`.
  EXPECT_TRUE(controller.stationBusy());
  ASSERT_TRUE(waitUntil([&] { return !controller.stationBusy(); }, std::chrono::seconds(30)));
  // This time no label was written, 0 of 2, which makes the result an error instead of a partial
  // success.
  EXPECT_EQ(status.phase(), OperationStatus::Phase::Error);
  EXPECT_EQ(status.title(), "Cambio non riuscito");
  EXPECT_EQ(status.message(), "La stazione non riesce a contattare l'etichetta.");
  EXPECT_EQ(status.hint(), "Avvicina il tag (circa 15 m) e riprova Cambia.");
  EXPECT_EQ(status.restanoCount(), 2);
  EXPECT_TRUE(status.showRiprova());
  EXPECT_EQ(controller.stationAlert().okCount, 0);
  EXPECT_EQ(queueSizeOf(**mine), 2u);
}

TEST_F(MilanoStationTest, ACancelWhileWarmingStopsTheJobAndAnEmptyQueueIsRefused) {
  controller.publishStationQueue();
  // Waiting for the warming phase makes sure the job really runs before it is cancelled, and that
  // nothing has been written yet.
  ASSERT_TRUE(waitUntil([&] { return status.message().startsWith("Attivando tags…"); }));
  EXPECT_TRUE(status.cancellable());
  EXPECT_EQ(status.visual(), OperationStatus::Visual::EslTag);
  controller.cancelStationPublish();
  ASSERT_TRUE(waitUntil([&] { return !controller.stationBusy(); }));
  EXPECT_EQ(status.phase(), OperationStatus::Phase::Error);
  EXPECT_EQ(status.message(), "Invio annullato.");
  // Noticed between polls, or told by the job that the cancel ended.
  EXPECT_TRUE(owner.logged("Cambia tags: annullato") || owner.logged("Cambia tags: Invio annullato."));
  // Nothing was written before the cancel: the whole queue waits.
  EXPECT_EQ(queueSizeOf(**mine), 6u);

  // A second program sees no job left running: its "Cambia" starts at once.
  const auto started = awaitTask(service::apiPublishStation(owner.client.api, (*mine)->storeId()));
  EXPECT_FALSE(started.isEmpty());
  // This job was started past the controller, which does not follow it, so it is cancelled here
  // before the queue is emptied.
  awaitTask(service::apiCancelStationJob(owner.client.api, (*mine)->storeId(), started));

  // The queue emptied: the alert goes, and "Cambia" has nothing to send.
  controller.priceQueue()->removeManyFromUpdateQueue(queuedIds(**mine));
  // No wait is needed: the removal shows in the local snapshot at once.
  ASSERT_EQ(queueSizeOf(**mine), 0u);
  cambia(controller);
  EXPECT_EQ(status.phase(), OperationStatus::Phase::Error);
  EXPECT_EQ(status.message(), "Nessun prezzo in coda");
  EXPECT_FALSE(controller.hasStationAlert());
}

TEST_F(MilanoStationTest, TheAlertGoesWhenTheQueueEmpties) {
  cambia(controller);
  // Without this check the last expectation would also pass if no alert had ever been raised.
  ASSERT_TRUE(controller.hasStationAlert());
  controller.priceQueue()->removeManyFromUpdateQueue(queuedIds(**mine));
  EXPECT_FALSE(controller.hasStationAlert());
}

TEST_F(MilanoStationTest, AServiceStoppedMidPollEndsWithItsMessage) {
  controller.publishStationQueue();
  ASSERT_TRUE(waitUntil([&] { return status.message().startsWith("Attivando tags…"); }));
  service.stop();
  ASSERT_TRUE(waitUntil([&] { return !controller.stationBusy(); }, std::chrono::seconds(30)));
  EXPECT_EQ(status.phase(), OperationStatus::Phase::Error);
  EXPECT_FALSE(status.message().isEmpty());
  // The lost connection must not be reported as the operator's own cancel.
  EXPECT_NE(status.message(), "Invio annullato.");
  EXPECT_TRUE(owner.logged("Cambia tags: " + status.message()));
  // The reload after the job is attempted even though the job failed, and with the service gone it
  // fails as well and is logged separately.
  EXPECT_TRUE(owner.loggedStartingWith("Cambia tags: sync post-job fallita: "));
}

TEST_F(StationPublishTest, TorinoIsOfflineAndNothingIsSent) {
  auto torino = open("Marelo Market Torino");
  WorkspaceController controller{**torino};
  const auto logged = owner.log.entries().size();
  cambia(controller);
  const auto& status = *controller.operationStatus();
  EXPECT_TRUE(status.isOpen());
  EXPECT_EQ(status.phase(), OperationStatus::Phase::Error);
  EXPECT_EQ(status.title(), "Cambio non riuscito");
  EXPECT_EQ(status.message(), "Base Station offline. Apri Devices → Base Station (Radio) o contatta Lumaro.");
  // The log is no longer than before, so the refusal is shown in the dialog only and leaves no
  // entry.
  EXPECT_EQ(owner.log.entries().size(), logged);
}

TEST_F(StationPublishTest, FirenzeHasNoStationTheDialogClosesAtOnce) {
  auto firenze = open("Marelo Market Firenze");
  WorkspaceController controller{**firenze};
  const auto logged = owner.log.entries().size();
  // The dialog is closed again by the time `cambia` returns, so its brief opening can be seen only
  // by noting it when the status changes. Once true, `opened` stays true.
  bool opened = false;
  QObject::connect(controller.operationStatus(), &OperationStatus::changed,
                   [&] { opened = opened || controller.operationStatus()->isOpen(); });
  cambia(controller);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(controller.operationStatus()->isOpen());
  EXPECT_EQ(owner.log.entries().size(), logged);
}

}  // namespace
}  // namespace lumaro::app::workspace
