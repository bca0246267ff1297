// Leaving the open store, the one way every layout leaves it: save what is
// unsaved first; when that fails, ask whether to leave anyway. "OK" forgets
// the unsaved edits and leaves at once; "Annulla" stays in the store so that
// the user can try again. After a good save the store leaves after its
// departure (the desktop frame's fade-out; none in the phone layout).
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcoro/qcorotask.h>

#include "app/service/account_state.h"
#include "app/service/app_log.h"
#include "app/service/owned_tasks.h"
#include "app/views/question_prompt.h"

namespace lumaro::app::store {

class StoreDataProvider;

class LeaveStoreFlow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made with the open store's session")
  Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)

 public:
  enum class Stage { Idle, Saving, Asking, Departing };
  Q_ENUM(Stage)
  enum class Outcome { left, leftDiscarding, stayed, alreadyLeaving };

  LeaveStoreFlow(StoreDataProvider& provider, service::AccountState& account, views::QuestionPrompt& prompt,
                 service::AppLog& log, QObject* parent = nullptr);
  ~LeaveStoreFlow() override;

  Stage stage() const { return stage_; }
  // How long the store stays on screen after a good save before it leaves.
  int departureMs() const { return departureMs_; }
  void setDepartureMs(int ms) { departureMs_ = ms; }

  // "Torna al hub".
  QCoro::Task<Outcome> run();
  // Leaves without saving (the store's error card).
  QCoro::Task<void> leaveDiscarding();
  // The same, started and kept by the flow.
  Q_INVOKABLE void start();
  Q_INVOKABLE void startLeavingDiscarding();

  // The question for a failed save's message.
  static QString failedSaveQuestion(const QString& message);

 signals:
  void stageChanged();

 private:
  void setStage(Stage stage);
  QCoro::Task<void> depart(bool discard);

  StoreDataProvider& provider_;
  service::AccountState& account_;
  views::QuestionPrompt& prompt_;
  service::AppLog& log_;
  Stage stage_ = Stage::Idle;
  int departureMs_ = 0;
  // Cleared when the flow goes, so that a coroutine resumed afterwards ends quietly.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  service::OwnedTasks tasks_;
};

}  // namespace lumaro::app::store
