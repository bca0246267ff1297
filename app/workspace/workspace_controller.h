// One per open store: gathers the catalogue, the price queue, the Ultimi
// cambi mode, the operation status and the product dialogs for both shells.
// Made beside the store's views with the session's provider, and gone with it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/store/store_data_provider.h"
#include "app/workspace/assign_tags_mode.h"
#include "app/workspace/bulk_editor.h"
#include "app/workspace/desktop_shell_state.h"
#include "app/workspace/operation_status.h"
#include "app/workspace/price_enqueue.h"
#include "app/workspace/product_catalog.h"
#include "app/workspace/product_dialog.h"
#include "app/workspace/product_list_model.h"
#include "app/workspace/station_alert.h"
#include "app/workspace/station_publisher.h"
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
  Q_PROPERTY(lumaro::app::workspace::AssignTagsMode* assignTags READ assignTags NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::ProductDialog* addProductDialog READ addProductDialog NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::ProductDialog* editProductDialog READ editProductDialog NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::ProductListModel* productList READ productList NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::DesktopShellState* shell READ shell NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::workspace::BulkEditor* bulkEditor READ bulkEditor NOTIFY providerChanged)
  Q_PROPERTY(QString zoneKey READ zoneKey NOTIFY zoneKeyChanged)
  // "Cambia" waits while the operation status works.
  Q_PROPERTY(bool stationBusy READ stationBusy NOTIFY stationBusyChanged)
  Q_PROPERTY(bool hasStationAlert READ hasStationAlert NOTIFY stationAlertChanged)
  Q_PROPERTY(lumaro::app::workspace::StationAlert stationAlert READ stationAlert NOTIFY stationAlertChanged)
  // Between two reads of a running station job (1000 ms; tests shorten it).
  Q_PROPERTY(int stationPollMs READ stationPollMs WRITE setStationPollMs NOTIFY stationPollMsChanged)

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
  AssignTagsMode* assignTags() const;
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

  // The preview of one of the store's label designs, for an `Image` (empty for no design).
  Q_INVOKABLE QString designPreviewUrl(const QString& designId) const;

  // ---- "Cambia" ----
  bool stationBusy() const { return operationStatus_.processing(); }
  bool hasStationAlert() const { return stationAlert_.has_value(); }
  StationAlert stationAlert() const;
  const std::optional<lumaro::workspace::StationFailureSummary>& stationAlertSummary() const { return stationAlert_; }
  int stationPollMs() const { return static_cast<int>(stationPollMs_.count()); }
  void setStationPollMs(int ms);
  // Writes the queue to the labels, the operation status following it; ends
  // when the result is shown (at once for an offline station, an empty queue
  // or while another operation works).
  QCoro::Task<void> runStationPublish();
  Q_INVOKABLE void publishStationQueue();
  Q_INVOKABLE void cancelStationPublish();
  Q_INVOKABLE void clearStationAlert();
  // "Riprova Cambia": the result closes and "Cambia" starts again on the whole current queue.
  Q_INVOKABLE void riprovaCambia();

 signals:
  void providerChanged();
  void zoneKeyChanged();
  void stationBusyChanged();
  void stationAlertChanged();
  void stationPollMsChanged();

 private:
  struct Parts;
  struct Views;
  std::string zoneKey_;
  std::optional<lumaro::workspace::StationFailureSummary> stationAlert_;
  std::chrono::milliseconds stationPollMs_ = StationPublisher::POLL_INTERVAL;
  QPointer<store::StoreDataProvider> provider_;
  OperationStatus operationStatus_;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Views> views_;  // read the parts: made after them, gone before them
};

}  // namespace lumaro::app::workspace
