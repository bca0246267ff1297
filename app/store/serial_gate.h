// Lets asynchronous routines take turns: one holds the gate, the others wait
// for it in the order the event loop wakes them. Used so that saves and
// batches of one store never overlap.
#pragma once

#include <QObject>
#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace lumaro::app::store {

class SerialGate : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  bool isBusy() const { return busy_; }

  // Returns once the caller holds the gate. The gate must outlive the wait.
  QCoro::Task<void> acquire() {
    while (busy_) co_await qCoro(this, &SerialGate::released);
    busy_ = true;
  }

  // Waiters are woken from the event loop, never inside the releasing routine.
  void release() {
    busy_ = false;
    QMetaObject::invokeMethod(this, &SerialGate::released, Qt::QueuedConnection);
  }

 signals:
  void released();

 private:
  bool busy_ = false;
};

// Releases the gate when the holder's scope ends, whichever way it ends.
class GateHold {
 public:
  explicit GateHold(SerialGate& gate) : gate_(&gate) {}
  ~GateHold() {
    if (gate_) gate_->release();
  }
  GateHold(const GateHold&) = delete;
  GateHold& operator=(const GateHold&) = delete;

 private:
  QPointer<SerialGate> gate_;
};

}  // namespace lumaro::app::store
