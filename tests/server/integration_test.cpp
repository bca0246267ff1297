/*
 * Drives the integration feature over HTTP from both sides: the signed-in owner manages tokens and
 * price reviews, while a partner without a session pushes data with a token. Catalogue pushes
 * change the snapshot at once, whereas pushed prices wait in a review until the owner approves or
 * rejects them. Most checks compare the snapshot revision before and after a call, as an unchanged
 * revision shows that nothing was applied. An event stream, opened before the push, shows what
 * other clients are told.
 */
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include "server/service_data.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;

// The Bologna demo store, its owner, and the first two products of its catalogue.
class IntegrationTest : public ::testing::Test {
 protected:
  // The order matters: the service is built from the directory and the client from the service's
  // port, and they are destroyed in reverse.
  TempDir dir;
  RunningService service{dir.path()};
  Client owner{service.port()};
  std::string storeId;
  std::string otherStoreId;
  json::object first;   // a product with a label
  json::object second;

  // Signing in comes first because the store lookups and the snapshot are requested as the owner.
  // If the catalogue has fewer than two products, the failed assertion here keeps the test body
  // from running.
  void SetUp() override {
    signInDemoOwner(service, owner);
    storeId = storeIdIn(owner, "Bologna");
    otherStoreId = storeIdIn(owner, "Firenze");
    const auto snap = snapshot();
    std::vector<json::object> products;
    for (const auto& [reparto, list] : snap.at("productsByReparto").as_object()) {
      for (const auto& product : list.as_array()) products.push_back(product.as_object());
    }
    ASSERT_GE(products.size(), 2u);
    first = products[0];
    second = products[1];
  }

  // Fetches the current state on each call. The revision is written only when a pointer is given,
  // and it is text, so tests convert it before doing arithmetic.
  json::object snapshot(std::string* revision = nullptr) {
    auto answer = owner.send(http::verb::get, "/stores/" + storeId);
    if (revision) *revision = answer.str("snapshotRevision");
    return answer["snapshot"].as_object();
  }

  // Searches a fresh snapshot, so it sees changes made by earlier calls. An unknown id gives an
  // empty object, on which a later at() throws and fails the test.
  json::object productById(const std::string& id) {
    const auto snap = snapshot();
    for (const auto& [reparto, list] : snap.at("productsByReparto").as_object()) {
      for (const auto& product : list.as_array()) {
        if (product.at("id").as_string() == id) return product.as_object();
      }
    }
    return {};
  }

  std::string createToken(const std::string& store) {
    // A non-void function cannot use ASSERT, so a refused request is only recorded as a failure
    // here.
    const auto answer = owner.send(http::verb::post, "/stores/" + store + "/integration/token");
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.str("token");
  }

  Answer inbound(http::verb method, const std::string& path, const Client::Headers& headers,
                 std::optional<std::string> body = std::nullopt, const std::string& store = "") {
    // A new client that never signs in, so the given headers are its only credentials. An empty
    // store argument stands for the fixture's own store.
    Client partner(service.port());
    return partner.sendTo(method, "/v1/integration/stores/" + (store.empty() ? storeId : store) + path, body, headers);
  }

  static Client::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }
  static Client::Headers key(const std::string& token) { return {{"X-Lumaro-Key", token}}; }

  std::string text(const json::object& object, std::string_view key) {
    return std::string(object.at(key).as_string());
  }
};

