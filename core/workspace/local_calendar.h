// The local calendar, passed in: core reads no clock and no time zone. The
// desktop program backs it with the system's zone; tests fix one.
#pragma once

#include <cstdint>
#include <functional>

namespace lumaro::workspace {

// A moment as the local wall clock shows it; month and day from 1, 24-hour clock.
struct LocalDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Milliseconds since the Unix epoch → the local date and time.
using LocalCalendar = std::function<LocalDateTime(std::int64_t epochMs)>;

}  // namespace lumaro::workspace
