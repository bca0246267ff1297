// Writing the price queue to the labels through the store's Base Station.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/service/api_client.h"
#include "app/service/cancel_token.h"
#include "core/protocol/wire_records.h"

namespace lumaro::app::service {

// The new job's id. A request whose `cancel` fires throws Cancelled.
QCoro::Task<QString> apiPublishStation(ApiClient& api, QString storeId, const CancelToken* cancel = nullptr);
QCoro::Task<protocol::StationJob> apiGetStationJob(ApiClient& api, QString storeId, QString jobId,
                                                   const CancelToken* cancel = nullptr);
QCoro::Task<void> apiCancelStationJob(ApiClient& api, QString storeId, QString jobId,
                                      const CancelToken* cancel = nullptr);

}  // namespace lumaro::app::service
