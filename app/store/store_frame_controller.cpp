#include "app/store/store_frame_controller.h"

#include <QPointer>
#include <exception>

#include "app/service/logging.h"
#include "app/store/store_data_provider.h"

namespace lumaro::storedata {

StoreFrameController::StoreFrameController(QObject* parent) : QObject(parent) {
  for (auto* timer : {&enterTimer_, &safetyTimer_, &exitTimer_}) timer->setSingleShot(true);
  enterTimer_.setInterval(TRANSITION_MS);
  safetyTimer_.setInterval(SAFETY_MS);
  exitTimer_.setInterval(TRANSITION_MS);
  const auto open = [this] {
    if (state_ == QLatin1String("entering")) setState(QStringLiteral("open"));
  };
  connect(&enterTimer_, &QTimer::timeout, this, open);
  connect(&safetyTimer_, &QTimer::timeout, this, open);
  connect(&exitTimer_, &QTimer::timeout, this, [this] { exitStore(false); });
  enterTimer_.start();
  safetyTimer_.start();
}

StoreFrameController::~StoreFrameController() {
  if (auto* account = accountState()) account->unregisterStoreExitHandler(this);
}

service::AccountState* StoreFrameController::accountState() const {
  return qobject_cast<service::AccountState*>(account_);
}

void StoreFrameController::setAccount(QObject* account) {
  if (account_ == account) return;
  if (auto* previous = accountState()) previous->unregisterStoreExitHandler(this);
  account_ = account;
  if (auto* state = accountState()) state->registerStoreExitHandler([this] { return exit(); }, this);
  emit accountChanged();
}

void StoreFrameController::setProvider(StoreDataProvider* provider) {
  if (provider_ == provider) return;
  if (provider_) disconnect(provider_, nullptr, this, nullptr);
  provider_ = provider;
  if (provider_) {
    connect(provider_, &StoreDataProvider::unlockFrameRequested, this, &StoreFrameController::unlockFrame);
    provider_->setFrameReady(frameReady());
  }
  emit providerChanged();
}

void StoreFrameController::setReducedMotion(bool reduced) {
  if (reducedMotion_ == reduced) return;
  reducedMotion_ = reduced;
  if (reduced && state_ == QLatin1String("entering")) setState(QStringLiteral("open"));
  emit reducedMotionChanged();
}

void StoreFrameController::setState(const QString& state) {
  if (state_ == state) return;
  state_ = state;
  if (provider_) provider_->setFrameReady(frameReady());
  emit stateChanged();
}

void StoreFrameController::setConfirmText(const QString& text) {
  if (confirmText_ == text) return;
  confirmText_ = text;
  emit confirmChanged();
}

void StoreFrameController::unlockFrame() {
  if (state_ == QLatin1String("entering")) setState(QStringLiteral("open"));
}

QString StoreFrameController::failedSaveQuestion(const QString& message) {
  return QStringLiteral("Salvataggio non riuscito.\n\n") +
         (message.isEmpty() ? QStringLiteral("Salvataggio non riuscito") : message) +
         QStringLiteral("\n\nOK = esci comunque (perdi le modifiche non salvate)\n"
                        "Annulla = resta nel negozio e riprova");
}

QCoro::Task<void> StoreFrameController::exit() {
  auto* account = accountState();
  if (!account || exitInProgress_ || state_ == QLatin1String("exiting")) co_return;
  exitInProgress_ = true;
  QPointer<StoreFrameController> self(this);
  QString failure;
  bool failed = false;
  try {
    auto flushing = account->flushPendingSave();
    co_await std::move(flushing);
  } catch (const std::exception& error) {
    failed = true;
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  if (failed) {
    setConfirmText(failedSaveQuestion(failure));
    co_return;
  }
  if (state_ == QLatin1String("exiting")) co_return;
  account->markStoreClosing();
  if (reducedMotion_) {
    auto leaving = exitStore(false);
    co_await std::move(leaving);
  } else {
    setState(QStringLiteral("exiting"));
    exitTimer_.start();
  }
}

QCoro::Task<void> StoreFrameController::exitStore(bool discard) {
  auto* account = accountState();
  if (!account) co_return;
  try {
    auto leaving = account->exitStore(discard);
    co_await std::move(leaving);
  } catch (const std::exception& error) {
    // The store stays open; the user can try again.
    qCInfo(service::lcService) << "leaving the store failed:" << error.what();
  }
}

void StoreFrameController::leaveWithoutSaving() {
  setConfirmText({});
  if (provider_) provider_->forgetUnsavedEdits();
  exitStore(true);
}

void StoreFrameController::stayInStore() {
  setConfirmText({});
  exitInProgress_ = false;
  if (auto* account = accountState()) account->clearStoreClosing();
}

}  // namespace lumaro::storedata