TEST_F(IntegrationTest, ATokenIsCreatedRevealedRotatedAndRevoked) {
  const auto base = "/stores/" + storeId + "/integration";
  const auto empty = owner.send(http::verb::get, base);
  ASSERT_EQ(empty.status, 200) << empty.text;
  EXPECT_EQ(empty["hasToken"], false);
  EXPECT_TRUE(empty["tokenPrefix"].is_null());

  const auto created = owner.send(http::verb::post, base + "/token");
  ASSERT_EQ(created.status, 200) << created.text;
  const auto token = created.str("token");
  EXPECT_TRUE(token.starts_with("lmk_"));
  // The four characters of "lmk_" and 64 more. The visible prefix of 12 characters therefore shows
  // only 8 of those 64.
  EXPECT_EQ(token.size(), 68u);
  EXPECT_EQ(created["hasToken"], true);
  EXPECT_EQ(created.str("tokenPrefix"), token.substr(0, 12));
  EXPECT_TRUE(created["createdAt"].is_string());
  EXPECT_TRUE(created["rotatedAt"].is_null());

  // The status never carries the token; one token per store.
  EXPECT_FALSE(owner.send(http::verb::get, base).body.as_object().contains("token"));
  const auto again = owner.send(http::verb::post, base + "/token");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.str("error"), "Un solo token per ora. Revoca quello esistente per crearne uno nuovo.");
  EXPECT_EQ(owner.send(http::verb::post, base + "/token/reveal").str("token"), token);

  const auto rotated = owner.send(http::verb::post, base + "/token/rotate");
  ASSERT_EQ(rotated.status, 200) << rotated.text;
  const auto next = rotated.str("token");
  EXPECT_NE(next, token);
  // Rotation keeps the creation time and records its own. The replaced token stops working at
  // once, as the next two calls show.
  EXPECT_EQ(rotated["createdAt"], created["createdAt"]);
  EXPECT_TRUE(rotated["rotatedAt"].is_string());
  EXPECT_EQ(inbound(http::verb::get, "/health", bearer(token)).status, 401);
  EXPECT_EQ(inbound(http::verb::get, "/health", bearer(next)).status, 200);

  const auto revoked = owner.send(http::verb::delete_, base + "/token");
  EXPECT_EQ(revoked["hasToken"], false);
  EXPECT_EQ(owner.send(http::verb::post, base + "/token/reveal").status, 404);
  EXPECT_EQ(owner.send(http::verb::post, base + "/token/rotate").status, 404);
  EXPECT_EQ(inbound(http::verb::get, "/health", bearer(next)).status, 401);

  // At rest the token is sealed, and it never reaches the log.
  auto stored = service.app().data().db().prepare("SELECT sealed_token, token_hash FROM integration_tokens");
  const auto another = createToken(storeId);
  ASSERT_TRUE(stored.step());
  // The searches leave out "lmk_" and look for the 64 characters that make this token unique.
  EXPECT_EQ(stored.text(0).find(another.substr(4)), std::string::npos);
  EXPECT_EQ(stored.text(1).find(another.substr(4)), std::string::npos);
  EXPECT_EQ(service.log().find(another.substr(4)), std::string::npos);
  EXPECT_EQ(service.log().find(next.substr(4)), std::string::npos);
}

TEST_F(IntegrationTest, TheInboundApiTakesEitherHeaderAndRefusesOtherTokens) {
  const auto token = createToken(storeId);
  const auto otherToken = createToken(otherStoreId);
  // Both headers are accepted, but only with this store's own token. A missing header, an unknown
  // token, another store's token, the Basic scheme and an empty bearer value all get the same 401
  // and the same text.
  const std::vector<std::pair<Client::Headers, int>> cases{
      {bearer(token), 200},  {key(token), 200},          {{}, 401},
      {bearer("lmk_0"), 401}, {key(otherToken), 401},     {{{"Authorization", "Basic " + token}}, 401},
      {bearer(""), 401}};
  for (const auto& [headers, status] : cases) {
    const auto answer = inbound(http::verb::get, "/health", headers);
    EXPECT_EQ(answer.status, status) << (headers.empty() ? "" : headers[0].second);
    if (status == 401) EXPECT_EQ(answer.str("error"), "Token mancante o non valido");
  }
  // An unknown store also gives 401 rather than 404, so the answer does not tell whether the store
  // exists.
  EXPECT_EQ(inbound(http::verb::get, "/health", bearer(token), std::nullopt, "no-such-store").status, 401);
  // Also under the API base, as an endpoint built from a base ending in /api reaches it.
  Client partner(service.port());
  EXPECT_EQ(partner.sendTo(http::verb::get, "/api/v1/integration/stores/" + storeId + "/health", std::nullopt, key(token)).status,
            200);

  const auto ean = text(first, "ean");
  const auto product = inbound(http::verb::get, "/products/" + ean, key(token));
  ASSERT_EQ(product.status, 200) << product.text;
  EXPECT_EQ(product["product"].at("id"), first.at("id"));
  EXPECT_EQ(product["product"].at("price"), first.at("price"));
  // With a valid token the errors become specific: 404 for an EAN that is not in the catalogue and
  // 405 for a method the path does not take.
  EXPECT_EQ(inbound(http::verb::get, "/products/0000000000000", key(token)).status, 404);
  EXPECT_EQ(inbound(http::verb::post, "/health", key(token), "{}").status, 405);

  const auto status = owner.send(http::verb::get, "/stores/" + storeId + "/integration");
  EXPECT_TRUE(status["lastUsedAt"].is_string());
  // The calls so far were reads and one refused POST, so the token counts as used but no push is
  // recorded.
  EXPECT_TRUE(status["lastPushAt"].is_null());
}

