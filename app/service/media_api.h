// Uploading an image: a presigned object-storage URL, the bytes sent there
// without the bearer token, and the service's own storage when it has no
// object storage.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/api_client.h"

namespace lumaro::app::service {

enum class MediaKind { product, storeAvatar, userAvatar };

// The uploaded JPEG's public URL. A failed storage upload fails with
// UserError STORAGE_UPLOAD_FAILED; other failures are the service's ApiError.
// `storeId` accompanies product pictures and store logos.
QCoro::Task<QString> uploadImage(ApiClient& api, QNetworkAccessManager& network, MediaKind kind,
                                 std::optional<QString> storeId, QByteArray jpeg);

}  // namespace lumaro::app::service
