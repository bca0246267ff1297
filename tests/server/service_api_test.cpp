/*
 * Exercises the service's JSON API end to end: every test starts a real service on a temporary
 * directory and talks to it over HTTP. Most call givenDemoData() first, then sign in as "demo",
 * who owns five stores, or as "operatore", a member of two. Store ids are looked up by city
 * through /me. Writes replace a whole snapshot or patch a profile, and each one raises the store's
 * revision, which later reads, conditional saves and event streams are checked against. Refused
 * requests are followed in several tests by a read showing that nothing was stored.
 */
#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <chrono>
#include <future>
#include <set>

#include "core/hub/store_kinds.h"
#include "server/demo_seed.h"
#include "server/event_hub.h"
#include "server/service_data.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;

// Shared by the seeded accounts and the registered one, so signedIn() works for either demo user.
constexpr const char* PASSWORD = "segreto-demo-1";

class ServiceApi : public ::testing::Test {
 protected:
  // Must stay above the service: its path is needed to start it, and the directory must outlast it
  // on destruction.
  TempDir dir;
  std::unique_ptr<RunningService> service = std::make_unique<RunningService>(dir.path());

  // A failed ASSERT leaves only this helper, not the calling test. Seeding works once per
  // database, so a second call in one test would fail here.
  void givenDemoData() { ASSERT_TRUE(seedDemoData(service->app().data(), PASSWORD, 1'765'800'000'000)); }

  // ASSERT macros need a void function, so a failed login is only recorded and the client is
  // returned all the same.
  Client signedIn(const std::string& username) {
    Client client(service->port());
    const auto answer = client.login(username, PASSWORD);
    EXPECT_EQ(answer.status, 200) << answer.text;
    return client;
  }

  // The demo owner's stores by city.
  std::map<std::string, json::object> storesByCity(Client& client) {
    // Asks /me anew on each call, so callers see the state after their last write. Two stores in
    // one city would overwrite each other; the demo data has one per city.
    std::map<std::string, json::object> stores;
    const auto me = client.send(http::verb::get, "/me");
    for (const auto& store : me["stores"].as_array()) {
      stores[std::string(store.at("city").as_string())] = store.as_object();
    }
    return stores;
  }

  // An unknown city makes at() throw, which ends the test with a failure.
  std::string storeId(Client& client, const std::string& city) {
    return std::string(storesByCity(client).at(city).at("id").as_string());
  }

  // Returns a copy the test may edit and send back. The revision is written only if the caller
  // passes a pointer for it.
  json::object loadSnapshot(Client& client, const std::string& id, std::string* revision = nullptr) {
    auto answer = client.send(http::verb::get, "/stores/" + id);
    EXPECT_EQ(answer.status, 200) << answer.text;
    if (revision) *revision = answer.str("snapshotRevision");
    return answer["snapshot"].as_object();
  }
};

// ---- accounts ----

TEST_F(ServiceApi, RegisterSignInAndReadTheAccount) {
  Client client(service->port());
  const auto registered = client.send(
      http::verb::post, "/auth/register",
      json::value{{"password", PASSWORD}, {"name", "Anna Rossi"}, {"phone", "3331234567"}, {"storeName", "Bottega"}});
  ASSERT_EQ(registered.status, 201) << registered.text;
  // No username is sent at registration: the phone number becomes it, and the login below relies
  // on that.
  EXPECT_EQ(registered["user"].at("username"), "3331234567");
  EXPECT_EQ(registered["user"].at("accountRole"), "owner");
  ASSERT_EQ(registered["user"].at("storeIds").as_array().size(), 1u);

  EXPECT_EQ(client.login("3331234567", PASSWORD).status, 200);
  const auto me = client.send(http::verb::get, "/me");
  ASSERT_EQ(me.status, 200);
  const auto& store = me["stores"].as_array().at(0).as_object();
  EXPECT_EQ(store.at("name"), "Bottega");
  EXPECT_EQ(store.at("accessRole"), "owner");
  EXPECT_EQ(store.at("isActive"), true);
  EXPECT_EQ(store.at("storeKind"), "market");
  EXPECT_EQ(store.at("productCount"), 0);
  EXPECT_EQ(me["hubStats"].at("syncCount"), 0);
  EXPECT_TRUE(me["hubStats"].at("startedAt").is_string());

  // Only the phone is repeated; the other name and store name do not avoid the conflict.
  const auto again = client.send(
      http::verb::post, "/auth/register",
      json::value{{"password", PASSWORD}, {"name", "Altro"}, {"phone", "3331234567"}, {"storeName", "X"}});
  EXPECT_EQ(again.status, 409);

  const auto patched = client.send(http::verb::patch, "/me", json::value{{"name", "Anna Bianchi"}, {"avatarUrl", "https://x/a.jpg"}});
  EXPECT_EQ(patched["user"].at("name"), "Anna Bianchi");
  EXPECT_EQ(patched["user"].at("avatarUrl"), "https://x/a.jpg");

  EXPECT_EQ(client.send(http::verb::delete_, "/me", json::value(json::object{})).status, 200);
  // Deleting the account ends the token at once, and the credentials no longer sign in either.
  EXPECT_EQ(client.send(http::verb::get, "/me").status, 401);
  EXPECT_EQ(Client(service->port()).login("3331234567", PASSWORD).status, 401);
}

