// The owner of coroutines that an object starts without awaiting them (a
// timer's flush, a dialog's action, a stream's handler). It keeps each task
// until it ends and writes a failure that escaped it to the app log under
// the task's label.
//
// Its end cancels the tasks: `cancellation()` fires, so every request made
// with it (ApiRequest::cancel) is aborted at once and throws Cancelled, which
// passes the task's own failure handlers by and is not logged. The task ends
// there, before the objects declared before the owner are gone. A task that
// is awaiting something else goes on alone and must guard what it uses (a
// QPointer to its object); nothing of the owner is touched after it is gone.
//
// Declare the owner after everything its tasks use, so that it goes first.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/service/app_log.h"
#include "app/service/cancel_token.h"

namespace lumaro::app::service {

class OwnedTasks {
 public:
  explicit OwnedTasks(AppLog& log);
  ~OwnedTasks();
  OwnedTasks(const OwnedTasks&) = delete;
  OwnedTasks& operator=(const OwnedTasks&) = delete;

  // Runs `task` (already started by its call) until it ends. `label` names
  // it in the log line of a failure: "<label>: <message>".
  void start(QCoro::Task<void> task, QString label);
  // Tasks started and not yet ended.
  std::size_t running() const;
  // Fires when the owner ends; valid as long as any of its tasks runs.
  const CancelToken& cancellation() const;

 private:
  struct Registry;
  static QCoro::Task<void> watch(std::shared_ptr<Registry> registry, std::uint64_t id, QCoro::Task<void> task,
                                 QString label);
  std::shared_ptr<Registry> registry_;
};

}  // namespace lumaro::app::service
