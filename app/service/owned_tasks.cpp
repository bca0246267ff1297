#include "app/service/owned_tasks.h"

#include <cstdint>
#include <exception>
#include <map>

namespace lumaro::app::service {

// Shared with every watching coroutine, so that one ending after the owner
// finds it still valid.
struct OwnedTasks::Registry {
  AppLog* log;  // null once the owner is gone
  std::map<std::uint64_t, QCoro::Task<void>> watchers;
  std::uint64_t nextId = 0;
};

QCoro::Task<void> OwnedTasks::watch(std::shared_ptr<Registry> registry, std::uint64_t id,
                                    QCoro::Task<void> task, QString label) {
  QString failure;
  try {
    co_await std::move(task);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
    if (failure.isEmpty()) failure = QStringLiteral("errore sconosciuto");
  } catch (...) {
    failure = QStringLiteral("errore sconosciuto");
  }
  if (!failure.isNull() && registry->log) registry->log->append(label + ": " + failure, LogLevel::error);
  // Drops this coroutine's own handle: its frame is freed when it returns.
  registry->watchers.erase(id);
}

OwnedTasks::OwnedTasks(AppLog& log) : registry_(std::make_shared<Registry>(Registry{&log, {}, 0})) {}

OwnedTasks::~OwnedTasks() {
  registry_->log = nullptr;
  // Each running task goes on alone and frees itself when it ends.
  registry_->watchers.clear();
}

void OwnedTasks::start(QCoro::Task<void> task, QString label) {
  const auto id = registry_->nextId++;
  auto watcher = watch(registry_, id, std::move(task), std::move(label));
  // A task that ended at once has nothing left to keep.
  if (!watcher.isReady()) registry_->watchers.emplace(id, std::move(watcher));
}

std::size_t OwnedTasks::running() const {
  return registry_->watchers.size();
}

}  // namespace lumaro::app::service