TEST_F(ServiceApi, RefusesBadCredentialsAndTokensInItalian) {
  givenDemoData();
  Client client(service->port());
  // A wrong password, an unknown user and empty fields get the same status and text, so the answer
  // does not tell which usernames exist.
  for (const auto& [username, password] : {std::pair{"demo", "sbagliata"}, std::pair{"nessuno", PASSWORD},
                                          std::pair{"", ""}}) {
    const auto answer = client.login(username, password);
    EXPECT_EQ(answer.status, 401) << username;
    EXPECT_EQ(answer.str("error"), "Nome utente o password non validi");
  }
  EXPECT_EQ(client.send(http::verb::get, "/me").str("error"), "Non autenticato");
  client.token = "0000";
  EXPECT_EQ(client.send(http::verb::get, "/me").status, 401);
  // The password was sent in the "nessuno" login above, so this shows that a refused login does
  // not write it to the log.
  EXPECT_EQ(service->log().find(PASSWORD), std::string::npos);
}

TEST_F(ServiceApi, PasswordChangeRevokesEveryTokenAndAnswersANewOne) {
  givenDemoData();
  auto first = signedIn("demo");
  auto second = signedIn("demo");
  // Both refusals, 400 for a short new password and 403 for a wrong current one, leave the token
  // valid: the successful change below is sent with it.
  const auto tooShort =
      first.send(http::verb::patch, "/me/password", json::value{{"currentPassword", PASSWORD}, {"newPassword", "corta"}});
  EXPECT_EQ(tooShort.status, 400);
  const auto wrong = first.send(http::verb::patch, "/me/password",
                                json::value{{"currentPassword", "sbagliata"}, {"newPassword", "nuova-password"}});
  EXPECT_EQ(wrong.status, 403);

  const auto changed = first.send(http::verb::patch, "/me/password",
                                  json::value{{"currentPassword", PASSWORD}, {"newPassword", "nuova-password"}});
  ASSERT_EQ(changed.status, 200) << changed.text;
  // Even the client that made the change loses its old token and must take the one from the
  // answer.
  EXPECT_EQ(first.send(http::verb::get, "/me").status, 401);
  EXPECT_EQ(second.send(http::verb::get, "/me").status, 401);
  first.token = changed.str("token");
  EXPECT_EQ(first.send(http::verb::get, "/me").status, 200);
  EXPECT_EQ(Client(service->port()).login("demo", PASSWORD).status, 401);
  EXPECT_EQ(Client(service->port()).login("demo", "nuova-password").status, 200);
}

// ---- demo data and access ----

TEST_F(ServiceApi, DemoDataIsSeededOnceWithOwnerAndMember) {
  givenDemoData();
  // The second call reports false and adds nothing: the store count below is still five.
  EXPECT_FALSE(seedDemoData(service->app().data(), PASSWORD, 1'765'800'000'000));

  auto owner = signedIn("demo");
  const auto stores = storesByCity(owner);
  ASSERT_EQ(stores.size(), 5u);
  int inactive = 0;
  for (const auto& [city, store] : stores) {
    // The comparison gives a bool that adds 0 or 1, so the loop counts the switched-off stores.
    inactive += store.at("isActive") == false;
    EXPECT_EQ(store.at("accessRole"), "owner");
    EXPECT_EQ(store.at("productCount"), 16);
    EXPECT_EQ(store.at("tagCount"), 16);
    EXPECT_TRUE(store.at("lat").is_double()) << city;
  }
  EXPECT_EQ(inactive, 1);
  const auto milano = owner.send(http::verb::get, "/stores/" + storeId(owner, "Milano"));
  // Comparing the serialized text also fixes the members' order and rules out extra ones.
  EXPECT_EQ(json::serialize(milano["storeMeta"]), R"({"hasBaseStation":true,"stationRadio":"online"})");
  EXPECT_EQ(milano["snapshot"].at("designTemplates").as_array().size(), 5u);
  EXPECT_EQ(milano["snapshot"].at("deviceProfiles").as_array().size(), 2u);
  EXPECT_EQ(milano["snapshot"].at("plan").at("gondolas").as_array().empty(), false);
  // Revisions travel as strings and a seeded store starts at "1"; later tests count from there.
  EXPECT_EQ(milano.str("snapshotRevision"), "1");

  auto member = signedIn("operatore");
  const auto me = member.send(http::verb::get, "/me");
  EXPECT_EQ(me["user"].at("accountRole"), "member");
  ASSERT_EQ(me["stores"].as_array().size(), 2u);
  for (const auto& store : me["stores"].as_array()) EXPECT_EQ(store.at("accessRole"), "member");
}

