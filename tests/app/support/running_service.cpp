/*
 * Runs the service binary as a child process and learns where it listens from the first line of
 * its standard output. The constructor and restart() both go through start(), which leaves the
 * announced address in address_ for apiBase() to build on. pause() and resume() keep paused_ in
 * step with the signals sent, and stop() relies on that flag to wake a frozen child before asking
 * it to end.
 */
#include "support/running_service.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace lumaro::testing {
namespace {

constexpr char ANNOUNCEMENT[] = "listening on ";

std::runtime_error failure(const QString& what, QProcess& process) {
  return std::runtime_error(("lumaro-service: " + what + " (" + process.errorString() + ")").toStdString());
}

}  // namespace

RunningService::RunningService(QStringList extraArguments, std::chrono::milliseconds startTimeout)
    : extraArguments_(std::move(extraArguments)), startTimeout_(startTimeout) {
  if (!dataDir_.isValid()) throw std::runtime_error("lumaro-service: no temporary data directory");
  // The service's log goes to the test's stderr, where a failure can be read.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Port 0 asks the system for a free port, so the real one is known from the announcement alone.
  start(QStringLiteral("127.0.0.1:0"));
}

void RunningService::start(const QString& listen) {
  process_.start(QStringLiteral(LUMARO_SERVICE_BINARY),
                 QStringList{"--listen", listen, "--data", dataDir_.path(), "--demo"} + extraArguments_);
  if (!process_.waitForStarted(static_cast<int>(startTimeout_.count()))) throw failure("did not start", process_);

  // The clock starts afresh here, so the two waits together may take up to twice startTimeout_.
  const QDeadlineTimer deadline(startTimeout_);
  while (!process_.canReadLine()) {
    if (process_.state() != QProcess::Running) throw failure("ended before announcing its address", process_);
    if (deadline.hasExpired()) throw failure("did not announce its address", process_);
    process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  }
  const auto line = QString::fromUtf8(process_.readLine()).trimmed();
  if (!line.startsWith(ANNOUNCEMENT)) throw failure("unexpected first line \"" + line + "\"", process_);
  address_ = line.mid(static_cast<qsizetype>(sizeof(ANNOUNCEMENT) - 1));
  if (address_.isEmpty()) throw failure("announced no address", process_);
}

RunningService::~RunningService() { stop(); }

void RunningService::restart() {
  stop();
  // address_ names the real port by now, so URLs handed out earlier stay valid.
  start(address_);
}

void RunningService::pause() {
  if (process_.state() != QProcess::Running || paused_) return;
  ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
  paused_ = true;
}

void RunningService::resume() {
  if (!paused_) return;
  ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
  paused_ = false;
}

void RunningService::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  resume();  // a frozen process cannot end
  process_.terminate();  // SIGTERM: the service closes its listener and ends
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QUrl RunningService::apiBase() const { return QUrl("http://" + address_ + "/api"); }

}  // namespace lumaro::testing
