// Every request to the store service: the bearer token, the base URL, and
// every failure turned into an ApiError whose message the user can read.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>
#include <boost/json/value.hpp>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/api_token_store.h"
#include "app/service/cancel_token.h"
#include "app/service/owned_reply.h"
#include "core/protocol/api_messages.h"
#include "core/protocol/json_input.h"

namespace lumaro::app::service {

// How long a call may go without a byte in either direction before it ends
// as a network failure: a stalled service must not hold "Accesso…" for ever.
inline constexpr std::chrono::milliseconds DEFAULT_REQUEST_TIMEOUT{30'000};

// What the transport's error says about a request that got no answer.
protocol::NetworkFailure networkFailureOf(QNetworkReply::NetworkError error);

struct ApiRequest {
  QByteArray method = "GET";
  std::optional<QByteArray> body;  // a JSON text
  QList<QPair<QByteArray, QByteArray>> headers;
  // When it fires (or has fired), the request is aborted (or not sent) and
  // the call throws Cancelled. It must outlive the call.
  const CancelToken* cancel = nullptr;
  // How large and deep the answer's JSON may be (a store's answer carries its
  // snapshot, which may nest deeper than other answers).
  protocol::JsonLimits answerLimits;
};

struct ApiBlob {
  QByteArray bytes;
  QString contentType;
};

class ApiClient {
 public:
  // `apiBase` is the API root, ending in "/api" without a trailing slash.
  // Every call gets `requestTimeout`; the store's event stream, which may
  // rightly stay quiet for long, opens its own request without it.
  ApiClient(QNetworkAccessManager& network, QUrl apiBase, ApiTokenStore& tokens,
            std::chrono::milliseconds requestTimeout = DEFAULT_REQUEST_TIMEOUT);

  // The parsed JSON body, none for an empty one. Throws protocol::ApiError;
  // no answer (or one cut short by the time-out) is status 0. Both calls
  // throw Cancelled when the request's token fires.
  QCoro::Task<std::optional<boost::json::value>> apiFetch(QString path, ApiRequest request = {});

  // The response's bytes. Throws protocol::ApiError for an error status; a
  // failure to connect is thrown as std::runtime_error with the same text as
  // apiFetch's.
  QCoro::Task<ApiBlob> apiFetchBlob(QString path, ApiRequest request = {});

  const QUrl& apiBase() const { return apiBase_; }
  // Names this program instance on every request, so that the store's events
  // tell its own writes from the same account's on another device.
  const QByteArray& clientId() const { return clientId_; }
  ApiTokenStore& tokens() { return tokens_; }

 private:
  QCoro::Task<QNetworkRequest> buildRequest(const QString& path, const ApiRequest& request, bool jsonBody);
  // Sends the request and waits until the reply has finished.
  QCoro::Task<OwnedReply> send(QString path, ApiRequest request, bool jsonBody);

  QNetworkAccessManager& network_;
  QUrl apiBase_;
  ApiTokenStore& tokens_;
  std::chrono::milliseconds requestTimeout_;
  QByteArray clientId_;
};

}  // namespace lumaro::app::service
