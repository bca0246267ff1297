// The native calls the user interface may make, by the names it uses
// ("plugin:app|version", …), each checked against the window's capability.
#pragma once

#include <QObject>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "app/host/native_resources.h"

namespace lumaro::app::host {

class NativeFacilities : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Provided by the program's host")

 public:
  using ProcessAction = std::function<void()>;

  struct CallResult {
    QVariant value;
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
  };

  NativeFacilities(QSet<QString> grantedCalls, NativeResources& resources, ProcessAction restart,
                   ProcessAction exit, QObject* parent = nullptr);

  CallResult call(const QString& name, const QVariantMap& args = {});

  // For QML: the call's value, or a thrown JavaScript error with the message.
  Q_INVOKABLE QVariant invoke(const QString& name, const QVariantMap& args = {});

 private:
  QSet<QString> grantedCalls_;
  NativeResources& resources_;
  ProcessAction restart_;
  ProcessAction exit_;
};

// Starts this program again with the same arguments, then quits this run.
void restartProgram();

}  // namespace lumaro::app::host
