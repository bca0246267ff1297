// The owner of coroutines that an object starts without awaiting them (a
// timer's flush, a dialog's action, a stream's handler). It keeps each task
// until it ends, writes a failure that escaped it to the app log under the
// task's label, and at its own end lets the tasks still running finish on
// their own: they must guard what they use (a QPointer to their object, a
// cancel token), and nothing of the owner is touched after it is gone.
//
// Declare the owner after everything its tasks use, so that it goes first.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/service/app_log.h"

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

 private:
  struct Registry;
  static QCoro::Task<void> watch(std::shared_ptr<Registry> registry, std::uint64_t id, QCoro::Task<void> task,
                                 QString label);
  std::shared_ptr<Registry> registry_;
};

}  // namespace lumaro::app::service
