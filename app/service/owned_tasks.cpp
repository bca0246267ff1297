#include "app/service/owned_tasks.h"

#include <algorithm>
#include <exception>

namespace lumaro::service {

QCoro::Task<void> OwnedTasks::guarded(QCoro::Task<void> task, AppLog& log, QString failurePrefix,
                                      std::shared_ptr<bool> alive) {
  QString failure;
  try {
    co_await std::move(task);
    co_return;
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  } catch (...) {
    failure = QStringLiteral("errore sconosciuto");
  }
  if (*alive) log.append(failurePrefix + QStringLiteral(": ") + failure, QStringLiteral("err"));
}

void OwnedTasks::start(QCoro::Task<void> task, QString failurePrefix) {
  dropFinished();
  tasks_.push_back(guarded(std::move(task), log_, std::move(failurePrefix), alive_));
}

std::size_t OwnedTasks::running() {
  dropFinished();
  return tasks_.size();
}

void OwnedTasks::dropFinished() {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& task) { return task.isReady(); }),
               tasks_.end());
}

}  // namespace lumaro::service
