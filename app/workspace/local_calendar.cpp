/*
 * Supplies the core's calendar as a stateless function that splits a moment in epoch milliseconds
 * into local year, month, day, hour and minute, dropping the seconds.
 */
#include "app/workspace/local_calendar.h"

#include <QDateTime>

namespace lumaro::app::workspace {

lumaro::workspace::LocalCalendar systemCalendar() {
  return [](std::int64_t epochMs) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return lumaro::workspace::LocalDateTime{date.year(), date.month(), date.day(), time.hour(), time.minute()};
  };
}

}  // namespace lumaro::app::workspace
