// One program's connection to the service in a test: its own credential
// store in memory and its own client.
#pragma once

#include <QNetworkAccessManager>
#include <QUrl>
#include <optional>

#include "app/service/api_client.h"
#include "app/service/api_token_store.h"
#include "service/fake_secret_store.h"

namespace lumaro::testing {

struct ServiceClient {
  FakeSecretStore secrets;
  app::service::ApiTokenStore tokens{secrets, [](const QString&) {}};
  app::service::ApiClient api;

  ServiceClient(QNetworkAccessManager& network, const QUrl& base) : api(network, base, tokens) {}
  std::optional<QString> token() const {
    if (!secrets.secrets.contains(app::service::TOKEN_KEY)) return std::nullopt;
    return secrets.secrets.value(app::service::TOKEN_KEY);
  }
};

}  // namespace lumaro::testing
