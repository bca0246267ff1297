/*
 * Turns the window's close request into a question to the open store's leave flow, and repeats the
 * close through the same filter once approved.
 */
#include "app/store/window_close_guard.h"

#include <QEvent>

namespace lumaro::app::store {

WindowCloseGuard::WindowCloseGuard(QWindow& window, StoreSessionController& sessions, QObject* parent)
    : QObject(parent), window_(window), sessions_(sessions) {
  window_.installEventFilter(this);
  // Asked again once the store allows it; by then the store lets it through.
  connect(&sessions_, &StoreSessionController::windowCloseApproved, &window_, &QWindow::close, Qt::QueuedConnection);
}

WindowCloseGuard::~WindowCloseGuard() { window_.removeEventFilter(this); }

bool WindowCloseGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || event->type() != QEvent::Close) return false;
  auto* flow = sessions_.leaveFlow();
  if (!flow || flow->requestClose() == LeaveStoreFlow::CloseAnswer::closeNow) return false;
  // Returning true only stops delivery; an event left accepted would still let the window close.
  event->ignore();
  return true;
}

}  // namespace lumaro::app::store
