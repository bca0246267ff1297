/*
 * Declares lcHost so that several source files share one logging category.
 */
#pragma once

#include <QLoggingCategory>

namespace lumaro::app::host {
Q_DECLARE_LOGGING_CATEGORY(lcHost)
}
