/*
 * Loads the built-in .ttf files into Qt's font database from memory and collects their family
 * names; a font that fails to load is logged and skipped, so the others still register.
 */
#include "app/host/builtin_fonts.h"

#include <QFontDatabase>

#include "app/host/logging.h"

namespace lumaro::app::host {

QStringList registerBuiltinFonts(const BuiltinFiles& files) {
  QStringList families;
  for (const auto& path : files.paths()) {
    if (!path.startsWith("/assets/fonts/") || !path.endsWith(".ttf")) continue;
    const int id = QFontDatabase::addApplicationFontFromData(files.serve(path).body);
    if (id < 0) {
      qCWarning(lcHost) << "could not load built-in font" << path;
      continue;
    }
    for (const auto& family : QFontDatabase::applicationFontFamilies(id)) {
      // Several files, such as a regular and a bold cut, can report the same family; it is listed
      // once.
      if (!families.contains(family)) families.append(family);
    }
  }
  return families;
}

}  // namespace lumaro::app::host
