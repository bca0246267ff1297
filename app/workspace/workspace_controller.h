// One per open store: gathers the catalogue, the price queue, the Ultimi
// cambi mode, the operation status and the product dialogs for both shells.
// Made beside the store's views with the session's provider, and gone with it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <string>

#include "app/store/store_data_provider.h"
#include "app/workspace/bulk_editor.h"
#include "app/workspace/desktop_shell_state.h"
#include "app/workspace/operation_status.h"
#include "app/workspace/price_enqueue.h"
#include "app/workspace/product_catalog.h"
#include "app/workspace/product_dialog.h"
#include "app/workspace/product_list_model.h"
#include "app/workspace/ultimi_cambi.h"

namespace lumaro::app::workspace {

class WorkspaceController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Set once, when the controller is made.
  Q_PROPERTY(lumaro::app::store::StoreDataProvider* provider READ provider WRITE setProvider NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::ProductCatalog* catalog READ catalog NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::PriceEnqueue* priceQueue READ priceQueue NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::UltimiCambi* ultimiCambi READ ultimiCambi NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::OperationStatus* operationStatus READ operationStatus CONSTANT)
  Q_PROPERTY(lumaro::app::workspace::ProductDialog* addProductDialog READ addProductDialog NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::ProductDialog* editProductDialog READ editProductDialog NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::ProductListModel* productList READ productList NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::DesktopShellState* shell READ shell NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::BulkEditor* bulkEditor READ bulkEditor NOTIFY providerChanged)
  Q_PROPERTY(QString zoneKey READ zoneKey NOTIFY zoneKeyChanged)

 public:
  explicit WorkspaceController(QObject* parent = nullptr);
  WorkspaceController(store::StoreDataProvider& provider, QObject* parent = nullptr);
  ~WorkspaceController() override;

  store::StoreDataProvider* provider() const { return provider_; }
  void setProvider(store::StoreDataProvider* provider);
  // The parts below are none until the provider is set.
  ProductCatalog* catalog() const;
  PriceEnqueue* priceQueue() const;
  UltimiCambi* ultimiCambi() const;
  OperationStatus* operationStatus() { return &operationStatus_; }
  ProductDialog* addProductDialog() const;
  ProductDialog* editProductDialog() const;
  // The product list's rows and selection, and the layout of the workspace.
  ProductListModel* productList() const;
  DesktopShellState* shell() const;
  BulkEditor* bulkEditor() const;

  // The department of the fixture open in the zone panel ("" when closed).
  QString zoneKey() const { return QString::fromStdString(zoneKey_); }
  // Opening a fixture, or closing the panel, drops the zone's price edits with their prices restored.
  Q_INVOKABLE void openZone(const QString& repartoId);
  Q_INVOKABLE void closeZone();

  // "Invia alla coda": a failure is shown in the operation status window.
  QCoro::Task<bool> sendListToQueue();
  Q_INVOKABLE void commitListPendingChanges();
  // "Gestione": a product for the default department (the list shows it), or a
  // department with no label, then shown in the Reparti panel.
  Q_INVOKABLE void addProductFromMenu();
  QCoro::Task<void> addRepartoFromMenu();
  Q_INVOKABLE void startAddRepartoFromMenu();

 signals:
  void providerChanged();
  void zoneKeyChanged();

 private:
  struct Parts;
  struct Views;
  std::string zoneKey_;
  QPointer<store::StoreDataProvider> provider_;
  OperationStatus operationStatus_;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Views> views_;  // read the parts: made after them, gone before them
};

}  // namespace lumaro::app::workspace
