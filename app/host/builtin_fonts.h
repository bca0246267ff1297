#pragma once

#include <QStringList>

#include "app/host/builtin_files.h"

namespace lumaro::app::host {

// Registers the fonts under /assets/fonts/ with the application; returns the
// families that were added.
QStringList registerBuiltinFonts(const BuiltinFiles& files);

}  // namespace lumaro::app::host
