// The inbound integration API that outside systems call, outside /api:
// /v1/integration/stores/{storeId}/catalog|prices|products/{ean}|health, with
// the store's token as "Authorization: Bearer <token>" or "X-Lumaro-Key: <token>",
// and its OpenAPI description at /v1/integration/openapi.yaml.
#pragma once

#include <string>
#include <vector>

#include "server/http_server.h"
#include "server/integration_data.h"
#include "server/service_context.h"

namespace lumaro::server {

inline constexpr std::string_view INTEGRATION_ACTOR = "integration";

// The OpenAPI document, as kept in the repository.
std::string_view integrationOpenApiText();

class InboundIntegration {
 public:
  InboundIntegration(ServiceContext& context, IntegrationData& integration);

  // `segments`: the path after "/v1/integration".
  HttpReply route(const HttpRequest& request, const std::vector<std::string>& segments);

  // Whether the request's headers carry the store's token; changes nothing.
  bool tokenMatches(const HttpRequest& request, const std::string& storeId);
  // The answer to a request without the right token.
  static HttpReply unauthorized();

 private:
  // tokenMatches, and then the token's last use is recorded.
  bool authorized(const HttpRequest& request, const std::string& storeId);
  HttpReply catalog(const HttpRequest& request, const std::string& storeId);
  HttpReply prices(const HttpRequest& request, const std::string& storeId);
  HttpReply product(const std::string& storeId, const std::string& ean);

  ServiceContext& context_;
  IntegrationData& integration_;
};

}  // namespace lumaro::server
