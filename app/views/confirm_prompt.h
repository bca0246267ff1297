// The window's answer to a flow's question: the open question for a
// ConfirmDialog to show, and the user's choice back to the flow.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/question_prompt.h"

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

  QCoro::Task<bool> confirm(QString question) override;
  void withdraw() override { answer(false); }

  Q_INVOKABLE void accept() { answer(true); }
  Q_INVOKABLE void reject() { answer(false); }

 signals:
  void questionChanged();
  void answered(bool accepted);

 private:
  void answer(bool accepted);

  QString question_;
};

}  // namespace lumaro::app::views
