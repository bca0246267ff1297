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

}  // namespace lumaro::app::service
