/*
 * Drives the store operations endpoint over HTTP against a running service and checks what a batch
 * leaves behind. The fixture seeds demo data, signs in, and finds one store and one product for
 * the tests to work on. Each test posts a batch of operations, then looks at the answer, at the
 * store's snapshot and revision, or at the event stream. Seeding leaves the store at revision "1";
 * an accepted batch that changes something raises it by one, and a refused batch leaves both
 * snapshot and revision as they were.
 */
#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <future>

#include "server/demo_seed.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;

constexpr const char* PASSWORD = "segreto-demo-1";

class StoreOps : public ::testing::Test {
 protected:
  // Declaration order matters: the service needs the folder and the client needs the service's
  // port. Destruction runs the other way round, so the folder goes last.
  TempDir dir;
  RunningService service{dir.path()};
  Client owner{service.port()};
  std::string storeId;
  std::string milkId;  // LATTE INTERO 1L, EAN 8001234567931

  void SetUp() override {
    // Seeding comes before the login, because the accounts and the password used here come from
    // it. ASSERT ends SetUp at the first failure.
    ASSERT_TRUE(seedDemoData(service.app().data(), PASSWORD, 1'765'800'000'000));
    ASSERT_EQ(owner.login("demo", PASSWORD).status, 200);
    const auto me = owner.send(http::verb::get, "/me");
    for (const auto& store : me["stores"].as_array()) {
      if (store.at("city") == "Milano") storeId = std::string(store.at("id").as_string());
    }
    // snapshot() builds its path from storeId, so this has to follow the loop above. It takes the
    // first product of the dairy reparto, so the seed's order there matters to these tests.
    milkId = std::string(snapshot().at("productsByReparto").at("dairy").at(0).at("id").as_string());
  }

  // The revision and the snapshot come from the same answer, so they describe the same state even
  // if another client writes in between. The object is returned by value and outlives the answer.
  json::object snapshot(std::string* revision = nullptr) {
    auto answer = owner.send(http::verb::get, "/stores/" + storeId);
    if (revision) *revision = answer.str("snapshotRevision");
    return answer["snapshot"].as_object();
  }

  // Without `expected` the body has no expectedRevision member at all, so the batch is not tied to
  // a revision.
  Answer post(Client& client, const json::array& ops, std::optional<std::string> expected = std::nullopt) {
    json::object body{{"ops", ops}};
    if (expected) body["expectedRevision"] = *expected;
    return client.send(http::verb::post, "/stores/" + storeId + "/ops", json::value(body));
  }
};

TEST_F(StoreOps, AppliesABatchBumpsTheRevisionAndTellsTheStreams) {
  // The stream is opened before the post, so that the event has a listener when the batch is
  // applied.
  EventReader stream(service.port(), storeId, owner.token);
  const json::array ops{
      json::object{{"op", "patchProduct"}, {"productId", milkId}, {"repartoId", "dairy"}, {"patch", {{"price", "1,29 €"}}}},
      json::object{{"op", "enqueuePrice"}, {"productId", milkId}, {"cents", 129}}};
  // Two operations in one batch raise the revision once, from "1" to "2".
  const auto answer = post(owner, ops, "1");
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.str("revision"), "2");
  EXPECT_EQ(json::serialize(answer["applied"]), R"([{"op":"patchProduct"},{"op":"enqueuePrice"}])");

  std::string revision;
  const auto after = snapshot(&revision);
  EXPECT_EQ(revision, "2");
  EXPECT_EQ(after.at("productsByReparto").at("dairy").at(0).at("price"), "1,29 €");
  // enqueuedPrices maps a product id to whole cents: 129 for 1,29 €.
  EXPECT_EQ(after.at("enqueuedPrices").at(milkId), 129);

  const auto events = stream.events(1);
  ASSERT_EQ(events.size(), 1u) << stream.raw();
  EXPECT_EQ(events[0].at("revision"), "2");
  // Both operations touch the same product, so its id is listed once, while kinds keeps one entry
  // per operation in batch order.
  EXPECT_EQ(json::serialize(events[0].at("productIds")), json::serialize(json::array{milkId.c_str()}));
  EXPECT_EQ(json::serialize(events[0].at("kinds")), R"(["patchProduct","enqueuePrice"])");
}

