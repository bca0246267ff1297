/*
 * Keeps the session of one open store and carries its changes to and from the service. A change
 * enters as an event through dispatch(), where reduceSession gives the next state and a list of
 * effects; run() carries out some of them, and the routine that sent the event looks for the
 * others in the returned list to learn whether to go on, fetch, send or fail. Product, tag, plan
 * and reparto actions build operations and hand them to commitOps(), which falls back to saving
 * the whole snapshot when the service cannot take operations. flushSave() and applyStoreOps() take
 * turns through saveGate_. Coroutines hold a QPointer to the provider and check it after a wait
 * before they touch members again.
 */
#include "app/store/store_data_provider.h"

#include <QDateTime>
#include <QPointer>
#include <exception>

#include "app/service/integration_api.h"
#include "app/service/store_api.h"
#include "core/plan/normalize_plan.h"
#include "core/protocol/iso8601.h"
#include "core/protocol/store_errors.h"
#include "core/protocol/user_error.h"
#include "core/store/apply_ops.h"
#include "core/store/import_effects.h"
#include "core/store/product_edits.h"
#include "core/store/store_ops_errors.h"
#include "app/service/text_conversion.h"

namespace lumaro::app::store {
namespace {

namespace ev = lumaro::store::session;
using lumaro::store::SaveStatus;
using lumaro::store::StoreSnapshot;

using service::LogLevel;
constexpr char LOADING_STORE[] = "Caricamento negozio…";

QString messageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString orDefault(const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; }

// The action that waits on these effects fails when the session says so.
void failWhenAsked(const std::vector<lumaro::store::SessionEffect>& effects) {
  // With no Fail among the effects nothing happens. Thrown inside a coroutine, the error reaches
  // whoever awaits that coroutine.
  if (const auto* fail = lumaro::store::findEffect<ev::Fail>(effects)) throw protocol::UserError(fail->text);
}

// Sent when the session ends; holds nothing of the provider, which is gone.
QCoro::Task<void> saveOnClose(service::ApiClient& api, QString storeId, StoreSnapshot snapshot,
                              std::optional<std::string> revision) {
  // The id, snapshot and revision are parameters taken by value, so they live in the coroutine
  // until the save ends. `api` is a reference and must outlive the task.
  auto saving = service::apiSaveStore(api, storeId, std::move(snapshot), std::move(revision));
  co_await std::move(saving);
}

}  // namespace

// The session and the live sync are built from the member storeId_, because the parameter has been
// moved from by then; storeId_ must therefore stay declared ahead of both. A missing clock is
// replaced by the system's time in milliseconds.
StoreDataProvider::StoreDataProvider(Services services, QString storeId, Options options, QObject* parent)
    : QObject(parent),
      api_(services.api),
      network_(services.network),
      account_(services.account),
      log_(services.log),
      lasting_(services.lasting),
      storeId_(std::move(storeId)),
      variant_(options.variant),
      reducedMotion_(options.reducedMotion),
      clock_(options.clock ? std::move(options.clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      session_(lumaro::store::initialSession(!storeId_.isEmpty(), options.saveDebounceMs)),
      liveSync_(*this, services.api, services.network, services.log, storeId_,
                services.account.user() ? toQString(services.account.user()->id) : QString()),
      deviceProfiles_(services.deviceProfiles),
      tasks_(services.log) {
  connect(this, &StoreDataProvider::snapshotChanged, this, &StoreDataProvider::registerDeviceProfiles);
  saveTimer_.setSingleShot(true);
  // The timer does not save by itself. It reports that it fired, and the session's rules decide
  // whether a save follows.
  connect(&saveTimer_, &QTimer::timeout, this, [this] { dispatch(ev::SaveTimerFired{}); });
  fadeTimer_.setSingleShot(true);
  fadeTimer_.setInterval(LOADING_FADE_MS);
  connect(&fadeTimer_, &QTimer::timeout, this, [this] { setBootPhase(BootPhase::App); });
  connect(&liveSync_, &StoreLiveSync::noticeChanged, this, &StoreDataProvider::noticeChanged);
  connect(&liveSync_, &StoreLiveSync::reconnected, this, [this] { dispatch(ev::Reconnected{}); });
  // Comes last, because load() runs at once up to its first wait and already emits signals and
  // starts timers: the connections above must be in place.
  startLoad();
}

StoreDataProvider::~StoreDataProvider() {
  // The live sync is stopped before the session is told that it closes. Closing may produce a last
  // save, which run() gives to lasting_, since tasks_ belongs to the provider and goes with it.
  liveSync_.stop();
  dispatch(ev::Closing{});
  if (deviceProfiles_) deviceProfiles_->release(this);
}

const lumaro::workspace::DeviceProfileRegistry& StoreDataProvider::deviceProfiles() const {
  // Static, so the returned reference stays valid when there is no registry to refer to.
  static const lumaro::workspace::DeviceProfileRegistry none;
  return deviceProfiles_ ? *deviceProfiles_ : none;
}

void StoreDataProvider::registerDeviceProfiles() {
  const auto& current = session_.snapshot;
  const void* profiles = current ? current->deviceProfiles.get() : nullptr;
  // Compares the address of the profile list, not its contents. An edit that leaves the list
  // shared with the previous snapshot registers nothing, while a snapshot that has lost its list
  // gives null, differs from the old address and registers an empty set.
  if (!deviceProfiles_ || !current || profiles == registeredProfiles_) return;
  registeredProfiles_ = profiles;
  deviceProfiles_->registerSnapshotDeviceProfiles(
      current->deviceProfiles ? std::span<const lumaro::store::DeviceProfile>(*current->deviceProfiles)
                              : std::span<const lumaro::store::DeviceProfile>(),
      this);
}

// ---- the session -----------------------------------------------------------------------------

std::vector<lumaro::store::SessionEffect> StoreDataProvider::dispatch(lumaro::store::SessionEvent event) {
  // The values that views show are noted before the step, so that afterwards just the signals for
  // what really changed are sent.
  const auto before = session_.snapshotVersion;
  const auto status = session_.saveStatus;
  const auto savedAt = session_.lastSavedAt;
  const auto conflict = conflictMessage();
  const bool hadConflict = hasConflict();
  const auto action = session_.conflictAction;
  // A copy in: a rule that throws leaves the session as it was.
  auto step = lumaro::store::reduceSession(session_, std::move(event));
  // The new state is stored before signals and effects. A slot may read the session at once, and
  // an effect such as FlushQuietly starts a coroutine that calls dispatch() again from inside this
  // call; both must find the finished state.
  session_ = std::move(step.state);
  if (session_.snapshotVersion != before) emit snapshotChanged();
  if (session_.saveStatus != status || session_.lastSavedAt != savedAt) emit saveStatusChanged();
  // The message alone is not enough: it is empty without a conflict and also for a conflict that
  // has no text, so the presence of a conflict is compared too.
  if (hasConflict() != hadConflict || conflictMessage() != conflict || session_.conflictAction != action) {
    emit conflictChanged();
  }
  for (const auto& effect : step.effects) run(effect);
  // The effects are a member of `step`, which a plain return would copy; the move avoids that. The
  // loop above must be finished by then.
  return std::move(step.effects);
}

void StoreDataProvider::run(const lumaro::store::SessionEffect& effect) {
  if (const auto* schedule = std::get_if<ev::ScheduleSave>(&effect)) {
    // Starting a running timer begins its delay anew. With a delay of 800, a second request after
    // 500 ms fires 1300 ms after the first one, not 800.
    saveTimer_.start(schedule->delayMs);
  } else if (std::holds_alternative<ev::CancelSaveTimer>(effect)) {
    saveTimer_.stop();
  } else if (std::holds_alternative<ev::FlushQuietly>(effect)) {
    // Started as a task because dispatch() cannot wait. A failure ends inside flushQuietly() and
    // shows through the save status.
    tasks_.start(flushQuietly(), QStringLiteral("Salvataggio negozio"));
  } else if (std::holds_alternative<ev::ReportSaved>(effect)) {
    tellAccountStoreName();
  } else if (const auto* log = std::get_if<ev::Log>(&effect)) {
    log_.append(toQString(log->text), log->level);
  } else if (std::holds_alternative<ev::CatchUp>(effect)) {
    tasks_.start(resyncWithService(), QStringLiteral("Sync dopo la riconnessione non riuscito"));
  } else if (const auto* last = std::get_if<ev::SaveOnClose>(&effect)) {
    // lasting_ comes from outside the provider, so this save can go on after the provider is
    // destroyed. It gets copies of the snapshot and revision, as the effect itself ends with the
    // dispatch.
    lasting_.start(saveOnClose(api_, storeId_, last->snapshot, last->revision),
                   QStringLiteral("Salvataggio in chiusura fallito"));
  }
  // The rest answer the routine that dispatched the event.
}

// ---- state ----------------------------------------------------------------------------------

StoreStates::SaveStatus StoreDataProvider::viewSaveStatus() const {
  // Without a default case the compiler can warn when a status is added and not mapped here. The
  // return after the switch serves a value that no case names.
  switch (session_.saveStatus) {
    case SaveStatus::idle: return StoreStates::SaveStatus::Idle;
    case SaveStatus::dirty: return StoreStates::SaveStatus::Dirty;
    case SaveStatus::saving: return StoreStates::SaveStatus::Saving;
    case SaveStatus::saved: return StoreStates::SaveStatus::Saved;
    case SaveStatus::error: return StoreStates::SaveStatus::SaveError;
  }
  return StoreStates::SaveStatus::Idle;
}

int StoreDataProvider::productCount() const {
  const auto& snapshot = session_.snapshot;
  // Counted anew on each call. Lists of 3 and 5 products and one that is null give 8.
  if (!snapshot || !snapshot->productsByReparto) return 0;
  std::size_t count = 0;
  for (const auto& [repartoId, products] : snapshot->productsByReparto->entries()) {
    if (products) count += products->size();
  }
  return static_cast<int>(count);
}

QString StoreDataProvider::productCountText() const {
  const int count = productCount();
  // Just the number one takes the singular: 0 gives "0 prodotti" and 1 gives "1 prodotto".
  return count == 1 ? QStringLiteral("1 prodotto") : QString::number(count) + QStringLiteral(" prodotti");
}

QString StoreDataProvider::storeDisplayName() const {
  // The name in the snapshot wins, then the account's, then the default. Names are trimmed first,
  // so one made of spaces counts as missing.
  QString name = session_.snapshot ? toQString(session_.snapshot->storeName).trimmed() : QString();
  if (!name.isEmpty()) return name;
  return orDefault(account_.storeName().trimmed(), toQString(lumaro::store::DEFAULT_STORE_NAME));
}

QString StoreDataProvider::storeAvatarUrl() const {
  const auto& snapshot = session_.snapshot;
  return snapshot && snapshot->storeAvatarUrl ? toQString(*snapshot->storeAvatarUrl).trimmed() : QString();
}

QString StoreDataProvider::saveStatusLabel() const {
  switch (session_.saveStatus) {
    case SaveStatus::saving: return QStringLiteral("Salvataggio…");
    case SaveStatus::dirty: return QStringLiteral("Non salvato");
    case SaveStatus::error: return QStringLiteral("Errore salvataggio");
    // These two states need no words, and an empty label is what the view gets.
    case SaveStatus::idle:
    case SaveStatus::saved: return {};
  }
  return {};
}

QString StoreDataProvider::conflictMessage() const {
  return session_.conflict ? toQString(session_.conflict->message) : QString();
}

StoreStates::ConflictAction StoreDataProvider::conflictAction() const {
  switch (session_.conflictAction) {
    case lumaro::store::ConflictAction::none: return StoreStates::ConflictAction::NoAction;
    case lumaro::store::ConflictAction::reapply: return StoreStates::ConflictAction::Reapply;
    case lumaro::store::ConflictAction::discard: return StoreStates::ConflictAction::Discard;
  }
  return StoreStates::ConflictAction::NoAction;
}

QString StoreDataProvider::reapplyButtonText() const {
  // The text follows the action under way, so the button reads as busy from the moment the session
  // notes the reapply until it clears it.
  return session_.conflictAction == lumaro::store::ConflictAction::reapply ? QStringLiteral("Riapplico…")
                                                                    : QStringLiteral("Riapplica le mie modifiche");
}

QString StoreDataProvider::discardButtonText() const {
  return session_.conflictAction == lumaro::store::ConflictAction::discard ? QStringLiteral("Ricarico…")
                                                                    : QStringLiteral("Scarta le mie modifiche");
}

int StoreDataProvider::integrationPriceReviewCount() const {
  return integrationPriceReview_ ? static_cast<int>(integrationPriceReview_->items.size()) : 0;
}

QString StoreDataProvider::loadingMessage() const {
  // An error outranks a progress message, and the text chosen by variant is used when there is
  // neither.
  if (!bootError_.isEmpty()) return bootError_;
  const QString fallback = variant_ == LoadingVariant::frame ? QString::fromUtf8(LOADING_STORE)
                                                             : QStringLiteral("Caricamento…");
  return orDefault(bootMessage_, fallback);
}

bool StoreDataProvider::showWorkspace() const {
  // Four things must hold together: the load succeeded, a snapshot exists, the opening phase has
  // reached App, and in the frame variant the frame has reported ready. The fullscreen variant
  // does not wait for a frame.
  return bootState_ == BootState::Ready && session_.snapshot && bootPhase_ == BootPhase::App &&
         (variant_ == LoadingVariant::fullscreen || frameReady_);
}

bool StoreDataProvider::hasUnsavedEdits() const { return lumaro::store::hasUnsavedEdits(session_); }

std::int64_t StoreDataProvider::nowMs() const { return clock_(); }

void StoreDataProvider::setBoot(BootState state, QString message, QString error) {
  // The three values are replaced together, so an error from an earlier load does not outlast the
  // next call. The signal is sent without comparing, unlike in the two setters below.
  bootState_ = state;
  bootMessage_ = std::move(message);
  bootError_ = std::move(error);
  emit bootChanged();
}

void StoreDataProvider::setBootPhase(BootPhase phase) {
  if (bootPhase_ == phase) return;
  bootPhase_ = phase;
  emit bootChanged();
}

void StoreDataProvider::setFrameReady(bool ready) {
  if (frameReady_ == ready) return;
  frameReady_ = ready;
  emit bootChanged();
}

void StoreDataProvider::setStoreMeta(std::optional<lumaro::store::StoreMeta> meta) {
  // No value resets the details to their defaults. load() uses this so that those of the previous
  // load are not shown while the new one runs.
  storeMeta_ = meta.value_or(lumaro::store::StoreMeta{});
  emit storeMetaChanged();
}

void StoreDataProvider::tellAccountStoreName() {
  const auto& snapshot = session_.snapshot;
  // Without a snapshot the account keeps the name and plan it has.
  if (snapshot) account_.setStoreDisplay(toQString(snapshot->storeName), toQString(snapshot->storePlan));
}

// ---- loading ----------------------------------------------------------------------------------

void StoreDataProvider::reload() {
  // Live events stop before the load begins. load() starts them again once the store has been
  // read; after a failed load they stay stopped.
  liveSync_.stop();
  startLoad();
}

void StoreDataProvider::startLoad() { tasks_.start(load(), QStringLiteral("Caricamento negozio")); }

QCoro::Task<void> StoreDataProvider::load() {
  QPointer<StoreDataProvider> self(this);
  // Each load takes the next number and compares it after waiting. If a reload starts load 2 while
  // load 1 still waits, load 1 finds 2 instead of 1 and ends without touching the state.
  const auto generation = ++loadGeneration_;
  // A fade left over from an earlier load would otherwise move the phase to App in the middle of
  // this one.
  fadeTimer_.stop();
  setBoot(BootState::Loading, QString::fromUtf8(LOADING_STORE), {});
  setBootPhase(BootPhase::Boot);
  dispatch(ev::LoadStarted{});
  setStoreMeta(std::nullopt);
  // Checked after the reset above, so a provider without a store id still ends in a clear Failed
  // state and starts neither a request nor the live sync.
  if (storeId_.isEmpty()) {
    setBoot(BootState::Failed, {}, QStringLiteral("Negozio non disponibile"));
    co_return;
  }
  try {
    auto loading = service::apiLoadStore(api_, storeId_, &tasks_.cancellation());
    auto loaded = co_await std::move(loading);
    if (!self || generation != loadGeneration_) co_return;
    // Kept apart from `loaded`, because the save below may bring a newer revision to go with the
    // snapshot.
    auto revision = loaded.snapshotRevision;
    setStoreMeta(loaded.storeMeta);
    account_.setStoreDisplay(toQString(loaded.snapshot.storeName), toQString(loaded.snapshot.storePlan));
    // Changes the loaded snapshot in place and tells whether it did. The changed plan is then
    // saved at once; if that fails, the store still opens with the new plan and the revision it
    // was loaded with.
    if (lumaro::store::replaceOutdatedSeedPlan(loaded.snapshot)) {
      try {
        auto saving = service::apiSaveStore(api_, storeId_, loaded.snapshot, revision, &tasks_.cancellation());
        auto saved = co_await std::move(saving);
        if (!self) co_return;
        revision = saved.snapshotRevision;
      } catch (const std::exception& error) {
        if (!self) co_return;
        log_.append("Hydrate save skipped: " + messageOf(error), LogLevel::error);
      }
      // Stands after the try block so that it covers both a finished and a failed save.
      if (generation != loadGeneration_) co_return;
    }
    // The session gets the snapshot before the state becomes Ready, so whoever reacts to
    // bootChanged finds the data already there.
    dispatch(ev::Loaded{std::move(loaded.snapshot), std::move(revision)});
    setBoot(BootState::Ready, {}, {});
    // The frame variant and reduced motion go straight to the workspace. Otherwise the phase stays
    // at BgFade until fadeTimer_ fires.
    if (variant_ == LoadingVariant::frame || reducedMotion_) {
      setBootPhase(BootPhase::App);
    } else {
      setBootPhase(BootPhase::BgFade);
      fadeTimer_.start();
    }
  } catch (const std::exception& error) {
    // A failure of an outdated load is dropped too; reporting it would put an error over the newer
    // load.
    if (!self || generation != loadGeneration_) co_return;
    const QString message = orDefault(messageOf(error), QStringLiteral("Impossibile caricare il negozio"));
    log_.append("Boot fallito: " + message, LogLevel::error);
    setBoot(BootState::Failed, {}, message);
    if (variant_ == LoadingVariant::frame) emit unlockFrameRequested();
    co_return;
  }
  // Reached just after a successful load. It stands outside the try block, so trouble from here on
  // is not reported as a failed opening.
  liveSync_.start();
  auto reviewing = refreshPriceReview();
  co_await std::move(reviewing);
}

// ---- reading ------------------------------------------------------------------------------------

const lumaro::store::SnapshotLookup* StoreDataProvider::lookup() const {
  if (!session_.snapshot) return nullptr;
  // The index is built on first use and again when the session holds another snapshot. Pointers
  // obtained through it should be used at once, not kept across a dispatch() or a wait, either of
  // which can replace the snapshot.
  if (!lookup_ || !lookup_->indexes(*session_.snapshot)) lookup_.emplace(*session_.snapshot);
  return &*lookup_;
}

lumaro::store::ProductList StoreDataProvider::getProducts(std::string_view repartoId) const {
  if (!session_.snapshot || !session_.snapshot->productsByReparto) return {};
  const auto* list = session_.snapshot->productsByReparto->find(repartoId);
  // Returns a copy, and an empty list both for an unknown reparto and for one whose list is null.
  return list && *list ? **list : lumaro::store::ProductList{};
}

const lumaro::store::Product* StoreDataProvider::getProductById(std::string_view productId) const {
  const auto* index = lookup();
  return index ? index->product(productId) : nullptr;
}

std::optional<std::string> StoreDataProvider::getRepartoIdForProduct(std::string_view productId) const {
  const auto* index = lookup();
  const auto* repartoId = index ? index->repartoIdOf(productId) : nullptr;
  // Copied into a string of its own, so the caller may keep it after the index is rebuilt.
  return repartoId ? std::optional<std::string>(*repartoId) : std::nullopt;
}

const lumaro::store::EslTag* StoreDataProvider::getTagForProduct(std::string_view productId) const {
  const auto* index = lookup();
  return index ? index->tagFor(productId) : nullptr;
}

std::vector<lumaro::store::EslTag> StoreDataProvider::freeTags() const {
  std::vector<lumaro::store::EslTag> free;
  if (!session_.snapshot || !session_.snapshot->eslTags) return free;
  for (const auto& tag : *session_.snapshot->eslTags) {
    // A tag is free when it has no product id. The tags are copied, so the result does not follow
    // later edits.
    if (!tag.productId) free.push_back(tag);
  }
  return free;
}

lumaro::store::ProductList StoreDataProvider::allProducts() const {
  lumaro::store::ProductList all;
  if (!session_.snapshot || !session_.snapshot->productsByReparto) return all;
  for (const auto& [repartoId, list] : *session_.snapshot->productsByReparto) {
    // The lists are joined in the order in which the snapshot holds its repartos; null lists are
    // passed over.
    if (list) all.insert(all.end(), list->begin(), list->end());
  }
  return all;
}

// ---- local edits ------------------------------------------------------------------------------

void StoreDataProvider::commitLocalEdit(StoreSnapshot next) { dispatch(ev::Edited{std::move(next)}); }

void StoreDataProvider::updateProductLocal(const std::string& repartoId, const std::string& productId,
                                           lumaro::store::ProductPatch patch) {
  if (!session_.snapshot) return;
  // Uses the same kind of operation as a batch but applies it to the local snapshot. It reaches
  // the service later with a save of the whole snapshot, not as an operation.
  const std::vector<lumaro::store::StoreOp> ops{lumaro::store::ops::PatchProduct{productId, repartoId, std::move(patch)}};
  commitLocalEdit(lumaro::store::applySnapshotOpsLocal(*session_.snapshot, ops, nowMs()));
}

void StoreDataProvider::updateProductPrice(const std::string& repartoId, const std::string& productId,
                                           const std::string& price) {
  if (!session_.snapshot) return;
  commitLocalEdit(lumaro::store::updateProductPrice(*session_.snapshot, repartoId, productId, price, nowMs()));
}

void StoreDataProvider::setEnqueuedPrices(lumaro::store::EnqueuedPrices prices) {
  if (!session_.snapshot) return;
  auto next = *session_.snapshot;
  // An empty set is stored as null, so "nothing enqueued" has one form in the snapshot. The time
  // stamp is set by hand below, because this edit does not go through a function that is given the
  // time.
  next.enqueuedPrices = prices.empty() ? nullptr : std::make_shared<const lumaro::store::EnqueuedPrices>(std::move(prices));
  next.updatedAt = protocol::formatIso8601(nowMs());
  commitLocalEdit(std::move(next));
}

void StoreDataProvider::forgetUnsavedEdits() { dispatch(ev::EditsForgotten{}); }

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
  // The session answers in one of three ways: a Fail, which is thrown; no TakeSaveTurn, which
  // means there is nothing to do here; or a turn, for which the gate must be acquired.
  const auto asked = dispatch(ev::FlushRequested{});
  failWhenAsked(asked);
  if (!lumaro::store::findEffect<ev::TakeSaveTurn>(asked)) co_return;
  QPointer<StoreDataProvider> self(this);
  auto acquiring = saveGate_.acquire();
  co_await std::move(acquiring);
  if (!self) co_return;
  // Made just after the gate is held, and not sooner, since its destructor frees the gate. From
  // here on each way out, by return or by exception, releases it.
  GateHold hold(saveGate_);
  // The session is asked again after the wait, because the previous holder may have saved the same
  // edits. In that case no SendSave comes back and the loop does not run.
  auto step = dispatch(ev::SaveTurn{});
  // Each result can lead to another SendSave, for example for edits made while the last one was on
  // its way. `send` points into `step`, so it is fetched again on each pass, after `step` has been
  // replaced.
  while (const auto* send = lumaro::store::findEffect<ev::SendSave>(step)) {
    std::optional<lumaro::store::SessionEvent> outcome;
    try {
      auto saving = service::apiSaveStore(api_, storeId_, send->snapshot, send->revision, &tasks_.cancellation());
      auto saved = co_await std::move(saving);
      if (!self) co_return;
      outcome = ev::SaveAccepted{std::move(saved.snapshot), std::move(saved.snapshotRevision), nowMs()};
    } catch (const protocol::SnapshotConflictError& conflict) {
      if (!self) co_return;
      outcome = ev::SaveRefused{conflict.what()};
    } catch (const std::exception& error) {
      if (!self) co_return;
      outcome = ev::SaveFailed{error.what()};
    }
    // Outside the try block, so an error thrown by the session's own rules is not taken for a
    // failed save.
    step = dispatch(std::move(*outcome));
  }
  // The last step tells whether the flush as a whole failed. The caller that awaits it gets the
  // error; the save status has already been updated by dispatch().
  failWhenAsked(step);
}

// ---- batches ----------------------------------------------------------------------------------

QCoro::Task<service::StoreOpsAnswer> StoreDataProvider::applyStoreOps(std::vector<lumaro::store::StoreOp> ops) {
  // The session decides how the batch proceeds: refuse it, answer at once with the known revision
  // and nothing applied, save pending edits first, or go on.
  const auto asked = dispatch(ev::BatchRequested{ops.empty()});
  failWhenAsked(asked);
  if (const auto* answer = lumaro::store::findEffect<ev::AnswerAtOnce>(asked)) {
    co_return service::StoreOpsAnswer{answer->revision, {}};
  }
  QPointer<StoreDataProvider> self(this);
  if (lumaro::store::findEffect<ev::FlushFirst>(asked)) {
    // An error from this save passes through and ends the batch before an operation is sent.
    auto flushing = flushSave();
    co_await std::move(flushing);
    if (!self) co_return {};
  }
  // Asked again because the wait above gives the session time to change, so a batch that was
  // allowed before may be refused now.
  failWhenAsked(dispatch(ev::BatchTurn{}));

  service::StoreOpsAnswer answer;
  {
    // The block ends the hold on the gate before the resync below. That one calls flushSave(),
    // which may wait for the same gate; with the hold still alive it would wait for ever.
    auto acquiring = saveGate_.acquire();
    co_await std::move(acquiring);
    if (!self) co_return {};
    GateHold hold(saveGate_);
    const auto sending = dispatch(ev::BatchSending{});
    const auto* batch = lumaro::store::findEffect<ev::SendBatch>(sending);
    try {
      auto request = service::apiStoreOps(api_, storeId_, lumaro::store::storeOpsToJson(ops).as_array(), batch->revision);
      answer = co_await std::move(request);
      if (!self) co_return {};
    } catch (const std::exception& error) {
      // With the provider gone there is no session to tell, so the error is just passed on.
      if (!self) throw;
      // Lets the session tell a batch the service turned down from one that failed for another
      // reason, such as a lost connection.
      const bool rejected = dynamic_cast<const protocol::StoreOpsRejectedError*>(&error) != nullptr;
      dispatch(ev::BatchFailed{error.what(), rejected});
      // Thrown on because commitOps() examines the error to choose its fallback.
      throw;
    }
    // When no resync is needed, the session takes over the operations itself together with the new
    // revision. Otherwise the store is fetched again, so that it shows the service's own result.
    if (!lumaro::store::opsNeedServerResync(ops)) {
      failWhenAsked(dispatch(ev::BatchAccepted{std::move(ops), answer.revision, nowMs()}));
      co_return answer;
    }
  }
  auto syncing = resyncWithService();
  co_await std::move(syncing);
  co_return answer;
}

QCoro::Task<boost::json::array> StoreDataProvider::commitOps(std::vector<lumaro::store::StoreOp> ops, LocalEdit localEdit) {
  QPointer<StoreDataProvider> self(this);
  // Carries the decision out of the handler: C++ does not allow co_await inside a catch block, and
  // the fallback has to wait for a save.
  bool unavailable = false;
  try {
    // Passes a copy, because the fallback below still needs the operations after this call has
    // failed.
    auto sending = applyStoreOps(ops);
    auto answer = co_await std::move(sending);
    co_return std::move(answer.applied);
  } catch (const std::exception& error) {
    // Other errors go to the caller. The fallback is for a service that does not offer operations,
    // not for a batch it has turned down.
    if (!lumaro::store::isStoreOpsUnavailable(error)) throw;
    unavailable = true;
  }
  if (!self || !unavailable) co_return {};
  // The session applies the change locally, from the operations or `localEdit`, and the flush then
  // sends the result as a whole snapshot. The array returned is empty, since the service has
  // listed nothing as applied.
  failWhenAsked(dispatch(ev::OpsUnavailable{std::move(ops), std::move(localEdit), nowMs()}));
  auto flushing = flushSave();
  co_await std::move(flushing);
  co_return boost::json::array{};
}

// ---- reload and merge -------------------------------------------------------------------------

QCoro::Task<void> StoreDataProvider::resyncWithService() {
  QPointer<StoreDataProvider> self(this);
  try {
    // Pending edits are sent first, so that the snapshot fetched below already contains them when
    // the save succeeds.
    auto flushing = flushSave();
    co_await std::move(flushing);
  } catch (const std::exception&) {
    // Kept pending: merged below and saved again.
  }
  if (!self) co_return;
  // The session may see no reason to fetch, in which case the resync ends here without an error.
  if (!lumaro::store::findEffect<ev::FetchStore>(dispatch(ev::ResyncRequested{}))) co_return;
  auto loading = service::apiLoadStore(api_, storeId_, &tasks_.cancellation());
  auto fresh = co_await std::move(loading);
  if (!self) co_return;
  setStoreMeta(fresh.storeMeta);
  dispatch(ev::Resynced{std::move(fresh.snapshot), std::move(fresh.snapshotRevision), nowMs()});
}

QCoro::Task<LiveSyncHost::Reloaded> StoreDataProvider::reloadFromService() {
  QPointer<StoreDataProvider> self(this);
  auto loading = service::apiLoadStore(api_, storeId_);
  auto fresh = co_await std::move(loading);
  // A copy for the caller, made before the originals are moved into the event. It is returned even
  // when the provider has gone during the wait. A failed load is not caught here and reaches the
  // caller.
  Reloaded reloaded{fresh.snapshot, fresh.snapshotRevision};
  if (!self) co_return reloaded;
  setStoreMeta(fresh.storeMeta);
  dispatch(ev::Reloaded{std::move(fresh.snapshot), std::move(fresh.snapshotRevision), nowMs()});
  co_return reloaded;
}

// ---- the conflict dialog ----------------------------------------------------------------------

QCoro::Task<void> StoreDataProvider::reapplyConflict() {
  // Without a FetchStore in the answer the session has not accepted the request, and nothing is
  // sent.
  if (!lumaro::store::findEffect<ev::FetchStore>(dispatch(ev::ReapplyStarted{}))) co_return;
  QPointer<StoreDataProvider> self(this);
  try {
    auto loading = service::apiLoadStore(api_, storeId_, &tasks_.cancellation());
    auto fresh = co_await std::move(loading);
    if (!self) co_return;
    const auto merged =
        dispatch(ev::ReapplyFetched{std::move(fresh.snapshot), std::move(fresh.snapshotRevision), nowMs()});
    // Relies on SendSave being the last effect of a ReapplyFetched step; keep that order in the
    // session's rules. The reference points into `merged`, which therefore has to live until the
    // save has been sent and answered.
    const auto& send = std::get<ev::SendSave>(merged.back());
    auto saving = service::apiSaveStore(api_, storeId_, send.snapshot, send.revision, &tasks_.cancellation());
    auto saved = co_await std::move(saving);
    if (!self) co_return;
    dispatch(ev::ReapplySaved{std::move(saved.snapshot), std::move(saved.snapshotRevision), nowMs()});
  } catch (const std::exception& error) {
    // Covers the fetch, the merge and the save alike. The error goes to the session as an event
    // and does not leave the coroutine.
    if (!self) co_return;
    dispatch(ev::ReapplyFailed{error.what()});
  }
}

QCoro::Task<void> StoreDataProvider::discardConflict() {
  if (!lumaro::store::findEffect<ev::FetchStore>(dispatch(ev::DiscardStarted{}))) co_return;
  QPointer<StoreDataProvider> self(this);
  try {
    auto loading = service::apiLoadStore(api_, storeId_, &tasks_.cancellation());
    auto fresh = co_await std::move(loading);
    if (!self) co_return;
    // Nothing is saved on this road: the fetched snapshot is handed to the session as it came,
    // together with its revision and details.
    setStoreMeta(fresh.storeMeta);
    dispatch(ev::DiscardFetched{std::move(fresh.snapshot), std::move(fresh.snapshotRevision), nowMs()});
  } catch (const std::exception& error) {
    if (!self) co_return;
    dispatch(ev::DiscardFailed{error.what()});
  }
}

void StoreDataProvider::reapplyLocalChanges() {
  tasks_.start(reapplyConflict(), QStringLiteral("Riapplicazione modifiche non riuscita"));
}

void StoreDataProvider::discardLocalChanges() {
  tasks_.start(discardConflict(), QStringLiteral("Ricarica negozio non riuscita"));
}

// ---- the integration price review -------------------------------------------------------------

QCoro::Task<void> StoreDataProvider::refreshPriceReview() {
  if (storeId_.isEmpty()) co_return;
  QPointer<StoreDataProvider> self(this);
  try {
    // Errors of this request are logged and go no further, so load(), which waits for it, does not
    // fail over a missing review.
    auto fetching = service::apiGetIntegrationPriceReviewPending(api_, storeId_);
    auto review = co_await std::move(fetching);
    if (!self) co_return;
    // An answer without a review clears the one held before, and the signal is sent in both cases.
    integrationPriceReview_ = std::move(review);
    emit integrationPriceReviewChanged();
    if (integrationPriceReview_) {
      log_.append(
          "Prezzi integrazione in revisione (" + QString::number(integrationPriceReview_->items.size()) + ")",
          LogLevel::info);
    }
  } catch (const std::exception& error) {
    if (!self) co_return;
    log_.append("Review prezzi integrazione: " + orDefault(messageOf(error), QStringLiteral("errore")),
                LogLevel::error);
  }
}

QCoro::Task<void> StoreDataProvider::approveIntegrationPriceReview(std::vector<protocol::PriceReviewItem> items) {
  if (!integrationPriceReview_) co_return;
  QPointer<StoreDataProvider> self(this);
  QStringList productIds;
  // Just the ids are sent; prices in `items` do not travel with the approval.
  for (const auto& item : items) productIds.append(toQString(item.productId));
  auto approving = service::apiApproveIntegrationPriceReview(api_, storeId_,
                                                             toQString(integrationPriceReview_->reviewId), productIds);
  co_await std::move(approving);
  if (!self) co_return;
  // Removed as soon as the service has accepted, before the resync, so a failed resync does not
  // leave an approved review open. If the approval itself fails, the review stays and can be tried
  // again.
  dismissIntegrationPriceReview();
  auto syncing = resyncWithService();
  co_await std::move(syncing);
  if (!self) co_return;
  // Reached after the resync has finished without an error, so a receiver of
  // integrationPricesApproved reads the session as it stands after that.
  log_.append(items.size() == 1 ? QStringLiteral("1 prezzo integrazione salvato")
                                : QString::number(items.size()) + " prezzi integrazione salvati",
              LogLevel::ok);
  emit integrationPricesApproved();
}

QCoro::Task<void> StoreDataProvider::rejectIntegrationPriceReview() {
  if (!integrationPriceReview_) co_return;
  QPointer<StoreDataProvider> self(this);
  auto rejecting = service::apiRejectIntegrationPriceReview(api_, storeId_, toQString(integrationPriceReview_->reviewId));
  // The review is dismissed only after this wait, so a request that fails leaves it in place.
  // Unlike an approval, no resync follows.
  co_await std::move(rejecting);
  if (!self) co_return;
  dismissIntegrationPriceReview();
  log_.append(QStringLiteral("Revisione prezzi integrazione scartata"), LogLevel::info);
}

void StoreDataProvider::dismissIntegrationPriceReview() {
  // Affects just the local copy and tells the service nothing. With no review there is no signal
  // either.
  if (!integrationPriceReview_) return;
  integrationPriceReview_.reset();
  emit integrationPriceReviewChanged();
}

// ---- actions ----------------------------------------------------------------------------------

QCoro::Task<boost::json::array> StoreDataProvider::updatePlan(const plan::StorePlan& plan) {
  // This is a plain function that returns the task of commitOps(). The plan is normalized and
  // copied before it returns, so the caller's reference need not outlive the call; as a coroutine
  // it would have to take the plan by value.
  auto normalized = std::make_shared<const plan::StorePlan>(plan::normalizePlan(plan));
  return commitOps({lumaro::store::ops::ReplacePlan{std::move(normalized)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::updateStoreInfo(lumaro::store::StoreInfoPatch patch) {
  QPointer<StoreDataProvider> self(this);
  auto committing = commitOps(
      {lumaro::store::ops::UpdateStoreInfo{std::make_shared<const lumaro::store::StoreInfoPatch>(std::move(patch))}});
  auto applied = co_await std::move(committing);
  // Follows the commit, so the account shows the name and plan that the session holds after the
  // change. If the commit throws, the account keeps the old ones.
  if (self) tellAccountStoreName();
  co_return applied;
}

QCoro::Task<lumaro::store::Reparto> StoreDataProvider::addReparto(std::string label, std::string icon) {
  // A reference to the session's own snapshot, used just to build the new reparto and not after
  // the wait, when the session may hold another one.
  const auto& current = session_.snapshot;
  const auto* repartos = current && current->repartos ? current->repartos.get() : nullptr;
  auto reparto = lumaro::store::newReparto(
      label, icon, repartos ? std::span(*repartos) : std::span<const lumaro::store::Reparto>(), nowMs());
  auto committing = commitOps(lumaro::store::addRepartoOps(reparto));
  co_await std::move(committing);
  // The caller gets the reparto as it was built here, and not before the commit has succeeded.
  co_return reparto;
}

QCoro::Task<boost::json::array> StoreDataProvider::updateReparto(const std::string& repartoId,
                                                                 const lumaro::store::RepartoPatch& patch) {
  return commitOps(lumaro::store::updateRepartoOps(repartoId, patch));
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteReparto(const std::string& repartoId) {
  return commitOps(lumaro::store::deleteRepartoOps(repartoId));
}

QCoro::Task<lumaro::store::Product> StoreDataProvider::addProduct(std::string repartoId,
                                                                  lumaro::store::ProductFields fields) {
  // Built once and used both for the operation and as the result, so the product the caller
  // receives is the one that was sent.
  auto product = lumaro::store::buildProduct(fields, nowMs());
  auto committing = commitOps(lumaro::store::addProductOps(repartoId, product));
  co_await std::move(committing);
  co_return product;
}

QCoro::Task<boost::json::array> StoreDataProvider::updateProduct(const std::string& repartoId,
                                                                 const std::string& productId,
                                                                 lumaro::store::ProductPatch patch) {
  return commitOps(lumaro::store::updateProductOps(repartoId, productId, std::move(patch)));
}

QCoro::Task<boost::json::array> StoreDataProvider::commitProductPrice(const std::string& repartoId,
                                                                      const std::string& productId,
                                                                      std::string price) {
  // Writes the price into both fields: "2.50" sets price and priceOriginal to "2.50".
  // updateProductPrice() above is the local counterpart, which waits for a save.
  lumaro::store::ProductPatch patch{{"price", price}, {"priceOriginal", price}};
  return commitOps(lumaro::store::updateProductOps(repartoId, productId, std::move(patch)));
}

QCoro::Task<boost::json::array> StoreDataProvider::moveProductToReparto(const std::string& fromRepartoId,
                                                                        const std::string& productId,
                                                                        const std::string& toRepartoId) {
  return commitOps(lumaro::store::moveProductOps(fromRepartoId, productId, toRepartoId));
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteProduct(const std::string& repartoId,
                                                                 const std::string& productId) {
  return commitOps(lumaro::store::deleteProductOps(repartoId, productId));
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteProducts(std::vector<std::string> productIds) {
  return commitOps(lumaro::store::deleteProductsOps(productIds));
}

QCoro::Task<boost::json::array> StoreDataProvider::clearAllProducts() {
  return commitOps(lumaro::store::clearAllProductsOps());
}

QCoro::Task<boost::json::array> StoreDataProvider::replaceProductCatalog(lumaro::store::ProductsByReparto productsByReparto) {
  return commitOps(lumaro::store::replaceProductCatalogOps(std::move(productsByReparto)));
}

QCoro::Task<boost::json::array> StoreDataProvider::importProductsCatalog(std::vector<import::ProductImportRow> rows) {
  const auto now = nowMs();
  // Describes the import as a change to a snapshot, for the case where commitOps() has to fall
  // back to a full save. It captures its own copy of the rows, since the originals are moved into
  // the operation, and one fixed time.
  auto localEdit = [rows, now](const StoreSnapshot& current) {
    return lumaro::store::applyImportProductsToSnapshot(current, rows, now).snapshot;
  };
  return commitOps({lumaro::store::ops::ImportProductsCatalog{std::move(rows)}}, localEdit);
}

QCoro::Task<boost::json::array> StoreDataProvider::importEslTags(std::vector<import::TagImportRow> rows,
                                                                 std::optional<std::string> deviceTypeFilter) {
  const auto now = nowMs();
  auto localEdit = [rows, deviceTypeFilter, now](const StoreSnapshot& current) {
    // The view points into the string captured by the lambda, so it holds for the length of the
    // call. No filter given stays no filter.
    const auto filter = deviceTypeFilter ? std::optional<std::string_view>(*deviceTypeFilter) : std::nullopt;
    return lumaro::store::applyImportEslTagsToSnapshot(current, rows, filter, now).snapshot;
  };
  return commitOps({lumaro::store::ops::ImportEslTags{std::move(rows), std::move(deviceTypeFilter)}}, localEdit);
}

QCoro::Task<lumaro::store::EslTag> StoreDataProvider::addEslTag(std::string code,
                                                                lumaro::workspace::NewTagOptions options) {
  auto tag = lumaro::workspace::buildEslTag(code, options, nowMs());
  // The operation gets a shared copy, so the local tag is still whole when it is returned after
  // the wait.
  auto committing = commitOps({lumaro::store::ops::AddEslTag{std::make_shared<const lumaro::store::EslTag>(tag)}});
  co_await std::move(committing);
  co_return tag;
}

QCoro::Task<boost::json::array> StoreDataProvider::updateEslTag(std::string tagId, lumaro::store::TagPatch patch) {
  return commitOps({lumaro::store::ops::UpdateEslTag{std::move(tagId), std::move(patch)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::upsertProductDevice(const std::string& productId,
                                                                       const std::string& code,
                                                                       const lumaro::store::DeviceChoice& choice) {
  return commitOps({lumaro::store::upsertProductDeviceOp(productId, code, choice, nowMs())});
}

QCoro::Task<boost::json::array> StoreDataProvider::assignEslTag(std::string tagId, std::string productId) {
  return commitOps({lumaro::store::ops::AssignEslTag{std::move(tagId), std::move(productId)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::unassignEslTag(std::string tagId) {
  return commitOps({lumaro::store::ops::UnassignEslTag{std::move(tagId)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteEslTag(std::string tagId) {
  return commitOps({lumaro::store::ops::DeleteEslTag{std::move(tagId)}});
}

QCoro::Task<boost::json::array> StoreDataProvider::deleteEslTags(std::vector<std::string> tagIds) {
  // An empty selection ends here with an empty result and sends nothing. Because of this early
  // co_return the method is a coroutine, so it awaits commitOps() instead of returning its task as
  // its neighbours do.
  if (tagIds.empty()) co_return boost::json::array();
  auto committing = commitOps({lumaro::store::ops::DeleteEslTags{std::move(tagIds)}});
  co_return co_await std::move(committing);
}

}  // namespace lumaro::app::store
