#include "app/store/leave_store_flow.h"

#include <QTimer>
#include <exception>
#include <qcoro/qcorotimer.h>

#include "app/store/store_data_provider.h"

namespace lumaro::app::store {

LeaveStoreFlow::LeaveStoreFlow(StoreDataProvider& provider, service::AccountState& account,
                               views::QuestionPrompt& prompt, service::AppLog& log, QObject* parent)
    : QObject(parent), provider_(provider), account_(account), prompt_(prompt), log_(log), tasks_(log) {}

LeaveStoreFlow::~LeaveStoreFlow() {
  *alive_ = false;
  if (stage_ == Stage::Asking) prompt_.withdraw();
}

QString LeaveStoreFlow::failedSaveQuestion(const QString& message) {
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

QCoro::Task<LeaveStoreFlow::Outcome> LeaveStoreFlow::run() {
  if (stage_ != Stage::Idle) co_return Outcome::alreadyLeaving;
  const auto alive = alive_;
  setStage(Stage::Saving);
  bool failed = false;
  QString failure;
  try {
    auto saving = provider_.flushSave();
    co_await std::move(saving);
  } catch (const std::exception& error) {
    failed = true;
    failure = QString::fromUtf8(error.what());
  }
  // Gone, or left meanwhile another way (the store's error card).
  if (!*alive || stage_ != Stage::Saving) co_return Outcome::alreadyLeaving;
  if (!failed) {
    auto leaving = depart(false);
    co_await std::move(leaving);
    co_return Outcome::left;
  }

  log_.append(QStringLiteral("Salvataggio finale fallito: ") +
                  (failure.isEmpty() ? QStringLiteral("errore sconosciuto") : failure),
              service::LogLevel::error);
  setStage(Stage::Asking);
  auto asking = prompt_.confirm(failedSaveQuestion(failure));
  const bool leaveAnyway = co_await std::move(asking);
  if (!*alive || stage_ != Stage::Asking) co_return Outcome::alreadyLeaving;
  if (!leaveAnyway) {
    account_.clearStoreClosing();
    setStage(Stage::Idle);
    co_return Outcome::stayed;
  }
  provider_.forgetUnsavedEdits();
  auto leaving = depart(true);
  co_await std::move(leaving);
  co_return Outcome::leftDiscarding;
}

QCoro::Task<void> LeaveStoreFlow::leaveDiscarding() {
  if (stage_ == Stage::Departing) co_return;
  if (stage_ == Stage::Asking) prompt_.withdraw();
  provider_.forgetUnsavedEdits();
  auto leaving = depart(true);
  co_await std::move(leaving);
}

QCoro::Task<void> LeaveStoreFlow::depart(bool discard) {
  const auto alive = alive_;
  setStage(Stage::Departing);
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
