/*
 * Moves one dialog between working, result and closed, and reports each change that takes effect
 * with the same signal. A begin or a result overwrites whatever is shown, without asking whether
 * an operation is still running.
 */
#include "app/workspace/operation_status.h"

namespace lumaro::app::workspace {

void OperationStatus::beginOperation(const QString& title, const QString& message, const Start& start) {
  open_ = true;
  phase_ = Phase::Processing;
  title_ = title;
  message_ = message;
  result_ = {};
  visual_ = start.visual;
  progress_ = start.progress;
  cancellable_ = start.cancellable;
  emit changed();
}

void OperationStatus::updateOperationProgress(const Update& update) {
  // An update that arrives after the result or after closing is dropped, so it cannot write over
  // the result's text.
  if (!processing()) return;
  if (update.title) title_ = *update.title;
  if (update.message) message_ = *update.message;
  if (update.progress) progress_ = update.progress;
  emit changed();
}

void OperationStatus::showOperationResult(const OperationResult& result, const QString& successTitle,
                                          const QString& errorTitle) {
  open_ = true;
  phase_ = result.success ? Phase::Success : Phase::Error;
  title_ = result.success ? successTitle : errorTitle;
  message_ = result.message;
  result_ = result;
  visual_ = Visual::None;
  progress_.reset();
  cancellable_ = false;
  emit changed();
}

void OperationStatus::closeOperationStatus() {
  if (!open_) return;
  // The texts and the result stay as they were until the next begin or result replaces them.
  open_ = false;
  emit changed();
}

}  // namespace lumaro::app::workspace
