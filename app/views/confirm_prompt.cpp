/*
 * Suspends a flow on the answered signal until the user's choice, a withdrawal or a newer question
 * emits it.
 */
#include "app/views/confirm_prompt.h"

#include <qcoro/qcorosignal.h>

namespace lumaro::app::views {

QCoro::Task<bool> ConfirmPrompt::confirm(QString question) {
  // A question still open is answered "Annulla" first: one question at a time.
  if (open()) answer(false);
  question_ = std::move(question);
  emit questionChanged();
  auto answering = qCoro(this, &ConfirmPrompt::answered);
  const bool accepted = co_await std::move(answering);
  co_return accepted;
}

void ConfirmPrompt::accept() {
  runViewCall(onFailure_, QStringLiteral("ConfirmPrompt.accept"), [this] { answer(true); });
}

void ConfirmPrompt::reject() {
  runViewCall(onFailure_, QStringLiteral("ConfirmPrompt.reject"), [this] { answer(false); });
}

void ConfirmPrompt::answer(bool accepted) {
  if (!open()) return;
  // Cleared before answered is emitted: a flow resumed by that signal may ask again at once, and
  // clearing later would wipe its new question.
  question_.clear();
  emit questionChanged();
  emit answered(accepted);
}

}  // namespace lumaro::app::views
