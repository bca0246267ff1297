/*
 * Ties one store session to its workspace: setProvider builds the parts that work on the store,
 * then the views' models that read those parts, and both are dropped when the provider is
 * destroyed. Menu actions and "Cambia" are coroutines started in the parts' task owner, so the
 * caller does not wait for them. After a wait they test a QPointer, since the controller may have
 * gone meanwhile. zoneKey_ is shared with the queue and the catalog through callbacks, and
 * operationStatus_ shows how the longer operations go.
 */
#include "app/workspace/workspace_controller.h"

#include <QPointer>
#include <algorithm>

#include "app/service/text_conversion.h"
#include "app/workspace/design_preview_images.h"
#include "app/workspace/ignoring_result.h"
#include "app/workspace/local_calendar.h"
#include "core/workspace/product_list.h"

namespace lumaro::app::workspace {

// The parts that need the provider, made once it is known.
struct WorkspaceController::Parts {
  // The order of the members is the order in which they are built: the catalog takes the queue,
  // both dialogs take the catalog and the publisher takes the station host, so each must come
  // after what it refers to.
  PriceEnqueue queue;
  ProductCatalog catalog;
  UltimiCambi ultimiCambi;
  AssignTagsMode assignTags;
  ProductDialog addDialog;
  ProductDialog editDialog;
  ProviderStationHost stationHost;
  StationPublisher publisher;
  service::OwnedTasks tasks;  // last: its tasks are let go before what they use

  // The callbacks read zoneKey_ when they are called, not when they are made, so the queue and the
  // catalog follow the zone as it opens and closes.
  Parts(WorkspaceController& owner, store::StoreDataProvider& provider)
      : queue({provider, provider.log(), systemCalendar(), [&owner] { return owner.zoneKey_; }}),
        catalog({provider, provider.log(), queue, [&owner] { return owner.zoneKey_; }}),
        ultimiCambi(provider, systemCalendar()),
        assignTags(provider,
                   [this] {
                     // The test matters because the call is a toggle: without it, the mode would
                     // be switched on when it was off.
                     if (ultimiCambi.ultimiCambiMode()) ultimiCambi.toggleUltimiCambiMode();
                   }),
        addDialog(ProductDialog::Mode::Add, provider, catalog),
        editDialog(ProductDialog::Mode::Edit, provider, catalog),
        stationHost(provider),
        publisher(stationHost, provider.api(), provider.log()),
        tasks(provider.log()) {}
};

// The views' models, which read the parts as they are made.
struct WorkspaceController::Views {
  // Declared first because the shell and the bulk editor receive it in their constructors.
  ProductListModel productList;
  DesktopShellState shell;
  BulkEditor bulkEditor;

