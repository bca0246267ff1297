/*
 * Builds a table from request path to Qt resource path and answers requests out of it.
 * fromResources fills the table once; serve then lets the protocol's path rules pick an entry,
 * with contains as their lookup, reads its bytes and attaches the headers for that path.
 */
#include "app/host/builtin_files.h"

#include <QDirIterator>
#include <QFile>

#include "core/protocol/served_files.h"
#include "app/service/text_conversion.h"

namespace lumaro::app::host {
namespace {

QString entryPath() { return toQString(protocol::ENTRY_DOCUMENT_PATH); }

}  // namespace

BuiltinFiles BuiltinFiles::fromResources(const QString& resourceRoot, const QString& entryResourcePath) {
  BuiltinFiles files;
  QDirIterator it(resourceRoot, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const auto resourcePath = it.next();
    // mid() drops the root but keeps the slash after it: under ":/builtin", the file
    // ":/builtin/favicon.svg" is stored as "/favicon.svg". The root must therefore be given
    // without a trailing slash.
    files.resourceByPath_.insert(resourcePath.mid(resourceRoot.size()), resourcePath);
  }
  // Inserted after the scan, so it replaces a scanned file that has the same path.
  files.resourceByPath_.insert(entryPath(), entryResourcePath);
  return files;
}

bool BuiltinFiles::contains(const QString& path) const { return resourceByPath_.contains(path); }

QStringList BuiltinFiles::paths() const {
  auto list = resourceByPath_.keys();
  // Hash keys come in no fixed order; sorting also gives registerBuiltinFonts a stable order.
  list.sort();
  return list;
}

QString BuiltinFiles::entryResourcePath() const { return resourceByPath_.value(entryPath()); }

BuiltinResponse BuiltinFiles::serve(const QString& requestPath) const {
  const auto served = QString::fromStdString(protocol::resolveServedPath(
      requestPath.toStdString(),
      [this](std::string_view path) { return contains(QString::fromUtf8(path.data(), qsizetype(path.size()))); }));

  BuiltinResponse response;
  response.path = served;
  response.resourcePath = resourceByPath_.value(served);
  QFile file(response.resourcePath);
  if (file.open(QIODevice::ReadOnly)) response.body = file.readAll();
  for (const auto& [name, value] : protocol::responseHeadersForPath(served.toStdString())) {
    response.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
  }
  // first() needs a non-empty list, so responseHeadersForPath must yield at least one pair, the
  // content type leading.
  response.contentType = response.headers.first().second;
  return response;
}

}  // namespace lumaro::app::host
