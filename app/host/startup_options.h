// What the program was asked to do at start: its command line and environment.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace lumaro::app::host {

struct StartupOptions {
  enum class Action { Run, ShowVersion, ShowHelp, Fail };
  Action action = Action::Run;
  QUrl apiBase;       // the store service base URL
  QString startPath;  // the window's address path, "/" when none was given
  QString message;    // help text, or the reason for Fail
};

// `arguments` includes the program name first, as QCoreApplication gives it.
// `--api-base URL` and LUMARO_API_BASE are honoured only when
// `allowApiBaseOverride` is set (development builds).
StartupOptions parseStartupOptions(const QStringList& arguments,
                                   const QProcessEnvironment& environment,
                                   bool allowApiBaseOverride);

}  // namespace lumaro::app::host
