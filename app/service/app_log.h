// The in-memory app log that the logs panel shows: the newest 200 entries,
// ids counting for the program's lifetime. Nothing of it is stored.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

#include "core/store/log_line.h"

namespace lumaro::app::service {

// The core rules' own levels: their log lines reach the log as they are.
using LogLevel = lumaro::store::LogLevel;

struct AppLogEntry {
  QString id;  // decimal, from "1"
  QDateTime ts;
  QString msg;
  LogLevel level;
};

class AppLog {
 public:
  static constexpr qsizetype MAX_ENTRIES = 200;
  using Listener = std::function<void(const QList<AppLogEntry>&)>;
  using Clock = std::function<QDateTime()>;

  explicit AppLog(Clock clock = [] { return QDateTime::currentDateTimeUtc(); }) : clock_(std::move(clock)) {}

  void append(const QString& msg, LogLevel level = LogLevel::info);
  const QList<AppLogEntry>& entries() const { return entries_; }
  // The returned function unsubscribes.
  std::function<void()> subscribe(Listener listener);
  // Empties the list; ids keep counting.
  void clear();

 private:
  void notify();

  Clock clock_;
  QList<AppLogEntry> entries_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t nextListener_ = 0;
};

}  // namespace lumaro::app::service
