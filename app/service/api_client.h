// Every request to the store service: the bearer token, the base URL, and
// every failure turned into an ApiError whose message the user can read.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>
#include <boost/json/value.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/api_token_store.h"

namespace lumaro::app::service {

struct ApiRequest {
  QByteArray method = "GET";
  std::optional<QByteArray> body;  // a JSON text
  QList<QPair<QByteArray, QByteArray>> headers;
};

struct ApiBlob {
  QByteArray bytes;
  QString contentType;
};

class ApiClient {
 public:
  // `apiBase` is the API root, ending in "/api" without a trailing slash.
  ApiClient(QNetworkAccessManager& network, QUrl apiBase, ApiTokenStore& tokens);

  // The parsed JSON body, none for an empty one. Throws protocol::ApiError.
  QCoro::Task<std::optional<boost::json::value>> apiFetch(QString path, ApiRequest request = {});

  // The response's bytes. Throws protocol::ApiError for an error status; a
  // failure to connect is thrown as std::runtime_error with its own text.
  QCoro::Task<ApiBlob> apiFetchBlob(QString path, ApiRequest request = {});

  const QUrl& apiBase() const { return apiBase_; }
  // Names this program instance on every request, so that the store's events
  // tell its own writes from the same account's on another device.
  const QByteArray& clientId() const { return clientId_; }
  ApiTokenStore& tokens() { return tokens_; }

 private:
  QCoro::Task<QNetworkRequest> buildRequest(const QString& path, const ApiRequest& request, bool jsonBody);

  QNetworkAccessManager& network_;
  QUrl apiBase_;
  ApiTokenStore& tokens_;
  QByteArray clientId_;
};

}  // namespace lumaro::app::service
