/*
 * Defines the "lumaro.host" category that the host's warnings go to.
 */
#include "app/host/logging.h"

namespace lumaro::app::host {
Q_LOGGING_CATEGORY(lcHost, "lumaro.host")
}
