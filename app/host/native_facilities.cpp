/*
 * Dispatches native calls by name: the grant is checked first, then the matching branch runs and
 * returns a value or an error text. invoke wraps call for QML and turns the error into a
 * JavaScript exception. Restart and exit are passed in as functions, so this class doesn't end the
 * process itself.
 */
#include "app/host/native_facilities.h"
#include "app/service/text_conversion.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QProcess>

#include <lumaro/build_config.h>

namespace lumaro::app::host {

// Only a reference to `resources` is kept, so it must outlive this object. Both actions must be
// callable, as call runs them without testing for empty.
NativeFacilities::NativeFacilities(QSet<QString> grantedCalls, NativeResources& resources,
                                   ProcessAction restart, ProcessAction exit, QObject* parent)
    : QObject(parent),
      grantedCalls_(std::move(grantedCalls)),
      resources_(resources),
      restart_(std::move(restart)),
      exit_(std::move(exit)) {}

NativeFacilities::CallResult NativeFacilities::call(const QString& name, const QVariantMap& args) {
  if (!grantedCalls_.contains(name)) return {{}, name + " is not allowed for this window"};

  if (name == "plugin:app|version") {
    return {toQString(build::APP_VERSION), {}};
  }
  if (name == "plugin:resources|close") {
    bool isInt = false;
    const int rid = args.value("rid").toInt(&isInt);
    // A missing rid also lands here, since an invalid QVariant doesn't convert.
    if (!isInt) return {{}, "rid must be an integer"};
    if (!resources_.close(rid)) return {{}, QString("resource %1 does not exist").arg(rid)};
    return {QVariant(), {}};
  }
  if (name == "plugin:process|restart") {
    restart_();
    return {QVariant(), {}};
  }
  if (name == "plugin:process|exit") {
    exit_();
    return {QVariant(), {}};
  }
  // Reached by a granted name that has no branch above, such as "plugin:updater|check".
  return {{}, name + " is not available in this build"};
}

QVariant NativeFacilities::invoke(const QString& name, const QVariantMap& args) {
  auto result = call(name, args);
  if (!result.ok()) {
    // qjsEngine gives null for an object no QML engine knows; then nothing is thrown.
    if (auto* engine = qjsEngine(this)) engine->throwError(result.error);
    return {};
  }
  return result.value;
}

void restartProgram() {
  auto arguments = QCoreApplication::arguments();
  // The first argument is the program name, which startDetached takes separately.
  arguments.removeFirst();
  QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
  QCoreApplication::quit();
}

}  // namespace lumaro::app::host
