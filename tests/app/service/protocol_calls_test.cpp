// Every call family against the scripted responder: what is sent, what is
// read of the answer, and the statuses that change a failure's meaning.
#include <QNetworkAccessManager>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "app/service/account_api.h"
#include "app/service/design_previews.h"
#include "app/service/documents_api.h"
#include "app/service/integration_api.h"
#include "app/service/media_api.h"
#include "app/service/places_api.h"
#include "app/service/station_api.h"
#include "app/service/store_api.h"
#include "app/service/store_event_stream.h"
#include "core/protocol/store_errors.h"
#include "core/protocol/user_error.h"
#include "core/store/migrate_snapshot.h"
#include "core/store/store_ops.h"
#include "fake_secret_store.h"
#include "support/await_task.h"
#include "support/scripted_http_responder.h"

namespace lumaro::app::service {
namespace {

namespace json = boost::json;
using testing::awaitTask;
using testing::ScriptedAnswer;

// The text is copied into the answer's QByteArray, so callers may pass the c_str() of a temporary
// string.
ScriptedAnswer ok(const char* body) { return {200, "application/json", body}; }

// Puts the real client and token store between the call functions and a scripted responder, so a
// test sees the request as it left and the result as the program reads it. As the members are
// built in order, each one follows those it is given.
class ProtocolCallsTest : public ::testing::Test {
 protected:
  testing::ScriptedHttpResponder responder;
  testing::FakeSecretStore secrets;
  ApiTokenStore tokens{secrets, [](const QString&) {}};
  QNetworkAccessManager network;
  ApiClient api{network, QUrl(responder.baseUrl().toString() + "/api"), tokens};

  // Writes to the secret store directly, with no sign-in request that would add to the recorded
  // ones. It works after the client is built, because the token is read afresh for each call.
  void givenSignedIn() { secrets.secrets.insert(TOKEN_KEY, "tok-1"); }
  // Needs at least one recorded request. The reference points into the responder's list, so use it
  // before the next call is made.
  const testing::RecordedRequest& lastRequest() { return responder.requests().last(); }
  // Throws when the last request had no body, since empty text is not JSON. Tests for requests
  // without a body look at lastRequest().body instead.
  json::value lastBody() { return json::parse(lastRequest().body.toStdString()); }

