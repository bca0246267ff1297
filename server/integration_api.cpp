/*
 * Answers the requests that manage a store's token and its pending price review. The router picks
 * a handler by path and verb, and the handlers work on the stored rows through IntegrationData.
 * Creating a token and deciding a review check and write within one transaction, and a refusal
 * returns before the commit. An approval also writes the store's prices, and tells listeners only
 * once that is committed. The full token appears only in the answers to create, rotate and reveal.
 */
#include "server/integration_api.h"

#include "core/protocol/iso8601.h"
#include "server/credentials.h"
#include "server/event_hub.h"
#include "server/http_json.h"
#include "server/price_reviews.h"
#include "server/service_data.h"
#include "server/service_texts.h"
#include "server/store_commit.h"

namespace lumaro::server {
namespace http = boost::beast::http;
namespace json = boost::json;

namespace {

constexpr std::string_view TOKEN_SCHEME = "lmk_";
// Counts the scheme too: 4 characters of "lmk_" and the first 8 of the random part.
constexpr std::size_t TOKEN_PREFIX_LENGTH = 12;

// The review named by the request's `reviewId`, or the refusal to give.
std::variant<PendingReview, Refusal> namedReview(IntegrationData& integration, const std::string& storeId,
                                                 const json::object& body) {
  // The id must match the review stored now, so a decision made on a list that has since been
  // replaced is not applied to the new one. Both callers open their transaction first, so the
  // review checked here is the one they delete.
  auto pending = integration.pendingReview(storeId);
  if (!pending || stringMember(body, "reviewId") != pending->reviewId) {
    return Refusal{http::status::not_found, std::string(texts::REVIEW_NOT_FOUND)};
  }
  return std::move(*pending);
}

}  // namespace

std::string newIntegrationToken() { return std::string(TOKEN_SCHEME) + newToken(); }

// Only references are kept, so the context, the data and the cipher must outlive this object.
IntegrationApi::IntegrationApi(ServiceContext& context, IntegrationData& integration, const TokenCipher& cipher)
    : context_(context), integration_(integration), cipher_(cipher) {}

// A known path with the wrong verb is answered with the verbs it allows, and an unknown path falls
// through to the not-found reply at the end. For example, POST with rest {"token", "rotate"} calls
// createToken with rotate true, while {"price-reviews", "other"} matches no inner case and ends as
// not found.
HttpReply IntegrationApi::route(const HttpRequest& request, const std::string& userId, const std::string& storeId,
                                const std::vector<std::string>& rest) {
  const auto method = request.method();
  if (rest.empty()) return method == http::verb::get ? status(storeId) : methodNotAllowed("GET");
  if (rest[0] == "token" && rest.size() == 1) {
    if (method == http::verb::post) return createToken(storeId, false);
    if (method == http::verb::delete_) return revokeToken(storeId);
    return methodNotAllowed("POST, DELETE");
  }
  if (rest[0] == "token" && rest.size() == 2 && (rest[1] == "rotate" || rest[1] == "reveal")) {
    if (method != http::verb::post) return methodNotAllowed("POST");
    return rest[1] == "rotate" ? createToken(storeId, true) : revealToken(storeId);
  }
  if (rest[0] == "price-reviews" && rest.size() == 2) {
    if (rest[1] == "pending") return method == http::verb::get ? pendingReview(storeId) : methodNotAllowed("GET");
    if (rest[1] == "approve" || rest[1] == "reject") {
      if (method != http::verb::post) return methodNotAllowed("POST");
      return rest[1] == "approve" ? approveReview(request, userId, storeId) : rejectReview(request, storeId);
    }
  }
  return errorReply(http::status::not_found, texts::NOT_FOUND);
}

// A store without a token is a normal answer, with hasToken false and the other members null,
// which lets revokeToken end here too. The full token is added only when createToken passes it in.
HttpReply IntegrationApi::status(const std::string& storeId, const std::string* fullToken) {
  const auto record = integration_.token(storeId);
  json::object answer{{"hasToken", record.has_value()},
                      {"tokenPrefix", record ? json::value(record->tokenPrefix) : json::value(nullptr)},
                      {"createdAt", record ? json::value(record->createdAt) : json::value(nullptr)},
                      {"rotatedAt", optionalJson(record ? record->rotatedAt : std::nullopt)},
                      {"lastUsedAt", optionalJson(record ? record->lastUsedAt : std::nullopt)},
                      {"lastPushAt", optionalJson(record ? record->lastPushAt : std::nullopt)}};
  if (fullToken) answer["token"] = *fullToken;
  return jsonReply(http::status::ok, answer);
}

HttpReply IntegrationApi::createToken(const std::string& storeId, bool rotate) {
  // Opened before the lookup, so the check and the write belong together. Create refuses an
  // existing token, so a repeated request can't silently replace one in use; rotate needs one to
  // replace.
  Database::Transaction transaction(context_.data.db());
  const auto existing = integration_.token(storeId);
  if (rotate && !existing) return errorReply(http::status::not_found, texts::NO_TOKEN);
  if (!rotate && existing) return errorReply(http::status::conflict, texts::TOKEN_EXISTS);
  const auto token = issueToken(storeId, existing);
  transaction.commit();
  return status(storeId, &token);
}

std::string IntegrationApi::issueToken(const std::string& storeId,
                                       const std::optional<IntegrationTokenRecord>& replaced) {
  const auto now = protocol::formatIso8601(context_.nowMs());
  auto token = newIntegrationToken();
  // The hash and the sealed copy both come from the same plain token, which is not stored itself.
  // The usage times start empty even on a rotation, since they would describe the old token.
  IntegrationTokenRecord record{tokenHash(token), cipher_.seal(token), token.substr(0, TOKEN_PREFIX_LENGTH), now,
                                std::nullopt,     std::nullopt,        std::nullopt};
  if (replaced) {
    // A token created at T1 and replaced at T2 has createdAt T1 and rotatedAt T2; a further
    // replacement at T3 changes only rotatedAt, to T3.
    record.createdAt = replaced->createdAt;
    record.rotatedAt = now;
  }
  integration_.saveToken(storeId, record);
  return token;
}

HttpReply IntegrationApi::revealToken(const std::string& storeId) {
  const auto record = integration_.token(storeId);
  if (!record) return errorReply(http::status::not_found, texts::NO_TOKEN);
  const auto token = cipher_.open(record->sealedToken);
  // The row exists but its sealed text can't be opened, so this is told apart from having no
  // token.
  if (!token) return errorReply(http::status::conflict, texts::TOKEN_UNREADABLE);
  return jsonReply(http::status::ok, {{"token", *token}});
}

HttpReply IntegrationApi::revokeToken(const std::string& storeId) {
  // Deleting a row that isn't there changes nothing, so revoking twice gives the same answer.
  integration_.deleteToken(storeId);
  return status(storeId);
}

HttpReply IntegrationApi::pendingReview(const std::string& storeId) {
  const auto review = integration_.pendingReview(storeId);
  const auto stored = context_.data.snapshot(storeId);
  // The review holds only ids, EANs and new prices; the rest comes from the snapshot, so without
  // either one there is nothing to show.
  if (!review || !stored) return jsonReply(http::status::ok, {{"pending", nullptr}});
  const CatalogueLookup catalogue(readStoredSnapshot(storeId, *stored, context_.nowMs()));
  return jsonReply(http::status::ok, {{"pending", priceReviewJson(*review, catalogue)}});
}

HttpReply IntegrationApi::approveReview(const HttpRequest& request, const std::string& userId,
                                        const std::string& storeId) {
  auto body = bodyObject(request);
  if (auto* refusal = std::get_if<Refusal>(&body)) return refusalReply(*refusal);
  const auto& object = std::get<json::object>(body);
  // Unset means the request made no selection (productIds absent or null); an empty list is a
  // selection of nothing. approvalOps receives the two as different values.
  std::optional<std::vector<std::string>> selected;
  if (const auto* ids = object.if_contains("productIds"); ids && !ids->is_null()) {
    if (!ids->is_array()) return errorReply(http::status::bad_request, texts::BAD_PRODUCT_IDS);
    selected.emplace();
    for (const auto& id : ids->get_array()) {
      if (!id.is_string()) return errorReply(http::status::bad_request, texts::BAD_PRODUCT_IDS);
      selected->emplace_back(id.get_string());
    }
  }

  // Read once, so the snapshot, the operations and the commit all carry the same time.
  const auto now = context_.nowMs();
  Database::Transaction transaction(context_.data.db());
  auto review = namedReview(integration_, storeId, object);
  if (auto* refusal = std::get_if<Refusal>(&review)) return refusalReply(*refusal);
  const auto stored = context_.data.snapshot(storeId);
  if (!stored) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
  const CatalogueLookup catalogue(readStoredSnapshot(storeId, *stored, now));
  const auto ops = approvalOps(std::get<PendingReview>(review), catalogue, selected, protocol::formatIso8601(now));
  // The whole review goes, even when only some products were selected: with five prices and two
  // selected, the other three are dropped. It shares the transaction with the price write, so a
  // failure before the commit keeps the review from being lost without its prices.
  integration_.deleteReview(storeId);
  std::optional<StoreCommit> commit;
  // With no operations nothing is written: the store keeps its revision, and no event is sent.
  if (!ops.empty()) commit = writeStoreOps(context_.data, storeId, *stored, ops, now);
  transaction.commit();

  // Must be read before the next line moves the commit into the event. Publishing waits for the
  // database commit, so listeners don't hear of a change that could still fail.
  const auto revision = commit ? commit->revision : stored->revision;
  if (commit) context_.hub.publish(commitEvent(storeId, userId, clientId(request), std::move(*commit)));
  return jsonReply(http::status::ok,
                   {{"ok", true}, {"approved", ops.size()}, {"revision", std::to_string(revision)}});
}

HttpReply IntegrationApi::rejectReview(const HttpRequest& request, const std::string& storeId) {
  auto body = bodyObject(request);
  if (auto* refusal = std::get_if<Refusal>(&body)) return refusalReply(*refusal);
  // Rejecting needs no snapshot: it removes the review under the same id check as an approval and
  // leaves prices and revision alone.
  Database::Transaction transaction(context_.data.db());
  auto review = namedReview(integration_, storeId, std::get<json::object>(body));
  if (auto* refusal = std::get_if<Refusal>(&review)) return refusalReply(*refusal);
  integration_.deleteReview(storeId);
  transaction.commit();
  return jsonReply(http::status::ok, {{"ok", true}});
}

}  // namespace lumaro::server
