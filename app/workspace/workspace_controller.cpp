#include "app/workspace/workspace_controller.h"

#include <QPointer>

#include "app/service/text_conversion.h"
#include "app/workspace/ignoring_result.h"
#include "app/workspace/local_calendar.h"

namespace lumaro::app::workspace {

// The parts that need the provider, made once it is known.
struct WorkspaceController::Parts {
  PriceEnqueue queue;
  ProductCatalog catalog;
  UltimiCambi ultimiCambi;
  ProductDialog addDialog;
  ProductDialog editDialog;
  service::OwnedTasks tasks;  // last: its tasks are let go before what they use

  Parts(WorkspaceController& owner, store::StoreDataProvider& provider)
      : queue({provider, provider.log(), systemCalendar(), [&owner] { return owner.zoneKey_; }}),
        catalog({provider, provider.log(), queue, [&owner] { return owner.zoneKey_; }}),
        ultimiCambi(provider, systemCalendar()),
        addDialog(ProductDialog::Mode::Add, provider, catalog),
        editDialog(ProductDialog::Mode::Edit, provider, catalog),
        tasks(provider.log()) {}
};

WorkspaceController::WorkspaceController(QObject* parent) : QObject(parent) {}

WorkspaceController::WorkspaceController(store::StoreDataProvider& provider, QObject* parent) : QObject(parent) {
  setProvider(&provider);
}

WorkspaceController::~WorkspaceController() = default;

ProductCatalog* WorkspaceController::catalog() const { return parts_ ? &parts_->catalog : nullptr; }
PriceEnqueue* WorkspaceController::priceQueue() const { return parts_ ? &parts_->queue : nullptr; }
UltimiCambi* WorkspaceController::ultimiCambi() const { return parts_ ? &parts_->ultimiCambi : nullptr; }
ProductDialog* WorkspaceController::addProductDialog() const { return parts_ ? &parts_->addDialog : nullptr; }
ProductDialog* WorkspaceController::editProductDialog() const { return parts_ ? &parts_->editDialog : nullptr; }

void WorkspaceController::setProvider(store::StoreDataProvider* provider) {
  if (provider_ || !provider) return;  // one controller serves one store session
  provider_ = provider;
  parts_ = std::make_unique<Parts>(*this, *provider);
  connect(provider, &store::StoreDataProvider::integrationPricesApproved, &parts_->ultimiCambi,
          &UltimiCambi::showNewPrices);
  // The parts answer for the provider's store only while it exists.
  connect(provider, &QObject::destroyed, this, [this] {
    parts_.reset();
    emit providerChanged();
  });
  emit providerChanged();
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
  if (!self || !result) co_return false;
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
  parts_->tasks.start(ignoringResult(sendListToQueue()), QStringLiteral("Invio non riuscito"));
}

}  // namespace lumaro::app::workspace
