/*
 * Defines the category, once for the program, under the name that logging filter rules match.
 */
#include "app/service/logging.h"

namespace lumaro::app::service {
Q_LOGGING_CATEGORY(lcService, "lumaro.service")
}
