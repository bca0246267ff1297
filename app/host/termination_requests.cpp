/*
 * Carries SIGTERM from the signal handler to Qt's event loop through a pipe. The constructor sets
 * up pipe, notifier and handler in that order; the destructor takes them down in reverse.
 */
#include "app/host/termination_requests.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace lumaro::app::host {
namespace {

// Where the handler writes; -1 while no instance listens.
volatile sig_atomic_t signalPipe = -1;

void onTerminate(int) {
  // write() may change errno, which the interrupted code could be about to read.
  const int savedErrno = errno;
  const int fd = signalPipe;
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
  int ends[2];
  // Non-blocking ends keep the handler from stalling on a full pipe and let drain stop once the
  // pipe is empty.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for termination requests");
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationRequests::drain);
  // Set before the handler is installed, so the first signal already finds the pipe.
  signalPipe = writeEnd_;

  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &previous_);
}

TerminationRequests::~TerminationRequests() {
  ::sigaction(SIGTERM, &previous_, nullptr);
  signalPipe = -1;
  // The notifier goes before the descriptor it watches is closed.
  notifier_.reset();
  ::close(readEnd_);
  ::close(writeEnd_);
}

void TerminationRequests::drain() {
  char bytes[64];
  // Reads everything waiting, so several signals queued together give one request.
  bool any = false;
  while (::read(readEnd_, bytes, sizeof bytes) > 0) any = true;
  if (any) emit requested();
}

}  // namespace lumaro::app::host