TEST_F(ServiceApi, RefusesStoresTheUserMayNotOpenWithoutRevealingThem) {
  givenDemoData();
  auto owner = signedIn("demo");
  auto member = signedIn("operatore");
  const auto bologna = storeId(owner, "Bologna");  // not one of the member's
  const auto milano = storeId(owner, "Milano");
  const std::string snapshotBody = R"({"snapshot":{"storeId":"x","plan":{}}})";
  struct Case {
    http::verb method;
    std::string target;
    std::optional<std::string> body;
  };
  // Four requests name a store of someone else, the last an id that no store has. All must get the
  // same 404 and text; a 403 for Bologna would show that it exists.
  for (const auto& c : {Case{http::verb::get, "/stores/" + bologna, {}}, Case{http::verb::put, "/stores/" + bologna, snapshotBody},
                        Case{http::verb::patch, "/stores/" + bologna + "/profile", R"({"name":"Mio"})"},
                        Case{http::verb::get, "/stores/" + bologna + "/events", {}},
                        Case{http::verb::get, "/stores/00000000-0000-4000-8000-000000000000", {}}}) {
    const auto answer = member.send(c.method, c.target, c.body);
    EXPECT_EQ(answer.status, 404) << c.target;
    EXPECT_EQ(answer.str("error"), "Negozio non trovato");
  }
  // The refused PUT and PATCH left the store's name as it was.
  EXPECT_EQ(loadSnapshot(owner, bologna).at("storeName"), "Marelo Market Bologna");

  // A member may not switch a store off; once the owner does, the member loses it.
  EXPECT_EQ(member.send(http::verb::patch, "/stores/" + milano + "/profile", R"({"isActive":false})").status, 403);
  // The member's attempt got a 403, not a 404, because Milano was still visible to that user; once
  // it is off, the member gets the 404 of an unknown store.
  const auto off = owner.send(http::verb::patch, "/stores/" + milano + "/profile", R"({"isActive":false})");
  ASSERT_EQ(off.status, 200) << off.text;
  EXPECT_EQ(off["store"].at("isActive"), false);
  EXPECT_EQ(member.send(http::verb::get, "/stores/" + milano).status, 404);
  EXPECT_EQ(owner.send(http::verb::get, "/stores/" + milano).status, 200);
  // One of the member's two stores is left in the list.
  EXPECT_EQ(member.send(http::verb::get, "/me")["user"].at("storeIds").as_array().size(), 1u);
}

