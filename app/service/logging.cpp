#include "app/service/logging.h"

namespace lumaro::service {
Q_LOGGING_CATEGORY(lcService, "lumaro.service")
}
