/*
 * Starts, polls and cancels a store's publishing job. The id returned by apiPublishStation is what
 * the other two calls add to the path. The polling itself, its pace and its end are left to the
 * caller.
 */
#include "app/service/station_api.h"

#include "app/service/api_json.h"

namespace lumaro::app::service {
namespace {
QString jobsPath(const QString& storeId) { return "/stores/" + detail::segment(storeId) + "/publish-station"; }
}  // namespace

QCoro::Task<QString> apiPublishStation(ApiClient& api, QString storeId, const CancelToken* cancel) {
  auto request = detail::emptyBodyRequest("POST");
  // Only the pointer is handed on, so the token must stay alive until this call has ended.
  request.cancel = cancel;
  const QString path = jobsPath(storeId);
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  // An answer without a jobId gives an empty string instead of an error; check for it before
  // asking for the job's state.
  co_return QString::fromStdString(protocol::stringMember(answer ? &*answer : nullptr, "jobId").value_or(""));
}

QCoro::Task<protocol::StationJob> apiGetStationJob(ApiClient& api, QString storeId, QString jobId,
                                                   const CancelToken* cancel) {
  const QString path = jobsPath(storeId) + "/" + detail::segment(jobId);
  ApiRequest request;
  request.cancel = cancel;
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  // The job is the whole body here, not a member of it.
  co_return protocol::stationJobFromJson(answer ? &*answer : nullptr);
}

QCoro::Task<void> apiCancelStationJob(ApiClient& api, QString storeId, QString jobId, const CancelToken* cancel) {
  auto request = detail::emptyBodyRequest("POST");
  request.cancel = cancel;
  const QString path = jobsPath(storeId) + "/" + detail::segment(jobId) + "/cancel";
  auto call = api.apiFetch(path, request);
  co_await std::move(call);
}

}  // namespace lumaro::app::service
