// Writing the price queue to the labels through the store's Base Station.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/service/api_client.h"
#include "core/protocol/wire_records.h"

namespace lumaro::app::service {

// The new job's id.
QCoro::Task<QString> apiPublishStation(ApiClient& api, QString storeId);
QCoro::Task<protocol::StationJob> apiGetStationJob(ApiClient& api, QString storeId, QString jobId);
QCoro::Task<void> apiCancelStationJob(ApiClient& api, QString storeId, QString jobId);

}  // namespace lumaro::app::service