  // The owner's views_ is still null while this runs, so productList(), shell() and bulkEditor()
  // return null to anything that asks during construction; the parts are already in place.
  explicit Views(WorkspaceController& owner) : shell(owner, productList), bulkEditor(owner, productList) {
    productList.setWorkspace(&owner);
  }
};

WorkspaceController::WorkspaceController(QObject* parent) : QObject(parent) {
  connect(&operationStatus_, &OperationStatus::changed, this, &WorkspaceController::stationBusyChanged);
}

WorkspaceController::WorkspaceController(store::StoreDataProvider& provider, QObject* parent)
    : WorkspaceController(parent) {
  setProvider(&provider);
}

// Defined here because destroying the two unique pointers needs the full definitions of Parts and
// Views.
WorkspaceController::~WorkspaceController() = default;

// These getters return null before a provider is set and again after it is destroyed;
// providerChanged tells readers to ask again.
ProductCatalog* WorkspaceController::catalog() const { return parts_ ? &parts_->catalog : nullptr; }
PriceEnqueue* WorkspaceController::priceQueue() const { return parts_ ? &parts_->queue : nullptr; }
UltimiCambi* WorkspaceController::ultimiCambi() const { return parts_ ? &parts_->ultimiCambi : nullptr; }
AssignTagsMode* WorkspaceController::assignTags() const { return parts_ ? &parts_->assignTags : nullptr; }
ProductDialog* WorkspaceController::addProductDialog() const { return parts_ ? &parts_->addDialog : nullptr; }
ProductDialog* WorkspaceController::editProductDialog() const { return parts_ ? &parts_->editDialog : nullptr; }
ProductListModel* WorkspaceController::productList() const { return views_ ? &views_->productList : nullptr; }
DesktopShellState* WorkspaceController::shell() const { return views_ ? &views_->shell : nullptr; }
BulkEditor* WorkspaceController::bulkEditor() const { return views_ ? &views_->bulkEditor : nullptr; }

void WorkspaceController::setProvider(store::StoreDataProvider* provider) {
  if (provider_ || !provider) return;  // one controller serves one store session
  provider_ = provider;
  parts_ = std::make_unique<Parts>(*this, *provider);
  // An interval set before the provider was known is held in stationPollMs_ and reaches the
  // publisher here.
  parts_->publisher.setPollInterval(stationPollMs_);
  // Made after the parts, which the models read during their construction.
  views_ = std::make_unique<Views>(*this);
  connect(provider, &store::StoreDataProvider::integrationPricesApproved, &parts_->ultimiCambi,
          &UltimiCambi::showNewPrices);
  // The alert speaks of labels still queued: an empty queue has none left.
  connect(provider, &store::StoreDataProvider::snapshotChanged, this, [this] {
    if (parts_ && parts_->stationHost.queueSize() == 0) clearStationAlert();
  });
  // The parts answer for the provider's store only while it exists.
  connect(provider, &QObject::destroyed, this, [this] {
    // The views go first because they read the parts.
    views_.reset();
    parts_.reset();
    emit providerChanged();
  });
  emit providerChanged();
}

QString WorkspaceController::designPreviewUrl(const QString& designId) const {
  return provider_ ? fetchDesignTemplatePreviewUrl(provider_->storeId(), designId) : QString();
}

void WorkspaceController::openZone(const QString& repartoId) {
  if (!parts_) return;
  // The zone edits drop with their prices restored, in the zone they were made in.
  parts_->queue.clearPendingEdits();
  zoneKey_ = repartoId.toStdString();
  emit zoneKeyChanged();
}

void WorkspaceController::closeZone() {
  if (!parts_) return;
  // Dropped even when no zone is open, while the signal below is sent only if the key really
  // changes.
  parts_->queue.clearPendingEdits();
  if (zoneKey_.empty()) return;
  zoneKey_.clear();
  emit zoneKeyChanged();
}

QCoro::Task<bool> WorkspaceController::sendListToQueue() {
  if (!parts_) co_return false;
  QPointer<WorkspaceController> self(this);
  auto sending = parts_->queue.commitListPendingChanges();
  const auto result = co_await std::move(sending);
  // No result means false without a message. The controller is tested first, since the status
  // below is its member.
  if (!self || !result) co_return false;
  // Only a failure is shown; a successful send reports through the return value alone.
  if (!result->success) {
    OperationResult failed;
    failed.message = toQString(result->message);
    operationStatus_.showOperationResult(failed, toQString(lumaro::workspace::SEND_SUCCESS_TITLE),
                                         toQString(lumaro::workspace::SEND_FAILED_TITLE));
  }
  co_return result->success;
}

void WorkspaceController::commitListPendingChanges() {
  if (!parts_) return;
  // The task belongs to the parts, so it is let go together with them when the provider is
  // destroyed.
  parts_->tasks.start(ignoringResult(sendListToQueue()), QStringLiteral("Invio non riuscito"));
}

void WorkspaceController::addProductFromMenu() {
  if (!parts_ || !provider_->canPersist()) return;
  views_->shell.setContentView(DesktopShellState::ContentView::List);  // releases any open zone
  QString repartoId = zoneKey();
  const auto& snapshot = provider_->snapshot();
  // With no zone key, the dialog opens on the first department in the snapshot's order that has an
  // id. If there is none, it opens with an empty department.
  if (repartoId.isEmpty() && snapshot && snapshot->repartos) {
    for (const auto& reparto : *snapshot->repartos) {
      if (!reparto.id->empty()) {
        repartoId = toQString(*reparto.id);
        break;
      }
    }
  }
  parts_->addDialog.openAdd(repartoId, false);
}

QCoro::Task<void> WorkspaceController::addRepartoFromMenu() {
  if (!parts_ || !provider_->canPersist()) co_return;
  closeZone();
  QPointer<WorkspaceController> self(this);
  auto adding = provider_->addReparto("", std::string(lumaro::workspace::DEFAULT_REPARTO_ICON));
  const auto reparto = co_await std::move(adding);
  // Both tests are needed: the provider may have been destroyed during the wait, which resets
  // views_ while the controller itself lives on.
  if (!self || !views_) co_return;
  views_->shell.showReparto(toQString(*reparto.id));
}

void WorkspaceController::startAddRepartoFromMenu() {
  if (!parts_) return;
  parts_->tasks.start(addRepartoFromMenu(), QStringLiteral("Aggiungere reparto"));
}

}  // namespace lumaro::app::workspace

