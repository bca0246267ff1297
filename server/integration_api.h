// The store's integration as the program manages it, under
// /api/stores/{id}/integration: the token (status, create, rotate, reveal,
// revoke) and the pending price review (read, approve, reject).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/http_server.h"
#include "server/integration_data.h"
#include "server/service_context.h"
#include "server/token_cipher.h"

namespace lumaro::server {

// A new integration token: "lmk_" and 64 hex digits.
std::string newIntegrationToken();

class IntegrationApi {
 public:
  IntegrationApi(ServiceContext& context, IntegrationData& integration, const TokenCipher& cipher);

  // A new token for the store, replacing any (a replacement keeps the
  // creation time and counts as a rotation). Call inside a transaction.
  std::string issueToken(const std::string& storeId, const std::optional<IntegrationTokenRecord>& replaced);

  // `rest`: the path after ".../integration". The caller checked the user's access to the store.
  HttpReply route(const HttpRequest& request, const std::string& userId, const std::string& storeId,
                  const std::vector<std::string>& rest);

 private:
  HttpReply status(const std::string& storeId, const std::string* fullToken = nullptr);
  HttpReply createToken(const std::string& storeId, bool rotate);
  HttpReply revealToken(const std::string& storeId);
  HttpReply revokeToken(const std::string& storeId);
  HttpReply pendingReview(const std::string& storeId);
  HttpReply approveReview(const HttpRequest& request, const std::string& userId, const std::string& storeId);
  HttpReply rejectReview(const HttpRequest& request, const std::string& storeId);

  ServiceContext& context_;
  IntegrationData& integration_;
  const TokenCipher& cipher_;
};

}  // namespace lumaro::server
