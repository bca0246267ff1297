/*
 * Drives the job that sends queued prices to a store's base station, over HTTP against a running
 * service, and checks its phases, results and refusals. Most tests share an atomic millisecond
 * clock with the service, so storing a new value moves a job forward without sleeping; the last
 * one leaves the service on its default clock with very short steps. The fixture signs in,
 * replaces the Milano queue with three products of its own, and each test then starts a job, moves
 * the clock, and reads the job or the snapshot back. Prices leave the queue only when their label
 * was written, which the tests check by reloading the store.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/json/object.hpp>
#include <thread>

#include "core/protocol/iso8601.h"
#include "server/simulated_station.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;

// Length of one job phase. A job has five phases, so it is done 5 * 1000 = 5000 ms after its
// start, the offset the tests below jump to.
constexpr std::int64_t STEP_MS = 1000;
constexpr std::int64_t START_MS = 1'765'900'000'000;

// Empties the store's queue (the demo data fills it), so a test sets up its own.
void clearQueue(Client& owner, const std::string& storeId) {
  // A snapshot without enqueuedPrices leaves ops empty; the request is still sent and must still
  // answer 200.
  const auto loaded = owner.send(http::verb::get, "/stores/" + storeId);
  json::array ops;
  if (const auto* queue = loaded["snapshot"].as_object().if_contains("enqueuedPrices")) {
    for (const auto& [productId, cents] : queue->as_object()) {
      ops.push_back(json::object{{"op", "dequeuePrice"}, {"productId", productId}});
    }
  }
  // A failed ASSERT here returns from this helper only: the calling test is marked as failed but
  // runs on.
  ASSERT_EQ(owner.send(http::verb::post, "/stores/" + storeId + "/ops", json::value{{"ops", ops}}).status, 200);
}

// The failure code is read from a final "-E" plus one to three digits, in either case: "esl-7-e1"
// gives 1 and "A-E201" gives 201. Four digits, no digits, a missing hyphen or a trailing space
// make it an ordinary code, while nothing needs to stand before the hyphen ("-E5" gives 5).
TEST(SimulatedStation, TheDeviceCodeSuffixDecidesTheFailure) {
  const std::vector<std::pair<std::string_view, std::optional<int>>> cases{
      {"ESL-0042", std::nullopt}, {"ESL-0042-E10", 10},     {"esl-7-e1", 1},          {"A-E201", 201},
      {"A-E7", 7},                {"A-E1000", std::nullopt}, {"A-E", std::nullopt},    {"E10", std::nullopt},
      {"A-X10", std::nullopt},    {"", std::nullopt},        {"-E5", 5},               {"A-E10 ", std::nullopt}};
  for (const auto& [code, expected] : cases) EXPECT_EQ(simulatedWriteError(code), expected) << code;
}

// The Milano demo store (station online) with three labelled products queued,
// the third label set up to fail with code 10, and a clock the test moves.
class StationJobsTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the directory and the clock exist
  // before the service that uses them, and the client goes away before the service does.
  TempDir dir;
  std::shared_ptr<std::atomic<std::int64_t>> clock = std::make_shared<std::atomic<std::int64_t>>(START_MS);
  // The lambda keeps its own shared_ptr to the clock, so the service reads the very value the
  // tests store and the clock lives as long as the lambda does.
  RunningService service{dir.path(), ServiceConfig{.databasePath = {},
                                                   .nowMs = [clock = clock] { return clock->load(); },
                                                   .stationStepMs = STEP_MS}};
  Client owner{service.port()};
  std::string storeId;
  std::vector<std::string> productIds;  // queued: two written, the last failing
  std::string failingCode;

  // Leaves exactly three prices queued at 199 cents. The queue changes and the relabelling go out
  // in one batch after the loop, so the tags are read from a snapshot that none of them has
  // touched.
  void SetUp() override {
    signInDemoOwner(service, owner, START_MS);
    storeId = storeIdIn(owner, "Milano");
    clearQueue(owner, storeId);
    json::array ops;
    const auto start = snapshot();
    for (const auto& tag : start.at("eslTags").as_array()) {
      const auto& productId = tag.at("productId");
      // Tags bound to no product cannot take part; once three are found, the rest of the list is
      // passed over.
      if (!productId.is_string() || productIds.size() == 3) continue;
      productIds.emplace_back(productId.as_string());
      ops.push_back(json::object{{"op", "enqueuePrice"}, {"productId", productId}, {"cents", 199}});
      if (productIds.size() == 3) {
        // Only the third tag gets a code that makes its write fail with error 10, which is why the
        // tests expect productIds[0] and [1] to be written and [2] to stay queued.
        failingCode = simulatedFailingCode(tag.at("eslCode").as_string(), 10);
        ops.push_back(json::object{{"op", "updateEslTag"}, {"tagId", tag.at("id")}, {"patch", {{"eslCode", failingCode}}}});
      }
    }
    // The tests index productIds up to 2, so demo data with fewer labelled products must stop
    // here.
    ASSERT_EQ(productIds.size(), 3u);
    ASSERT_EQ(owner.send(http::verb::post, "/stores/" + storeId + "/ops", json::value{{"ops", ops}}).status, 200);
  }

  // Revision and snapshot are taken from the same answer, so they belong together and the pair can
  // be used for a conditional save.
  json::object snapshot(std::string* revision = nullptr) {
    auto answer = owner.send(http::verb::get, "/stores/" + storeId);
    if (revision) *revision = answer.str("snapshotRevision");
    return answer["snapshot"].as_object();
  }

  // Searches every department's list. The result points into snap, so snap must outlive it;
  // nullptr means no product has this id.
  const json::object* product(const json::object& snap, const std::string& id) {
    for (const auto& [reparto, products] : snap.at("productsByReparto").as_object()) {
      for (const auto& item : products.as_array()) {
        if (item.at("id") == json::value(id)) return &item.as_object();
      }
    }
    return nullptr;
  }

  // A refused start is recorded as a failure and gives an empty id, so callers can also test the
  // id for emptiness.
  std::string start() {
    const auto answer = owner.send(http::verb::post, "/stores/" + storeId + "/publish-station", "{}");
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.status == 200 ? answer.str("jobId") : "";
  }

  Answer job(const std::string& jobId) {
    return owner.send(http::verb::get, "/stores/" + storeId + "/publish-station/" + jobId);
  }
};

TEST_F(StationJobsTest, AJobRunsThePhasesWritesTheLabelsAndLeavesTheFailedOneQueued) {
  std::string revisionBefore;
  snapshot(&revisionBefore);
  // Opened before the job starts, so the event of its save cannot slip by unseen.
  EventReader stream(service.port(), storeId, owner.token);
  const auto jobId = start();

  // Each row holds the milliseconds since the start, the phase expected then, and how many labels
  // have a result so far. The row at 1000 pins the boundary: the new phase begins exactly on the
  // step. At 3400 one of three labels is reported, and by "saving" all three are.
  const std::vector<std::tuple<std::int64_t, std::string, std::size_t>> phases{
      {0, "assembling", 0}, {1000, "warming", 0}, {2500, "connecting", 0}, {3400, "sending", 1}, {4000, "saving", 3}};
  for (const auto& [at, phase, reported] : phases) {
    clock->store(START_MS + at);
    const auto answer = job(jobId);
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.str("status"), "running") << at;
    EXPECT_EQ(answer.str("phase"), phase) << at;
    EXPECT_EQ(answer["queued"], 3);
    // Integer division finds the current step and the next one is its end: at 2500 it is (2 + 1) *
    // 1000 = 3000, and exactly at 1000 it is already 2000.
    EXPECT_EQ(answer.str("phaseEndsAt"), protocol::formatIso8601(START_MS + (at / STEP_MS + 1) * STEP_MS));
    EXPECT_EQ(answer["okProductIds"].as_array().size() + answer["failures"].as_array().size(), reported) << at;
  }
  // One job per store at a time.
  const auto second = owner.send(http::verb::post, "/stores/" + storeId + "/publish-station", "{}");
  // The clock still stands at 4000, so the first job is in its saving phase and blocks a second
  // one.
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.str("error"), "Un invio alla Base Station è già in corso per questo negozio");

  clock->store(START_MS + 5000);
  const auto done = job(jobId);
  EXPECT_EQ(done.str("status"), "done");
  // A label that fails does not fail the job: the status is "done" without an error, and the
  // details are in failures.
  EXPECT_FALSE(done.body.as_object().contains("error"));
  // Comparing the serialized arrays checks the order of the ids as well as their presence.
  EXPECT_EQ(json::serialize(done["okProductIds"]), json::serialize(json::array{productIds[0], productIds[1]}));
  ASSERT_EQ(done["failures"].as_array().size(), 1u);
  const auto& failure = done["failures"].as_array()[0];
  EXPECT_EQ(failure.at("eslCode"), json::value(failingCode));
  EXPECT_EQ(failure.at("errorCode"), 10);
  EXPECT_EQ(failure.at("errorMsg"), "error_code=10");

  std::string revisionAfter;
  const auto after = snapshot(&revisionAfter);
  // Both written prices are saved together, so the revision rises by one and not by two.
  EXPECT_EQ(std::stoll(revisionAfter), std::stoll(revisionBefore) + 1);
  EXPECT_EQ(json::serialize(after.at("enqueuedPrices")), json::serialize(json::object{{productIds[2], 199}}));
  for (std::size_t i = 0; i < 2; ++i) {
    const auto* written = product(after, productIds[i]);
    ASSERT_NE(written, nullptr);
    // The queued 199 cents reach the product as the display text, with a decimal comma.
    EXPECT_EQ(written->at("priceOriginal"), "1,99 €");
    EXPECT_FALSE(written->contains("priceChangedAt"));
  }
  const auto events = stream.events(1);
  // One save gives one event, and its kinds name each operation once although two products were
  // changed.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("revision"), json::value(revisionAfter));
  EXPECT_EQ(events[0].at("kinds"), (json::array{"patchProduct", "dequeuePrice"}));
  EXPECT_EQ(owner.send(http::verb::get, "/me")["hubStats"].at("syncCount"), 2);

  // The failed label stays queued and fails again on the next write.
  const auto retry = start();
  // The retry started with the clock at 5000, so five more steps end it at 10,000. Its only label
  // fails again, hence the unchanged syncCount.
  clock->store(START_MS + 10'000);
  EXPECT_EQ(job(retry)["failures"].as_array().size(), 1u);
  EXPECT_EQ(owner.send(http::verb::get, "/me")["hubStats"].at("syncCount"), 2);
}

TEST_F(StationJobsTest, APriceBeyondWhatALabelShowsIsNotWrittenAndStaysQueued) {
  // Another client stored 1e30 cents for the first product.
  std::string revision;
  auto stored = snapshot(&revision);
  // The whole snapshot is put back with the revision it was read at, carrying a number far beyond
  // any price a label can display.
  stored["enqueuedPrices"].as_object()[productIds[0]] = 1e30;
  const auto saved = owner.send(http::verb::put, "/stores/" + storeId,
                                json::value{{"snapshot", stored}, {"expectedRevision", revision}});
  ASSERT_EQ(saved.status, 200) << saved.text;

  const auto jobId = start();
  clock->store(START_MS + 5000);
  const auto done = job(jobId);
  EXPECT_EQ(done.str("status"), "done");
  EXPECT_EQ(json::serialize(done["okProductIds"]), json::serialize(json::array{productIds[1]}));
  // Two different failures: the price refused here and the third label's usual code 10. Only the
  // second product is written.
  ASSERT_EQ(done["failures"].as_array().size(), 2u);
  const auto& refused = done["failures"].as_array()[0];
  // A refused price has no label code and no device error code; the message alone tells why.
  EXPECT_EQ(refused.at("eslCode"), "");
  EXPECT_FALSE(refused.as_object().contains("errorCode"));
  EXPECT_EQ(refused.at("errorMsg"), json::value(PRICE_NOT_WRITABLE_MESSAGE));

  const auto queue = snapshot().at("enqueuedPrices");
  // The refused value stays in the queue exactly as it was stored, neither clamped nor dropped.
  EXPECT_EQ(json::serialize(queue), json::serialize(json::object{{productIds[0], 1e30}, {productIds[2], 199}}));
}

// Works without the fixture, whose SetUp would replace the queue that comes with the demo data:
// six prices, of which four are written and two fail and remain.
TEST(StationJobsOnTheDemoData, TheFirstWriteInTheDemoStoreFailsTwoLabelsWithCode10) {
  TempDir dir;
  auto clock = std::make_shared<std::atomic<std::int64_t>>(START_MS);
  RunningService service{dir.path(), ServiceConfig{.databasePath = {},
                                                   .nowMs = [clock] { return clock->load(); },
                                                   .stationStepMs = STEP_MS}};
  Client owner(service.port());
  signInDemoOwner(service, owner, START_MS);
  const auto storeId = storeIdIn(owner, "Milano");
  const auto started = owner.send(http::verb::post, "/stores/" + storeId + "/publish-station", "{}");
  ASSERT_EQ(started.status, 200) << started.text;
  clock->store(START_MS + 5 * STEP_MS);
  const auto job = owner.send(http::verb::get, "/stores/" + storeId + "/publish-station/" + started.str("jobId"));
  EXPECT_EQ(job.str("status"), "done");
  EXPECT_EQ(job["okProductIds"].as_array().size(), 4u);
  ASSERT_EQ(job["failures"].as_array().size(), 2u);
  for (const auto& failure : job["failures"].as_array()) EXPECT_EQ(failure.at("errorCode"), 10);
  const auto queue = owner.send(http::verb::get, "/stores/" + storeId)["snapshot"].at("enqueuedPrices");
  EXPECT_EQ(queue.as_object().size(), 2u);
}

TEST_F(StationJobsTest, CancelEndsTheJobAndKeepsTheUnwrittenQueue) {
  const auto jobId = start();
  // Halfway through the second phase, before any label is sent, so all three prices must survive.
  clock->store(START_MS + 1500);
  const auto cancelled = owner.send(http::verb::post, "/stores/" + storeId + "/publish-station/" + jobId + "/cancel", "{}");
  EXPECT_EQ(cancelled.status, 200) << cancelled.text;
  // Well past the 5000 ms at which the job would have finished, to show that a cancelled job does
  // not go on. It ends with status "error" and the text "Annullato".
  clock->store(START_MS + 9000);
  const auto answer = job(jobId);
  EXPECT_EQ(answer.str("status"), "error");
  EXPECT_EQ(answer.str("error"), "Annullato");
  EXPECT_TRUE(answer["okProductIds"].as_array().empty());
  EXPECT_EQ(snapshot().at("enqueuedPrices").as_object().size(), 3u);
  // The store may start again at once.
  EXPECT_FALSE(start().empty());
}

TEST_F(StationJobsTest, StoresThatCannotWriteRefuseToStart) {
  Client member(service.port());
  ASSERT_EQ(member.login("operatore", DEMO_PASSWORD).status, 200);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Bologna", "Questo negozio non ha una Base Station"},
      {"Torino", "Base Station offline. Apri Devices → Base Station (Radio) o contatta Lumaro."}};
  for (const auto& [city, message] : cases) {
    const auto answer = owner.send(http::verb::post, "/stores/" + storeIdIn(owner, city) + "/publish-station", "{}");
    EXPECT_EQ(answer.status, 409) << city;
    EXPECT_EQ(answer.str("error"), message) << city;
  }
  // An empty queue has nothing to write.
  json::array dequeue;
  // Removes the fixture's three prices, so Milano, whose station is online, is refused for its
  // empty queue alone.
  for (const auto& id : productIds) dequeue.push_back(json::object{{"op", "dequeuePrice"}, {"productId", id}});
  ASSERT_EQ(owner.send(http::verb::post, "/stores/" + storeId + "/ops", json::value{{"ops", dequeue}}).status, 200);
  const auto empty = owner.send(http::verb::post, "/stores/" + storeId + "/publish-station", "{}");
  EXPECT_EQ(empty.status, 409);
  EXPECT_EQ(empty.str("error"), "Nessun prezzo in coda");
  // Unknown jobs, and jobs of a store the user cannot open.
  EXPECT_EQ(job("no-such-job").status, 404);
  EXPECT_EQ(owner.send(http::verb::post, "/stores/" + storeId + "/publish-station/x/cancel", "{}").status, 404);
  Client stranger(service.port());
  // Without a login the answer is 401. The signed-in member below gets 404 for Bologna, where the
  // owner got 409, so access is decided before the state of the station and a closed store looks
  // like one that does not exist.
  EXPECT_EQ(stranger.send(http::verb::post, "/stores/" + storeId + "/publish-station", "{}").status, 401);
  EXPECT_EQ(member.send(http::verb::post, "/stores/" + storeIdIn(owner, "Bologna") + "/publish-station", "{}").status,
            404);
}

TEST(StationJobsOnTheRealClock, AJobEndsByItselfWithoutBeingPolled) {
  TempDir dir;
  // No clock is passed in, and five steps of 10 ms let the job end after about 50 ms of real time.
  RunningService service{dir.path(), ServiceConfig{.databasePath = {}, .stationStepMs = 10}};
  Client owner(service.port());
  signInDemoOwner(service, owner, START_MS);
  const auto storeId = storeIdIn(owner, "Milano");
  clearQueue(owner, storeId);
  const auto loaded = owner.send(http::verb::get, "/stores/" + storeId);
  const auto& tag = loaded["snapshot"].at("eslTags").at(0);
  const json::array ops{json::object{{"op", "enqueuePrice"}, {"productId", tag.at("productId")}, {"cents", 250}}};
  ASSERT_EQ(owner.send(http::verb::post, "/stores/" + storeId + "/ops", json::value{{"ops", ops}}).status, 200);
  EventReader stream(service.port(), storeId, owner.token);
  ASSERT_EQ(owner.send(http::verb::post, "/stores/" + storeId + "/publish-station", "{}").status, 200);
  // Waiting for the save's event replaces polling: the job's own address is not requested once in
  // this test.
  ASSERT_EQ(stream.events(1).size(), 1u);
  const auto after = owner.send(http::verb::get, "/stores/" + storeId)["snapshot"].as_object();
  // An emptied queue may be a missing member or an empty object; both pass.
  EXPECT_FALSE(after.contains("enqueuedPrices") && !after.at("enqueuedPrices").as_object().empty());
}

}  // namespace
}  // namespace lumaro::server
