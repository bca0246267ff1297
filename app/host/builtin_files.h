// The built-in user-interface files compiled into the program, looked up by
// the path the window asks for.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace lumaro::app::host {

struct BuiltinResponse {
  QString path;          // the table entry that answered
  QString resourcePath;  // where its bytes live (":/…")
  QByteArray body;
  QByteArray contentType;
  QList<QPair<QByteArray, QByteArray>> headers;  // Content-Type first
};

class BuiltinFiles {
 public:
  // Indexes every file under `resourceRoot` by its path below it, and adds
  // the entry document, which lives in the program's QML module.
  static BuiltinFiles fromResources(const QString& resourceRoot, const QString& entryResourcePath);

  bool contains(const QString& path) const;
  QStringList paths() const;  // sorted

  // The answer for a request path: "/" and unknown paths give the entry document.
  BuiltinResponse serve(const QString& requestPath) const;

  // The entry document's resource path, for the window to load.
  QString entryResourcePath() const;

 private:
  QHash<QString, QString> resourceByPath_;
};

}  // namespace lumaro::app::host
