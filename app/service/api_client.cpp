/*
 * Turns a path and an ApiRequest into one network call and its answer into a value or an
 * exception. Both public calls go through send, which has buildRequest add the headers and the
 * bearer token, then waits for the reply to finish. They part only afterwards: apiFetch parses
 * JSON and puts the service's own message into its errors, while apiFetchBlob hands back raw
 * bytes. Cancellation is checked around every wait in send, so it wins over whatever the reply
 * itself reports.
 */
#include "app/service/api_client.h"

#include <QNetworkReply>
#include <QUuid>
#include <memory>
#include <qcoro/qcoronetworkreply.h>
#include <stdexcept>

#include "app/service/owned_reply.h"
#include "core/protocol/api_error.h"
#include "core/protocol/api_messages.h"
#include "core/protocol/store_events.h"
#include "app/service/text_conversion.h"

namespace lumaro::app::service {
namespace {

bool hasHeader(const ApiRequest& request, const QByteArray& name) {
  for (const auto& [key, value] : request.headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool timedOut(const QNetworkReply& reply) {
  return networkFailureOf(reply.error()) == protocol::NetworkFailure::timedOut;
}

// The status of the answer, or none when no answer was received. An answer
// whose body stopped coming in until the time-out is no answer either.
std::optional<int> responseStatus(QNetworkReply& reply) {
  // Checked before the status attribute, because headers may have arrived, with a 200 for
  // instance, before the body stalled; the partial body would otherwise be read as a full answer.
  if (timedOut(reply)) return std::nullopt;
  const auto status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

std::string noAnswerMessage(const QNetworkReply& reply) {
  return protocol::networkFailureMessage(networkFailureOf(reply.error()));
}

void throwIfCancelled(const CancelToken* cancel) {
  if (cancel != nullptr && cancel->isCancelled()) throw Cancelled{};
}

}  // namespace

// Errors without a case of their own end as `other`, so the result can always be given to
// networkFailureMessage.
protocol::NetworkFailure networkFailureOf(QNetworkReply::NetworkError error) {
  using protocol::NetworkFailure;
  switch (error) {
    case QNetworkReply::ConnectionRefusedError: return NetworkFailure::refused;
    case QNetworkReply::HostNotFoundError: return NetworkFailure::hostNotFound;
    // A call cancelled by its token throws Cancelled instead: otherwise only
    // its time-out cancels it.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return NetworkFailure::timedOut;
    case QNetworkReply::RemoteHostClosedError: return NetworkFailure::closed;
    case QNetworkReply::SslHandshakeFailedError: return NetworkFailure::secureChannel;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError: return NetworkFailure::offline;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return NetworkFailure::proxy;
    default: return NetworkFailure::other;
  }
}

// The client id is drawn once here, so it stays the same for all requests of this instance and
// differs in the next one.
ApiClient::ApiClient(QNetworkAccessManager& network, QUrl apiBase, ApiTokenStore& tokens,
                     std::chrono::milliseconds requestTimeout)
    : network_(network),
      apiBase_(std::move(apiBase)),
      tokens_(tokens),
      requestTimeout_(requestTimeout),
      clientId_(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)) {}

QCoro::Task<QNetworkRequest> ApiClient::buildRequest(const QString& path, const ApiRequest& request,
                                                     bool jsonBody) {
  // Joined as plain text: the base has no trailing slash, so `path` must begin with one and have
  // its ids already percent-encoded.
  QNetworkRequest networkRequest(QUrl(apiBase_.toString() + path));
  networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  networkRequest.setTransferTimeout(static_cast<int>(requestTimeout_.count()));
  // The caller's headers go in first; setRawHeader replaces a header of the same name, so the
  // client id and, when there is a token, Authorization override the caller's.
  for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
  networkRequest.setRawHeader(QByteArray::fromStdString(std::string(protocol::CLIENT_ID_HEADER)), clientId_);
  // JSON is only the default type: a caller's own Content-Type stays, in whatever letter case it
  // was written, and a request without a body gets none.
  if (jsonBody && request.body && !hasHeader(request, "Content-Type")) {
    networkRequest.setRawHeader("Content-Type", "application/json");
  }
  const auto token = co_await tokens_.getApiToken();
  if (token) networkRequest.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  co_return networkRequest;
}

QCoro::Task<OwnedReply> ApiClient::send(QString path, ApiRequest request, bool jsonBody) {
  throwIfCancelled(request.cancel);
  // buildRequest takes references and may suspend; `path` and `request` are send's own parameters,
  // so they live in its coroutine frame until it is done.
  auto building = buildRequest(path, request, jsonBody);
  const auto networkRequest = co_await std::move(building);
  // Reading the token can suspend, and the request may be cancelled meanwhile. cancelRequested is
  // not connected yet, so without this second check the signal would be missed and the request
  // sent.
  throwIfCancelled(request.cancel);
  OwnedReply reply(
      request.body ? network_.sendCustomRequest(networkRequest, request.method, *request.body)
                   : network_.sendCustomRequest(networkRequest, request.method));
  if (request.cancel != nullptr) {
    // Direct: the owner that cancels is still whole while the call unwinds.
    QObject::connect(request.cancel, &CancelToken::cancelRequested, reply.get(), &QNetworkReply::abort);
  }
  co_await reply.get();
  // An abort also finishes the reply, with OperationCanceledError, which networkFailureOf would
  // report as a time-out; throwing here keeps a cancelled call from looking like one.
  throwIfCancelled(request.cancel);
  co_return std::move(reply);
}

QCoro::Task<std::optional<boost::json::value>> ApiClient::apiFetch(QString path, ApiRequest request) {
  const protocol::JsonLimits answerLimits = request.answerLimits;  // the request itself goes to send
  // `path` is copied, not moved, since the error messages below still need it.
  auto sending = send(path, std::move(request), true);
  const auto reply = co_await std::move(sending);

  const auto status = responseStatus(*reply);
  if (!status) throw protocol::ApiError(noAnswerMessage(*reply), 0);

  const QByteArray text = reply->readAll();
  const std::string_view textView(text.constData(), static_cast<std::size_t>(text.size()));
  auto body = protocol::parseResponseBody(textView, answerLimits);
  const auto pathText = toStdString(path);
  // The body is parsed before the status is judged, so an error answer's JSON can shape the
  // message and travel with the ApiError.
  if (*status < 200 || *status > 299) {
    auto message = protocol::errorStatusMessage(*status, pathText, textView, body);
    throw protocol::ApiError(message, *status, std::move(body));
  }
  // No parsed value is fine only for a blank body, such as a 204's, which returns none; a 200
  // carrying an HTML page ends here as an error that keeps status 200.
  if (!body && !text.trimmed().isEmpty()) {
    throw protocol::ApiError(protocol::nonJsonSuccessMessage(pathText, textView), *status);
  }
  co_return body;
}

QCoro::Task<ApiBlob> ApiClient::apiFetchBlob(QString path, ApiRequest request) {
  auto sending = send(path, std::move(request), false);
  const auto reply = co_await std::move(sending);

  const auto status = responseStatus(*reply);
  if (!status) throw std::runtime_error(noAnswerMessage(*reply));
  if (*status < 200 || *status > 299) {
    // The message comes from status and path alone; the error answer's body is not read.
    throw protocol::ApiError(protocol::statusPathMessage(*status, toStdString(path)), *status);
  }
  co_return ApiBlob{reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString()};
}

}  // namespace lumaro::app::service
