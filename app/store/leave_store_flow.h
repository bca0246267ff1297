// Leaving the open store, the one way every layout leaves it: save what is
// unsaved first; when that fails, ask whether to leave anyway. "OK" forgets
// the unsaved edits and leaves at once; "Annulla" stays in the store so that
// the user can try again. After a good save the store leaves after its
// departure (the desktop frame's fade-out; none in the phone layout).
//
// Closing the window takes the same road: the store saves first (waiting at
// most a few seconds, with a spinner), asks the same question when that
// fails, and then lets the window close instead of returning to the Hub.
// Whatever fails on the way out, the store stays on screen and can be left
// again.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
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
  // The window waits for the store's save before it closes.
  Q_PROPERTY(bool savingBeforeClose READ savingBeforeClose NOTIFY stageChanged)
  Q_PROPERTY(QString savingMessage READ savingMessage CONSTANT)

 public:
  enum class Stage { Idle, Saving, Asking, Departing };
  Q_ENUM(Stage)
  enum class Outcome { left, leftDiscarding, stayed, alreadyLeaving };
  // The answer to the window's close request.
  enum class CloseAnswer { closeNow, later };

  // How long a closing window waits for the store's save before asking.
  static constexpr int CLOSE_SAVE_BOUND_MS = 5000;

  LeaveStoreFlow(StoreDataProvider& provider, service::AccountState& account, views::QuestionPrompt& prompt,
                 service::AppLog& log, QObject* parent = nullptr);
  ~LeaveStoreFlow() override;

  Stage stage() const { return stage_; }
  bool savingBeforeClose() const { return closeRequested_ && stage_ == Stage::Saving; }
  QString savingMessage() const;
  // How long the store stays on screen after a good save before it leaves.
  int departureMs() const { return departureMs_; }
  void setDepartureMs(int ms) { departureMs_ = ms; }
  void setCloseSaveBoundMs(int ms) { closeDeadline_.setInterval(ms); }

  // "Torna al hub".
  QCoro::Task<Outcome> run();
  // Leaves without saving (the store's error card).
  QCoro::Task<void> leaveDiscarding();
  // The same, started and kept by the flow.
  Q_INVOKABLE void start();
  Q_INVOKABLE void startLeavingDiscarding();

  // The window is asked to close. With nothing unsaved, or the store
  // already on its way out, it may close now. Otherwise the store saves
  // first (a question already open decides instead) and closeApproved
  // follows once the window may close; "Annulla" keeps it open.
  CloseAnswer requestClose();

  // The question for a failed save's message.
  static QString failedSaveQuestion(const QString& message);

 signals:
  void stageChanged();
  void closeApproved();
  // The save before leaving ended, or a closing window stopped waiting for it.
  void saveSettled();

 private:
  struct SaveOutcome {
    bool done = false;
    std::optional<QString> failure;
  };

  void setStage(Stage stage);
  void setCloseRequested(bool requested);
  void recover();
  QCoro::Task<Outcome> leave();
  QCoro::Task<std::optional<QString>> save();
  QCoro::Task<void> flushInto(std::shared_ptr<SaveOutcome> outcome);
  QCoro::Task<void> depart(bool discard);

  StoreDataProvider& provider_;
  service::AccountState& account_;
  views::QuestionPrompt& prompt_;
  service::AppLog& log_;
  Stage stage_ = Stage::Idle;
  int departureMs_ = 0;
  bool closeRequested_ = false;
  QTimer closeDeadline_;
  // Cleared when the flow goes, so that a coroutine resumed afterwards ends quietly.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  service::OwnedTasks tasks_;
};

}  // namespace lumaro::app::store
