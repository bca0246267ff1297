// The one dialog that follows a long operation of the workspace (a station
// write, an import, a failed send to the queue): working, then its result.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace lumaro::app::workspace {

// What an operation ends with.
struct OperationResult {
  // A result nobody fills in therefore shows as an error.
  bool success = false;
  QString message;
  QString hint;
  int restanoCount = 0;  // labels left in the queue
  QString whyQuestion;   // the link that opens the queue's notices
  bool showRiprova = false;
};

struct OperationProgress {
  int current = 0;
  int total = 0;
};

// Holds what the dialog shows as plain state that QML reads and the workspace writes. The phase
// chooses between working and result, while a separate flag says whether the dialog is open at
// all.
class OperationStatus : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Held by the workspace controller")
  Q_PROPERTY(bool open READ isOpen NOTIFY changed)
  Q_PROPERTY(Phase phase READ phase NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)
  Q_PROPERTY(int restanoCount READ restanoCount NOTIFY changed)
  Q_PROPERTY(QString whyQuestion READ whyQuestion NOTIFY changed)
  Q_PROPERTY(bool showRiprova READ showRiprova NOTIFY changed)
  Q_PROPERTY(Visual visual READ visual NOTIFY changed)
  Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed)
  Q_PROPERTY(int progressCurrent READ progressCurrent NOTIFY changed)
  Q_PROPERTY(int progressTotal READ progressTotal NOTIFY changed)
  Q_PROPERTY(bool cancellable READ cancellable NOTIFY changed)
  Q_PROPERTY(bool processing READ processing NOTIFY changed)

 public:
  enum class Phase { Processing, Success, Error };
  Q_ENUM(Phase)
  enum class Visual { None, EslTag };
  Q_ENUM(Visual)

  struct Start {
    Visual visual = Visual::None;
    // Left empty when the number of steps is unknown; hasProgress() is then false.
    std::optional<OperationProgress> progress;
    bool cancellable = false;
  };
  // An empty field means "unchanged", so an update can replace the progress but cannot take it
  // away.
  struct Update {
    std::optional<QString> title;
    std::optional<QString> message;
    std::optional<OperationProgress> progress;
  };

  using QObject::QObject;

  bool isOpen() const { return open_; }
  Phase phase() const { return phase_; }
  QString title() const { return title_; }
  QString message() const { return message_; }
  // This and the three other getters that read result_ give empty, 0 or false while working,
  // because beginOperation() resets the result.
  QString hint() const { return result_.hint; }
  int restanoCount() const { return result_.restanoCount; }
  QString whyQuestion() const { return result_.whyQuestion; }
  bool showRiprova() const { return result_.showRiprova; }
  Visual visual() const { return visual_; }
  bool hasProgress() const { return progress_.has_value(); }
  // Gives 0 without progress too; hasProgress() tells "0 of 0" from "none".
  int progressCurrent() const { return progress_ ? progress_->current : 0; }
  int progressTotal() const { return progress_ ? progress_->total : 0; }
  bool cancellable() const { return cancellable_; }
  // Open and working: "Cambia" waits while this holds.
  bool processing() const { return open_ && phase_ == Phase::Processing; }

  void beginOperation(const QString& title, const QString& message, const Start& start);
  // Changes only the given fields, and only while working.
  void updateOperationProgress(const Update& update);
  // Needs no begin before it: it opens the dialog itself, and result.success picks which of the
  // two titles is shown.
  void showOperationResult(const OperationResult& result, const QString& successTitle, const QString& errorTitle);
  Q_INVOKABLE void closeOperationStatus();

 signals:
  // Shared by all the properties, so one emission makes the views read a consistent set of values.
  void changed();

 private:
  bool open_ = false;
  // Keeps its last value after closing, which is why processing() tests open_ as well.
  Phase phase_ = Phase::Processing;
  QString title_;
  QString message_;
  OperationResult result_;
  Visual visual_ = Visual::None;
  std::optional<OperationProgress> progress_;
  bool cancellable_ = false;
};

}  // namespace lumaro::app::workspace