// The profile takes only the directory's kinds, and answers the profile's
// members (not the list entry's role and counts).
TEST_F(ServiceApi, TheProfilePatchTakesOnlyTheDirectorysStoreKinds) {
  givenDemoData();
  auto owner = signedIn("demo");
  for (const auto& [city, store] : storesByCity(owner)) {
    EXPECT_TRUE(hub::isStoreKind(store.at("storeKind").as_string())) << city << ": " << store.at("storeKind");
  }
  const auto profile = "/stores/" + storeId(owner, "Milano") + "/profile";
  struct Case {
    std::string body;
    int status;
    std::string kindAfter;
  };
  // The rows run in order on one store, so kindAfter depends on the rows before: "pharmacy" from
  // the first row must survive the omitted and the refused kinds until "toys" replaces it. The row
  // with kind 3 also carries a name, to show that a refused patch is dropped whole.
  const std::vector<Case> cases{
      {R"({"storeKind":"pharmacy"})", 200, "pharmacy"},
      {R"({"name":"Marelo Market Milano"})", 200, "pharmacy"},  // absent: kept
      {R"({"storeKind":"supermercato"})", 422, "pharmacy"},
      {R"({"storeKind":"Fish"})", 422, "pharmacy"},
      {R"({"storeKind":""})", 422, "pharmacy"},
      {R"({"storeKind":null})", 422, "pharmacy"},
      {R"({"storeKind":3,"name":"Mai salvato"})", 422, "pharmacy"},
      {R"({"storeKind":"toys"})", 200, "toys"},
  };
  for (const auto& c : cases) {
    const auto answer = owner.send(http::verb::patch, profile, c.body);
    EXPECT_EQ(answer.status, c.status) << c.body;
    if (c.status == 422) {
      EXPECT_EQ(answer.str("error"), "Tipo di negozio non valido") << c.body;
    } else {
      std::set<std::string> members;
      for (const auto& member : answer["store"].as_object()) members.insert(std::string(member.key()));
      // Compares the complete set of names, so an added member fails the test just as a missing
      // one does.
      EXPECT_EQ(members, (std::set<std::string>{"id", "name", "storePlan", "storeAvatarUrl", "storeKind", "city",
                                                "address", "lat", "lng", "isActive"}));
    }
    // Read back through /me rather than from the answer, so the check covers what was stored.
    const auto stored = storesByCity(owner).at("Milano");
    EXPECT_EQ(stored.at("storeKind"), json::value(c.kindAfter)) << c.body;
    // Holds for every row: the only accepted name equals the seeded one, and "Mai salvato" came
    // with an invalid kind.
    EXPECT_EQ(stored.at("name"), "Marelo Market Milano") << c.body;
  }
}

// ---- snapshots and revisions ----

TEST_F(ServiceApi, PutIsConditionalOnTheRevision) {
  givenDemoData();
  auto owner = signedIn("demo");
  const auto id = storeId(owner, "Torino");
  std::string revision;
  auto snapshot = loadSnapshot(owner, id, &revision);
  ASSERT_EQ(revision, "1");

  snapshot["storeName"] = "Torino Centro";
  const auto saved = owner.send(http::verb::put, "/stores/" + id,
                                json::value{{"snapshot", snapshot}, {"expectedRevision", "1"}});
  ASSERT_EQ(saved.status, 200) << saved.text;
  EXPECT_EQ(saved.str("snapshotRevision"), "2");
  EXPECT_EQ(saved["snapshot"].at("storeName"), "Torino Centro");

  struct Case {
    json::value expected;
    int status;
  };
  // The store is at revision 2 here. The four mismatches, among them text and a number too large
  // for 64 bits, are conflicts and change nothing. Then 2 matches as a number and gives 3, " 3 "
  // matches despite its blanks and gives 4, and the save without a condition gives 5.
  for (const auto& c : {Case{"1", 409}, Case{1, 409}, Case{"abc", 409}, Case{"99999999999999999999999", 409},
                        Case{2, 200}, Case{" 3 ", 200}, Case{nullptr, 200}}) {
    json::object body{{"snapshot", snapshot}};
    // A null in the table means that the member is left out of the request, not sent as null.
    if (!c.expected.is_null()) body["expectedRevision"] = c.expected;
    const auto answer = owner.send(http::verb::put, "/stores/" + id, json::value(body));
    EXPECT_EQ(answer.status, c.status) << json::serialize(c.expected) << ' ' << answer.text;
    if (c.status == 409) {
      // Constant because all the conflicts come before the first accepted save of the loop.
      EXPECT_EQ(answer.str("currentRevision"), "2");
      EXPECT_FALSE(answer.str("error").empty());
    }
  }
  EXPECT_EQ(owner.send(http::verb::get, "/stores/" + id).str("snapshotRevision"), "5");
  // The name in the store list follows the storeName of the saved snapshot.
  EXPECT_EQ(storesByCity(owner).at("Torino").at("name"), "Torino Centro");
}