TEST_F(IntegrationTest, ACatalogPushUpsertsByEanCreatesDepartmentsAndTellsTheStreams) {
  const auto token = createToken(storeId);
  std::string before;
  snapshot(&before);
  // Opened before the push, so that the event it causes is not missed.
  EventReader stream(service.port(), storeId, owner.token);
  // The records mix the accepted forms: an EAN as text or as a number, and a price as a number or
  // as Italian text with the euro sign. The first EAN exists and is updated; the second is new and
  // is added.
  const json::array items{
      json::object{{"ean", first.at("ean")}, {"name", "Nome nuovo"}, {"price", 2.5}, {"section", "Gelati"}},
      json::object{{"ean", 8009999000017}, {"name", "Cono gelato"}, {"price", "1,80 €"}, {"section", "gelati"}}};
  const auto answer = inbound(http::verb::post, "/catalog", bearer(token), json::serialize(json::object{{"items", items}}));
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer["added"], 1);
  EXPECT_EQ(answer["updated"], 1);
  // One push is one revision, however many records it holds: here one added and one updated raise
  // it by 1.
  EXPECT_EQ(std::stoll(answer.str("revision")), std::stoll(before) + 1);

  const auto events = stream.events(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("actorUserId"), "integration");
  EXPECT_EQ(events[0].at("kinds"), json::array{"importProductsCatalog"});
  const auto updated = productById(text(first, "id"));
  EXPECT_EQ(updated.at("name"), "Nome nuovo");
  EXPECT_EQ(updated.at("price"), "2,50 €");
  std::size_t gelati = 0;
  const auto after = snapshot();
  // The comparison yields true or false, which adds 1 for a department labelled exactly "Gelati"
  // and 0 otherwise.
  for (const auto& reparto : after.at("repartos").as_array()) gelati += reparto.at("label") == "Gelati";
  EXPECT_EQ(gelati, 1u);

  // A bare array is a body too.
  const json::array bare{json::object{{"ean", "8009999000024"}, {"name", "Ghiacciolo"}, {"price", 1}}};
  EXPECT_EQ(inbound(http::verb::post, "/catalog", key(token), json::serialize(bare)).status, 200);
  EXPECT_TRUE(owner.send(http::verb::get, "/stores/" + storeId + "/integration")["lastPushAt"].is_string());
}

TEST_F(IntegrationTest, InvalidRecordsAreNamedAndNothingIsApplied) {
  const auto token = createToken(storeId);
  std::string before;
  snapshot(&before);
  // Each body is paired with the message for its first error, which gives the record's index and,
  // if known, its EAN. With several errors the rest are only counted: two records without a price
  // give one message and "altri 1". In the first body items[0] is valid, yet it is not applied
  // either.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"items":[{"ean":"1","name":"A","price":1},{"ean":"123","price":2}]})",
       "items[1] (EAN 123): manca il nome (name)"},
      {R"([{"name":"A","price":1}])", "items[0]: manca l'EAN (ean)"},
      {R"([{"ean":"9","name":"A","price":-1}])", "items[0] (EAN 9): il prezzo (price) è negativo"},
      {R"([{"ean":"9","name":"A","price":"tre euro"}])", "items[0] (EAN 9): il prezzo (price) non è leggibile"},
      {R"([{"ean":"9","name":"A"},{"ean":"8","name":"B"}])",
       "items[0] (EAN 9): manca il prezzo (price) (e altri 1 errori)"},
      {R"([{"ean":"9","name":"A","price":1,"section":5}])",
       "items[0] (EAN 9): il reparto (section) deve essere un testo"},
      {R"([7])", "items[0]: il record non è un oggetto"},
      {R"({"records":[]})", "Il corpo deve essere un elenco di record o un oggetto con items"},
      {R"({"items":[]})", "Nessun record ricevuto"}};
  for (const auto& [body, message] : cases) {
    const auto answer = inbound(http::verb::post, "/catalog", bearer(token), body);
    EXPECT_EQ(answer.status, 422) << body;
    EXPECT_EQ(answer.str("error"), message) << body;
    EXPECT_FALSE(answer["errors"].as_array().empty()) << body;
  }
  // Text that is not JSON is a 400; the 422 above is for JSON that can be read but not accepted.
  EXPECT_EQ(inbound(http::verb::post, "/catalog", bearer(token), "{not json").status, 400);
  std::string after;
  snapshot(&after);
  EXPECT_EQ(after, before);
}

