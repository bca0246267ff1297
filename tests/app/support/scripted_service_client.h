// A program's connection to the scripted responder instead of the service:
// for the answers a well-behaved service never gives.
#pragma once

#include <QNetworkAccessManager>
#include <QUrl>

#include "app/service/api_client.h"
#include "app/service/api_token_store.h"
#include "service/fake_secret_store.h"
#include "support/scripted_http_responder.h"

namespace lumaro::testing {

struct ScriptedServiceClient {
  ScriptedHttpResponder responder;
  FakeSecretStore secrets;
  app::service::ApiTokenStore tokens{secrets, [](const QString&) {}};
  QNetworkAccessManager network;
  app::service::ApiClient api{network, QUrl(responder.baseUrl().toString() + "/api"), tokens};
};

}  // namespace lumaro::testing