TEST_F(ServiceApi, PutAcceptsTheLegacyWireNamesAndRefusesAnInvalidSnapshot) {
  givenDemoData();
  auto owner = signedIn("demo");
  const auto id = storeId(owner, "Firenze");
  // Uses "categories" and "productsByCategory", which must come back under the current names, such
  // as productsByReparto. The foreign storeId is there to be ignored: the id in the path decides.
  const json::value legacy = {
      {"snapshot",
       {{"storeId", "someone-else"},
        {"storeName", "Firenze"},
        {"plan", json::object{}},
        {"categories", json::array{json::object{{"id", "frutta"}, {"label", "Frutta"}, {"icon", "🍎"}}}},
        {"productsByCategory",
         {{"frutta", json::array{json::object{{"id", "p1"}, {"name", "MELE"}, {"price", "1,99 €"}}}}}}}}};
  const auto saved = owner.send(http::verb::put, "/stores/" + id, legacy);
  ASSERT_EQ(saved.status, 200) << saved.text;
  const auto snapshot = loadSnapshot(owner, id);
  EXPECT_EQ(snapshot.at("storeId").as_string(), id);
  EXPECT_EQ(snapshot.at("productsByReparto").at("frutta").as_array().at(0).at("name"), "MELE");
  // Taken from the new contents: the 16 seeded products are replaced by this one.
  EXPECT_EQ(storesByCity(owner).at("Firenze").at("productCount"), 1);

  // In turn: a snapshot without a plan, a snapshot that is no object, and no snapshot at all.
  for (const auto* body : {R"({"snapshot":{"storeId":"x"}})", R"({"snapshot":[]})", R"({})"}) {
    const auto refused = owner.send(http::verb::put, "/stores/" + id, std::string(body));
    EXPECT_EQ(refused.status, 400) << body;
    EXPECT_EQ(refused.str("error"), "Snapshot negozio non valido");
  }
  // Only the legacy save counted, 1 to 2; the refusals raised nothing.
  EXPECT_EQ(owner.send(http::verb::get, "/stores/" + id).str("snapshotRevision"), "2");
}

TEST_F(ServiceApi, PutRefusesAMemberOfTheWrongKindAndStoresNothing) {
  givenDemoData();
  auto owner = signedIn("demo");
  const auto id = storeId(owner, "Milano");
  std::string revision;
  const auto stored = loadSnapshot(owner, id, &revision);
  // The cases below need a first reparto, and begin() on an empty object could not be
  // dereferenced. Non-empty labels also make the final comparison meaningful.
  ASSERT_FALSE(stored.at("productsByReparto").as_object().empty());
  ASSERT_FALSE(stored.at("eslTags").as_array().empty());

  struct Case {
    std::string member;  // set on the stored snapshot
    json::value value;
    std::string error;
  };
  const auto firstReparto = std::string(stored.at("productsByReparto").as_object().begin()->key());
  // Each case puts one wrong value into an otherwise valid snapshot, so the error can have a
  // single cause. The text must give the full path to it, with the index in a list: of two tags
  // where the second is a string, eslTags[1] is named.
  for (const auto& c : {
           Case{"productsByReparto", "x", "snapshot.productsByReparto: atteso un oggetto"},
           Case{"eslTags", 0, "snapshot.eslTags: atteso un elenco"},
           Case{"storeName", nullptr, "snapshot.storeName: atteso un testo"},
           Case{"storePlan", json::array{}, "snapshot.storePlan: atteso un testo"},
           Case{"repartos", json::object{}, "snapshot.repartos: atteso un elenco"},
           Case{"designTemplates", "none", "snapshot.designTemplates: atteso un elenco"},
           Case{"enqueuedPrices", json::array{}, "snapshot.enqueuedPrices: atteso un oggetto"},
           Case{"productsByReparto", {{firstReparto, json::object{}}},
                "snapshot.productsByReparto." + firstReparto + ": atteso un elenco"},
           Case{"productsByReparto", {{firstReparto, json::array{1}}},
                "snapshot.productsByReparto." + firstReparto + "[0]: atteso un oggetto"},
           Case{"productsByReparto", {{firstReparto, json::array{json::object{{"id", "p"}, {"name", json::array{}}}}}},
                "snapshot.productsByReparto." + firstReparto + "[0].name: atteso un testo"},
           Case{"eslTags", json::array{json::object{{"id", "t"}, {"eslCode", "E1"}}, "tag"}, "snapshot.eslTags[1]: atteso un oggetto"},
           Case{"plan", {{"gondolas", "many"}}, "snapshot.plan.gondolas: atteso un elenco"},
       }) {
    // A fresh copy for each case, or the faults of earlier rows would pile up.
    auto snapshot = stored;
    snapshot[c.member] = c.value;
    // The revision sent is the current one, so a conflict cannot take the place of the 422.
    const auto answer = owner.send(http::verb::put, "/stores/" + id, json::value{{"snapshot", snapshot}, {"expectedRevision", revision}});
    EXPECT_EQ(answer.status, 422) << c.member << ' ' << answer.text;
    // Guards str() against a body that is not a JSON object; the comparison then fails with an
    // empty text.
    EXPECT_EQ(answer.body.is_object() ? answer.str("error") : "", c.error);
  }
  // Nothing was stored: same revision, same catalogue, labels and name.
  std::string after;
  EXPECT_EQ(loadSnapshot(owner, id, &after), stored);
  EXPECT_EQ(after, revision);

  // Members left out still take their defaults, as a snapshot from an older program would.
  json::object older{{"storeId", id}, {"plan", stored.at("plan")}, {"productsByReparto", stored.at("productsByReparto")},
                     {"eslTags", stored.at("eslTags")}, {"storeAvatarUrl", nullptr}, {"templateId", nullptr}};
  const auto saved = owner.send(http::verb::put, "/stores/" + id, json::value{{"snapshot", older}});
  ASSERT_EQ(saved.status, 200) << saved.text;
  // A missing name takes the default, whereas the explicit null in the table above was refused.
  // For storeAvatarUrl and templateId null is accepted.
  EXPECT_EQ(saved["snapshot"].at("storeName"), "Negozio");
  EXPECT_EQ(saved["snapshot"].at("productsByReparto"), stored.at("productsByReparto"));
}

