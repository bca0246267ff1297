// The computer's own calendar for the core's date rules: the local date and
// time of a moment, in the system's time zone.
#pragma once

#include "core/workspace/local_calendar.h"

namespace lumaro::app::workspace {

lumaro::workspace::LocalCalendar systemCalendar();

}  // namespace lumaro::app::workspace
