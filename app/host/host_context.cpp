/*
 * Assembles the window's context and offers a way to run that assembly on a thread with a chosen
 * stack size. Failures inside the build travel back as text in the outcome, not as exceptions.
 */
#include "app/host/host_context.h"

#include <QThread>
#include <exception>
#include <stdexcept>

namespace lumaro::app::host {

HostContext buildHostContext() {
  HostContext context{
      .files = BuiltinFiles::fromResources(":/builtin", ":/qt/qml/Lumaro/Host/Main.qml"),
      .grantedCalls = {"plugin:app|version", "plugin:resources|close", "plugin:process|restart",
                       "plugin:process|exit", "plugin:updater|check", "plugin:updater|download",
                       "plugin:updater|install", "plugin:updater|download_and_install"},
      .windowIconResource = ":/builtin/favicon.svg",
  };
  if (context.files.entryResourcePath().isEmpty() || !context.files.contains("/favicon.svg")) {
    throw std::runtime_error("built-in files are missing from the program");
  }
  return context;
}

ContextBuildOutcome buildContextOnThread(const std::function<HostContext()>& build, std::size_t stackBytes) {
  ContextBuildOutcome outcome;
  bool ran = false;
  QString failure;
  // The lambda writes to this function's locals by reference; wait() below ends the thread before
  // they are read, so no lock is needed.
  std::unique_ptr<QThread> thread(QThread::create([&] {
    ran = true;
    try {
      outcome.context = build();
    } catch (const std::exception& error) {
      // An exception that left the thread's function would end the program, so it is caught here
      // and kept as text.
      failure = QString::fromUtf8(error.what());
    } catch (...) {
      failure = "unknown failure";
    }
  }));
  // The stack size takes effect only when set before start().
  thread->setStackSize(static_cast<uint>(stackBytes));
  thread->start();
  thread->wait();
  // Still false only if the thread never started, which tells that case from a failed build.
  if (!ran) {
    outcome.fatalMessage = FATAL_THREAD_CREATION;
  } else if (!outcome.context) {
    outcome.fatalMessage = QString(FATAL_CONTEXT_CREATION) + ": " + failure;
  }
  return outcome;
}

}  // namespace lumaro::app::host
