#pragma once

#include <QLoggingCategory>

namespace lumaro::app::service {
// Never log tokens, passwords or request headers here.
Q_DECLARE_LOGGING_CATEGORY(lcService)
}
