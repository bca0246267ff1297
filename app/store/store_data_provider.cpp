#include "app/store/store_data_provider.h"

#include <QDateTime>
#include <QPointer>
#include <exception>

#include "app/service/integration_api.h"
#include "app/service/store_api.h"
#include "core/plan/normalize_plan.h"
#include "core/plan/plan_status.h"
#include "core/plan/sample_plan.h"
#include "core/protocol/iso8601.h"
#include "core/protocol/store_errors.h"
#include "core/protocol/user_error.h"
#include "core/store/apply_ops.h"
#include "core/store/import_effects.h"
#include "core/store/product_edits.h"
#include "core/store/snapshot_merge.h"
#include "core/store/store_ops_errors.h"

namespace lumaro::storedata {
namespace {

using store::SaveStatus;
using store::StoreSnapshot;

const QString INFO = QStringLiteral("info");
const QString OK = QStringLiteral("ok");
const QString ERR = QStringLiteral("err");
constexpr char LOADING_STORE[] = "Caricamento negozio…";
constexpr char SAVE_FAILED[] = "Salvataggio negozio non riuscito: ";

QString fromStd(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString messageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString orDefault(const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; }

// The plan as the program shows it; an outdated seed gives way to the sample.
// Returns whether the stored plan was replaced.
bool hydratePlan(StoreSnapshot& snapshot) {
  if (!snapshot.plan) return false;
  auto normalized = plan::normalizePlan(*snapshot.plan);
  const bool replace = plan::shouldReplaceWithSamplePlan(normalized);
  snapshot.plan = std::make_shared<const plan::StorePlan>(replace ? plan::createMareloMarketPlan()
                                                                  : std::move(normalized));
  return replace;
}

// Sent when the session ends; holds nothing of the provider, which is gone.
QCoro::Task<void> saveOnClose(service::ApiClient& api, service::AppLog& log, QString storeId, StoreSnapshot snapshot,
                              std::optional<std::string> revision) {
  try {
    auto saving = service::apiSaveStore(api, storeId, std::move(snapshot), std::move(revision));
    co_await std::move(saving);
  } catch (const std::exception& error) {
    log.append("Salvataggio in chiusura fallito: " + messageOf(error), ERR);
  }
}

}  // namespace

StoreDataProvider::StoreDataProvider(Services services, QString storeId, Options options, QObject* parent)
    : QObject(parent),
      api_(services.api),
      account_(services.account),
      log_(services.log),
      storeId_(std::move(storeId)),
      variant_(options.variant),
      reducedMotion_(options.reducedMotion),
      clock_(options.clock ? std::move(options.clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      saveStatus_(storeId_.isEmpty() ? SaveStatus::idle : SaveStatus::saved),
      liveSync_(*this, services.api, services.network, services.log, storeId_,
                services.account.user() ? fromStd(services.account.user()->id) : QString()) {
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(options.saveDebounceMs);
  connect(&saveTimer_, &QTimer::timeout, this, [this] { flushQuietly(); });
  fadeTimer_.setSingleShot(true);
  fadeTimer_.setInterval(LOADING_FADE_MS);
  connect(&fadeTimer_, &QTimer::timeout, this, [this] { setBootPhase(QStringLiteral("app")); });
  connect(&liveSync_, &StoreLiveSync::noticeChanged, this, &StoreDataProvider::noticeChanged);
  // The service is reachable again: a save that failed meanwhile goes now.
  connect(&liveSync_, &StoreLiveSync::connected, this, [this] {
    if (saveStatus_ == SaveStatus::error && !conflict_) flushQuietly();
  });
  load();
}

StoreDataProvider::~StoreDataProvider() {
  liveSync_.stop();
  saveTimer_.stop();
  if (storeId_.isEmpty() || unsavedForgotten_) return;
  std::optional<StoreSnapshot> last = pendingSave_;
  if (!last && (saveStatus_ == SaveStatus::dirty || saveStatus_ == SaveStatus::error)) last = snapshot_;
  if (last) saveOnClose(api_, log_, storeId_, std::move(*last), revision_);
}

// ---- state ----------------------------------------------------------------------------------

QString StoreDataProvider::saveStatusText() const { return fromStd(store::saveStatusText(saveStatus_)); }

int StoreDataProvider::productCount() const {
  if (!snapshot_ || !snapshot_->productsByReparto) return 0;
  std::size_t count = 0;
  for (const auto& [repartoId, products] : snapshot_->productsByReparto->entries()) {
    if (products) count += products->size();
  }
  return static_cast<int>(count);
}

QString StoreDataProvider::storeDisplayName() const {
  const QString name = snapshot_ ? fromStd(snapshot_->storeName).trimmed() : QString();
  if (!name.isEmpty()) return name;
  return orDefault(account_.storeName().trimmed(), fromStd(store::DEFAULT_STORE_NAME));
}

QString StoreDataProvider::storeAvatarUrl() const {
  return snapshot_ && snapshot_->storeAvatarUrl ? fromStd(*snapshot_->storeAvatarUrl).trimmed() : QString();
}

QString StoreDataProvider::saveStatusLabel() const {
  switch (saveStatus_) {
    case SaveStatus::saving: return QStringLiteral("Salvataggio…");
    case SaveStatus::dirty: return QStringLiteral("Non salvato");
    case SaveStatus::error: return QStringLiteral("Errore salvataggio");
    case SaveStatus::idle:
    case SaveStatus::saved: return {};
  }
  return {};
}

int StoreDataProvider::integrationPriceReviewCount() const {
  return integrationPriceReview_ ? static_cast<int>(integrationPriceReview_->items.size()) : 0;
}

QString StoreDataProvider::loadingMessage() const {
  if (!bootError_.isEmpty()) return bootError_;
  const QString fallback = variant_ == LoadingVariant::frame ? QString::fromUtf8(LOADING_STORE)
                                                             : QStringLiteral("Caricamento…");
  return orDefault(bootMessage_, fallback);
}

bool StoreDataProvider::showWorkspace() const {
  return bootState_ == QLatin1String("ready") && snapshot_ && bootPhase_ == QLatin1String("app") &&
         (variant_ == LoadingVariant::fullscreen || frameReady_);
}

bool StoreDataProvider::hasUnsavedEdits() const {
  return store::isLocalDirty({pendingSave_.has_value(), saveTimer_.isActive(), saveStatus_});
}

std::int64_t StoreDataProvider::nowMs() const { return clock_(); }
QString StoreDataProvider::nowIso() const { return fromStd(protocol::formatIso8601(nowMs())); }

void StoreDataProvider::setSaveStatus(SaveStatus status) {
  if (saveStatus_ == status) return;
  saveStatus_ = status;
  emit saveStatusChanged();
}

void StoreDataProvider::markSaved(QString at) {
  lastSavedAt_ = std::move(at);
  saveStatus_ = SaveStatus::saved;
  emit saveStatusChanged();
}

void StoreDataProvider::setSnapshot(std::optional<StoreSnapshot> snapshot) {
  snapshot_ = std::move(snapshot);
  emit snapshotChanged();
}

void StoreDataProvider::setConflict(std::optional<Conflict> conflict) {
  conflict_ = std::move(conflict);
  emit conflictChanged();
}

void StoreDataProvider::setConflictAction(const QString& action) {
  if (conflictAction_ == action) return;
  conflictAction_ = action;
  emit conflictChanged();
}

void StoreDataProvider::setBoot(QString state, QString message, QString error) {
  bootState_ = std::move(state);
  bootMessage_ = std::move(message);
  bootError_ = std::move(error);
  emit bootChanged();
}

void StoreDataProvider::setBootPhase(QString phase) {
  if (bootPhase_ == phase) return;
  bootPhase_ = std::move(phase);
  emit bootChanged();
}

void StoreDataProvider::setFrameReady(bool ready) {
  if (frameReady_ == ready) return;
  frameReady_ = ready;
  emit bootChanged();
}

void StoreDataProvider::setStoreMeta(std::optional<store::StoreMeta> meta) {
  storeMeta_ = meta.value_or(store::StoreMeta{});
  emit storeMetaChanged();
}

void StoreDataProvider::tellAccountStoreName() {
  if (snapshot_) account_.setStoreDisplay(fromStd(snapshot_->storeName), fromStd(snapshot_->storePlan));
}

// ---- loading ----------------------------------------------------------------------------------

void StoreDataProvider::reload() {
  liveSync_.stop();
  load();
}

QCoro::Task<void> StoreDataProvider::load() {
  QPointer<StoreDataProvider> self(this);
  const auto generation = ++loadGeneration_;
  fadeTimer_.stop();
  setBoot(QStringLiteral("loading"), QString::fromUtf8(LOADING_STORE), {});
  setBootPhase(QStringLiteral("boot"));
  setSnapshot(std::nullopt);
  setStoreMeta(std::nullopt);
  if (storeId_.isEmpty()) {
    setBoot(QStringLiteral("error"), {}, QStringLiteral("Negozio non disponibile"));
    co_return;
  }
  try {
    auto loading = service::apiLoadStore(api_, storeId_);
    auto loaded = co_await std::move(loading);
    if (!self || generation != loadGeneration_) co_return;
    revision_ = loaded.snapshotRevision;
    setConflict(std::nullopt);
    setStoreMeta(loaded.storeMeta);
    account_.setStoreDisplay(fromStd(loaded.snapshot.storeName), fromStd(loaded.snapshot.storePlan));
    if (hydratePlan(loaded.snapshot)) {
      try {
        auto saving = service::apiSaveStore(api_, storeId_, loaded.snapshot, revision_);
        auto saved = co_await std::move(saving);
        if (!self) co_return;
        revision_ = saved.snapshotRevision;
      } catch (const std::exception& error) {
        if (!self) co_return;
        log_.append("Hydrate save skipped: " + messageOf(error), ERR);
      }
      if (generation != loadGeneration_) co_return;
    }
    serverBase_ = loaded.snapshot;
    pendingSave_.reset();
    lastSavedAt_ = fromStd(loaded.snapshot.updatedAt);
    setSnapshot(std::move(loaded.snapshot));
    markSaved(lastSavedAt_);
    setBoot(QStringLiteral("ready"), {}, {});
    if (variant_ == LoadingVariant::frame || reducedMotion_) {
      setBootPhase(QStringLiteral("app"));
    } else {
      setBootPhase(QStringLiteral("bg-fade"));
      fadeTimer_.start();
    }
  } catch (const std::exception& error) {
    if (!self || generation != loadGeneration_) co_return;
    const QString message = orDefault(messageOf(error), QStringLiteral("Impossibile caricare il negozio"));
    log_.append("Boot fallito: " + message, ERR);
    setBoot(QStringLiteral("error"), {}, message);
    if (variant_ == LoadingVariant::frame) emit unlockFrameRequested();
    co_return;
  }
  liveSync_.start();
  auto reviewing = refreshPriceReview();
  co_await std::move(reviewing);
}

// ---- local edits ------------------------------------------------------------------------------

void StoreDataProvider::commitLocalEdit(StoreSnapshot next) {
  setSnapshot(next);
  if (storeId_.isEmpty()) {
    setSaveStatus(SaveStatus::idle);
    return;
  }
  pendingSave_ = std::move(next);
  setSaveStatus(SaveStatus::dirty);
  saveTimer_.start();
}

void StoreDataProvider::updateProductLocal(const std::string& repartoId, const std::string& productId,
                                           store::ProductPatch patch) {
  if (!snapshot_) return;
  const std::vector<store::StoreOp> ops{store::ops::PatchProduct{productId, repartoId, std::move(patch)}};
  commitLocalEdit(store::applySnapshotOpsLocal(*snapshot_, ops, nowMs()));
}

void StoreDataProvider::updateProductPrice(const std::string& repartoId, const std::string& productId,
                                           const std::string& price) {
  if (!snapshot_) return;
  commitLocalEdit(store::updateProductPrice(*snapshot_, repartoId, productId, price, nowMs()));
}

void StoreDataProvider::setEnqueuedPrices(store::EnqueuedPrices prices) {
  if (!snapshot_) return;
  auto next = *snapshot_;
  next.enqueuedPrices = prices.empty() ? nullptr : std::make_shared<const store::EnqueuedPrices>(std::move(prices));
  next.updatedAt = protocol::formatIso8601(nowMs());
  commitLocalEdit(std::move(next));
}

void StoreDataProvider::forgetUnsavedEdits() {
  saveTimer_.stop();
  pendingSave_.reset();
  unsavedForgotten_ = true;
}

// ---- saving -----------------------------------------------------------------------------------

QCoro::Task<void> StoreDataProvider::flushQuietly() {
  try {
    auto flushing = flushSave();
    co_await std::move(flushing);
  } catch (const std::exception&) {
    // The save state shows the failure.
  }
}

QCoro::Task<void> StoreDataProvider::flushSave() {
  saveTimer_.stop();
  if (storeId_.isEmpty()) co_return;
  // A refused save waits for the user's choice in the conflict dialog.
  if (conflict_) co_return;
  if (!pendingSave_ && snapshot_ && (saveStatus_ == SaveStatus::dirty || saveStatus_ == SaveStatus::error)) {
    pendingSave_ = snapshot_;
  }
  QPointer<StoreDataProvider> self(this);
  auto acquiring = saveGate_.acquire();
  co_await std::move(acquiring);
  if (!self) co_return;
  GateHold hold(saveGate_);
  auto saving = savePending();
  co_await std::move(saving);
}

// Runs while holding the save gate.
QCoro::Task<void> StoreDataProvider::savePending() {
  QPointer<StoreDataProvider> self(this);
  while (pendingSave_ && !conflict_) {
    auto snapshot = std::move(*pendingSave_);
    pendingSave_.reset();
    setSaveStatus(SaveStatus::saving);
    try {
      auto saving = service::apiSaveStore(api_, storeId_, snapshot, revision_);
      auto saved = co_await std::move(saving);
      if (!self) co_return;
      revision_ = saved.snapshotRevision;
      serverBase_ = std::move(saved.snapshot);
      if (!pendingSave_) {
        markSaved(nowIso());
        tellAccountStoreName();
      }
    } catch (const protocol::SnapshotConflictError& conflict) {
      if (!self) co_return;
      const QString message = messageOf(conflict);
      setConflict(Conflict{std::move(snapshot), message});
      setSaveStatus(SaveStatus::error);
      log_.append("Conflitto di revisione negozio: " + message, ERR);
      co_return;
    } catch (const std::exception& error) {
      if (!self) co_return;
      if (!pendingSave_) pendingSave_ = std::move(snapshot);
      setSaveStatus(SaveStatus::error);
      const QString message = messageOf(error);
      log_.append(SAVE_FAILED + message, ERR);
      throw protocol::UserError((SAVE_FAILED + message).toStdString());
    }
  }
}

// ---- batches ----------------------------------------------------------------------------------

QCoro::Task<service::StoreOpsAnswer> StoreDataProvider::applyStoreOps(std::vector<store::StoreOp> ops) {
  if (storeId_.isEmpty()) throw protocol::UserError("Negozio non disponibile");
  if (ops.empty()) co_return service::StoreOpsAnswer{revision_.value_or("0"), {}};
  QPointer<StoreDataProvider> self(this);
  if (pendingSave_ || saveTimer_.isActive() || saveStatus_ == SaveStatus::dirty ||
      saveStatus_ == SaveStatus::error) {
    auto flushing = flushSave();
    co_await std::move(flushing);
    if (!self) co_return {};
  }
  // A batch on top of a refused save would be refused too: the dialog decides first.
  if (conflict_) throw protocol::UserError(conflict_->message.toStdString());

  service::StoreOpsAnswer answer;
  {
    auto acquiring = saveGate_.acquire();
    co_await std::move(acquiring);
    if (!self) co_return {};
    GateHold hold(saveGate_);
    setSaveStatus(SaveStatus::saving);
    try {
      auto sending = service::apiStoreOps(api_, storeId_, store::storeOpsToJson(ops).as_array(), revision_);
      answer = co_await std::move(sending);
      if (!self) co_return {};
    } catch (const std::exception& error) {
      if (!self) throw;
      setSaveStatus(SaveStatus::error);
      const bool rejected = dynamic_cast<const protocol::StoreOpsRejectedError*>(&error) != nullptr;
      const QString message = messageOf(error);
      log_.append(rejected ? "Ops rifiutate: " + message
                           : "Ops non riuscite: " + orDefault(message, QStringLiteral("errore sconosciuto")),
                  ERR);
      throw;
    }
    if (!store::opsNeedServerResync(ops)) {
      if (!snapshot_) throw protocol::UserError(std::string(store::INVALID_SNAPSHOT_MESSAGE));
      const auto now = nowMs();
      auto applied = store::applySnapshotOpsLocal(*snapshot_, ops, now);
      revision_ = answer.revision;
      if (pendingSave_) {
        // Edits made while the batch was in flight stay pending on top of it.
        serverBase_ = store::applySnapshotOpsLocal(serverBase_ ? *serverBase_ : *snapshot_, ops, now);
        pendingSave_ = applied;
        setSnapshot(std::move(applied));
        setSaveStatus(SaveStatus::dirty);
        if (!saveTimer_.isActive()) saveTimer_.start();
      } else {
        serverBase_ = applied;
        setSnapshot(std::move(applied));
        markSaved(nowIso());
      }
      co_return answer;
    }
  }
  auto syncing = syncAfterStationPublish();
  co_await std::move(syncing);
  co_return answer;
}

QCoro::Task<boost::json::array> StoreDataProvider::commitOps(std::vector<store::StoreOp> ops, LocalEdit localEdit) {
  QPointer<StoreDataProvider> self(this);
  const QString kind = ops.empty() ? QStringLiteral("ops") : fromStd(store::storeOpKind(ops.front()));
  bool unavailable = false;
  try {
    auto sending = applyStoreOps(ops);
    auto answer = co_await std::move(sending);
    co_return std::move(answer.applied);
  } catch (const std::exception& error) {
    if (!store::isStoreOpsUnavailable(error)) throw;
    unavailable = true;
  }
  if (!self || !unavailable) co_return {};
  log_.append(kind + ": fallback PUT (ops non disponibile)", INFO);
  // Nothing loaded, nothing to save the action into: it must not look done.
  if (!snapshot_) throw protocol::UserError(std::string(store::INVALID_SNAPSHOT_MESSAGE));
  commitLocalEdit(localEdit ? localEdit(*snapshot_) : store::applySnapshotOpsLocal(*snapshot_, ops, nowMs()));
  auto flushing = flushSave();
  co_await std::move(flushing);
  co_return boost::json::array{};
}

// ---- reload and merge -------------------------------------------------------------------------

QCoro::Task<void> StoreDataProvider::syncAfterStationPublish() {
  QPointer<StoreDataProvider> self(this);
  try {
    auto flushing = flushSave();
    co_await std::move(flushing);
  } catch (const std::exception&) {
    // Kept pending: merged below and saved again.
  }
  if (!self) co_return;
  if (conflict_) {
    setSaveStatus(SaveStatus::error);
    co_return;
  }
  auto loading = service::apiLoadStore(api_, storeId_);
  auto fresh = co_await std::move(loading);
  if (!self) co_return;
  const bool unsaved = pendingSave_.has_value() || saveTimer_.isActive();
  StoreSnapshot next = fresh.snapshot;
  if (unsaved && snapshot_) {
    next = store::mergeSnapshotAfterConflict(serverBase_ ? &*serverBase_ : nullptr, *snapshot_, fresh.snapshot,
                                             nowMs())
               .snapshot;
  }
  revision_ = fresh.snapshotRevision;
  serverBase_ = std::move(fresh.snapshot);
  setStoreMeta(fresh.storeMeta);
  setSnapshot(next);
  tellAccountStoreName();
  if (unsaved) {
    pendingSave_ = std::move(next);
    setSaveStatus(SaveStatus::dirty);
    if (!saveTimer_.isActive()) flushQuietly();
  } else {
    markSaved(nowIso());
  }
}

QCoro::Task<LiveSyncHost::Reloaded> StoreDataProvider::reloadFromService() {
  QPointer<StoreDataProvider> self(this);
  saveTimer_.stop();
  pendingSave_.reset();
  auto loading = service::apiLoadStore(api_, storeId_);
  auto fresh = co_await std::move(loading);
  if (!self) co_return Reloaded{std::move(fresh.snapshot), fresh.snapshotRevision};
  revision_ = fresh.snapshotRevision;
  serverBase_ = fresh.snapshot;
  setConflict(std::nullopt);
  setStoreMeta(fresh.storeMeta);
  setSnapshot(fresh.snapshot);
  markSaved(nowIso());
  tellAccountStoreName();
  co_return Reloaded{std::move(fresh.snapshot), fresh.snapshotRevision};
}

// ---- the conflict dialog ----------------------------------------------------------------------

QCoro::Task<void> StoreDataProvider::reapplyConflict() {
  if (!conflict_) co_return;
  QPointer<StoreDataProvider> self(this);
  setConflictAction(QStringLiteral("reapply"));
  setSaveStatus(SaveStatus::saving);
  try {
    auto loading = service::apiLoadStore(api_, storeId_);
    auto fresh = co_await std::move(loading);
    if (!self) co_return;
    // The local copy holds the refused snapshot and any edit made since.
    const StoreSnapshot& local = snapshot_ ? *snapshot_ : conflict_->local;
    auto merged = store::mergeSnapshotAfterConflict(serverBase_ ? &*serverBase_ : nullptr, local, fresh.snapshot,
                                                    nowMs())
                      .snapshot;
    revision_ = fresh.snapshotRevision;
    serverBase_ = std::move(fresh.snapshot);
    setSnapshot(merged);
    setConflict(std::nullopt);
    saveTimer_.stop();
    pendingSave_.reset();
    auto saving = service::apiSaveStore(api_, storeId_, merged, revision_);
    auto saved = co_await std::move(saving);
    if (!self) co_return;
    revision_ = saved.snapshotRevision;
    serverBase_ = std::move(saved.snapshot);
    markSaved(nowIso());
    tellAccountStoreName();
  } catch (const std::exception& error) {
    if (!self) co_return;
    setSaveStatus(SaveStatus::error);
    log_.append("Riapplicazione modifiche non riuscita: " + messageOf(error), ERR);
  }
  setConflictAction({});
}

QCoro::Task<void> StoreDataProvider::discardConflict() {
  QPointer<StoreDataProvider> self(this);
  setConflictAction(QStringLiteral("discard"));
  try {
    auto loading = service::apiLoadStore(api_, storeId_);
    auto fresh = co_await std::move(loading);
    if (!self) co_return;
    revision_ = fresh.snapshotRevision;
    serverBase_ = fresh.snapshot;
    saveTimer_.stop();
    pendingSave_.reset();
    setStoreMeta(fresh.storeMeta);
    setSnapshot(std::move(fresh.snapshot));
    setConflict(std::nullopt);
    markSaved(nowIso());
    tellAccountStoreName();
  } catch (const std::exception& error) {
    if (!self) co_return;
    log_.append("Ricarica negozio non riuscita: " + messageOf(error), ERR);
  }
  setConflictAction({});
}

void StoreDataProvider::reapplyLocalChanges() {
  if (conflictAction_.isEmpty()) reapplyConflict();
}

void StoreDataProvider::discardLocalChanges() {
  if (conflictAction_.isEmpty()) discardConflict();
}

// ---- the integration price review -------------------------------------------------------------

QCoro::Task<void> StoreDataProvider::refreshPriceReview() {
  if (storeId_.isEmpty()) co_return;
  QPointer<StoreDataProvider> self(this);
  try {
    auto fetching = service::apiGetIntegrationPriceReviewPending(api_, storeId_);
    auto review = co_await std::move(fetching);
    if (!self) co_return;
    integrationPriceReview_ = std::move(review);
    emit integrationPriceReviewChanged();
    if (integrationPriceReview_) {
      log_.append("Prezzi integrazione in revisione (" +
                      QString::number(integrationPriceReview_->items.size()) + ")",
                  INFO);
    }
  } catch (const std::exception& error) {
    if (!self) co_return;
    log_.append("Review prezzi integrazione: " + orDefault(messageOf(error), QStringLiteral("errore")), ERR);
  }
}

QCoro::Task<void> StoreDataProvider::approveIntegrationPriceReview(std::vector<protocol::PriceReviewItem> items) {
  if (!integrationPriceReview_) co_return;
  QPointer<StoreDataProvider> self(this);
  QStringList productIds;
  for (const auto& item : items) productIds.append(fromStd(item.productId));
  auto approving = service::apiApproveIntegrationPriceReview(api_, storeId_,
                                                             fromStd(integrationPriceReview_->reviewId), productIds);
  co_await std::move(approving);
  if (!self) co_return;
  dismissIntegrationPriceReview();
  auto syncing = syncAfterStationPublish();
  co_await std::move(syncing);
  if (!self) co_return;
  log_.append(items.size() == 1 ? QStringLiteral("1 prezzo integrazione salvato")
                                : QString::number(items.size()) + " prezzi integrazione salvati",
              OK);
}

QCoro::Task<void> StoreDataProvider::rejectIntegrationPriceReview() {
  if (!integrationPriceReview_) co_return;
  QPointer<StoreDataProvider> self(this);
  auto rejecting = service::apiRejectIntegrationPriceReview(api_, storeId_, fromStd(integrationPriceReview_->reviewId));
  co_await std::move(rejecting);
  if (!self) co_return;
  dismissIntegrationPriceReview();
  log_.append(QStringLiteral("Revisione prezzi integrazione scartata"), INFO);
}

void StoreDataProvider::dismissIntegrationPriceReview() {
  if (!integrationPriceReview_) return;
  integrationPriceReview_.reset();
  emit integrationPriceReviewChanged();
}

// ---- actions ----------------------------------------------------------------------------------

QCoro::Task<boost::json::array> StoreDataProvider::updatePlan(plan::StorePlan plan) {
  auto normalized = std::make_shared<const plan::StorePlan>(plan::normalizePlan(plan));
  return commitOps({store::ops::ReplacePlan{std::move(normalized)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::updateStoreInfo(store::StoreInfoPatch patch) {
  QPointer<StoreDataProvider> self(this);
  auto committing = commitOps({store::ops::UpdateStoreInfo{std::move(patch)}});
  auto applied = co_await std::move(committing);
  if (self) tellAccountStoreName();
  co_return applied;
}

QCoro::Task<boost::json::array> StoreDataProvider::addReparto(std::string label, std::string icon) {
  const auto* repartos = snapshot_ && snapshot_->repartos ? snapshot_->repartos.get() : nullptr;
  const auto reparto = store::newReparto(label, icon, repartos ? std::span(*repartos) : std::span<const store::Reparto>(),
                                         nowMs());
  return commitOps(store::addRepartoOps(reparto));
}

QCoro::Task<boost::json::array> StoreDataProvider::updateReparto(std::string repartoId, store::RepartoPatch patch) {
  return commitOps(store::updateRepartoOps(repartoId, patch));
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteReparto(std::string repartoId) {
  return commitOps(store::deleteRepartoOps(repartoId));
}

QCoro::Task<boost::json::array> StoreDataProvider::addProduct(std::string repartoId, store::Product product) {
  return commitOps(store::addProductOps(repartoId, product));
}

QCoro::Task<boost::json::array> StoreDataProvider::updateProduct(std::string repartoId, std::string productId,
                                                                 store::ProductPatch patch) {
  return commitOps(store::updateProductOps(repartoId, productId, std::move(patch)));
}

QCoro::Task<boost::json::array> StoreDataProvider::commitProductPrice(std::string repartoId, std::string productId,
                                                                      std::string price) {
  store::ProductPatch patch{{"price", price}, {"priceOriginal", price}};
  return commitOps(store::updateProductOps(repartoId, productId, std::move(patch)));
}

QCoro::Task<boost::json::array> StoreDataProvider::moveProductToReparto(std::string fromRepartoId,
                                                                        std::string productId,
                                                                        std::string toRepartoId) {
  return commitOps(store::moveProductOps(fromRepartoId, productId, toRepartoId));
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteProduct(std::string repartoId, std::string productId) {
  return commitOps(store::deleteProductOps(repartoId, productId));
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteProducts(std::vector<std::string> productIds) {
  return commitOps(store::deleteProductsOps(productIds));
}

QCoro::Task<boost::json::array> StoreDataProvider::clearAllProducts() {
  return commitOps(store::clearAllProductsOps());
}

QCoro::Task<boost::json::array> StoreDataProvider::replaceProductCatalog(store::ProductsByReparto productsByReparto) {
  return commitOps(store::replaceProductCatalogOps(std::move(productsByReparto)));
}

QCoro::Task<boost::json::array> StoreDataProvider::importProductsCatalog(std::vector<import::ProductImportRow> rows) {
  const auto now = nowMs();
  auto localEdit = [rows, now](const StoreSnapshot& current) {
    return store::applyImportProductsToSnapshot(current, rows, now).snapshot;
  };
  return commitOps({store::ops::ImportProductsCatalog{std::move(rows)}}, localEdit);
}

QCoro::Task<boost::json::array> StoreDataProvider::importEslTags(std::vector<import::TagImportRow> rows,
                                                                 std::optional<std::string> deviceTypeFilter) {
  const auto now = nowMs();
  auto localEdit = [rows, deviceTypeFilter, now](const StoreSnapshot& current) {
    const auto filter = deviceTypeFilter ? std::optional<std::string_view>(*deviceTypeFilter) : std::nullopt;
    return store::applyImportEslTagsToSnapshot(current, rows, filter, now).snapshot;
  };
  return commitOps({store::ops::ImportEslTags{std::move(rows), std::move(deviceTypeFilter)}}, localEdit);
}

QCoro::Task<boost::json::array> StoreDataProvider::addEslTag(store::EslTag tag) {
  return commitOps({store::ops::AddEslTag{std::make_shared<const store::EslTag>(std::move(tag))}});
}

QCoro::Task<boost::json::array> StoreDataProvider::updateEslTag(std::string tagId, store::TagPatch patch) {
  return commitOps({store::ops::UpdateEslTag{std::move(tagId), std::move(patch)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::upsertProductDevice(store::ops::UpsertProductDevice device) {
  return commitOps({std::move(device)});
}

QCoro::Task<boost::json::array> StoreDataProvider::assignEslTag(std::string tagId, std::string productId) {
  return commitOps({store::ops::AssignEslTag{std::move(tagId), std::move(productId)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::unassignEslTag(std::string tagId) {
  return commitOps({store::ops::UnassignEslTag{std::move(tagId)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteEslTag(std::string tagId) {
  return commitOps({store::ops::DeleteEslTag{std::move(tagId)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteEslTags(std::vector<std::string> tagIds) {
  return commitOps({store::ops::DeleteEslTags{std::move(tagIds)}});
}

}  // namespace lumaro::storedata
