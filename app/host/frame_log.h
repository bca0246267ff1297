// A diagnostic for measuring how smoothly the window draws: with
// LUMARO_FRAME_LOG=path set, every frame the window hands to the screen
// appends its swap time to that file, one line each, in milliseconds of the
// system's monotonic clock (the clock a driving script reads as
// time.monotonic()), so that frame intervals can be set beside its input.
#pragma once

#include <QQuickWindow>

namespace lumaro::app::host {

// Starts the log on `window` when LUMARO_FRAME_LOG names a file that can be
// opened for appending; otherwise does nothing (a warning when it cannot be
// opened).
void startFrameLogFromEnvironment(QQuickWindow& window);

}  // namespace lumaro::app::host