TEST_F(ServiceApi, TwoClientsSavingTheSameRevisionLoseNoUpdate) {
  givenDemoData();
  auto first = signedIn("demo");
  auto second = signedIn("operatore");
  const auto id = storeId(first, "Milano");
  // Both saves start from this one copy at revision 1, so each would overwrite the other if both
  // were accepted.
  auto snapshot = loadSnapshot(first, id);

  // Runs on two threads at once: it only reads the shared snapshot and id, edits its own copy, and
  // each thread is given its own client.
  auto save = [&](Client& client, const std::string& name) {
    auto mine = snapshot;
    mine["storeName"] = name;
    return client.send(http::verb::put, "/stores/" + id, json::value{{"snapshot", mine}, {"expectedRevision", "1"}});
  };
  auto a = std::async(std::launch::async, [&] { return save(first, "Versione A"); });
  auto b = std::async(std::launch::async, [&] { return save(second, "Versione B"); });
  // Both answers are collected before any check, as either request may finish first.
  const auto answerA = a.get();
  const auto answerB = b.get();
  // With the lower status 200 and the higher 409, exactly one save won, whichever it was.
  ASSERT_EQ(std::min(answerA.status, answerB.status), 200);
  ASSERT_EQ(std::max(answerA.status, answerB.status), 409);
  const auto winner = answerA.status == 200 ? "Versione A" : "Versione B";
  std::string revision;
  EXPECT_EQ(loadSnapshot(first, id, &revision).at("storeName"), winner);
  // One step from 1 to 2: the losing save left no trace in the revision either.
  EXPECT_EQ(revision, "2");
}

// ---- events ----

TEST_F(ServiceApi, EveryWriteReachesTheOpenStreamsOfItsStoreOnly) {
  givenDemoData();
  auto owner = signedIn("demo");
  auto member = signedIn("operatore");
  const auto milano = storeId(owner, "Milano");
  const auto torino = storeId(owner, "Torino");
  // Opened before the writes, so that both of them fall within the life of the streams.
  EventReader milanoStream(service->port(), milano, member.token);
  EventReader torinoStream(service->port(), torino, member.token);
  ASSERT_EQ(milanoStream.status, 200);
  EXPECT_NE(milanoStream.headers.find("text/event-stream"), std::string::npos);

  auto snapshot = loadSnapshot(owner, milano);
  ASSERT_EQ(owner.send(http::verb::put, "/stores/" + milano, json::value{{"snapshot", snapshot}}).status, 200);
  ASSERT_EQ(owner.send(http::verb::patch, "/stores/" + milano + "/profile", R"({"name":"Milano Centrale"})").status,
            200);

  const auto events = milanoStream.events(2);
  ASSERT_EQ(events.size(), 2u) << milanoStream.raw();
  const auto ownerId = owner.send(http::verb::get, "/me")["user"].at("id");
  // The actor is the owner who wrote, not the member who is reading. Serialized text is compared,
  // so the order of the members counts too.
  EXPECT_EQ(json::serialize(events[0]),
            json::serialize(json::value{{"storeId", milano}, {"revision", "2"}, {"actorUserId", ownerId},
                                        {"productIds", json::array{}}, {"kinds", json::array{"put"}}}));
  EXPECT_EQ(events[1].at("revision"), "3");
  // A profile patch is announced with its own kind but raises the same revision as a PUT: 2 for
  // the save, 3 for this.
  EXPECT_EQ(events[1].at("kinds"), json::array{"updateStoreInfo"});
  // The new profile name also reaches the snapshot, as storeName.
  EXPECT_EQ(loadSnapshot(owner, milano).at("storeName"), "Milano Centrale");

  ASSERT_EQ(owner.send(http::verb::put, "/stores/" + torino, json::value{{"snapshot", loadSnapshot(owner, torino)}}).status,
            200);
  EXPECT_EQ(torinoStream.events(1).size(), 1u);
  // Asks for one event more than expected: a Torino event on the wrong stream would show up as the
  // third. Torino's own reader got its event first, so the write had been sent out by then.
  EXPECT_EQ(milanoStream.events(3).size(), 2u);
}

