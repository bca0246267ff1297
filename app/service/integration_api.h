// The store's inbound-integration token and the price reviews it produces.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/api_client.h"
#include "core/protocol/wire_records.h"

namespace lumaro::app::service {

QCoro::Task<protocol::IntegrationStatus> apiGetStoreIntegration(ApiClient& api, QString storeId);
// The answer carries the whole token once: show it, never store it.
QCoro::Task<protocol::IntegrationStatus> apiCreateStoreIntegrationToken(ApiClient& api, QString storeId);
QCoro::Task<protocol::IntegrationStatus> apiRotateStoreIntegrationToken(ApiClient& api, QString storeId);
QCoro::Task<QString> apiRevealStoreIntegrationToken(ApiClient& api, QString storeId);
QCoro::Task<protocol::IntegrationStatus> apiRevokeStoreIntegrationToken(ApiClient& api, QString storeId);

// None when nothing waits for approval.
QCoro::Task<std::optional<protocol::PriceReview>> apiGetIntegrationPriceReviewPending(ApiClient& api,
                                                                                       QString storeId);
// `productIds` is sent only when the operator approved a non-empty subset.
QCoro::Task<void> apiApproveIntegrationPriceReview(ApiClient& api, QString storeId, QString reviewId,
                                                   QStringList productIds);
QCoro::Task<void> apiRejectIntegrationPriceReview(ApiClient& api, QString storeId, QString reviewId);

}  // namespace lumaro::app::service
