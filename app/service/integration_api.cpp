/*
 * Reads and changes a store's integration token and settles the price reviews that wait for
 * approval. The calls that answer with a status go through statusCall and differ only in path and
 * HTTP method; reveal and the review calls talk to the ApiClient themselves because they read
 * another shape or nothing. No state is kept between calls, and failures of the client pass
 * through to the caller.
 */
#include "app/service/integration_api.h"

#include "app/service/api_json.h"

namespace lumaro::app::service {
namespace {

QString integrationPath(const QString& storeId) { return "/stores/" + detail::segment(storeId) + "/integration"; }

// Points into `answer` without copying, so the result must not outlive it. An absent answer gives
// null, which the protocol readers receive as it is.
const boost::json::value* root(const std::optional<boost::json::value>& answer) {
  return answer ? &*answer : nullptr;
}

// Path and method are taken by value: the coroutine keeps its own copies while it is suspended.
// The status is read from the top of the body, not from a member of it.
QCoro::Task<protocol::IntegrationStatus> statusCall(ApiClient& api, QString path, QByteArray method) {
  const auto request = detail::bodilessRequest(std::move(method));
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  co_return protocol::integrationStatusFromJson(root(answer));
}

}  // namespace

QCoro::Task<protocol::IntegrationStatus> apiGetStoreIntegration(ApiClient& api, QString storeId) {
  const QString path = integrationPath(storeId);
  auto call = statusCall(api, path, "GET");
  co_return co_await std::move(call);
}

QCoro::Task<protocol::IntegrationStatus> apiCreateStoreIntegrationToken(ApiClient& api, QString storeId) {
  const QString path = integrationPath(storeId) + "/token";
  auto call = statusCall(api, path, "POST");
  co_return co_await std::move(call);
}

QCoro::Task<protocol::IntegrationStatus> apiRotateStoreIntegrationToken(ApiClient& api, QString storeId) {
  const QString path = integrationPath(storeId) + "/token/rotate";
  auto call = statusCall(api, path, "POST");
  co_return co_await std::move(call);
}

// Reads the single member "token" instead of a status, so it cannot use statusCall. A missing
// token comes back as an empty string, not as an error; the caller has to check for it.
QCoro::Task<QString> apiRevealStoreIntegrationToken(ApiClient& api, QString storeId) {
  const auto request = detail::bodilessRequest("POST");
  const QString path = integrationPath(storeId) + "/token/reveal";
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  co_return QString::fromStdString(protocol::stringMember(root(answer), "token").value_or(""));
}

// Shares its path with the create call; only the method, DELETE instead of POST, tells the two
// apart.
QCoro::Task<protocol::IntegrationStatus> apiRevokeStoreIntegrationToken(ApiClient& api, QString storeId) {
  const QString path = integrationPath(storeId) + "/token";
  auto call = statusCall(api, path, "DELETE");
  co_return co_await std::move(call);
}

QCoro::Task<std::optional<protocol::PriceReview>> apiGetIntegrationPriceReviewPending(ApiClient& api,
                                                                                       QString storeId) {
  const QString path = integrationPath(storeId) + "/price-reviews/pending";
  auto call = api.apiFetch(path);
  const auto answer = co_await std::move(call);
  co_return protocol::priceReviewFromJson(detail::bodyMember(answer, "pending"));
}

QCoro::Task<void> apiApproveIntegrationPriceReview(ApiClient& api, QString storeId, QString reviewId,
                                                   QStringList productIds) {
  boost::json::object body{{"reviewId", toStdString(reviewId)}};
  // With ids "a" and "b" the body is {"reviewId":"r1","productIds":["a","b"]}; with an empty list
  // it is just {"reviewId":"r1"}. An empty list therefore cannot express "approve none of them".
  if (!productIds.isEmpty()) {
    boost::json::array ids;
    for (const auto& id : productIds) ids.emplace_back(toStdString(id));
    body["productIds"] = std::move(ids);
  }
  const auto request = detail::jsonRequest("POST", body);
  const QString path = integrationPath(storeId) + "/price-reviews/approve";
  auto call = api.apiFetch(path, request);
  co_await std::move(call);
}

QCoro::Task<void> apiRejectIntegrationPriceReview(ApiClient& api, QString storeId, QString reviewId) {
  const boost::json::object body{{"reviewId", toStdString(reviewId)}};
  const auto request = detail::jsonRequest("POST", body);
  const QString path = integrationPath(storeId) + "/price-reviews/reject";
  auto call = api.apiFetch(path, request);
  co_await std::move(call);
}

}  // namespace lumaro::app::service
