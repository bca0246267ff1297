/*
 * Takes an open store off the screen in stages: it saves, asks when the save failed, then departs.
 * One road goes through run() and leave(), the other skips the save through leaveDiscarding(), and
 * both end in depart(). stage_ is the shared state: a routine that wakes after a wait checks that
 * the stage is still the one it set, since the other road may have taken over meanwhile. A close
 * request from the window joins whichever road is under way and changes its end, from exiting the
 * store to approving the close.
 */
#include "app/store/leave_store_flow.h"

#include <exception>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "app/store/store_data_provider.h"

namespace lumaro::app::store {
namespace {

constexpr char SAVING_BEFORE_CLOSE[] = "Salvataggio…";
constexpr char SAVE_TOO_SLOW[] = "Salvataggio negozio non riuscito: il servizio non ha risposto in tempo";

}  // namespace

LeaveStoreFlow::LeaveStoreFlow(StoreDataProvider& provider, service::AccountState& account,
                               views::QuestionPrompt& prompt, service::AppLog& log, QObject* parent)
    : QObject(parent), provider_(provider), account_(account), prompt_(prompt), log_(log), tasks_(log) {
  closeDeadline_.setSingleShot(true);
  closeDeadline_.setTimerType(Qt::PreciseTimer);
  closeDeadline_.setInterval(CLOSE_SAVE_BOUND_MS);
  // The deadline fires the same signal as a finished save, so save() waits on one signal and tells
  // the two apart by the outcome's `done` flag.
  connect(&closeDeadline_, &QTimer::timeout, this, &LeaveStoreFlow::saveSettled);
}

LeaveStoreFlow::~LeaveStoreFlow() {
  *alive_ = false;
  if (stage_ == Stage::Asking) prompt_.withdraw();
}

QString LeaveStoreFlow::savingMessage() const { return QString::fromUtf8(SAVING_BEFORE_CLOSE); }

QString LeaveStoreFlow::failedSaveQuestion(const QString& message) {
  // An empty message gets a general text in its place, so the question never shows a gap between
  // its heading and the two choices.
  return QStringLiteral("Salvataggio non riuscito.\n\n") +
         (message.isEmpty() ? QStringLiteral("Salvataggio non riuscito") : message) +
         QStringLiteral("\n\nOK = esci comunque (perdi le modifiche non salvate)\n"
                        "Annulla = resta nel negozio e riprova");
}

void LeaveStoreFlow::setStage(Stage stage) {
  if (stage_ == stage) return;
  stage_ = stage;
  emit stageChanged();
}

void LeaveStoreFlow::setCloseRequested(bool requested) {
  // A repeated close request stops here, so pressing close again does not restart the deadline and
  // lengthen the wait.
  if (closeRequested_ == requested) return;
  closeRequested_ = requested;
  if (requested) {
    closeDeadline_.start();
  } else {
    closeDeadline_.stop();
  }
  // savingBeforeClose depends on this flag as well as on the stage, and both are announced by the
  // one signal.
  emit stageChanged();
}

void LeaveStoreFlow::recover() {
  // The store stays on screen, and leaving can start again.
  setCloseRequested(false);
  setStage(Stage::Idle);
  account_.clearStoreClosing();
}

LeaveStoreFlow::CloseAnswer LeaveStoreFlow::requestClose() {
  switch (stage_) {
    case Stage::Departing:
      // Saved, or the user chose to lose the edits.
      return CloseAnswer::closeNow;
    case Stage::Asking:
    case Stage::Saving:
      // The save under way, or the question on screen, decides.
      setCloseRequested(true);
      return CloseAnswer::later;
    case Stage::Idle:
      break;
  }
  if (!provider_.hasUnsavedEdits()) return CloseAnswer::closeNow;
  // Set before start(), because the task runs at once up to its first wait: the deadline must
  // already be ticking and depart() must see that the window is closing.
  setCloseRequested(true);
  start();
  return CloseAnswer::later;
}

QCoro::Task<LeaveStoreFlow::Outcome> LeaveStoreFlow::run() {
  if (stage_ != Stage::Idle) co_return Outcome::alreadyLeaving;
  const auto alive = alive_;
  try {
    auto leaving = leave();
    const auto outcome = co_await std::move(leaving);
    co_return outcome;
  } catch (...) {
    // The flag is a copy of the shared pointer held by this coroutine, so it can still be read
    // when the flow itself is gone.
    if (*alive) recover();
    throw;
  }
}

QCoro::Task<LeaveStoreFlow::Outcome> LeaveStoreFlow::leave() {
  const auto alive = alive_;
  setStage(Stage::Saving);
  auto saving = save();
  const auto failure = co_await std::move(saving);
  // Gone, or left meanwhile another way (the store's error card).
  if (!*alive || stage_ != Stage::Saving) co_return Outcome::alreadyLeaving;
  if (!failure) {
    auto leaving = depart(false);
    co_await std::move(leaving);
    co_return Outcome::left;
  }

  log_.append(QStringLiteral("Salvataggio finale fallito: ") +
                  (failure->isEmpty() ? QStringLiteral("errore sconosciuto") : *failure),
              service::LogLevel::error);
  setStage(Stage::Asking);
  auto asking = prompt_.confirm(failedSaveQuestion(*failure));
  const bool leaveAnyway = co_await std::move(asking);
  // leaveDiscarding() can move the stage on while the question is open; the answer then no longer
  // counts.
  if (!*alive || stage_ != Stage::Asking) co_return Outcome::alreadyLeaving;
  if (!leaveAnyway) {
    recover();
    co_return Outcome::stayed;
  }
  provider_.forgetUnsavedEdits();
  auto leaving = depart(true);
  co_await std::move(leaving);
  co_return Outcome::leftDiscarding;
}

QCoro::Task<std::optional<QString>> LeaveStoreFlow::save() {
  // The flush runs on its own: a closing window stops waiting for it after
  // its bound, and a slow service then counts as a failed save.
  auto outcome = std::make_shared<SaveOutcome>();
  tasks_.start(flushInto(outcome), QStringLiteral("Salvataggio negozio"));
  // The flush may have ended inside start(). Its signal has then already gone by, and waiting for
  // it here would not end.
  if (!outcome->done) {
    auto settling = qCoro(this, &LeaveStoreFlow::saveSettled);
    co_await std::move(settling);
  }
  if (!outcome->done) co_return QString::fromUtf8(SAVE_TOO_SLOW);
  // No value means saved. A value, even an empty text, means the save failed.
  co_return outcome->failure;
}

QCoro::Task<void> LeaveStoreFlow::flushInto(std::shared_ptr<SaveOutcome> outcome) {
  const auto alive = alive_;
  try {
    auto flushing = provider_.flushSave();
    co_await std::move(flushing);
  } catch (const std::exception& error) {
    outcome->failure = QString::fromUtf8(error.what());
  } catch (...) {
    outcome->failure = QString();
  }
  // Set before the signal, since save() reads it as soon as it wakes. The outcome is shared, so a
  // flush that ends after the deadline still has a place to write.
  outcome->done = true;
  if (*alive) emit saveSettled();
}

QCoro::Task<void> LeaveStoreFlow::leaveDiscarding() {
  if (stage_ == Stage::Departing) co_return;
  const auto alive = alive_;
  try {
    if (stage_ == Stage::Asking) prompt_.withdraw();
    provider_.forgetUnsavedEdits();
    auto leaving = depart(true);
    co_await std::move(leaving);
  } catch (...) {
    if (*alive) recover();
    throw;
  }
}

QCoro::Task<void> LeaveStoreFlow::depart(bool discard) {
  const auto alive = alive_;
  setStage(Stage::Departing);
  // The store is not exited here. The stage stays at Departing, so the window's next close request
  // is answered with closeNow.
  if (closeRequested_) {
    // The window closes with the store in it.
    closeDeadline_.stop();
    emit closeApproved();
    co_return;
  }
  account_.markStoreClosing();
  // Leaving without saving goes at once; a saved store fades out first.
  if (!discard && departureMs_ > 0) {
    QTimer departure;
    departure.setSingleShot(true);
    departure.setTimerType(Qt::PreciseTimer);
    departure.start(departureMs_);
    co_await departure;
    if (!*alive) co_return;
  }
  auto exiting = account_.exitStore(discard);
  co_await std::move(exiting);
}

void LeaveStoreFlow::start() {
  // The flow is passed as a parameter, which the coroutine keeps. A capture would live in the
  // lambda object, which is gone when start() returns.
  auto leaving = [](LeaveStoreFlow* self) -> QCoro::Task<void> {
    auto running = self->run();
    co_await std::move(running);
  };
  tasks_.start(leaving(this), QStringLiteral("Uscita dal negozio non riuscita"));
}

void LeaveStoreFlow::startLeavingDiscarding() {
  tasks_.start(leaveDiscarding(), QStringLiteral("Uscita dal negozio non riuscita"));
}

}  // namespace lumaro::app::store
