// The store's documents: list, upload (as Base64), delete and download.
#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

#include "app/service/api_client.h"
#include "core/protocol/wire_records.h"

namespace lumaro::app::service {

QCoro::Task<std::vector<protocol::StoreDocument>> apiListStoreDocuments(ApiClient& api, QString storeId);
// An empty `contentType` is sent as "application/octet-stream".
QCoro::Task<protocol::StoreDocument> apiCreateStoreDocument(ApiClient& api, QString storeId, QString fileName,
                                                            QString contentType, QByteArray bytes);
QCoro::Task<void> apiDeleteStoreDocument(ApiClient& api, QString storeId, QString documentId);
QCoro::Task<ApiBlob> apiDownloadStoreDocument(ApiClient& api, QString storeId, QString documentId);

}  // namespace lumaro::app::service
