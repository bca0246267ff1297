/*
 * Reduces dropped URLs to local paths and emits them together, in order; without any, nothing is
 * emitted.
 */
#include "app/host/file_drops.h"

namespace lumaro::app::host {

bool FileDrops::accept(const QList<QUrl>& urls) {
  QStringList paths;
  for (const auto& url : urls) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  if (paths.isEmpty()) return false;
  emit filesDropped(paths);
  return true;
}

}  // namespace lumaro::app::host
