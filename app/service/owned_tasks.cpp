#include "app/service/owned_tasks.h"

#include <cstdint>
#include <exception>
#include <map>

namespace lumaro::app::service {

// Shared with every watching coroutine, so that one ending after the owner
// finds it still valid.
struct OwnedTasks::Registry {
  AppLog* log = nullptr;  // null once the owner is gone
  std::map<std::uint64_t, QCoro::Task<void>> watchers;
  std::uint64_t nextId = 0;
  CancelToken cancel;
};

QCoro::Task<void> OwnedTasks::watch(std::shared_ptr<Registry> registry, std::uint64_t id,
                                    QCoro::Task<void> task, QString label) {
  QString failure;
  try {
    co_await std::move(task);
  } catch (const Cancelled&) {
    // Ended as asked: nothing failed.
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

OwnedTasks::OwnedTasks(AppLog& log) : registry_(std::make_shared<Registry>()) { registry_->log = &log; }

OwnedTasks::~OwnedTasks() {
  registry_->log = nullptr;
  // The tasks awaiting a request end here, each leaving the registry.
  registry_->cancel.cancel();
  // The others go on alone and free themselves when they end.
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

const CancelToken& OwnedTasks::cancellation() const { return registry_->cancel; }

}  // namespace lumaro::app::service
