/*
 * Lets an outside system push a store's products and prices and look a product up. For store
 * paths, route() settles path, method, token and store, in that order, before a handler runs, so
 * the handlers do not check the token again. Both pushes validate the whole body first, then read
 * the snapshot, write and mark the token inside one database transaction, and publish to the event
 * hub only after the commit. They differ in what they write: a catalogue push goes through a store
 * operation at once, while pushed prices are gathered in a pending review.
 */
#include "server/integration_inbound.h"

#include <sodium.h>

#include <boost/beast/http/field.hpp>

#include "core/protocol/iso8601.h"
#include "core/store/price.h"
#include "server/catalogue_lookup.h"
#include "server/credentials.h"
#include "server/event_hub.h"
#include "server/http_json.h"
#include "server/inbound_records.h"
#include "server/price_reviews.h"
#include "server/service_data.h"
#include "server/service_texts.h"
#include "server/store_commit.h"

namespace lumaro::server {
namespace http = boost::beast::http;
namespace json = boost::json;

namespace {

// The Bearer token wins. The key header is read only when that token is empty, so a wrong Bearer
// token is not rescued by a right X-Lumaro-Key. With neither header the result is empty, which
// tokenMatches() treats as no token.
std::string presentedToken(const HttpRequest& request) {
  auto token = bearerToken(request);
  if (!token.empty()) return token;
  const auto key = request["X-Lumaro-Key"];
  return trimmed(std::string_view(key.data(), key.size()));
}

HttpReply recordsRefused(const InboundRead& read) {
  return jsonReply(http::status::unprocessable_entity, {{"error", read.message}, {"errors", read.errors}, {"errorCount", read.errorCount}});
}

}  // namespace

InboundIntegration::InboundIntegration(ServiceContext& context, IntegrationData& integration)
    : context_(context), integration_(integration) {}

HttpReply InboundIntegration::route(const HttpRequest& request, const std::vector<std::string>& segments) {
  const auto method = request.method();
  // Answered ahead of the store checks, so the description needs no token.
  if (segments.size() == 1 && segments[0] == "openapi.yaml") {
    if (method != http::verb::get) return methodNotAllowed("GET");
    HttpReply reply{HttpResponse{http::status::ok, 11}, {}};
    reply.response.set(http::field::content_type, "application/yaml; charset=utf-8");
    reply.response.body() = std::string(integrationOpenApiText());
    return reply;
  }
  // The size test comes first because segments[1] and segments[2] are read right after it.
  if (segments.size() < 3 || segments[0] != "stores") return errorReply(http::status::not_found, texts::NOT_FOUND);
  const auto& storeId = segments[1];
  const auto& what = segments[2];
  // The path length is part of the match: stores/7/products and stores/7/health/x are both
  // unknown. This also guarantees that segments[3] exists when a product is looked up.
  const bool known = (segments.size() == 3 && (what == "catalog" || what == "prices" || what == "health")) ||
                     (segments.size() == 4 && what == "products");
  if (!known) return errorReply(http::status::not_found, texts::NOT_FOUND);
  const bool post = what == "catalog" || what == "prices";
  // The method is judged before the token, so a GET on prices gets a 405 naming POST whether or
  // not it carries a token.
  if (method != (post ? http::verb::post : http::verb::get)) return methodNotAllowed(post ? "POST" : "GET");
  // The token comes before the store check, so a caller without one gets the same 401 for a store
  // that exists and one that does not.
  if (!authorized(request, storeId)) return unauthorized();
  // A store switched off takes no pushes, as it answers nothing else to its members.
  if (const auto store = context_.data.store(storeId); !store || !store->isActive) {
    return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
  }
  if (what == "catalog") return catalog(request, storeId);
  if (what == "prices") return prices(request, storeId);
  if (what == "products") return product(storeId, segments[3]);
  // Only health is left here. Getting this far already shows that the token matches and the store
  // is active.
  return jsonReply(http::status::ok, {{"ok", true}, {"storeId", storeId}});
}

HttpReply InboundIntegration::unauthorized() {
  auto reply = errorReply(http::status::unauthorized, texts::INVALID_INTEGRATION_TOKEN);
  reply.response.set(http::field::www_authenticate, "Bearer");
  return reply;
}

bool InboundIntegration::tokenMatches(const HttpRequest& request, const std::string& storeId) {
  const auto token = presentedToken(request);
  // An empty token skips the lookup, and a store without a token record matches nothing.
  const auto record = token.empty() ? std::nullopt : integration_.token(storeId);
  if (!record) return false;
  const auto presented = tokenHash(token);
  // The sizes must agree first, because sodium_memcmp reads the same number of bytes from both
  // buffers. Its running time does not depend on where they differ, unlike a plain ==.
  return presented.size() == record->tokenHash.size() &&
         sodium_memcmp(presented.data(), record->tokenHash.data(), presented.size()) == 0;
}

bool InboundIntegration::authorized(const HttpRequest& request, const std::string& storeId) {
  if (!tokenMatches(request, storeId)) return false;
  // The last argument is false for a mere authorized request; catalog() and prices() mark the
  // token again with true once their records have passed validation.
  integration_.touchToken(storeId, protocol::formatIso8601(context_.nowMs()), false);
  return true;
}

HttpReply InboundIntegration::catalog(const HttpRequest& request, const std::string& storeId) {
  auto body = bodyValue(request);
  if (auto* refusal = std::get_if<Refusal>(&body)) return refusalReply(*refusal);
  const auto read = readInboundRecords(std::get<json::value>(body), InboundKind::catalog);
  // One bad record refuses the whole push, before a transaction is opened.
  if (!read.errors.empty()) return recordsRefused(read);
  std::vector<import::ProductImportRow> rows;
  rows.reserve(read.records.size());
  for (const auto& record : read.records) {
    import::ProductImportRow row;
    row.ean = record.ean;
    row.name = record.name;
    row.price = store::formatCentsForDisplay(record.cents);
    row.repartoLabel = record.section;
    rows.push_back(std::move(row));
  }
  const std::vector<store::StoreOp> ops{store::ops::ImportProductsCatalog{std::move(rows)}};

  const auto now = context_.nowMs();
  // The snapshot is read and the operation written in the same transaction, so the write rests on
  // the state just read. Leaving before commit() keeps none of it.
  Database::Transaction transaction(context_.data.db());
  const auto stored = context_.data.snapshot(storeId);
  if (!stored) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
  auto commit = writeStoreOps(context_.data, storeId, *stored, ops, now);
  integration_.touchToken(storeId, protocol::formatIso8601(now), true);
  transaction.commit();

  // The answer has to be filled before the publish below, which moves commit away.
  json::object answer{{"ok", true}, {"revision", std::to_string(commit.revision)}};
  // One operation was sent, so its result is the first applied entry; its members are set beside
  // ok and revision.
  if (const auto* result = commit.outcome.applied.at(0).as_object().if_contains("result")) {
    for (const auto& [key, value] : result->as_object()) answer[key] = value;
  }
  // Published after the commit, so a listener that reloads the store finds the new revision.
  context_.hub.publish(commitEvent(storeId, std::string(INTEGRATION_ACTOR), {}, std::move(commit)));
  return jsonReply(http::status::ok, answer);
}

HttpReply InboundIntegration::prices(const HttpRequest& request, const std::string& storeId) {
  auto body = bodyValue(request);
  if (auto* refusal = std::get_if<Refusal>(&body)) return refusalReply(*refusal);
  const auto read = readInboundRecords(std::get<json::value>(body), InboundKind::prices);
  if (!read.errors.empty()) return recordsRefused(read);

  const auto now = context_.nowMs();
  Database::Transaction transaction(context_.data.db());
  const auto stored = context_.data.snapshot(storeId);
  if (!stored) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
  const CatalogueLookup catalogue(readStoredSnapshot(storeId, *stored, now));
  std::vector<PushedPrice> pushed;
  json::array ignored;
  for (const auto& record : read.records) {
    const auto* entry = catalogue.byEan(record.ean);
    // The missing entry is tested first, since the price comparison dereferences it. A push of
    // three records, one with an unknown EAN, one at the current price and one at a new price,
    // yields accepted 1 and two ignored entries. Both prices are compared as display text, so the
    // cents are formatted first.
    const char* reason = !entry ? "ean_not_found"
                         : store::pricesAreEqual(entry->product->price.value_or(""),
                                                 store::formatCentsForDisplay(record.cents))
                             ? "unchanged"
                             : nullptr;
    if (reason) {
      ignored.push_back(json::object{{"index", record.index}, {"ean", record.ean}, {"reason", reason}});
    } else {
      pushed.push_back({entry->product->id, record.ean, record.cents});
    }
  }
  // Marked before either commit below, so a push whose prices were all ignored still counts for
  // the token.
  integration_.touchToken(storeId, protocol::formatIso8601(now), true);
  json::object answer{{"ok", true}, {"accepted", pushed.size()}, {"ignored", std::move(ignored)}};
  if (pushed.empty()) {
    transaction.commit();
    answer["reviewId"] = nullptr;
    return jsonReply(http::status::ok, answer);
  }
  // New prices are joined to the review already pending for the store, if there is one. The answer
  // takes the id from the returned review, not from the fresh UUID passed in.
  const auto review = extendReview(integration_.pendingReview(storeId), pushed, newUuid());
  integration_.saveReview(storeId, review, protocol::formatIso8601(now));
  transaction.commit();

  // No store operation was written, so the event carries the revision that was read; its kind
  // tells listeners that prices are waiting.
  StoreRevisionEvent event{storeId, stored->revision, std::string(INTEGRATION_ACTOR), {}, {std::string(store::INTEGRATION_PRICES_PENDING_KIND)}, {}};
  for (const auto& price : pushed) event.productIds.push_back(price.productId);
  context_.hub.publish(event);
  answer["reviewId"] = review.reviewId;
  return jsonReply(http::status::ok, answer);
}

HttpReply InboundIntegration::product(const std::string& storeId, const std::string& ean) {
  const auto stored = context_.data.snapshot(storeId);
  if (!stored) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
  const CatalogueLookup catalogue(readStoredSnapshot(storeId, *stored, context_.nowMs()));
  const auto* entry = catalogue.byEan(trimmed(ean));
  if (!entry) return errorReply(http::status::not_found, texts::PRODUCT_NOT_FOUND);
  const auto& product = *entry->product;
  // Absent optional fields are sent as empty strings, so the caller finds the same keys for each
  // product.
  return jsonReply(http::status::ok, {{"product",
                                       {{"id", product.id},
                                        {"ean", product.ean.value_or("")},
                                        {"name", product.name.value_or("")},
                                        {"price", product.price.value_or("")},
                                        {"section", catalogue.repartoLabel(entry->repartoId)},
                                        {"hasEsl", catalogue.hasLabel(product.id)}}}});
}

}  // namespace lumaro::server
