// A network reply held by the coroutine that awaits it. The reply may finish
// inside its own abort() (a transfer time-out, a cancelled stream), which
// still uses it after the coroutine resumed and ended: it is deleted from the
// event loop instead of at once.
#pragma once

#include <QNetworkReply>
#include <memory>

namespace lumaro::app::service {

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

using OwnedReply = std::unique_ptr<QNetworkReply, DeleteLater>;

}  // namespace lumaro::app::service