TEST_F(IntegrationTest, ManyBadRecordsAreCountedButOnlyTheFirstAreListed) {
  const auto token = createToken(storeId);
  json::array items;
  for (int i = 0; i < 5'000; ++i) items.push_back(json::object{{"ean", std::to_string(i + 1)}});  // no name, no price
  const auto answer = inbound(http::verb::post, "/catalog", bearer(token), json::serialize(items));
  ASSERT_EQ(answer.status, 422);
  // Each of the 5,000 records lacks a name and a price, which makes 10,000 errors. The list stops
  // at 100, but the count does not, so the message names the first error and 9,999 others.
  EXPECT_EQ(answer["errorCount"], 10'000);
  EXPECT_EQ(answer["errors"].as_array().size(), 100u);
  EXPECT_EQ(answer.str("error"), "items[0] (EAN 1): manca il prezzo (price) (e altri 9999 errori)");
}

TEST_F(IntegrationTest, AStoreSwitchedOffTakesNoPushes) {
  // Created while the store is still active, so the refusals below come from the switch and not
  // from the token.
  const auto token = createToken(storeId);
  std::string before;
  snapshot(&before);
  ASSERT_EQ(owner.send(http::verb::patch, "/stores/" + storeId + "/profile", R"({"isActive":false})").status, 200);
  const auto items = json::serialize(json::array{json::object{{"ean", first.at("ean")}, {"name", "X"}, {"price", 1}}});
  // The tuples in a braced list must all have one type, so the bodies are wrapped in optional
  // explicitly, also where there is none.
  for (const auto& [method, path, body] : {std::tuple{http::verb::post, "/catalog", std::optional<std::string>(items)},
                                           std::tuple{http::verb::post, "/prices", std::optional<std::string>(items)},
                                           std::tuple{http::verb::get, "/health", std::optional<std::string>()}}) {
    const auto answer = inbound(method, path, key(token), body);
    EXPECT_EQ(answer.status, 404) << path << ' ' << answer.text;
    // The body may not be a JSON object, in which case the comparison fails with an empty text
    // instead of a lookup on the wrong type.
    EXPECT_EQ(answer.body.is_object() ? answer.str("error") : "", "Negozio non trovato");
  }
  // A wrong token still learns nothing about the store.
  EXPECT_EQ(inbound(http::verb::get, "/health", key("lmk_wrong")).status, 401);
  std::string after;
  snapshot(&after);
  EXPECT_EQ(after, before);
  ASSERT_EQ(owner.send(http::verb::patch, "/stores/" + storeId + "/profile", R"({"isActive":true})").status, 200);
  // Switching the store on again is enough: the same token works without being created anew.
  EXPECT_EQ(inbound(http::verb::get, "/health", key(token)).status, 200);
}

TEST_F(IntegrationTest, PushedPricesWaitForReviewAndApprovingASubsetMakesPendingChanges) {
  const auto token = createToken(storeId);
  EventReader stream(service.port(), storeId, owner.token);
  // Two real changes, an EAN the store does not have, and the second product again at its current
  // price. The last is compared with the catalogue and not with the 7,77 pushed just before it, so
  // it counts as unchanged and two items are accepted.
  const json::array items{json::object{{"ean", first.at("ean")}, {"price", 9.99}},
                          json::object{{"ean", second.at("ean")}, {"price", "7,77"}},
                          json::object{{"ean", "0000000000000"}, {"price", 1}},
                          json::object{{"ean", second.at("ean")}, {"price", second.at("price")}}};
  std::string before;
  snapshot(&before);
  const auto pushed = inbound(http::verb::post, "/prices", key(token), json::serialize(json::object{{"items", items}}));
  ASSERT_EQ(pushed.status, 200) << pushed.text;
  EXPECT_EQ(pushed["accepted"], 2);
  EXPECT_EQ(json::serialize(pushed["ignored"]),
            json::serialize(json::array{json::object{{"index", 2}, {"ean", "0000000000000"}, {"reason", "ean_not_found"}},
                                        json::object{{"index", 3}, {"ean", second.at("ean")}, {"reason", "unchanged"}}}));
  const auto events = stream.events(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("kinds"), json::array{"integrationPricesPending"});
  EXPECT_EQ(events[0].at("actorUserId"), "integration");
  // The event carries the revision from before the push, because a waiting price does not change
  // the snapshot.
  EXPECT_EQ(events[0].at("revision"), json::value(before));

  // Pushing a product again keeps one row with the later price.
  const json::array later{json::object{{"ean", second.at("ean")}, {"price", 6}}};
  const auto again = inbound(http::verb::post, "/prices", bearer(token), json::serialize(later));
  // The second push joins the open review instead of starting another, so its id stays the same
  // and the item for that product now reads 6,00 €.
  EXPECT_EQ(again["reviewId"], pushed["reviewId"]);

  const auto pending = owner.send(http::verb::get, "/stores/" + storeId + "/integration/price-reviews/pending");
  ASSERT_EQ(pending.status, 200) << pending.text;
  const auto& review = pending["pending"].as_object();
  EXPECT_EQ(review.at("reviewId"), pushed["reviewId"]);
  ASSERT_EQ(review.at("items").as_array().size(), 2u);
  const auto& row = review.at("items").at(0).as_object();
  EXPECT_EQ(row.at("productId"), first.at("id"));
  EXPECT_EQ(row.at("name"), first.at("name"));
  EXPECT_EQ(row.at("oldPrice"), first.at("price"));
  EXPECT_EQ(row.at("newPrice"), "9,99 €");
  EXPECT_EQ(row.at("newCents"), 999);
  EXPECT_TRUE(row.at("hasEsl").is_bool());
  EXPECT_TRUE(row.at("repartoId").is_string());
  EXPECT_EQ(review.at("items").at(1).at("newPrice"), "6,00 €");

  const auto approvePath = "/stores/" + storeId + "/integration/price-reviews/approve";
  // An unknown review id gives 404, and productIds that is not a list gives 400. Neither closes
  // the review, as the approval that follows still finds it.
  EXPECT_EQ(owner.send(http::verb::post, approvePath, json::value{{"reviewId", "other"}}).status, 404);
  EXPECT_EQ(owner.send(http::verb::post, approvePath, json::value{{"reviewId", review.at("reviewId")}, {"productIds", 3}}).status,
            400);
  const auto approved = owner.send(http::verb::post, approvePath,
                                   json::value{{"reviewId", review.at("reviewId")}, {"productIds", {first.at("id")}}});
  ASSERT_EQ(approved.status, 200) << approved.text;
  // Only the approval moves the revision, by 1 from the value read before the first push.
  EXPECT_EQ(std::stoll(approved.str("revision")), std::stoll(before) + 1);

  const auto changed = productById(text(first, "id"));
  EXPECT_EQ(changed.at("price"), "9,99 €");
  // The old price and the time of the change are kept on the product; the Ultimi cambi rule reads
  // these same fields to find pending changes.
  EXPECT_EQ(changed.at("priceOriginal"), first.at("price"));
  EXPECT_TRUE(changed.at("priceChangedAt").is_string());
  EXPECT_EQ(productById(text(second, "id")).at("price"), second.at("price"));
  // Approving a subset closes the whole review. The second product was not chosen, so its proposed
  // price is dropped and its catalogue price stays.
  EXPECT_TRUE(owner.send(http::verb::get, "/stores/" + storeId + "/integration/price-reviews/pending")["pending"].is_null());
  const auto approvalEvents = stream.events(2);
  ASSERT_EQ(approvalEvents.size(), 3u);  // the two pushes, then the approval
  EXPECT_EQ(approvalEvents[2].at("kinds"), json::array{"patchProduct"});
}

TEST_F(IntegrationTest, RejectingAReviewDropsItAndLeavesTheCatalogue) {
  const auto token = createToken(storeId);
  const json::array items{json::object{{"ean", first.at("ean")}, {"price", 9.99}}};
  const auto pushed = inbound(http::verb::post, "/prices", bearer(token), json::serialize(items));
  ASSERT_EQ(pushed.status, 200) << pushed.text;
  std::string before;
  // Read after the push, so the comparison below covers the two reject calls alone.
  snapshot(&before);
  const auto rejectPath = "/stores/" + storeId + "/integration/price-reviews/reject";
  // A wrong id is refused and leaves the review in place for the real rejection on the next line.
  EXPECT_EQ(owner.send(http::verb::post, rejectPath, json::value{{"reviewId", "other"}}).status, 404);
  EXPECT_EQ(owner.send(http::verb::post, rejectPath, json::value{{"reviewId", pushed["reviewId"]}}).status, 200);
  EXPECT_TRUE(owner.send(http::verb::get, "/stores/" + storeId + "/integration/price-reviews/pending")["pending"].is_null());
  std::string after;
  snapshot(&after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(productById(text(first, "id")).at("price"), first.at("price"));
}

TEST(IntegrationDemoData, TheDemoHasATokenAReviewAndAContract) {
  TempDir dir;
  RunningService service(dir.path());
  Client owner(service.port());
  signInDemoOwner(service, owner);
  EXPECT_FALSE(service.app().seedDemo(DEMO_PASSWORD, DEMO_SEEDED_AT));  // once only
  const auto milano = "/stores/" + storeIdIn(owner, "Milano");
  const auto torino = "/stores/" + storeIdIn(owner, "Torino");
  EXPECT_EQ(owner.send(http::verb::get, milano + "/integration")["hasToken"], true);
  const auto token = owner.send(http::verb::post, milano + "/integration/token/reveal").str("token");
  Client partner(service.port());
  // The store path already begins with "/stores/", so it can be joined directly to the integration
  // prefix.
  EXPECT_EQ(partner.sendTo(http::verb::get, "/v1/integration" + milano + "/health", std::nullopt,
                           {{"X-Lumaro-Key", token}}).status,
            200);
  const auto review = owner.send(http::verb::get, torino + "/integration/price-reviews/pending");
  // The demo review belongs to Torino and holds three items, while Milano, which has the token and
  // the document, has none waiting.
  EXPECT_EQ(review["pending"].at("items").as_array().size(), 3u);
  EXPECT_TRUE(owner.send(http::verb::get, milano + "/integration/price-reviews/pending")["pending"].is_null());
  const auto documents = owner.send(http::verb::get, milano + "/documents")["documents"].as_array();
  ASSERT_EQ(documents.size(), 1u);
  const auto file = owner.send(http::verb::get, milano + "/documents/" +
                                                    std::string(documents[0].at("id").as_string()) + "/file");
  EXPECT_TRUE(file.text.starts_with("%PDF-1.4"));
}

TEST_F(IntegrationTest, TheOpenApiDocumentIsServedAndNamesEveryRoute) {
  // Sends neither a session nor a token, so the document must be readable by anyone.
  Client anyone(service.port());
  const auto answer = anyone.sendTo(http::verb::get, "/v1/integration/openapi.yaml", std::nullopt, {});
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.headers.at("Content-Type"), "application/yaml; charset=utf-8");
  EXPECT_TRUE(answer.text.starts_with("openapi: 3.0.3\n"));
  // The paths end in a colon so that they match as YAML keys and not as mentions in a description.
  // The last two entries check that both ways of sending the token are documented.
  for (const char* route : {"/v1/integration/stores/{storeId}/catalog:", "/v1/integration/stores/{storeId}/prices:",
                            "/v1/integration/stores/{storeId}/products/{ean}:", "/v1/integration/stores/{storeId}/health:",
                            "X-Lumaro-Key", "scheme: bearer"}) {
    EXPECT_NE(answer.text.find(route), std::string::npos) << route;
  }
}

}  // namespace
}  // namespace lumaro::server
