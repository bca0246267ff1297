/*
 * Appends entries to a capped list and hands the whole list to each listener after every change.
 */
#include "app/service/app_log.h"

namespace lumaro::app::service {

void AppLog::append(const QString& msg, LogLevel level) {
  // Makes room before appending: at 200 entries, 200 - 199 = 1 is removed from the front.
  if (entries_.size() >= MAX_ENTRIES) entries_.remove(0, entries_.size() - (MAX_ENTRIES - 1));
  entries_.append(AppLogEntry{QString::number(nextId_++), clock_(), msg, level});
  notify();
}

std::function<void()> AppLog::subscribe(Listener listener) {
  const auto key = nextListener_++;
  listeners_.emplace(key, std::move(listener));
  // Captures `this`, so it must not be called after the log is gone.
  return [this, key] { listeners_.erase(key); };
}

void AppLog::clear() {
  entries_.clear();
  notify();
}

void AppLog::notify() {
  // A listener may unsubscribe while being told.
  const auto listeners = listeners_;
  for (const auto& [key, listener] : listeners) listener(entries_);
}

}  // namespace lumaro::app::service