  // Runs a call that must fail and hands back its error by value, so that it outlives the handler.
  // Name the error type and let T be deduced, as in failure<protocol::UserError>(apiLoadStore(api,
  // "s1")). An exception of another type passes through and fails the test with its own message.
  template <typename Error, typename T>
  Error failure(QCoro::Task<T> task) {
    try {
      awaitTask(std::move(task));
    } catch (const Error& error) {
      return error;
    }
    // Reached only when the call succeeded. It stands outside the try block, so even a wide Error
    // type could not catch it and take it for the expected failure.
    throw std::runtime_error("the call did not fail with the expected error");
  }
};

// ---- account -------------------------------------------------------------------------------

TEST_F(ProtocolCallsTest, LoginStoresTheTokenAndReadsTheUser) {
  responder.answer("/api/auth/login", ok(R"({"token":"tok-new","user":{"id":"u1","username":"anna"}})"));
  const auto user = awaitTask(apiLogin(api, "anna", "segreta"));
  EXPECT_EQ(user.id, "u1");
  EXPECT_EQ(secrets.secrets.value(TOKEN_KEY), "tok-new");
  EXPECT_EQ(lastRequest().method, "POST");
  EXPECT_EQ(lastBody(), json::parse(R"({"username":"anna","password":"segreta"})"));
}

TEST_F(ProtocolCallsTest, ASignInAnswerWithoutTokenFailsAndStoresNothing) {
  // The status is 200, but a sign-in without a token is of no use, so the call must throw. With no
  // error text in the answer, the message falls back to status and path.
  responder.answer("/api/auth/register", ok(R"({"user":{"id":"u1"}})"));
  const auto error = failure<protocol::ApiError>(apiRegister(api, "pw", "Anna", "333", "Centro"));
  EXPECT_STREQ(error.what(), "API 200: /auth/register");
  EXPECT_FALSE(secrets.secrets.contains(TOKEN_KEY));
  EXPECT_EQ(lastBody(), json::parse(R"({"password":"pw","name":"Anna","phone":"333","storeName":"Centro"})"));
}

TEST_F(ProtocolCallsTest, GetMeReadsUserStoresStatsAndHeader) {
  givenSignedIn();
  // The syncCount is text where a number belongs. The stats must then read as the default ones,
  // without failing the whole call.
  responder.answer("/api/me", ok(R"({"user":{"id":"u1","storeIds":["s1"]},
    "stores":[{"id":"s1","name":"Centro","isActive":true}],"hubStats":{"syncCount":"x"},
    "store":{"storeName":"Centro","storePlan":"Piano terra"}})"));
  const auto me = awaitTask(apiGetMe(api));
  EXPECT_EQ(me.user.storeIds, std::vector<std::string>{"s1"});
  ASSERT_EQ(me.stores.size(), 1u);
  EXPECT_EQ(me.stores[0].name, "Centro");
  EXPECT_EQ(me.hubStats, protocol::HubStats{});
  ASSERT_TRUE(me.store);
  EXPECT_EQ(me.store->storePlan, "Piano terra");
  EXPECT_EQ(lastRequest().headers.value("authorization"), "Bearer tok-1");

  // A new answer for the same path takes the place of the old one. This one has only the user, so
  // the other members must come out empty.
  responder.answer("/api/me", ok(R"({"user":{"id":"u1"}})"));
  const auto bare = awaitTask(apiGetMe(api));
  EXPECT_TRUE(bare.stores.empty());
  EXPECT_FALSE(bare.store);
}

TEST_F(ProtocolCallsTest, ProfilePasswordAndDeletionRequests) {
  givenSignedIn();
  responder.answer("/api/me", ok(R"({"user":{"id":"u1","name":"Anna B"}})"));
  // With no avatar given, the member is left out of the request and not sent as null; the second
  // call shows it present.
  EXPECT_EQ(awaitTask(apiUpdateMe(api, {"Anna B", std::nullopt})).name, "Anna B");
  EXPECT_EQ(lastRequest().method, "PATCH");
  EXPECT_EQ(lastBody(), json::parse(R"({"name":"Anna B"})"));
  awaitTask(apiUpdateMe(api, {"Anna B", QString("https://cdn/a.jpg")}));
  EXPECT_EQ(lastBody(), json::parse(R"({"name":"Anna B","avatarUrl":"https://cdn/a.jpg"})"));

  responder.answer("/api/me/password", ok(R"({"token":"tok-2"})"));
  awaitTask(apiChangePassword(api, "old", "new"));
  // A password change answers with a new token, which must replace "tok-1" in the store, or later
  // calls would go out with the old one.
  EXPECT_EQ(secrets.secrets.value(TOKEN_KEY), "tok-2");
  EXPECT_EQ(lastBody(), json::parse(R"({"currentPassword":"old","newPassword":"new"})"));

  responder.answer("/api/me", {204, "application/json", ""});
  // The body is handed over as ready JSON text and must arrive unchanged, with its content type,
  // although the method is DELETE.
  awaitTask(apiDeleteMe(api, R"({"confirm":true})"));
  EXPECT_EQ(lastRequest().method, "DELETE");
  EXPECT_EQ(lastRequest().headers.value("content-type"), "application/json");
  EXPECT_EQ(lastBody(), json::parse(R"({"confirm":true})"));
}

// ---- stores, snapshots and operations ------------------------------------------------------

constexpr char SNAPSHOT[] = R"({"storeId":"s1","storeName":"Centro","plan":{"gondolas":[]}})";

TEST_F(ProtocolCallsTest, LoadStoreMigratesTheSnapshotAndReadsRevisionAndMeta) {
  // The revision is the number 7 in the answer and the text "7" in the result: revisions are kept
  // as strings throughout.
  responder.answer("/api/stores/s1", ok((std::string(R"({"snapshot":)") + SNAPSHOT +
                                         R"(,"snapshotRevision":7,"storeMeta":{"hasBaseStation":true,"stationRadio":"online"}})")
                                            .c_str()));
  const auto loaded = awaitTask(apiLoadStore(api, "s1"));
  EXPECT_EQ(loaded.snapshot.storeId, "s1");
  EXPECT_EQ(loaded.snapshotRevision, "7");
  ASSERT_TRUE(loaded.storeMeta);
  EXPECT_TRUE(loaded.storeMeta->hasBaseStation);

  // Three ways to have no usable snapshot: one without a storeId, none at all, and an answer that
  // is just null. All are valid JSON, so it is the snapshot check that refuses them, with one
  // message for the user.
  for (const char* body : {R"({"snapshot":{"plan":{}}})", R"({"snapshotRevision":"3"})", "null"}) {
    responder.answer("/api/stores/s1", ok(body));
    const auto error = failure<protocol::UserError>(apiLoadStore(api, "s1"));
    EXPECT_STREQ(error.what(), "Snapshot negozio non valido") << body;
  }
}

// Dereferences the result unchecked, which holds as long as SNAPSHOT is a text that
// migrateSnapshot accepts. Change that constant with care, as several tests build on it.
lumaro::store::StoreSnapshot givenSnapshot() { return *lumaro::store::migrateSnapshot(json::parse(SNAPSHOT), 0); }

TEST_F(ProtocolCallsTest, SaveStoreSendsTheWireFormAndOmitsAnUnknownRevision) {
  responder.answer("/api/stores/s1", ok(R"({"snapshot":"garbage","snapshotRevision":"8"})"));
  const auto saved = awaitTask(apiSaveStore(api, "s1", givenSnapshot(), std::nullopt));
  EXPECT_EQ(saved.snapshot.storeId, "s1");  // the answer's snapshot did not migrate: the sent one stays
  EXPECT_EQ(saved.snapshotRevision, "8");
  EXPECT_EQ(lastRequest().method, "PUT");
  const auto body = lastBody().as_object();
  // With no known revision the member must be absent, not null. The second save passes "41" and
  // finds it in the body as text.
  EXPECT_FALSE(body.contains("expectedRevision"));
  // SNAPSHOT has no "categories", so finding it here shows that the migrated snapshot was written
  // out in full and not echoed from the source text.
  EXPECT_TRUE(body.at("snapshot").as_object().contains("categories"));

  awaitTask(apiSaveStore(api, "s1", givenSnapshot(), std::string("41")));
  EXPECT_EQ(lastBody().at("expectedRevision"), json::value("41"));
}

TEST_F(ProtocolCallsTest, SaveConflictCarriesTheServicesRevisionAsText) {
  // The service sends 42 as a number; the error must give it as the text "42", the form in which a
  // later save would send it back.
  responder.answer("/api/stores/s1", {409, "application/json", R"({"error":"Revisione superata","currentRevision":42})"});
  const auto conflict = failure<protocol::SnapshotConflictError>(apiSaveStore(api, "s1", givenSnapshot(), "41"));
  EXPECT_STREQ(conflict.what(), "Revisione superata");
  EXPECT_EQ(conflict.currentRevision(), "42");
}

TEST_F(ProtocolCallsTest, StoreOpsAnswerAndFailureTable) {
  const json::array ops{json::parse(R"({"kind":"patchProduct","productId":"p1"})")};
  // The first answer is the success case. As no revision is passed, the body checked below holds
  // "ops" and nothing else.
  responder.answer("/api/stores/s1/ops", ok(R"({"revision":"9","applied":[{"result":{"added":1}}]})"));
  const auto answer = awaitTask(apiStoreOps(api, "s1", ops, std::nullopt));
  EXPECT_EQ(answer.revision, "9");
  EXPECT_EQ(json::value(answer.applied), json::parse(R"([{"result":{"added":1}}])"));
  EXPECT_EQ(lastBody(), json::parse(R"({"ops":[{"kind":"patchProduct","productId":"p1"}]})"));

  // A batch's 409 is its own error, not a whole save's conflict.
  enum class Expect { conflict, rejected, unavailable, plain };
  // Pairs each answer with the kind of error it must become. Both 422 and 400 mean rejected. A 404
  // means that the service has no such call, and so does a 500 whose text is "Not Found", even
  // with stray spaces around and between the words. Another 500 stays a plain ApiError.
  const struct {
    ScriptedAnswer answer;
    Expect expect;
  } cases[] = {
      {{409, "application/json", R"({"error":"Conflitto","currentRevision":"12"})"}, Expect::conflict},
      {{422, "application/json", R"({"error":"Operazioni non valide","errors":[{"index":0}]})"}, Expect::rejected},
      {{400, "application/json", R"({"error":"Richiesta errata"})"}, Expect::rejected},
      {{404, "text/plain", ""}, Expect::unavailable},
      {{500, "application/json", R"({"error":" Not  Found "})"}, Expect::unavailable},
      {{500, "application/json", R"({"error":"Errore interno"})"}, Expect::plain},
  };
  // The handlers run from special to general. ApiError has to come last, since the first handler
  // that fits is taken, and a more specific error derived from it would otherwise end there.
  for (const auto& c : cases) {
    responder.answer("/api/stores/s1/ops", c.answer);
    try {
      awaitTask(apiStoreOps(api, "s1", ops, std::string("11")));
      // Without this line a call that wrongly succeeded would pass unnoticed, as no handler would
      // run.
      ADD_FAILURE() << "no failure for " << c.answer.body.toStdString();
    } catch (const protocol::StoreOpsConflictError& error) {
      EXPECT_EQ(c.expect, Expect::conflict);
      EXPECT_EQ(error.currentRevision(), "12");
    } catch (const protocol::StoreOpsRejectedError& error) {
      EXPECT_EQ(c.expect, Expect::rejected);
      EXPECT_EQ(error.status(), c.answer.status);
    } catch (const protocol::StoreOpsUnavailableError&) {
      EXPECT_EQ(c.expect, Expect::unavailable) << c.answer.body.toStdString();
    } catch (const protocol::ApiError& error) {
      EXPECT_EQ(c.expect, Expect::plain);
      EXPECT_STREQ(error.what(), "Errore interno");
    }
  }
  responder.answer("/api/stores/s1/ops", {422, "application/json", R"({"error":"No","errors":[{"index":0}]})"});
  const auto rejected = failure<protocol::StoreOpsRejectedError>(apiStoreOps(api, "s1", ops, std::nullopt));
  // The service's list of faulty operations must reach the caller as sent, so that it can tell
  // which ones were refused.
  EXPECT_EQ(json::value(rejected.errors()), json::parse(R"([{"index":0}])"));
}

TEST_F(ProtocolCallsTest, StoreProfilePatchSendsNullsAndOwnerOnlyMembers) {
  responder.answer("/api/stores/s1/profile", ok(R"({"store":{"id":"s1","name":"Nuovo","isActive":true}})"));
  // By position: name, address, city, lat, lng, storeKind, isActive, storeAvatarUrl. Empty values
  // among address, city, lat and lng go out as null, which clears them, while an empty isActive or
  // storeAvatarUrl is left out, as the expected body below shows.
  StoreProfilePatch patch{"Nuovo", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "super", std::nullopt,
                          std::nullopt};
  const auto store = awaitTask(apiPatchStoreProfile(api, "s1", patch));
  EXPECT_EQ(store, (protocol::StoreProfile{"s1", "Nuovo", "", std::nullopt, "", std::nullopt, std::nullopt,
                                           std::nullopt, std::nullopt, true}));
  EXPECT_EQ(lastBody(), json::parse(R"({"name":"Nuovo","address":null,"city":null,"lat":null,"lng":null,
    "storeKind":"super"})"));
  patch = {"Nuovo", QString("Via Roma 1"), QString("Torino"), 45.0, 7.5, "super", true, QString("https://cdn/l.jpg")};
  // Boost.JSON holds 45 and 45.0 as different kinds that do not compare equal, so the check below
  // would notice if the latitude were written as a floating-point number.
  awaitTask(apiPatchStoreProfile(api, "s1", patch));
  // A whole number goes out as one ("45"), as every JSON the program writes.
  EXPECT_EQ(lastBody(), json::parse(R"({"name":"Nuovo","address":"Via Roma 1","city":"Torino","lat":45,"lng":7.5,
    "storeKind":"super","isActive":true,"storeAvatarUrl":"https://cdn/l.jpg"})"));
}

TEST_F(ProtocolCallsTest, IdsFromOutsideStayInsideTheirPathSegment) {
  // The slash in "../me" must be sent as %2F. Left as it is, the path would read
  // /api/stores/../me/ops, which resolves to /api/me/ops, a different resource.
  responder.answer("/api/stores/..%2Fme/ops", ok(R"({"revision":"1"})"));
  awaitTask(apiStoreOps(api, "../me", {}, std::nullopt));
  EXPECT_EQ(lastRequest().path, "/api/stores/..%2Fme/ops");
}

// A revision is an integer of any size, and a number keeps every digit.
TEST_F(ProtocolCallsTest, NumericRevisionsKeepEveryDigit) {
  // Thirty digits, well beyond a 64-bit integer, which ends at 20, and beyond a double, which
  // keeps about 17. Any detour through a number type would change the text.
  const std::string big = "123456789012345678901234567890";
  // The revision is inserted without quotes, so the parser meets a JSON number and not a string.
  const auto snapshotAnswer = [&](const std::string& revision) {
    return ok((std::string(R"({"snapshot":)") + SNAPSHOT + R"(,"snapshotRevision":)" + revision + "}").c_str());
  };
  // GET and PUT share this path, so each answer is scripted for its method. The digits 1 and 2
  // added to later answers make each one differ from the revision that was sent, so an echo of the
  // request could not pass.
  responder.answer("GET", "/api/stores/s1", snapshotAnswer(big));
  EXPECT_EQ(awaitTask(apiLoadStore(api, "s1")).snapshotRevision, big);
  responder.answer("PUT", "/api/stores/s1", snapshotAnswer(big + "1"));
  EXPECT_EQ(awaitTask(apiSaveStore(api, "s1", givenSnapshot(), big)).snapshotRevision, big + "1");
  responder.answer("/api/stores/s1/ops", ok((R"({"revision":)" + big + "2}").c_str()));
  EXPECT_EQ(awaitTask(apiStoreOps(api, "s1", {}, big)).revision, big + "2");

  responder.answer("PUT", "/api/stores/s1",
                   {409, "application/json", QByteArray::fromStdString(R"({"error":"Superata","currentRevision":)" + big + "}")});
  // The same holds for the revision inside a 409, for a whole save here and for a batch of
  // operations below.
  EXPECT_EQ(failure<protocol::SnapshotConflictError>(apiSaveStore(api, "s1", givenSnapshot(), "1")).currentRevision(),
            big);
  responder.answer("/api/stores/s1/ops",
                   {409, "application/json", QByteArray::fromStdString(R"({"error":"Superata","currentRevision":)" + big + "}")});
  EXPECT_EQ(failure<protocol::StoreOpsConflictError>(apiStoreOps(api, "s1", {}, "1")).currentRevision(), big);
}

// Design templates are kept as received, however deep a designer nests them.
TEST_F(ProtocolCallsTest, ADeepDesignTemplateIsLoadedAndKeptAsReceived) {
  std::string layout = "0";
  // Each turn adds an object and an array, so 100 turns nest 200 levels deep, far more than the 32
  // that Boost.JSON allows by default.
  for (int level = 0; level < 100; ++level) layout = R"({"children":[)" + layout + "]}";
  const auto templateText = R"({"id":"d1","name":"Profonda","layout":)" + layout + "}";
  const auto answer = std::string(R"({"snapshot":{"storeId":"s1","plan":{"gondolas":[]},"designTemplates":[)") +
                      templateText + R"(]},"snapshotRevision":"3"})";
  responder.answer("/api/stores/s1", ok(answer.c_str()));
  const auto loaded = awaitTask(apiLoadStore(api, "s1"));
  ASSERT_EQ(loaded.snapshot.designTemplates->size(), 1u);
  // The expected value needs a raised limit too, or this parse itself would throw.
  EXPECT_EQ(loaded.snapshot.designTemplates->front(), json::parse(templateText, {}, {.max_depth = 1000}));
  EXPECT_EQ(loaded.snapshotRevision, "3");

  // Beyond what a snapshot may hold, the answer is refused as any unreadable one.
  std::string hostile = "0";
  // These 300 arrays lie inside the snapshot's own levels. The parser gives up on them, so the
  // message is the one for text that is not JSON, and the load fails without a crash.
  for (int level = 0; level < 300; ++level) hostile = "[" + hostile + "]";
  responder.answer("/api/stores/s1", ok((R"({"snapshot":{"storeId":"s1","plan":{},"designTemplates":[)" + hostile +
                                         R"(]}})").c_str()));
  EXPECT_STREQ(failure<protocol::ApiError>(apiLoadStore(api, "s1")).what(), "API risposta non JSON su /stores/s1.");
}

// Every call again, against the other forms a service may answer in: numbers
// for revisions, optional members left out, 204 with no body for answers the
// client does not read, and an event stream without keep-alives.
TEST_F(ProtocolCallsTest, EveryCallReadsTheOtherFormsTheProtocolAllows) {
  givenSignedIn();
  // Used for the calls whose answer the client does not read: an empty 204 must count as success
  // there.
  const ScriptedAnswer noContent{204, "application/json", ""};

  // Account: optional members missing.
  responder.answer("/api/auth/login", ok(R"({"token":"tok-2","user":{"id":"u1","username":"anna"}})"));
  const auto user = awaitTask(apiLogin(api, "anna", "pw"));
  EXPECT_EQ(user.avatarUrl, std::nullopt);
  // The answer names no role, and a user without one counts as an owner.
  EXPECT_TRUE(user.isOwner());
  EXPECT_TRUE(user.storeIds.empty());
  responder.answer("/api/auth/register", {201, "application/json", R"({"token":"tok-3","user":{"id":"u2"}})"});
  EXPECT_EQ(awaitTask(apiRegister(api, "pw", "Anna", "333", "")).id, "u2");
  // From here on /api/me has three scripted answers side by side, told apart by GET, PATCH and
  // DELETE.
  responder.answer("GET", "/api/me", ok(R"({"user":{"id":"u1"},"stores":[{"id":"s1","name":"Centro"}]})"));
  const auto me = awaitTask(apiGetMe(api));
  ASSERT_EQ(me.stores.size(), 1u);
  EXPECT_EQ(me.stores[0].tagCount, 0);
  EXPECT_EQ(me.stores[0].lat, std::nullopt);
  // A store that does not say it is active is read as inactive, just as a missing tagCount is read
  // as 0.
  EXPECT_FALSE(me.stores[0].isActive);
  EXPECT_EQ(me.hubStats, protocol::HubStats{});
  responder.answer("PATCH", "/api/me", ok(R"({"user":{"id":"u1","name":"Anna"}})"));
  EXPECT_EQ(awaitTask(apiUpdateMe(api, {"Anna", std::nullopt})).name, "Anna");
  responder.answer("DELETE", "/api/me", noContent);
  awaitTask(apiDeleteMe(api, "{}"));
  responder.answer("/api/me/password", ok(R"({"token":"tok-4"})"));
  awaitTask(apiChangePassword(api, "a", "b"));
  EXPECT_EQ(secrets.secrets.value(TOKEN_KEY), "tok-4");

  // Stores: numeric revisions, no storeMeta, no answer snapshot, no `applied`.
  responder.answer("GET", "/api/stores/s1", ok((std::string(R"({"snapshot":)") + SNAPSHOT + R"(,"snapshotRevision":5})").c_str()));
  const auto loaded = awaitTask(apiLoadStore(api, "s1"));
  EXPECT_EQ(loaded.snapshotRevision, "5");
  EXPECT_EQ(loaded.storeMeta, std::nullopt);
  responder.answer("PUT", "/api/stores/s1", ok(R"({"snapshotRevision":6})"));
  // Feeds the loaded snapshot and revision straight into the save, as a client would. The answer
  // has no snapshot, so the result keeps the one that was sent.
  const auto saved = awaitTask(apiSaveStore(api, "s1", loaded.snapshot, loaded.snapshotRevision));
  EXPECT_EQ(saved.snapshotRevision, "6");
  EXPECT_EQ(saved.snapshot.storeId, "s1");
  responder.answer("/api/stores/s1/ops", ok(R"({"revision":7})"));
  const auto batch = awaitTask(apiStoreOps(api, "s1", {}, "6"));
  EXPECT_EQ(batch.revision, "7");
  EXPECT_TRUE(batch.applied.empty());
  responder.answer("/api/stores/s1/profile", ok(R"({"store":{"id":"s1","name":"Centro","lat":"45.1","lng":null}})"));
  const auto profile = awaitTask(apiPatchStoreProfile(api, "s1", {"Centro", {}, {}, {}, {}, "market", {}, {}}));
  // The latitude came as the text "45.1" and must be read as a number; the null longitude must not
  // make the call fail.
  EXPECT_EQ(profile.lat, 45.1);
  EXPECT_EQ(profile.storeKind, "");  // read leniently: the store form shows it as "market"

  // Label writes: a job with no optional members; a cancel answered 204.
  responder.answer("/api/stores/s1/publish-station", {201, "application/json", R"({"jobId":"j1"})"});
  EXPECT_EQ(awaitTask(apiPublishStation(api, "s1")), "j1");
  responder.answer("/api/stores/s1/publish-station/j1", ok(R"({"jobId":"j1","status":"done"})"));
  const auto job = awaitTask(apiGetStationJob(api, "s1", "j1"));
  EXPECT_EQ(job.queued, std::nullopt);
  EXPECT_TRUE(job.failures.empty());
  EXPECT_EQ(job.error, std::nullopt);
  responder.answer("/api/stores/s1/publish-station/j1/cancel", noContent);
  awaitTask(apiCancelStationJob(api, "s1", "j1"));

  // Integration: no times, no pending member, answers 204.
  const QByteArray base = "/api/stores/s1/integration";
  responder.answer(base, ok(R"({"hasToken":true})"));
  // The answer has only hasToken; the missing time must come out as no value and not as a default
  // date.
  EXPECT_EQ(awaitTask(apiGetStoreIntegration(api, "s1")).createdAt, std::nullopt);
  responder.answer(base + "/price-reviews/pending", ok("{}"));
  // An answer without the "pending" member means that nothing waits for review, the same as an
  // explicit null, which a later test covers.
  EXPECT_EQ(awaitTask(apiGetIntegrationPriceReviewPending(api, "s1")), std::nullopt);
  responder.answer(base + "/price-reviews/approve", noContent);
  awaitTask(apiApproveIntegrationPriceReview(api, "s1", "r1", {"p1"}));
  responder.answer(base + "/price-reviews/reject", noContent);
  awaitTask(apiRejectIntegrationPriceReview(api, "s1", "r1"));
  responder.answer("DELETE", base + "/token", noContent);
  // With no body to read, the result is the default status, equal to one that reports no token.
  EXPECT_EQ(awaitTask(apiRevokeStoreIntegrationToken(api, "s1")), protocol::IntegrationStatus{});

  // Documents: no list member; a deletion answered 204.
  responder.answer("GET", "/api/stores/s1/documents", ok("{}"));
  EXPECT_TRUE(awaitTask(apiListStoreDocuments(api, "s1")).empty());
  responder.answer("DELETE", "/api/stores/s1/documents/d1", noContent);
  awaitTask(apiDeleteStoreDocument(api, "s1", "d1"));

  // Places: coordinates as text.
  responder.answer("/api/places/details", ok(R"({"place":{"formattedAddress":"Via Po 1, Torino","lat":"45.07","lng":"7.69"}})"));
  const auto place = awaitTask(apiPlaceDetails(api, "p1", "tok"));
  EXPECT_EQ(place.lat, 45.07);
  EXPECT_EQ(place.city, "");

  // The event stream: no keep-alive, no closing blank line, a numeric
  // revision left out as the protocol says; then a stream closed quietly.
  responder.answer("/api/stores/s1/events",
                   {200, "text/event-stream",
                    "event: store_revision\ndata: {\"storeId\":\"s1\",\"revision\":8,\"actorUserId\":\"u2\","
                    "\"productIds\":[],\"kinds\":[]}\n\n"
                    "event: store_revision\ndata: {\"storeId\":\"s1\",\"revision\":\"9\",\"actorUserId\":\"u2\","
                    "\"productIds\":[],\"kinds\":[\"put\"]}"});
  // Of the two scripted events only the second may arrive. The first has the revision as the bare
  // number 8 and is dropped. The second has it as text and must be delivered although the stream
  // ends without the blank line that normally closes an event.
  std::vector<protocol::StoreLiveEvent> events;
  CancelToken cancel;
  const auto collect = [&events](const protocol::StoreLiveEvent& event) { events.push_back(event); };
  // The token is never fired here: the call returns because the responder has finished its answer,
  // and a stream that ends this way is not an error.
  awaitTask(openStoreEvents(api, network, "s1", lumaro::store::isStoreLiveKind, collect, cancel));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].revision, "9");
  responder.answer("/api/stores/s1/events", {200, "text/event-stream", ""});
  awaitTask(openStoreEvents(api, network, "s1", lumaro::store::isStoreLiveKind, collect, cancel));
  // The empty stream added nothing; the one event is still that of the first stream.
  EXPECT_EQ(events.size(), 1u);
}

// ---- label writes, integration, documents --------------------------------------------------

TEST_F(ProtocolCallsTest, StationJobCalls) {
  responder.answer("/api/stores/s1/publish-station", ok(R"({"jobId":"j1"})"));
  EXPECT_EQ(awaitTask(apiPublishStation(api, "s1")), "j1");
  // The call has nothing to say but still sends an empty JSON object, unlike the token calls
  // below, which send no body.
  EXPECT_EQ(lastBody(), json::object());
  responder.answer("/api/stores/s1/publish-station/j1", ok(R"({"jobId":"j1","status":"running","phase":"warming"})"));
  EXPECT_EQ(awaitTask(apiGetStationJob(api, "s1", "j1")).phase, "warming");
  responder.answer("/api/stores/s1/publish-station/j1/cancel", ok("{}"));
  awaitTask(apiCancelStationJob(api, "s1", "j1"));
  EXPECT_EQ(lastRequest().method, "POST");
  EXPECT_EQ(lastBody(), json::object());
}

TEST_F(ProtocolCallsTest, IntegrationTokenAndPriceReviewCalls) {
  const QByteArray base = "/api/stores/s1/integration";
  responder.answer(base, ok(R"({"hasToken":false})"));
  EXPECT_FALSE(awaitTask(apiGetStoreIntegration(api, "s1")).hasToken);
  responder.answer(base + "/token", ok(R"({"hasToken":true,"tokenPrefix":"lum_1","token":"lum_123"})"));
  EXPECT_EQ(awaitTask(apiCreateStoreIntegrationToken(api, "s1")).token, "lum_123");
  // Without a body there must be no content type either.
  EXPECT_TRUE(lastRequest().body.isEmpty());
  EXPECT_FALSE(lastRequest().headers.contains("content-type"));
  // This answer is scripted without a method, so it serves the DELETE that revokes just as the one
  // before served the creation on the same path.
  responder.answer(base + "/token", ok(R"({"hasToken":false})"));
  EXPECT_FALSE(awaitTask(apiRevokeStoreIntegrationToken(api, "s1")).hasToken);
  EXPECT_EQ(lastRequest().method, "DELETE");
  responder.answer(base + "/token/rotate", ok(R"({"hasToken":true,"token":"lum_456"})"));
  EXPECT_EQ(awaitTask(apiRotateStoreIntegrationToken(api, "s1")).token, "lum_456");
  responder.answer(base + "/token/reveal", ok(R"({"token":"lum_456"})"));
  EXPECT_EQ(awaitTask(apiRevealStoreIntegrationToken(api, "s1")), "lum_456");

  responder.answer(base + "/price-reviews/pending", ok(R"({"pending":null})"));
  EXPECT_EQ(awaitTask(apiGetIntegrationPriceReviewPending(api, "s1")), std::nullopt);
  responder.answer(base + "/price-reviews/pending", ok(R"({"pending":{"reviewId":"r1","items":[]}})"));
  // The optional is dereferenced unchecked: if no review were read, this line would be undefined
  // behaviour and not a clean test failure.
  EXPECT_EQ(awaitTask(apiGetIntegrationPriceReviewPending(api, "s1"))->reviewId, "r1");

  responder.answer(base + "/price-reviews/approve", ok("{}"));
  awaitTask(apiApproveIntegrationPriceReview(api, "s1", "r1", {}));
  // An empty list of products leaves "productIds" out, so the service receives the review's id
  // alone. With p1 and p2 given, the member is present.
  EXPECT_EQ(lastBody(), json::parse(R"({"reviewId":"r1"})"));
  awaitTask(apiApproveIntegrationPriceReview(api, "s1", "r1", {"p1", "p2"}));
  EXPECT_EQ(lastBody(), json::parse(R"({"reviewId":"r1","productIds":["p1","p2"]})"));
  responder.answer(base + "/price-reviews/reject", ok("{}"));
  awaitTask(apiRejectIntegrationPriceReview(api, "s1", "r1"));
  EXPECT_EQ(lastBody(), json::parse(R"({"reviewId":"r1"})"));
}

TEST_F(ProtocolCallsTest, DocumentCalls) {
  responder.answer("/api/stores/s1/documents", ok(R"({"documents":[{"id":"d1","fileName":"a.pdf"}]})"));
  EXPECT_EQ(awaitTask(apiListStoreDocuments(api, "s1")).at(0).fileName, "a.pdf");
  responder.answer("/api/stores/s1/documents", ok(R"({"document":{"id":"d2","fileName":"b.bin"}})"));
  // The empty content type is replaced by application/octet-stream. The three bytes 01 02 FF
  // become the four Base64 characters "AQL/", which also shows that the standard alphabet with "/"
  // is in use, not the URL form with "_". The length 3 is given because the data is binary.
  EXPECT_EQ(awaitTask(apiCreateStoreDocument(api, "s1", "b.bin", "", QByteArray("\x01\x02\xff", 3))).id, "d2");
  EXPECT_EQ(lastBody(), json::parse(R"({"fileName":"b.bin","contentType":"application/octet-stream",
    "fileBase64":"AQL/"})"));
  // A download gives the raw bytes with the content type from the answer, with no JSON around
  // them.
  responder.answer("/api/stores/s1/documents/d2/file", {200, "application/pdf", "%PDF"});
  const auto file = awaitTask(apiDownloadStoreDocument(api, "s1", "d2"));
  EXPECT_EQ(file.bytes, "%PDF");
  EXPECT_EQ(file.contentType, "application/pdf");
  responder.answer("/api/stores/s1/documents/d2", {204, "application/json", ""});
  awaitTask(apiDeleteStoreDocument(api, "s1", "d2"));
  EXPECT_EQ(lastRequest().method, "DELETE");
}

// ---- images --------------------------------------------------------------------------------

TEST_F(ProtocolCallsTest, ImageGoesToStorageWithoutTheBearerToken) {
  givenSignedIn();
  // The storage address points at the same responder but outside "/api", so both steps are
  // recorded in one list: first the request for an upload address, then the upload itself.
  const auto storage = responder.baseUrl().toString() + "/bucket/obj1";
  responder.answer("/api/media/presign",
                   ok(("{\"uploadUrl\":\"" + storage + "\",\"publicUrl\":\"https://cdn/obj1.jpg\"}").toUtf8()));
  responder.answer("/bucket/obj1", {200, "text/plain", ""});
  const auto url = awaitTask(uploadImage(api, network, MediaKind::product, QString("s1"), "JPEGDATA"));
  EXPECT_EQ(url, "https://cdn/obj1.jpg");
  ASSERT_EQ(responder.requests().size(), 2);
  // The announced length is that of the image data: "JPEGDATA" has 8 bytes.
  EXPECT_EQ(json::parse(responder.requests()[0].body.toStdString()),
            json::parse(R"({"kind":"product","storeId":"s1","contentType":"image/jpeg","contentLength":8})"));
  const auto& put = responder.requests()[1];
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.body, "JPEGDATA");
  EXPECT_EQ(put.headers.value("content-type"), "image/jpeg");
  // A user is signed in, so a token was there to be sent. It belongs to the service and must not
  // reach the storage host.
  EXPECT_FALSE(put.headers.contains("authorization"));

