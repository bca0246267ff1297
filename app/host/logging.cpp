#include "app/host/logging.h"

namespace lumaro::host {
Q_LOGGING_CATEGORY(lcHost, "lumaro.host")
}
