// SIGTERM turned into an ordinary request on the GUI thread, so that the
// program ends the way a closed window does (saving the open store first).
// The signal handler only writes a byte to a pipe; a socket notifier reads it
// in the event loop. One instance at a time; it restores the previous
// handler when it goes.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <memory>

namespace lumaro::app::host {

class TerminationRequests : public QObject {
  Q_OBJECT

 public:
  explicit TerminationRequests(QObject* parent = nullptr);
  ~TerminationRequests() override;
  TerminationRequests(const TerminationRequests&) = delete;
  TerminationRequests& operator=(const TerminationRequests&) = delete;

 signals:
  void requested();

 private:
  void drain();

  int readEnd_ = -1;
  int writeEnd_ = -1;
  struct sigaction previous_ {};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lumaro::app::host