TEST_F(ServiceApi, AStreamEndsWhenItsReaderLosesAccess) {
  givenDemoData();
  auto owner = signedIn("demo");
  auto member = signedIn("operatore");
  const auto milano = storeId(owner, "Milano");
  const auto torino = storeId(owner, "Torino");

  // A password change revokes the tokens the owner's streams were opened with.
  EventReader ownersOld(service->port(), milano, owner.token);
  // The member's stream on the same store is the control: the owner's password change must not end
  // it.
  EventReader membersMilano(service->port(), milano, member.token);
  const auto changed =
      owner.send(http::verb::patch, "/me/password", json::value{{"currentPassword", PASSWORD}, {"newPassword", "nuova-password-1"}});
  ASSERT_EQ(changed.status, 200) << changed.text;
  owner.token = changed.str("token");
  EXPECT_TRUE(ownersOld.readToEnd());
  EXPECT_EQ(service->app().events().openStreams(milano), 1u);  // the member's

  // Switching the store off shuts its members out; the owner keeps reading it.
  EventReader ownersNew(service->port(), milano, owner.token);
  // One patch tests both sides: the member's stream has to end, while the owner's must still
  // deliver the save that follows.
  ASSERT_EQ(owner.send(http::verb::patch, "/stores/" + milano + "/profile", R"({"isActive":false})").status, 200);
  EXPECT_TRUE(membersMilano.readToEnd());
  ASSERT_EQ(owner.send(http::verb::put, "/stores/" + milano, json::value{{"snapshot", loadSnapshot(owner, milano)}}).status, 200);
  EXPECT_EQ(ownersNew.events(1).size(), 1u);

  // A deleted account reads nothing more.
  EventReader membersTorino(service->port(), torino, member.token);
  // Torino is still on, so only the deletion of the account can end this stream.
  ASSERT_EQ(member.send(http::verb::delete_, "/me", "{}").status, 200);
  EXPECT_TRUE(membersTorino.readToEnd());
  // The remaining one is ownersNew, untouched by the member's deletion.
  EXPECT_EQ(service->app().events().openStreams(milano), 1u);
}

TEST_F(ServiceApi, StoppingEndsOpenStreamsCleanly) {
  givenDemoData();
  auto owner = signedIn("demo");
  EventReader stream(service->port(), storeId(owner, "Milano"), owner.token);
  ASSERT_EQ(stream.status, 200);
  // Stops the service while the stream is open; the reader must reach a proper end and not hang or
  // break off.
  service->stop();
  EXPECT_TRUE(stream.readToEnd()) << stream.raw();
}

// ---- durability ----

TEST_F(ServiceApi, ARestartKeepsAccountsStoresAndRevisions) {
  givenDemoData();
  // Outside the block below because the id must be the same after the restart, while the client of
  // the old service is gone by then.
  std::string id;
  {
    auto owner = signedIn("demo");
    id = storeId(owner, "Napoli");
    auto snapshot = loadSnapshot(owner, id);
    snapshot["storePlan"] = "Piano primo";
    ASSERT_EQ(owner.send(http::verb::put, "/stores/" + id, json::value{{"snapshot", snapshot}}).status, 200);
  }
  // The old service has to be gone first. Assigning directly would start the new one while the old
  // one still had the directory open.
  service.reset();
  service = std::make_unique<RunningService>(dir.path());
  // A new login against the restarted service shows that the account was kept; the demo data is
  // not seeded again.
  auto owner = signedIn("demo");
  std::string revision;
  EXPECT_EQ(loadSnapshot(owner, id, &revision).at("storePlan"), "Piano primo");
  EXPECT_EQ(revision, "2");
  EXPECT_EQ(storesByCity(owner).size(), 5u);
}

// ---- protocol edges ----

