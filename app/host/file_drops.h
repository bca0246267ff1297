// Files dropped on the window, handed to whichever view accepts them.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace lumaro::app::host {

class FileDrops : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Provided by the program's host")

 public:
  using QObject::QObject;

  // Keeps the local files among `urls`; returns whether there were any.
  Q_INVOKABLE bool accept(const QList<QUrl>& urls);

 signals:
  void filesDropped(const QStringList& localPaths);
};

}  // namespace lumaro::app::host
