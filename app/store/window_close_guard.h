// The window's close request (the window manager's, or the program's own on
// SIGTERM) while a store is open: the store saves what is unsaved first and
// asks when that fails; the window closes once the store allows it. With no
// store open, or nothing unsaved, it closes at once.
#pragma once

#include <QObject>
#include <QWindow>

#include "app/store/store_session_controller.h"

namespace lumaro::app::store {

class WindowCloseGuard : public QObject {
 public:
  WindowCloseGuard(QWindow& window, StoreSessionController& sessions, QObject* parent = nullptr);
  ~WindowCloseGuard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWindow& window_;
  StoreSessionController& sessions_;
};

}  // namespace lumaro::app::store
