// The window's answer to a flow's question: the open question for a
// ConfirmDialog to show, and the user's choice back to the flow. A failure
// while answering goes to the owner's handler, never into the dialog.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/question_prompt.h"
#include "app/views/view_call.h"

namespace lumaro::app::views {

class ConfirmPrompt : public QObject, public QuestionPrompt {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the flow's owner")
  // Empty while nothing is asked.
  Q_PROPERTY(QString question READ question NOTIFY questionChanged)
  Q_PROPERTY(bool open READ open NOTIFY questionChanged)

 public:
  using QObject::QObject;

  QString question() const { return question_; }
  bool open() const { return !question_.isEmpty(); }

  void setFailureHandler(ViewFailureHandler onFailure) { onFailure_ = std::move(onFailure); }

  QCoro::Task<bool> confirm(QString question) override;
  void withdraw() override { answer(false); }

  Q_INVOKABLE void accept();
  Q_INVOKABLE void reject();

 signals:
  void questionChanged();
  void answered(bool accepted);

 private:
  void answer(bool accepted);

  QString question_;
  ViewFailureHandler onFailure_;
};

}  // namespace lumaro::app::views
