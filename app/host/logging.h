#pragma once

#include <QLoggingCategory>

namespace lumaro::host {
Q_DECLARE_LOGGING_CATEGORY(lcHost)
}
