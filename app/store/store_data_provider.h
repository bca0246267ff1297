// The one in-memory copy of the open store. Loads it from the service, hands
// it to the workspace, and keeps the service's copy in step with the user's
// edits along two roads: local edits saved whole after a short pause, and
// actions sent at once as a batch of store operations. Every write is
// conditional on the last revision received; another client's change is
// merged or handed to the user, never overwritten.
//
// Edits made while a batch is in flight: the batch holds the save gate, so
// their save waits for it; when the batch is accepted it is applied both to
// the server base and to the local copy, and the local copy (with those
// edits) stays pending and is saved with the batch's revision.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <boost/json/array.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

#include "app/service/account_state.h"
#include "app/service/api_client.h"
#include "app/service/app_log.h"
#include "app/service/store_api.h"
#include "app/store/serial_gate.h"
#include "app/store/store_live_sync.h"
#include "core/protocol/wire_records.h"
#include "core/store/live_sync_rules.h"
#include "core/store/snapshot.h"
#include "core/store/store_meta.h"
#include "core/store/store_ops.h"

namespace lumaro::storedata {

enum class LoadingVariant { fullscreen, frame };

class StoreDataProvider : public QObject, private LiveSyncHost {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A store's data provider is made by its store session")
  Q_PROPERTY(QString storeId READ storeId CONSTANT)
  Q_PROPERTY(bool canPersist READ canPersist CONSTANT)
  Q_PROPERTY(QString saveStatus READ saveStatusText NOTIFY saveStatusChanged)
  Q_PROPERTY(QString lastSavedAt READ lastSavedAt NOTIFY saveStatusChanged)
  Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
  Q_PROPERTY(int productCount READ productCount NOTIFY snapshotChanged)
  Q_PROPERTY(QString storeDisplayName READ storeDisplayName NOTIFY snapshotChanged)
  Q_PROPERTY(QString storeAvatarUrl READ storeAvatarUrl NOTIFY snapshotChanged)
  Q_PROPERTY(QString saveStatusLabel READ saveStatusLabel NOTIFY saveStatusChanged)
  Q_PROPERTY(bool hasBaseStation READ hasBaseStation NOTIFY storeMetaChanged)
  Q_PROPERTY(QString bootState READ bootState NOTIFY bootChanged)
  Q_PROPERTY(QString bootMessage READ bootMessage NOTIFY bootChanged)
  Q_PROPERTY(QString bootError READ bootError NOTIFY bootChanged)
  Q_PROPERTY(QString bootPhase READ bootPhase NOTIFY bootChanged)
  Q_PROPERTY(QString loadingMessage READ loadingMessage NOTIFY bootChanged)
  Q_PROPERTY(bool showWorkspace READ showWorkspace NOTIFY bootChanged)
  Q_PROPERTY(bool hasConflict READ hasConflict NOTIFY conflictChanged)
  Q_PROPERTY(QString conflictMessage READ conflictMessage NOTIFY conflictChanged)
  Q_PROPERTY(QString conflictAction READ conflictAction NOTIFY conflictChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(int integrationPriceReviewCount READ integrationPriceReviewCount NOTIFY integrationPriceReviewChanged)

 public:
  static constexpr int SAVE_DEBOUNCE_MS = 400;
  static constexpr int LOADING_FADE_MS = 500;
  using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch
  using LocalEdit = std::function<store::StoreSnapshot(const store::StoreSnapshot&)>;

  struct Services {
    service::ApiClient& api;
    QNetworkAccessManager& network;
    service::AccountState& account;
    service::AppLog& log;
  };

  struct Options {
    LoadingVariant variant = LoadingVariant::fullscreen;
    bool reducedMotion = false;
    Clock clock;  // the system clock when empty
    int saveDebounceMs = SAVE_DEBOUNCE_MS;
  };

  // An empty store id keeps every edit local. Loading starts at once; the
  // event stream opens once the store is loaded.
  StoreDataProvider(Services services, QString storeId, Options options, QObject* parent = nullptr);
  // Sends one last save of unsaved edits without waiting for it.
  ~StoreDataProvider() override;

  // ---- state ----
  QString storeId() const { return storeId_; }
  bool canPersist() const { return !storeId_.isEmpty(); }
  store::SaveStatus saveStatus() const { return saveStatus_; }
  QString saveStatusText() const;
  QString lastSavedAt() const { return lastSavedAt_; }
  const std::optional<store::StoreSnapshot>& snapshot() const { return snapshot_; }
  bool hasSnapshot() const { return snapshot_.has_value(); }
  int productCount() const;
  // The store's name as the workspace header shows it.
  QString storeDisplayName() const;
  // The store's logo, trimmed; empty for none.
  QString storeAvatarUrl() const;
  // What the workspace says about saving: "Salvataggio…", "Non salvato",
  // "Errore salvataggio", or nothing.
  QString saveStatusLabel() const;
  const store::StoreMeta& storeMeta() const { return storeMeta_; }
  bool hasBaseStation() const { return storeMeta_.hasBaseStation; }
  const std::optional<protocol::PriceReview>& integrationPriceReview() const { return integrationPriceReview_; }
  int integrationPriceReviewCount() const;
  const std::optional<std::string>& revision() const { return revision_; }
  QString bootState() const { return bootState_; }
  QString bootMessage() const { return bootMessage_; }
  QString bootError() const { return bootError_; }
  QString bootPhase() const { return bootPhase_; }
  // What the loading card says while the workspace is not shown.
  QString loadingMessage() const;
  // Loaded, handed over from the loading card, and (in the frame) the frame open.
  bool showWorkspace() const;
  bool hasConflict() const { return conflict_.has_value(); }
  QString conflictMessage() const { return conflict_ ? conflict_->message : QString(); }
  QString conflictAction() const { return conflictAction_; }
  QString notice() const { return liveSync_.notice(); }
  bool isSaveTimerRunning() const { return saveTimer_.isActive(); }
  bool hasPendingSave() const { return pendingSave_.has_value(); }
  StoreLiveSync& liveSync() { return liveSync_; }

  // ---- saving and loading ----
  // The user chose to leave without saving: nothing pending is sent, not
  // even when the session ends.
  void forgetUnsavedEdits();
  QCoro::Task<void> flushSave();
  QCoro::Task<service::StoreOpsAnswer> applyStoreOps(std::vector<store::StoreOp> ops);
  Q_INVOKABLE void reload();
  QCoro::Task<void> syncAfterStationPublish();
  // Sends the batch; without an operations endpoint applies `localEdit` (by
  // default the batch's own local effect) and saves the snapshot whole.
  // Returns the service's `applied` list (empty after the fallback).
  QCoro::Task<boost::json::array> commitOps(std::vector<store::StoreOp> ops, LocalEdit localEdit = {});

  // ---- local edits ----
  void updateProductLocal(const std::string& repartoId, const std::string& productId, store::ProductPatch patch);
  void updateProductPrice(const std::string& repartoId, const std::string& productId, const std::string& price);
  void setEnqueuedPrices(store::EnqueuedPrices prices);
  void commitLocalEdit(store::StoreSnapshot next);

  // ---- actions sent as batches ----
  QCoro::Task<boost::json::array> updatePlan(plan::StorePlan plan);
  QCoro::Task<boost::json::array> updateStoreInfo(store::StoreInfoPatch patch);
  QCoro::Task<boost::json::array> addReparto(std::string label, std::string icon);
  QCoro::Task<boost::json::array> updateReparto(std::string repartoId, store::RepartoPatch patch);
  QCoro::Task<boost::json::array> deleteReparto(std::string repartoId);
  QCoro::Task<boost::json::array> addProduct(std::string repartoId, store::Product product);
  QCoro::Task<boost::json::array> updateProduct(std::string repartoId, std::string productId,
                                                store::ProductPatch patch);
  QCoro::Task<boost::json::array> commitProductPrice(std::string repartoId, std::string productId, std::string price);
  QCoro::Task<boost::json::array> moveProductToReparto(std::string fromRepartoId, std::string productId,
                                                       std::string toRepartoId);
  QCoro::Task<boost::json::array> deleteProduct(std::string repartoId, std::string productId);
  QCoro::Task<boost::json::array> deleteProducts(std::vector<std::string> productIds);
  QCoro::Task<boost::json::array> clearAllProducts();
  QCoro::Task<boost::json::array> replaceProductCatalog(store::ProductsByReparto productsByReparto);
  QCoro::Task<boost::json::array> importProductsCatalog(std::vector<import::ProductImportRow> rows);
  QCoro::Task<boost::json::array> importEslTags(std::vector<import::TagImportRow> rows,
                                                std::optional<std::string> deviceTypeFilter);
  QCoro::Task<boost::json::array> addEslTag(store::EslTag tag);
  QCoro::Task<boost::json::array> updateEslTag(std::string tagId, store::TagPatch patch);
  QCoro::Task<boost::json::array> upsertProductDevice(store::ops::UpsertProductDevice device);
  QCoro::Task<boost::json::array> assignEslTag(std::string tagId, std::string productId);
  QCoro::Task<boost::json::array> unassignEslTag(std::string tagId);
  QCoro::Task<boost::json::array> deleteEslTag(std::string tagId);
  QCoro::Task<boost::json::array> deleteEslTags(std::vector<std::string> tagIds);

  // ---- the conflict dialog ----
  QCoro::Task<void> reapplyConflict();
  QCoro::Task<void> discardConflict();
  Q_INVOKABLE void reapplyLocalChanges();
  Q_INVOKABLE void discardLocalChanges();
  Q_INVOKABLE void dismissNotice() { liveSync_.dismissNotice(); }

  // ---- the integration price review ----
  QCoro::Task<void> refreshPriceReview() override;
  QCoro::Task<void> approveIntegrationPriceReview(std::vector<protocol::PriceReviewItem> items);
  QCoro::Task<void> rejectIntegrationPriceReview();
  Q_INVOKABLE void dismissIntegrationPriceReview();

  // ---- the store frame ----
  Q_INVOKABLE void setFrameReady(bool ready);
  // A failure of the workspace's views, for the store's error card.
  void reportViewFailure(const QString& message, const QString& where) { emit viewFailed(message, where); }

 signals:
  void saveStatusChanged();
  void snapshotChanged();
  void storeMetaChanged();
  void bootChanged();
  void conflictChanged();
  void noticeChanged();
  void integrationPriceReviewChanged();
  // The frame variant asks the store frame to open so that a failed load can be seen.
  void unlockFrameRequested();
  void viewFailed(const QString& message, const QString& where);

 private:
  struct Conflict {
    store::StoreSnapshot local;
    QString message;
  };

  // LiveSyncHost
  std::optional<std::string> knownRevision() const override { return revision_; }
  bool hasUnsavedEdits() const override;
  QCoro::Task<Reloaded> reloadFromService() override;

  QCoro::Task<void> load();
  QCoro::Task<void> flushQuietly();
  QCoro::Task<void> savePending();
  std::int64_t nowMs() const;
  QString nowIso() const;
  void setSaveStatus(store::SaveStatus status);
  void markSaved(QString at);
  void setSnapshot(std::optional<store::StoreSnapshot> snapshot);
  void setConflict(std::optional<Conflict> conflict);
  void setConflictAction(const QString& action);
  void setBoot(QString state, QString message, QString error);
  void setBootPhase(QString phase);
  void setStoreMeta(std::optional<store::StoreMeta> meta);
  void tellAccountStoreName();
  void startLiveSyncWhenReady();

  service::ApiClient& api_;
  service::AccountState& account_;
  service::AppLog& log_;
  QString storeId_;
  LoadingVariant variant_;
  bool reducedMotion_;
  Clock clock_;

  std::optional<store::StoreSnapshot> snapshot_;
  std::optional<store::StoreSnapshot> serverBase_;
  std::optional<store::StoreSnapshot> pendingSave_;
  std::optional<std::string> revision_;
  std::optional<Conflict> conflict_;
  store::SaveStatus saveStatus_;
  QString lastSavedAt_;
  store::StoreMeta storeMeta_;
  std::optional<protocol::PriceReview> integrationPriceReview_;
  QString bootState_ = QStringLiteral("loading");
  QString bootMessage_;
  QString bootError_;
  QString bootPhase_ = QStringLiteral("boot");
  bool frameReady_ = false;
  bool unsavedForgotten_ = false;
  QString conflictAction_;
  std::uint64_t loadGeneration_ = 0;
  QTimer saveTimer_;
  QTimer fadeTimer_;
  SerialGate saveGate_;
  StoreLiveSync liveSync_;
};

}  // namespace lumaro::storedata