  // The user gets one fixed message whatever the storage answered; its status and the text
  // "denied" are not passed on.
  responder.answer("/bucket/obj1", {403, "text/plain", "denied"});
  EXPECT_STREQ(failure<protocol::UserError>(uploadImage(api, network, MediaKind::product, QString("s1"), "J")).what(),
               "Caricamento immagine fallito (storage)");
  // An upload address that is not a web address must end as a failed upload too, with the same
  // message, and must not write a file.
  responder.answer("/api/media/presign", ok(R"({"uploadUrl":"file:///tmp/lumaro-upload","publicUrl":"x"})"));
  EXPECT_STREQ(failure<protocol::UserError>(uploadImage(api, network, MediaKind::product, QString("s1"), "J")).what(),
               "Caricamento immagine fallito (storage)");
}

TEST_F(ProtocolCallsTest, ImageFallsBackToTheServiceOnlyWithoutObjectStorage) {
  responder.answer("/api/media/local", ok(R"({"publicUrl":"/media/local/1.jpg"})"));
  // The two answers that mean there is no object storage: a 503, whatever its text, and a 500
  // whose message says so, even with words in capitals. Only then does the image go to the service
  // itself.
  for (const auto& presign : {ScriptedAnswer{503, "application/json", R"({"error":"Servizio non disponibile"})"},
                              ScriptedAnswer{500, "application/json", R"({"error":"object storage NON configurato"})"}}) {
    responder.answer("/api/media/presign", presign);
    EXPECT_EQ(awaitTask(uploadImage(api, network, MediaKind::userAvatar, QString("s1"), "JPG")), "/media/local/1.jpg");
    // "JPG" becomes "SlBH" in Base64. The body has no storeId although "s1" was passed, because an
    // avatar belongs to the user and not to a store.
    EXPECT_EQ(lastBody(), json::parse(R"({"kind":"user_avatar","contentType":"image/jpeg","dataBase64":"SlBH"})"));
  }
  responder.answer("/api/media/presign", {401, "application/json", R"({"error":"Non autenticato"})"});
  EXPECT_STREQ(
      failure<protocol::ApiError>(uploadImage(api, network, MediaKind::storeAvatar, QString("s1"), "J")).what(),
      "Non autenticato");
  // The last request is still the presign one, so the 401 did not lead to an attempt at
  // /api/media/local, although an answer for it is scripted.
  EXPECT_EQ(lastRequest().path, "/api/media/presign");
}

// ---- places and design previews ------------------------------------------------------------

TEST_F(ProtocolCallsTest, PlacesQueriesAreFormEncoded) {
  responder.answer("/api/places/autocomplete", ok(R"({"suggestions":[{"placeId":"p1","mainText":"Via Roma"}]})"));
  const auto suggestions = awaitTask(apiPlacesAutocomplete(api, "via roma & c+1 è", "tok"));
  EXPECT_EQ(suggestions.at(0).placeId, "p1");
  // In form encoding a space becomes "+", so a real plus sign must go out as %2B and the ampersand
  // as %26, or the service would read a space and the start of another parameter. The letter è is
  // sent as its two UTF-8 bytes. The target includes the query, while answers are matched by path
  // alone.
  EXPECT_EQ(lastRequest().target, "/api/places/autocomplete?q=via+roma+%26+c%2B1+%C3%A8&sessionToken=tok");
  responder.answer("/api/places/autocomplete", ok("{}"));
  EXPECT_TRUE(awaitTask(apiPlacesAutocomplete(api, "x", "tok")).empty());
  responder.answer("/api/places/details", ok(R"({"place":{"city":"Torino","lat":45.07,"lng":7.68}})"));
  EXPECT_EQ(awaitTask(apiPlaceDetails(api, "p1", "tok")).city, "Torino");
  EXPECT_EQ(lastRequest().target, "/api/places/details?placeId=p1&sessionToken=tok");
  const auto token = newPlacesSessionToken();
  // A UUID without braces has 36 characters, in groups of 8-4-4-4-12. Index 14 opens the third
  // group and holds the version, and "4" marks a random one. Each call must give a new token.
  EXPECT_EQ(token.size(), 36);
  EXPECT_EQ(token[14], '4');
  EXPECT_NE(token, newPlacesSessionToken());
}

TEST_F(ProtocolCallsTest, DesignPreviewsAreCachedButFailuresAreNot) {
  DesignPreviewCache cache(api);
  const QByteArray path = "/api/stores/s1/design-templates/d1/preview";
  responder.answer(path, {500, "text/plain", "boom"});
  // A failed preview is reported as no value, not as an exception. It must not be remembered, or
  // the preview would stay missing after the service has recovered.
  EXPECT_EQ(awaitTask(cache.preview("s1", "d1")), std::nullopt);
  responder.answer(path, {200, "image/png", "PNG1"});
  EXPECT_EQ(awaitTask(cache.preview("s1", "d1"))->bytes, "PNG1");
  responder.answer(path, {200, "image/png", "PNG2"});
  // The responder now offers PNG2, so getting PNG1 again shows that the answer came from the
  // cache. The count below confirms it: three calls, two requests.
  EXPECT_EQ(awaitTask(cache.preview("s1", "d1"))->bytes, "PNG1");
  EXPECT_EQ(responder.requests().size(), 2);
  responder.answer("/api/stores/s2/design-templates/d1/preview", {200, "image/png", "OTHER"});
  // The same design id in another store is a different preview, so the store has to be part of the
  // cache key.
  EXPECT_EQ(awaitTask(cache.preview("s2", "d1"))->bytes, "OTHER");
}

}  // namespace
}  // namespace lumaro::app::service
