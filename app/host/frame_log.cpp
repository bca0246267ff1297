#include "app/host/frame_log.h"

#include <QFile>
#include <chrono>
#include <cstdio>

#include "app/host/logging.h"

namespace lumaro::app::host {
namespace {

// Written only from the thread that swaps the window's frames.
class FrameLog : public QObject {
 public:
  FrameLog(const QString& path, QQuickWindow& window) : QObject(&window), file_(path) {}

  bool open() { return file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered); }

  void frameSwapped() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%.3f\n",
                                     std::chrono::duration<double, std::milli>(now).count());
    file_.write(line, length);
  }

 private:
  QFile file_;
};

}  // namespace

void startFrameLogFromEnvironment(QQuickWindow& window) {
  const QString path = qEnvironmentVariable("LUMARO_FRAME_LOG");
  if (path.isEmpty()) return;
  auto* log = new FrameLog(path, window);
  if (!log->open()) {
    qCWarning(lcHost) << "cannot open the frame log" << path;
    delete log;
    return;
  }
  // The render thread emits the signal: the line is written there, at the swap.
  QObject::connect(&window, &QQuickWindow::frameSwapped, log, [log] { log->frameSwapped(); },
                   Qt::DirectConnection);
}

}  // namespace lumaro::app::host