// The writing program instance comes back in the event, so that it can tell
// its own writes from the same account's on another device.
TEST_F(StoreOps, TheEventNamesTheWritingClientWhenTheRequestNamedIt) {
  const struct {
    const char* header;  // none: not sent
    const char* named;   // none: the event has no actorClientId
  } cases[] = {
      {"3f2a9c1e-77b0-4d3e-9f10-2b6c8e5d4a01", "3f2a9c1e-77b0-4d3e-9f10-2b6c8e5d4a01"},
      {nullptr, nullptr},
      {"not a client id!", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    // A new stream for each case, opened before that case's write, keeps the events of the cases
    // apart.
    EventReader stream(service.port(), storeId, owner.token);
    std::string revision;
    // An accepted write moves the revision on, so each round reads the current one instead of
    // assuming "1".
    snapshot(&revision);
    Client::Headers headers{{"Authorization", "Bearer " + owner.token}};
    // A null header sends nothing, while "" sends the header with an empty value; the event must
    // leave the name out in both cases.
    if (c.header) headers.emplace_back("X-Lumaro-Client", c.header);
    const json::object body{
        {"ops", json::array{json::object{{"op", "enqueuePrice"}, {"productId", milkId}, {"cents", 111}}}},
        {"expectedRevision", revision}};
    const auto answer = owner.sendTo(http::verb::post, "/api/stores/" + storeId + "/ops", json::serialize(body), headers);
    ASSERT_EQ(answer.status, 200) << answer.text;
    const auto events = stream.events(1);
    ASSERT_EQ(events.size(), 1u) << stream.raw();
    // if_contains gives null only when the key is absent, so a member present with a JSON null
    // would still fail the unnamed cases.
    const auto* named = events[0].if_contains("actorClientId");
    if (c.named) {
      ASSERT_NE(named, nullptr) << c.header;
      EXPECT_EQ(*named, c.named);
    } else {
      EXPECT_EQ(named, nullptr) << (c.header ? c.header : "(no header)");
    }
    // The account is named in every case, whatever the client header held.
    EXPECT_FALSE(events[0].at("actorUserId").as_string().empty());
  }
}

// Of the three product rows, the first has the EAN of the seeded milk and updates it, the second
// has a new EAN and is added, and the third has a blank EAN and is skipped.
TEST_F(StoreOps, RunsImportEffectsAndAnswersTheirCounts) {
  const json::array rows{json::object{{"ean", "8001234567931"}, {"name", "LATTE INTERO 1L"}, {"price", "1,39 €"}},
                         json::object{{"ean", "8009999999999"}, {"name", "YOGURT BIANCO"}, {"price", "0,99 €"}},
                         json::object{{"ean", " "}, {"name", "SENZA CODICE"}, {"price", "1,00 €"}}};
  const json::array tagRows{json::object{{"eslCode", "ESL-9001"}, {"tagType", "ESL-29BWR"}},
                            json::object{{"eslCode", "ESL-1042"}, {"tagType", "ESL-35BWRY"}}};
  const auto answer = post(owner, json::array{json::object{{"op", "importProductsCatalog"}, {"rows", rows}},
                                              json::object{{"op", "importEslTags"}, {"rows", tagRows}}});
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(json::serialize(answer["applied"].at(0).at("result")), R"({"added":1,"updated":1,"skipped":1})");
  EXPECT_EQ(json::serialize(answer["applied"].at(1).at("result")), R"({"added":1,"skipped":1})");
  const auto me = owner.send(http::verb::get, "/me");
  for (const auto& store : me["stores"].as_array()) {
    if (store.at("id").as_string() != storeId) continue;
    // Each import added one entry, so 17 is the 16 already in the store plus the new one; updated
    // and skipped rows do not count.
    EXPECT_EQ(store.at("productCount"), 17);
    EXPECT_EQ(store.at("tagCount"), 17);
  }
}

// Operation 0 is valid, so the three errors carry the indexes 1, 2 and 3: an index is the position
// in the posted batch, not in the error list.
TEST_F(StoreOps, RefusesABadBatchWholeWithOneErrorPerOperation) {
  const json::array ops{json::object{{"op", "enqueuePrice"}, {"productId", milkId}, {"cents", 99}},
                        json::object{{"op", "renameEverything"}},
                        json::object{{"op", "patchProduct"}, {"patch", json::object{}}},
                        json::value("not an operation")};
  const auto answer = post(owner, ops);
  ASSERT_EQ(answer.status, 422) << answer.text;
  EXPECT_FALSE(answer.str("error").empty());
  const auto& errors = answer["errors"].as_array();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].at("index"), 1);
  EXPECT_EQ(errors[0].at("op"), "renameEverything");
  EXPECT_EQ(errors[1].at("index"), 2);
  EXPECT_EQ(errors[2].at("index"), 3);
  for (const auto& error : errors) EXPECT_FALSE(error.at("reason").as_string().empty());

  // An empty batch is accepted but changes nothing: the revision is still "1" at the end of this
  // test.
  EXPECT_EQ(post(owner, json::array{}, std::nullopt).status, 200);
  EXPECT_EQ(owner.send(http::verb::post, "/stores/" + storeId + "/ops", R"({"ops":{}})").status, 422);
  std::string revision;
  // enqueuedPrices may be absent while nothing is queued, and at() throws on a missing key, so
  // contains is asked first. The milk must not be queued, although its operation was valid.
  EXPECT_FALSE(snapshot(&revision).contains("enqueuedPrices") &&
               snapshot().at("enqueuedPrices").as_object().contains(milkId));
  EXPECT_EQ(revision, "1");
}