namespace lumaro::app::workspace {

// ---- "Cambia" ------------------------------------------------------------------------------------

StationAlert WorkspaceController::stationAlert() const {
  // Without an alert the value has zero counts and empty texts, so a binding can read it at any
  // time.
  return stationAlert_ ? StationAlert::from(*stationAlert_) : StationAlert{};
}

void WorkspaceController::setStationPollMs(int ms) {
  // Zero and negative values become 1 ms: setting -5 stores 1, and setting 0 after that changes
  // nothing and sends no signal.
  const std::chrono::milliseconds interval(std::max(1, ms));
  if (interval == stationPollMs_) return;
  stationPollMs_ = interval;
  // A running publish reads the interval at each turn, so the new value applies from its next
  // wait.
  if (parts_) parts_->publisher.setPollInterval(interval);
  emit stationPollMsChanged();
}

QCoro::Task<void> WorkspaceController::runStationPublish() {
  namespace rules = lumaro::workspace;
  // A second press while an operation is shown as processing does nothing.
  if (!parts_ || operationStatus_.processing()) co_return;
  const auto errorTitle = toQString(rules::STATION_FAILED_TITLE);
  const auto successTitle = toQString(rules::STATION_SUCCESS_TITLE);
  const auto meta = provider_->storeMeta();
  // An offline station is reported before the progress display opens. A store without a Base
  // Station passes this test and ends further down, where the publisher returns no result.
  if (meta.hasBaseStation && meta.stationRadio != lumaro::store::StationRadio::online) {
    OperationResult offline;
    offline.message = toQString(rules::STATION_OFFLINE_MESSAGE);
    operationStatus_.showOperationResult(offline, successTitle, errorTitle);
    co_return;
  }
  const auto total = static_cast<int>(parts_->stationHost.queueSize());
  operationStatus_.beginOperation(toQString(rules::stationProgressTitle(0, total)),
                                  toQString(rules::STATION_PREPARING_MESSAGE),
                                  {OperationStatus::Visual::EslTag, OperationProgress{0, total}, true});
  QPointer<WorkspaceController> self(this);
  // Holding this is sound because runJob reports only while the publisher exists, and the
  // publisher belongs to this controller's parts.
  auto publishing = parts_->publisher.publishStationQueue([this](const rules::StationProgress& progress) {
    const auto current = static_cast<int>(progress.current);
    const auto of = static_cast<int>(progress.total);
    operationStatus_.updateOperationProgress({toQString(rules::stationProgressTitle(current, of)),
                                              toQString(progress.message), OperationProgress{current, of}});
  });
  const auto result = co_await std::move(publishing);
  if (!self) co_return;
  // No publish was attempted, so the progress display closes without an outcome.
  if (!result) {
    operationStatus_.closeOperationStatus();
    co_return;
  }
  // A new alert replaces the old one, and only a success with nothing left over clears it. A
  // success with restanoCount 3 and no alert of its own, or a failure without one, keeps the
  // earlier notice.
  if (result->stationAlert) {
    stationAlert_ = result->stationAlert;
    emit stationAlertChanged();
  } else if (result->success && result->restanoCount == 0) {
    clearStationAlert();
  }
  OperationResult shown;
  shown.success = result->success;
  shown.message = toQString(result->message);
  shown.hint = toQString(result->hint.value_or(""));
  shown.restanoCount = static_cast<int>(result->restanoCount);
  shown.whyQuestion = toQString(result->whyQuestion.value_or(""));
  shown.showRiprova = result->showRiprova;
  operationStatus_.showOperationResult(shown, successTitle, errorTitle);
}

void WorkspaceController::publishStationQueue() {
  if (!parts_) return;
  parts_->tasks.start(runStationPublish(), toQString(lumaro::workspace::STATION_FAILED_TITLE));
}

void WorkspaceController::cancelStationPublish() {
  if (parts_) parts_->publisher.cancelStationPublish();
}

void WorkspaceController::clearStationAlert() {
  // Called on each snapshot with an empty queue, so it stays silent when there is no alert to
  // remove.
  if (!stationAlert_) return;
  stationAlert_.reset();
  emit stationAlertChanged();
}

void WorkspaceController::riprovaCambia() {
  // The old result is closed before the retry, which then goes through the same checks as a first
  // press.
  operationStatus_.closeOperationStatus();
  publishStationQueue();
}

}  // namespace lumaro::app::workspace
