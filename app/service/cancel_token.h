// Explicit cancellation of a long-running request: the owner calls cancel()
// and every request listening to it is aborted.
#pragma once

#include <QObject>

namespace lumaro::app::service {

class CancelToken : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  bool isCancelled() const { return cancelled_; }
  void cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    emit cancelRequested();
  }

 signals:
  void cancelRequested();

 private:
  bool cancelled_ = false;
};

// Thrown by a request whose token fired, and so out of every coroutine that
// awaits it. Not a std::exception on purpose: a coroutine's failure handlers
// (catch (const std::exception&)) are written for an owner that is still
// there, and a cancelled coroutine must pass them by on its way out.
// OwnedTasks takes it as the end it is, not as a failure.
struct Cancelled {};

}  // namespace lumaro::app::service