// errorCount covers all 50,002 bad operations, while the list stops at the first 100, which keeps
// the answer under 20,000 bytes. The two operations pushed last lie beyond the list and are only
// counted.
TEST_F(StoreOps, ARefusedBatchListsTheFirstErrorsInItalianAndCountsThemAll) {
  json::array ops;
  constexpr std::size_t BAD = 50'000;
  for (std::size_t i = 0; i < BAD; ++i) ops.push_back(json::object{{"op", "enqueuePrice"}, {"productId", milkId}, {"cents", "x"}});
  ops.push_back(json::object{{"op", "renameEverything"}});
  ops.push_back(json::value("not an operation"));
  const auto answer = post(owner, ops);
  ASSERT_EQ(answer.status, 422);
  EXPECT_LT(answer.text.size(), 20'000u);
  EXPECT_EQ(answer["errorCount"], BAD + 2);
  const auto& errors = answer["errors"].as_array();
  ASSERT_EQ(errors.size(), 100u);
  EXPECT_EQ(errors[0].at("index"), 0);
  EXPECT_EQ(errors[99].at("index"), 99);
  EXPECT_EQ(errors[0].at("reason"), "enqueuePrice: cents deve essere un numero intero");

  struct Case {
    json::value op;
    std::string reason;
  };
  // Each operation is posted alone, so its error is the first in the list and the count is 1.
  for (const auto& c : {Case{json::object{{"op", "renameEverything"}}, "operazione sconosciuta \"renameEverything\""},
                        Case{"not an operation", "atteso un oggetto"},
                        Case{json::object{{"op", "patchProduct"}, {"patch", json::object{}}}, "patchProduct: manca productId"},
                        Case{json::object{{"op", "deleteEslTags"}, {"tagIds", json::array{1}}}, "deleteEslTags: tagIds[0] deve essere un testo"}}) {
    const auto one = post(owner, json::array{c.op});
    ASSERT_EQ(one.status, 422) << one.text;
    EXPECT_EQ(one["errorCount"], 1);
    EXPECT_EQ(one["errors"].at(0).at("reason").as_string(), c.reason);
  }
  EXPECT_EQ(post(owner, json::array{}).status, 200);
  // When ops itself is not a list there is no operation to point at, yet the reason still arrives
  // as the first entry of errors.
  EXPECT_EQ(owner.send(http::verb::post, "/stores/" + storeId + "/ops", R"({"ops":{}})")["errors"].at(0).at("reason"),
            "ops deve essere un elenco di operazioni");
}

// Each bad price is posted behind a valid enqueue of 129 cents, so the error must name index 1 and
// the valid half must not be applied either. As nothing is accepted, every round can expect
// revision "1".
TEST_F(StoreOps, RefusesPricesThatCannotExist) {
  const auto before = snapshot();
  const auto enqueue = [&](json::value cents) {
    return json::object{{"op", "enqueuePrice"}, {"productId", milkId}, {"cents", std::move(cents)}};
  };
  const auto patch = [&](std::string_view member, std::string_view price) {
    return json::object{{"op", "patchProduct"}, {"productId", milkId}, {"patch", {{member, price}}}};
  };
  const auto add = [&](std::string_view price) {
    return json::object{{"op", "addProduct"},
                        {"repartoId", "dairy"},
                        {"product", {{"id", "prod-new"}, {"name", "BURRO"}, {"ean", "1"}, {"price", price}}}};
  };
  struct Case {
    json::object op;
    std::string reasonMentions;
  };
  for (const auto& c : {Case{enqueue(-250), "cents"}, Case{enqueue(2.5), "cents"}, Case{enqueue(100'000'000'000), "cents"},
                        Case{enqueue(std::uint64_t{1} << 63), "cents"}, Case{patch("price", "-2,50 €"), "patch.price"},
                        Case{patch("priceOriginal", "1.000.000.000,00 €"), "patch.priceOriginal"},
                        Case{add("-1"), "product.price"}}) {
    const auto answer = post(owner, json::array{enqueue(129), c.op}, "1");
    EXPECT_EQ(answer.status, 422) << json::serialize(c.op) << ' ' << answer.text;
    // The failed EXPECT is already recorded; skipping the rest avoids reading errors from an
    // answer that may have none, and the other cases still run.
    if (answer.status != 422) continue;
    ASSERT_EQ(answer["errors"].as_array().size(), 1u);
    EXPECT_EQ(answer["errors"].at(0).at("index"), 1);
    EXPECT_NE(answer["errors"].at(0).at("reason").as_string().find(c.reasonMentions), std::string::npos) << answer.text;
  }
  std::string revision;
  EXPECT_EQ(snapshot(&revision), before);
  EXPECT_EQ(revision, "1");

  // The largest price there is, and a price nobody wrote yet, are fine.
  const auto answer =
      post(owner, json::array{enqueue(99'999'999'999), patch("price", "999.999.999,99 €"), patch("priceOriginal", "")}, "1");
  EXPECT_EQ(answer.status, 200) << answer.text;
}

TEST_F(StoreOps, OfTwoBatchesOnOneRevisionOneWinsAndTheOtherIsRefused) {
  Client member(service.port());
  ASSERT_EQ(member.login("operatore", PASSWORD).status, 200);
  const auto enqueue = [&](Client& client, int cents) {
    return post(client, json::array{json::object{{"op", "enqueuePrice"}, {"productId", milkId}, {"cents", cents}}},
                "1");
  };
  // launch::async forces a thread for each batch; a deferred task would only run inside get(), one
  // after the other. Each thread uses its own Client.
  auto a = std::async(std::launch::async, [&] { return enqueue(owner, 101); });
  auto b = std::async(std::launch::async, [&] { return enqueue(member, 202); });
  const auto answerA = a.get();
  const auto answerB = b.get();
  // Either batch may win, so the pair is checked by its lowest and highest status: exactly one 200
  // and one 409.
  ASSERT_EQ(std::min(answerA.status, answerB.status), 200);
  ASSERT_EQ(std::max(answerA.status, answerB.status), 409);
  const auto& refused = answerA.status == 409 ? answerA : answerB;
  EXPECT_EQ(refused.str("currentRevision"), "2");
  // The queued price must be the winner's, 101 from the owner or 202 from the member, which shows
  // that the refused batch wrote nothing.
  EXPECT_EQ(snapshot().at("enqueuedPrices").at(milkId), answerA.status == 200 ? 101 : 202);

  // The loser retries on the new revision and both changes are kept.
  auto& loser = answerA.status == 409 ? owner : member;
  // "2" is the currentRevision that the refusal reported, so the new batch is accepted and makes
  // revision "3".
  const auto retried = post(loser, json::array{json::object{{"op", "dequeuePrice"}, {"productId", milkId}}}, "2");
  EXPECT_EQ(retried.status, 200);
  EXPECT_EQ(retried.str("revision"), "3");
}

}  // namespace
}  // namespace lumaro::server
