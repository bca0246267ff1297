// Keeps the coroutines an object starts: each runs to its end while the
// owner holds it, and a failure that escapes it is written to the app log
// instead of vanishing. When the owner goes, a coroutine still waiting is
// left to end on its own and reports nothing any more.
#pragma once

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

#include "app/service/app_log.h"

namespace lumaro::service {

class OwnedTasks {
 public:
  explicit OwnedTasks(AppLog& log) : log_(log) {}
  ~OwnedTasks() { *alive_ = false; }
  OwnedTasks(const OwnedTasks&) = delete;
  OwnedTasks& operator=(const OwnedTasks&) = delete;

  // `failurePrefix` opens the log line of an escaped failure ("<prefix>: <message>").
  void start(QCoro::Task<void> task, QString failurePrefix);
  // How many are still running.
  std::size_t running();

 private:
  static QCoro::Task<void> guarded(QCoro::Task<void> task, AppLog& log, QString failurePrefix,
                                   std::shared_ptr<bool> alive);
  void dropFinished();

  AppLog& log_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<QCoro::Task<void>> tasks_;
};

}  // namespace lumaro::service
