// The one in-memory copy of the open store. Loads it from the service, hands
// it to the workspace, and keeps the service's copy in step with the user's
// edits along two roads: local edits saved whole after a short pause, and
// actions sent at once as a batch of store operations. Every write is
// conditional on the last revision received; another client's change is
// merged or handed to the user, never overwritten.
//
// The save, conflict and revision rules are the core's session reducer
// (core/store/store_session.h); this object feeds it events and runs the
// effects it asks for: requests through the store API, the save timer, the
// account's store name, the log. Saves and batches take turns through one
// gate, so an edit made while a batch is in flight is saved after it, with
// the batch's revision.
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
#include "app/service/owned_tasks.h"
#include "app/service/store_api.h"
#include "app/store/serial_gate.h"
#include "app/store/store_live_sync.h"
#include "app/store/store_states.h"
#include "core/protocol/wire_records.h"
#include "core/store/live_sync_rules.h"
#include "core/store/product_edits.h"
#include "core/store/snapshot.h"
#include "core/store/snapshot_lookup.h"
#include "core/store/store_meta.h"
#include "core/store/store_ops.h"
#include "core/store/store_session.h"
#include "core/workspace/display_profiles.h"
#include "core/workspace/esl_tags.h"

namespace lumaro::app::store {

enum class LoadingVariant { fullscreen, frame };

class StoreDataProvider : public QObject, private LiveSyncHost {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A store's data provider is made by its store session")
  Q_PROPERTY(QString storeId READ storeId CONSTANT)
  Q_PROPERTY(bool canPersist READ canPersist CONSTANT)
  Q_PROPERTY(lumaro::app::store::StoreStates::SaveStatus saveStatus READ viewSaveStatus NOTIFY saveStatusChanged)
  Q_PROPERTY(QString lastSavedAt READ lastSavedAt NOTIFY saveStatusChanged)
  Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
  Q_PROPERTY(int productCount READ productCount NOTIFY snapshotChanged)
  Q_PROPERTY(QString productCountText READ productCountText NOTIFY snapshotChanged)
  Q_PROPERTY(QString storeDisplayName READ storeDisplayName NOTIFY snapshotChanged)
  Q_PROPERTY(QString storeAvatarUrl READ storeAvatarUrl NOTIFY snapshotChanged)
  Q_PROPERTY(QString saveStatusLabel READ saveStatusLabel NOTIFY saveStatusChanged)
  Q_PROPERTY(bool hasBaseStation READ hasBaseStation NOTIFY storeMetaChanged)
  Q_PROPERTY(lumaro::app::store::StoreStates::BootState bootState READ bootState NOTIFY bootChanged)
  Q_PROPERTY(QString bootMessage READ bootMessage NOTIFY bootChanged)
  Q_PROPERTY(QString bootError READ bootError NOTIFY bootChanged)
  Q_PROPERTY(lumaro::app::store::StoreStates::BootPhase bootPhase READ bootPhase NOTIFY bootChanged)
  Q_PROPERTY(QString loadingMessage READ loadingMessage NOTIFY bootChanged)
  Q_PROPERTY(bool showWorkspace READ showWorkspace NOTIFY bootChanged)
  Q_PROPERTY(bool hasConflict READ hasConflict NOTIFY conflictChanged)
  Q_PROPERTY(QString conflictMessage READ conflictMessage NOTIFY conflictChanged)
  Q_PROPERTY(lumaro::app::store::StoreStates::ConflictAction conflictAction READ conflictAction NOTIFY conflictChanged)
  Q_PROPERTY(bool conflictBusy READ conflictBusy NOTIFY conflictChanged)
  Q_PROPERTY(QString reapplyButtonText READ reapplyButtonText NOTIFY conflictChanged)
  Q_PROPERTY(QString discardButtonText READ discardButtonText NOTIFY conflictChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(int integrationPriceReviewCount READ integrationPriceReviewCount NOTIFY integrationPriceReviewChanged)

 public:
  static constexpr int SAVE_DEBOUNCE_MS = 400;
  static constexpr int LOADING_FADE_MS = 500;
  using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch
  using LocalEdit = lumaro::store::session::LocalEdit;
  using BootState = StoreStates::BootState;
  using BootPhase = StoreStates::BootPhase;

  struct Services {
    service::ApiClient& api;
    QNetworkAccessManager& network;
    service::AccountState& account;
    service::AppLog& log;
    // Outlives every provider: the last save of a provider that ends runs under it.
    service::OwnedTasks& lasting;
    // The program's displays of tag types: filled with the open store's
    // profiles whenever they change, emptied when the store closes. None: not followed.
    lumaro::workspace::DeviceProfileRegistry* deviceProfiles = nullptr;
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
  // Sends one last save of unsaved edits without waiting for it, under `lasting`.
  ~StoreDataProvider() override;

  // ---- state ----
  QString storeId() const { return storeId_; }
  bool canPersist() const { return !storeId_.isEmpty(); }
  lumaro::store::SaveStatus saveStatus() const { return session_.saveStatus; }
  StoreStates::SaveStatus viewSaveStatus() const;
  QString lastSavedAt() const { return QString::fromStdString(session_.lastSavedAt); }
  const std::optional<lumaro::store::StoreSnapshot>& snapshot() const { return session_.snapshot; }
  bool hasSnapshot() const { return session_.snapshot.has_value(); }
  int productCount() const;
  // "1 prodotto", "N prodotti".
  QString productCountText() const;
  // The store's name as the workspace header shows it.
  QString storeDisplayName() const;
  // The store's logo, trimmed; empty for none.
  QString storeAvatarUrl() const;
  // What the workspace says about saving: "Salvataggio…", "Non salvato",
  // "Errore salvataggio", or nothing.
  QString saveStatusLabel() const;
  const lumaro::store::StoreMeta& storeMeta() const { return storeMeta_; }
  bool hasBaseStation() const { return storeMeta_.hasBaseStation; }
  const std::optional<protocol::PriceReview>& integrationPriceReview() const { return integrationPriceReview_; }
  int integrationPriceReviewCount() const;
  const std::optional<std::string>& revision() const { return session_.revision; }
  BootState bootState() const { return bootState_; }
  QString bootMessage() const { return bootMessage_; }
  QString bootError() const { return bootError_; }
  BootPhase bootPhase() const { return bootPhase_; }
  // What the loading card says while the workspace is not shown.
  QString loadingMessage() const;
  // Loaded, handed over from the loading card, and (in the frame) the frame open.
  bool showWorkspace() const;
  bool hasConflict() const { return session_.conflict.has_value(); }
  QString conflictMessage() const;
  StoreStates::ConflictAction conflictAction() const;
  // Re-applying or discarding: the dialog's buttons wait.
  bool conflictBusy() const { return session_.conflictAction != lumaro::store::ConflictAction::none; }
  // The dialog's buttons, "…" while their action runs.
  QString reapplyButtonText() const;
  QString discardButtonText() const;
  QString notice() const { return liveSync_.notice(); }
  bool isSaveTimerRunning() const { return saveTimer_.isActive(); }
  bool hasPendingSave() const { return session_.pendingSave.has_value(); }
  // Edits not yet accepted by the service, a recorded conflict included.
  bool hasUnsavedEdits() const override;
  StoreLiveSync& liveSync() { return liveSync_; }

  // The app log the store's changes are written to.
  service::AppLog& log() const { return log_; }
  // The service connection the store's own calls go through, and the network
  // for what goes elsewhere (image storage).
  service::ApiClient& api() const { return api_; }
  QNetworkAccessManager& network() const { return network_; }
  // The displays of tag types, as the open store describes them (empty when not followed).
  const lumaro::workspace::DeviceProfileRegistry& deviceProfiles() const;
  // The provider's clock, in milliseconds since the epoch.
  std::int64_t nowMs() const;

  // ---- reading the open store (indexed once per snapshot) ----
  // The department's products; empty when it is unknown or nothing is loaded.
  lumaro::store::ProductList getProducts(std::string_view repartoId) const;
  const lumaro::store::Product* getProductById(std::string_view productId) const;
  std::optional<std::string> getRepartoIdForProduct(std::string_view productId) const;
  const lumaro::store::EslTag* getTagForProduct(std::string_view productId) const;
  // The labels bound to no product.
  std::vector<lumaro::store::EslTag> freeTags() const;
  // Every product, department lists one after the other in the store's order.
  lumaro::store::ProductList allProducts() const;

  // ---- saving and loading ----
  // The user chose to leave without saving: nothing pending is sent, not
  // even when the session ends.
  void forgetUnsavedEdits();
  QCoro::Task<void> flushSave();
  QCoro::Task<service::StoreOpsAnswer> applyStoreOps(std::vector<lumaro::store::StoreOp> ops);
  Q_INVOKABLE void reload();
  // Saves what is unsaved, then takes the service's copy with the unsaved
  // edits merged over it: after a batch the service applies itself, a station
  // publish or a price review.
  QCoro::Task<void> resyncWithService();
  // Sends the batch; without an operations endpoint applies `localEdit` (by
  // default the batch's own local effect) and saves the snapshot whole.
  // Returns the service's `applied` list (empty after the fallback).
  QCoro::Task<boost::json::array> commitOps(std::vector<lumaro::store::StoreOp> ops, LocalEdit localEdit = {});

  // ---- local edits ----
  void updateProductLocal(const std::string& repartoId, const std::string& productId, lumaro::store::ProductPatch patch);
  void updateProductPrice(const std::string& repartoId, const std::string& productId, const std::string& price);
  void setEnqueuedPrices(lumaro::store::EnqueuedPrices prices);
  void commitLocalEdit(lumaro::store::StoreSnapshot next);

  // ---- actions sent as batches ----
  QCoro::Task<boost::json::array> updatePlan(const plan::StorePlan& plan);
  QCoro::Task<boost::json::array> updateStoreInfo(lumaro::store::StoreInfoPatch patch);
  // The department made (id from the label, made unique), once the service took it.
  QCoro::Task<lumaro::store::Reparto> addReparto(std::string label, std::string icon);
  QCoro::Task<boost::json::array> updateReparto(const std::string& repartoId,
                                                const lumaro::store::RepartoPatch& patch);
  QCoro::Task<boost::json::array> deleteReparto(const std::string& repartoId);
  // The product made from the fields (buildProduct), once the service took it.
  QCoro::Task<lumaro::store::Product> addProduct(std::string repartoId, lumaro::store::ProductFields fields);
  QCoro::Task<boost::json::array> updateProduct(const std::string& repartoId, const std::string& productId,
                                                lumaro::store::ProductPatch patch);
  QCoro::Task<boost::json::array> commitProductPrice(const std::string& repartoId,
                                                     const std::string& productId, std::string price);
  QCoro::Task<boost::json::array> moveProductToReparto(const std::string& fromRepartoId,
                                                       const std::string& productId,
                                                       const std::string& toRepartoId);
  QCoro::Task<boost::json::array> deleteProduct(const std::string& repartoId, const std::string& productId);
  QCoro::Task<boost::json::array> deleteProducts(std::vector<std::string> productIds);
  QCoro::Task<boost::json::array> clearAllProducts();
  QCoro::Task<boost::json::array> replaceProductCatalog(lumaro::store::ProductsByReparto productsByReparto);
  QCoro::Task<boost::json::array> importProductsCatalog(std::vector<import::ProductImportRow> rows);
  QCoro::Task<boost::json::array> importEslTags(std::vector<import::TagImportRow> rows,
                                                std::optional<std::string> deviceTypeFilter);
  // The label made from the code and options (buildEslTag), once the service took it.
  QCoro::Task<lumaro::store::EslTag> addEslTag(std::string code, lumaro::workspace::NewTagOptions options = {});
  QCoro::Task<boost::json::array> updateEslTag(std::string tagId, lumaro::store::TagPatch patch);
  // Binds a device code to the product (an empty code unbinds its label).
  QCoro::Task<boost::json::array> upsertProductDevice(const std::string& productId, const std::string& code,
                                                      const lumaro::store::DeviceChoice& choice = {});
  QCoro::Task<boost::json::array> assignEslTag(std::string tagId, std::string productId);
  QCoro::Task<boost::json::array> unassignEslTag(std::string tagId);
  QCoro::Task<boost::json::array> deleteEslTag(std::string tagId);
  // Sends nothing for an empty list.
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
  // The approved prices are in the store: the workspace shows the new prices.
  void integrationPricesApproved();
  // The frame variant asks the store frame to open so that a failed load can be seen.
  void unlockFrameRequested();
  void viewFailed(const QString& message, const QString& where);

 private:
  // LiveSyncHost
  std::optional<std::string> knownRevision() const override { return session_.revision; }
  QCoro::Task<Reloaded> reloadFromService() override;

  // Runs the reducer, tells the views what changed and runs the effects that
  // need no answer; returns every effect for the routine that waits on them.
  std::vector<lumaro::store::SessionEffect> dispatch(lumaro::store::SessionEvent event);
  void run(const lumaro::store::SessionEffect& effect);
  void startLoad();
  QCoro::Task<void> load();
  QCoro::Task<void> flushQuietly();
  void setBoot(BootState state, QString message, QString error);
  void setBootPhase(BootPhase phase);
  void setStoreMeta(std::optional<lumaro::store::StoreMeta> meta);
  void tellAccountStoreName();
  const lumaro::store::SnapshotLookup* lookup() const;
  void registerDeviceProfiles();

  service::ApiClient& api_;
  QNetworkAccessManager& network_;
  service::AccountState& account_;
  service::AppLog& log_;
  service::OwnedTasks& lasting_;
  QString storeId_;
  LoadingVariant variant_;
  bool reducedMotion_;
  Clock clock_;

  lumaro::store::SessionState session_;
  lumaro::store::StoreMeta storeMeta_;
  std::optional<protocol::PriceReview> integrationPriceReview_;
  BootState bootState_ = BootState::Loading;
  QString bootMessage_;
  QString bootError_;
  BootPhase bootPhase_ = BootPhase::Boot;
  bool frameReady_ = false;
  std::uint64_t loadGeneration_ = 0;
  QTimer saveTimer_;
  QTimer fadeTimer_;
  SerialGate saveGate_;
  StoreLiveSync liveSync_;
  lumaro::workspace::DeviceProfileRegistry* deviceProfiles_;
  const void* registeredProfiles_ = nullptr;  // the profile list last registered
  mutable std::optional<lumaro::store::SnapshotLookup> lookup_;  // of the current snapshot, made on first use
  service::OwnedTasks tasks_;  // last: its tasks are let go before what they use
};

}  // namespace lumaro::app::store
