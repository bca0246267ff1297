#include "app/workspace/workspace_controller.h"

#include <QPointer>

#include "app/service/text_conversion.h"
#include "app/workspace/ignoring_result.h"
#include "app/workspace/local_calendar.h"
#include "core/workspace/product_list.h"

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

// The views' models, which read the parts as they are made.
struct WorkspaceController::Views {
  ProductListModel productList;
  DesktopShellState shell;
  BulkEditor bulkEditor;

  explicit Views(WorkspaceController& owner) : shell(owner, productList), bulkEditor(owner, productList) {
    productList.setWorkspace(&owner);
  }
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
ProductListModel* WorkspaceController::productList() const { return views_ ? &views_->productList : nullptr; }
DesktopShellState* WorkspaceController::shell() const { return views_ ? &views_->shell : nullptr; }
BulkEditor* WorkspaceController::bulkEditor() const { return views_ ? &views_->bulkEditor : nullptr; }

void WorkspaceController::setProvider(store::StoreDataProvider* provider) {
  if (provider_ || !provider) return;  // one controller serves one store session
  provider_ = provider;
  parts_ = std::make_unique<Parts>(*this, *provider);
  views_ = std::make_unique<Views>(*this);
  connect(provider, &store::StoreDataProvider::integrationPricesApproved, &parts_->ultimiCambi,
          &UltimiCambi::showNewPrices);
  // The parts answer for the provider's store only while it exists.
  connect(provider, &QObject::destroyed, this, [this] {
    views_.reset();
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

void WorkspaceController::addProductFromMenu() {
  if (!parts_ || !provider_->canPersist()) return;
  views_->shell.setContentView(DesktopShellState::ContentView::List);  // releases any open zone
  QString repartoId = zoneKey();
  const auto& snapshot = provider_->snapshot();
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
  if (!self || !views_) co_return;
  views_->shell.showReparto(toQString(*reparto.id));
}

void WorkspaceController::startAddRepartoFromMenu() {
  if (!parts_) return;
  parts_->tasks.start(addRepartoFromMenu(), QStringLiteral("Aggiungere reparto"));
}

}  // namespace lumaro::app::workspace
