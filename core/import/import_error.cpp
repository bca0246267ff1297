/*
 * Both helpers throw an ImportError built from the fixed message constants of the header.
 */
#include "core/import/import_error.h"

#include <string>

namespace lumaro::import {

void throwUnsupportedFormat() { throw ImportError(std::string(UNSUPPORTED_FORMAT_MESSAGE)); }

void throwUnreadableFile() { throw ImportError(std::string(UNREADABLE_FILE_MESSAGE)); }

}  // namespace lumaro::import