TEST_F(ServiceApi, AnswersBadRequestsWithJsonErrors) {
  givenDemoData();
  auto owner = signedIn("demo");
  const auto id = storeId(owner, "Milano");
  // 200 brackets opened and 200 closed: the text is well formed, so its depth alone has to cause
  // the refusal.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  struct Case {
    http::verb method;
    std::string target;
    std::optional<std::string> body;
    int status;
    std::string error;
  };
  // An unknown path gives 404, a known one with the wrong method 405. Text that does not parse and
  // JSON that is no object share the 400 but differ in their message.
  const std::vector<Case> cases{
      {http::verb::post, "/auth/login", "{\"username\":", 400, "Richiesta non valida: JSON malformato"},
      {http::verb::post, "/auth/login", "[1,2]", 400, "Richiesta non valida: è atteso un oggetto JSON"},
      {http::verb::put, "/stores/" + id, "{\"snapshot\":" + deep + "}", 400, "Richiesta non valida: JSON malformato"},
      {http::verb::put, "/stores/" + id, "{\"snapshot\":NaN}", 400, "Richiesta non valida: JSON malformato"},
      {http::verb::get, "/nowhere", {}, 404, "Risorsa non trovata"},
      {http::verb::get, "/stores/" + id + "/unknown", {}, 404, "Risorsa non trovata"},
      {http::verb::delete_, "/stores/" + id, {}, 405, "Metodo non consentito"},
      {http::verb::get, "/auth/login", {}, 405, "Metodo non consentito"},
  };
  for (const auto& c : cases) {
    const auto answer = owner.send(c.method, c.target, c.body);
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_EQ(answer.str("error"), c.error) << c.target;
  }
  // Still the seeded revision: neither of the refused PUTs stored anything.
  EXPECT_EQ(owner.send(http::verb::get, "/stores/" + id).str("snapshotRevision"), "1");
}

// Ids travel percent-encoded in paths: each segment is decoded once, after the
// path is split, so an encoded '/' never reaches another endpoint.
TEST_F(ServiceApi, PathSegmentsArePercentDecodedOnceAfterTheSplit) {
  givenDemoData();
  auto owner = signedIn("demo");
  const auto id = storeId(owner, "Milano");
  std::string encodedId;
  // Every '-' becomes %2D and other characters stay, so the path looks different but must name the
  // same store.
  for (const char c : id) encodedId += c == '-' ? std::string("%2D") : std::string(1, c);
  struct Case {
    std::string target;
    int status;
    std::string error;  // empty: a success
  };
  // %73 is 's', so even the fixed part of a path may be encoded. A lone '%' and "%G1" are no valid
  // escapes and give 400 before a store is looked up. With %2F the id and "/ops" stay one segment,
  // hence the message about the store and not about the path.
  const std::vector<Case> cases{
      {"/stores/" + encodedId, 200, ""},
      {"/%73tores/" + id, 200, ""},
      {"/stores/" + id + "%2Fops", 404, "Negozio non trovato"},  // one segment: no such store
      {"/stores/" + id + "/%", 400, "Richiesta non valida: indirizzo con codifica errata"},
      {"/stores/%G1" + id, 400, "Richiesta non valida: indirizzo con codifica errata"},
      {"/stores/" + id + "/design-templates/design%2D35%2Dproduct/preview", 200, ""},
      {"/stores/" + id + "/design-templates/design+35+product/preview", 404, "Design non trovato"},  // '+' is no blank here
  };
  for (const auto& c : cases) {
    const auto answer = owner.send(http::verb::get, c.target);
    EXPECT_EQ(answer.status, c.status) << c.target;
    // Rows for a success have no error text to compare.
    if (!c.error.empty()) EXPECT_EQ(answer.str("error"), c.error) << c.target;
  }
}

// Stands apart from the fixture, which starts the service with its default settings; this one
// needs operations switched off from the start.
TEST(ServiceApiSwitch, WithoutOperationsTheEndpointIsNotFound) {
  TempDir dir;
  RunningService service(dir.path(), /*opsEnabled=*/false);
  ASSERT_TRUE(seedDemoData(service.app().data(), PASSWORD, 1'765'800'000'000));
  Client owner(service.port());
  ASSERT_EQ(owner.login("demo", PASSWORD).status, 200);
  const auto id = std::string(owner.send(http::verb::get, "/me")["stores"].as_array().at(0).at("id").as_string());
  const auto answer = owner.send(http::verb::post, "/stores/" + id + "/ops", R"({"ops":[]})");
  EXPECT_EQ(answer.status, 404);
  // The owner and the store are valid, so the text is that of an unknown path and not "Negozio non
  // trovato": the endpoint itself is absent.
  EXPECT_EQ(answer.str("error"), "Risorsa non trovata");
}

}  // namespace
}  // namespace lumaro::server
