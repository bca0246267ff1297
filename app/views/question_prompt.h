// Asking the user a yes/no question from inside a flow: the flow awaits the
// answer. The window answers through a dialog; tests answer in code.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace lumaro::app::views {

class QuestionPrompt {
 public:
  virtual ~QuestionPrompt() = default;
  // True for "OK", false for "Annulla" or when the question is withdrawn.
  virtual QCoro::Task<bool> confirm(QString question) = 0;
  // Withdraws the open question (its asker went away), answering "Annulla".
  virtual void withdraw() = 0;
};

}  // namespace lumaro::app::views
