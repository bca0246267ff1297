// The store's event stream: one long GET whose body is read as it arrives and
// turned into store events.
#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

#include "app/service/api_client.h"
#include "app/service/cancel_token.h"
#include "core/protocol/store_events.h"

namespace lumaro::app::service {

using StoreEventHandler = std::function<void(const protocol::StoreLiveEvent&)>;

// Holds the stream until the service ends it (returns normally, after the last
// event; a stream closed before any byte is such an end too, since keep-alives
// are optional) or `cancel` fires (returns normally, delivering nothing more).
// There is no time-out. A status outside 2xx fails with ApiError: the
// answer's `error` or `message`, else its text (as every other call reads a
// failure), else "SSE " + status. No answer at all, or a connection lost while
// the body is read, fails with the network failure's text (status 0).
// `isKnownKind` decides which operation kinds an event keeps. `onConnected`
// runs once, when a successful answer's head arrives: from then on the
// service delivers every new event to this stream.
QCoro::Task<void> openStoreEvents(ApiClient& api, QNetworkAccessManager& network, QString storeId,
                                  protocol::KnownKind isKnownKind, StoreEventHandler onEvent,
                                  const CancelToken& cancel, std::function<void()> onConnected = {});

}  // namespace lumaro::app::service
