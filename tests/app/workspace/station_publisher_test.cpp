// "Cambia" against scripted answers, for what the simulated station never
// does: jobs that stay "running", mixed results, unknown codes, job-wide
// errors, mistyped answers, a refused start, and cancels at each moment.
#include "app/workspace/station_publisher.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <stdexcept>

#include "app/service/api_token_store.h"
#include "service/fake_secret_store.h"
#include "support/await_task.h"
#include "support/scripted_service_client.h"
#include "support/wait_until.h"
#include "core/protocol/iso8601.h"

namespace lumaro::app::workspace {
namespace {

using lumaro::workspace::PublishResult;
using lumaro::workspace::StationProgress;
using testing::awaitTask;
using testing::ScriptedAnswer;

// The fixture answers a start on JOBS with the id j1, which makes JOB and CANCEL the addresses of
// the job that follows.
constexpr char JOBS[] = "/api/stores/s1/publish-station";
constexpr char JOB[] = "/api/stores/s1/publish-station/j1";
constexpr char CANCEL[] = "/api/stores/s1/publish-station/j1/cancel";

ScriptedAnswer json(const char* body, int status = 200) { return {status, "application/json", body}; }

// The open store as the publisher sees it, counting its saves and reloads.
struct FakeHost : StationPublisher::Host {
  // The defaults let a publish through: an online station and a queue that is not empty. A test
  // changes them to stop it earlier.
  lumaro::store::StoreMeta meta{true, lumaro::store::StationRadio::online};
  // Also the total in the first progress report and the number in the opening log line, "3 tag…".
  std::size_t queued = 3;
  int flushes = 0;
  int syncs = 0;
  bool syncFails = false;
  // Stands still unless a test sets it, so a countdown does not depend on how long the polls take.
  std::int64_t now = 0;

  QString storeId() const override { return "s1"; }
  lumaro::store::StoreMeta storeMeta() const override { return meta; }
  std::size_t queueSize() const override { return queued; }
  std::int64_t nowMs() const override { return now; }
  QCoro::Task<void> flushSave() override {
    ++flushes;
    co_return;
  }
  QCoro::Task<void> syncAfterStationPublish() override {
    // Counted before the throw, so a reload that fails still shows in the count.
    ++syncs;
    if (syncFails) throw std::runtime_error("Servizio non raggiungibile");
    co_return;
  }
};

// Runs a StationPublisher against the fake host and the scripted service. A publish posts to JOBS,
// reads JOB until its status is no longer "running", then has the host reload the store; the tests
// check the result, the progress reports, the log lines and the requests sent. Members are built
// in the order they stand and the base class before them, so log, host and api exist when the
// publisher receives them.
class StationPublisherTest : public ::testing::Test, protected testing::ScriptedServiceClient {
 protected:
  service::AppLog log;
  FakeHost host;
  StationPublisher publisher{host, api, log};
  std::vector<StationProgress> progress;
  // Called with each progress report, after it is recorded.
  std::function<void(std::size_t reports)> onReport;

  // Short polls keep the tests fast. Only the start and the cancel are answered here: a test that
  // lets the job be read scripts JOB itself, and may script the other two again to replace these
  // answers.
  StationPublisherTest() {
    publisher.setPollInterval(std::chrono::milliseconds(10));
    responder.answer("POST", JOBS, json(R"({"jobId":"j1"})"));
    responder.answer("POST", CANCEL, json("{}"));
  }

  // Waits for one publish to end. The report is stored before onReport runs, so the count passed
  // on includes it, and an answer scripted there is in place for the next read. Reports of several
  // publishes in one test add up in progress.
  std::optional<PublishResult> publish() {
    return awaitTask(publisher.publishStationQueue([this](const StationProgress& report) {
      progress.push_back(report);
      if (onReport) onReport(progress.size());
    }));
  }

  qsizetype requestsTo(const QByteArray& method, const QByteArray& path) const {
    return std::count_if(responder.requests().begin(), responder.requests().end(),
                         [&](const testing::RecordedRequest& r) { return r.method == method && r.path == path; });
  }
  QByteArray bodyOf(const QByteArray& path) const {
    // Takes the first request to the path, whatever its method; without one the body comes back
    // empty.
    for (const auto& request : responder.requests()) {
      if (request.path == path) return request.body;
    }
    return {};
  }
  QStringList logged() const {
    QStringList lines;
    for (const auto& entry : log.entries()) lines << entry.msg;
    return lines;
  }
  // The job answers "running" for `runs` reads, then `final`.
  void runningThen(int runs, const char* final) {
    responder.answer("GET", JOB, json(R"({"status":"running","phase":"sending","queued":3})"));
    // The start itself sends a report before the first read, hence the + 1. With runs = 3, report
    // 1 is the start and reports 2 to 4 are running reads; the fourth swaps the answer, so the
    // fourth read gets the final one. Only the pointer is captured, so the text must outlive the
    // publish, as a literal does.
    onReport = [this, runs, final](std::size_t reports) {
      if (reports == static_cast<std::size_t>(runs) + 1) responder.answer("GET", JOB, json(final));
    };
  }
};

TEST_F(StationPublisherTest, NothingIsSentWithoutAnOnlineStationOrAQueue) {
  // No station at all gives no result and no log line, unlike a station that is offline.
  host.meta = {false, lumaro::store::StationRadio::never};
  EXPECT_EQ(publish(), std::nullopt);
  EXPECT_TRUE(logged().isEmpty());

  host.meta = {true, lumaro::store::StationRadio::never};
  auto result = publish();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success);
  EXPECT_EQ(result->message, "Base Station offline. Apri Devices → Base Station (Radio) o contatta Lumaro.");
  EXPECT_EQ(logged(), QStringList{"Cambia tags: Base Station offline"});
  EXPECT_EQ(log.entries().last().level, service::LogLevel::error);

  // With the station online the empty queue is the next thing to stop the publish.
  host.meta = {true, lumaro::store::StationRadio::online};
  host.queued = 0;
  result = publish();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "Nessun prezzo in coda");

  // Holds for the three publishes together: each ended before saving, sending or reporting
  // anything.
  EXPECT_TRUE(responder.requests().isEmpty());
  EXPECT_EQ(host.flushes, 0);
  EXPECT_EQ(host.syncs, 0);
  EXPECT_TRUE(progress.empty());
}

TEST_F(StationPublisherTest, ThreeRunningReadsThenAMixedResult) {
  runningThen(3, R"({"status":"done","queued":3,"okProductIds":["p1","p2"],
                     "failures":[{"eslCode":"ESL-7","errorCode":10}]})");
  const auto result = publish();
  ASSERT_TRUE(result);
  // One failed label does not make the publish a failure: two were written, so it succeeds and
  // still offers a retry for the third.
  EXPECT_TRUE(result->success);
  EXPECT_EQ(result->message, "2 tag aggiornati. 1 resta in coda.");
  EXPECT_EQ(result->whyQuestion, "Perché questo tag non ha cambiato il prezzo?");
  EXPECT_EQ(result->restanoCount, 1);
  EXPECT_TRUE(result->showRiprova);
  ASSERT_TRUE(result->stationAlert);
  EXPECT_EQ(result->stationAlert->technicalDetail, "error_code=10 · esl=ESL-7");
  EXPECT_EQ(result->stationAlert->userMessage, "La stazione non riesce a contattare l'etichetta.");

  EXPECT_EQ(requestsTo("POST", JOBS), 1);
  // Three running reads and the final one; the publisher stops reading once the job is done.
  EXPECT_EQ(requestsTo("GET", JOB), 4);
  EXPECT_EQ(responder.requests().first().body, "{}");
  EXPECT_EQ(host.flushes, 1);
  EXPECT_EQ(host.syncs, 1);
  // The start, three running reads and the final one.
  ASSERT_EQ(progress.size(), 5u);
  EXPECT_EQ(progress.front(), (StationProgress{0, 3, "Preparazione immagini…"}));
  EXPECT_EQ(progress[1], (StationProgress{0, 3, "Invio alla Base Station…"}));
  // The last report reaches 3 of 3 although only two labels changed.
  EXPECT_EQ(progress.back(), (StationProgress{3, 3, "Invio alla Base Station…"}));
  EXPECT_EQ(logged(), (QStringList{"Cambia tags: 3 tag…",
                                   "Cambia tags: 2 tag aggiornati. 1 resta in coda. (error_code=10 · esl=ESL-7)"}));
}

TEST_F(StationPublisherTest, EveryLabelFailedIsExplainedByItsCode) {
  struct Case {
    const char* job;
    const char* message;
    const char* hint;
    const char* logLine;
  };
  // The first case has its code only inside the error text, and 5 is still recognised and
  // explained. In the second the service's own text wins over code 7 and there is no hint. The
  // third has the same code without a text and falls back to the general message.
  const Case cases[] = {
      {R"({"status":"done","failures":[{"eslCode":"A","errorMsg":"error_code=5"}]})",
       "L'etichetta non ha risposto in tempo.", "Avvicina il tag e riprova Cambia.", "Cambia tags: error_code=5"},
      {R"({"status":"done","failures":[{"eslCode":"A","errorCode":7,"errorMsg":"timeout"}]})", "timeout", "",
       "Cambia tags: timeout"},
      {R"({"status":"done","failures":[{"eslCode":"A","errorCode":7}]})",
       "Non siamo riusciti ad aggiornare l'etichetta.", "Riprova Cambia tra qualche secondo.",
       "Cambia tags: error_code=7"},
      // mistyped members take their defaults: no written label, no failure
      {R"({"status":"done","okProductIds":"p1","failures":{"eslCode":"A"},"queued":"tre"})",
       "Non siamo riusciti ad aggiornare l'etichetta.", "Riprova Cambia tra qualche secondo.",
       "Cambia tags: error_code=?"},
  };
  for (const auto& c : cases) {
    // Each case starts with an empty log, so its last line cannot come from the case before.
    log.clear();
    responder.answer("GET", JOB, json(c.job));
    const auto result = publish();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success) << c.job;
    EXPECT_EQ(result->message, c.message);
    // A missing hint and an empty one count as the same here.
    EXPECT_EQ(result->hint.value_or(""), c.hint);
    EXPECT_TRUE(result->showRiprova);
    EXPECT_EQ(logged().last(), c.logLine);
    EXPECT_EQ(log.entries().last().level, service::LogLevel::error);
  }
  // One reload for each of the four cases: the store is read again even when no label was written.
  EXPECT_EQ(host.syncs, 4);
}

TEST_F(StationPublisherTest, PhasesCountDownAndAJobWideErrorEndsIt) {
  host.now = 1'800'000'000'000;
  // 2100 ms ahead of the host's fixed clock must show as "3s": a started second counts as a whole
  // one.
  const auto endsAt = protocol::formatIso8601(host.now + 2100);
  const auto running = R"({"status":"running","phase":"rewarming","phaseEndsAt":")" + endsAt + R"("})";
  responder.answer("GET", JOB, json(running.c_str()));
  onReport = [this](std::size_t reports) {
    // Report 1 is the start and report 2 the running read, so the error arrives with the second
    // read.
    if (reports == 2) responder.answer("GET", JOB, json(R"({"status":"error","error":"Radio guasta"})"));
  };
  const auto result = publish();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success);
  EXPECT_EQ(result->message, "Radio guasta");
  // Unlike labels that failed one by one, an error of the whole job offers no retry.
  EXPECT_FALSE(result->showRiprova);
  EXPECT_EQ(logged().last(), "Cambia tags: Radio guasta");
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress[1].message, "Nuovo riscaldamento… 3s");
  // The error answer is still reported before the publish ends; it names no phase, so the sending
  // text stands in.
  EXPECT_EQ(progress[2].message, "Invio alla Base Station…");
  EXPECT_EQ(host.syncs, 1);
}

TEST_F(StationPublisherTest, ARefusedStartEndsWithTheServicesTextAndNoReload) {
  // Replaces the fixture's answer to the start, so no job ever gets an id.
  responder.answer("POST", JOBS, json(R"({"error":"Un altro invio è in corso per questo negozio"})", 409));
  const auto result = publish();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success);
  EXPECT_EQ(result->message, "Un altro invio è in corso per questo negozio");
  EXPECT_EQ(logged().last(), "Cambia tags: Un altro invio è in corso per questo negozio");
  // No job ran, so there is nothing to reload or to poll.
  EXPECT_EQ(host.syncs, 0);
  EXPECT_EQ(requestsTo("GET", JOB), 0);
}

TEST_F(StationPublisherTest, AFailedPollOrReloadIsReported) {
  responder.answer("GET", JOB, json(R"({"status":"running","phase":"connecting"})"));
  onReport = [this](std::size_t reports) {
    if (reports == 2) responder.answer("GET", JOB, json(R"({"error":"Servizio in manutenzione"})", 503));
  };
  // Makes the reload after the failed poll fail too. The result must keep the poll's message,
  // while the log gets both.
  host.syncFails = true;
  const auto result = publish();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success);
  EXPECT_EQ(result->message, "Servizio in manutenzione");
  // Skips the opening line, which is logged before the job starts.
  EXPECT_EQ(logged().mid(1), (QStringList{"Cambia tags: Servizio in manutenzione",
                                          "Cambia tags: sync post-job fallita: Servizio non raggiungibile"}));
  EXPECT_EQ(host.syncs, 1);
}

TEST_F(StationPublisherTest, ACancelWhilePollingCancelsTheJobAndReloads) {
  responder.answer("GET", JOB, json(R"({"status":"running","phase":"warming"})"));
  onReport = [this](std::size_t reports) {
    // Called from inside the progress callback, so the publisher must cope with a cancel while it
    // is still reporting.
    if (reports == 2) publisher.cancelStationPublish();
  };
  const auto result = publish();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success);
  EXPECT_EQ(result->message, "Invio annullato.");
  EXPECT_EQ(logged().last(), "Cambia tags: annullato");
  // The publish can end before the cancel request reaches the responder, so the count is awaited,
  // not read at once.
  EXPECT_TRUE(testing::waitUntil([&] { return requestsTo("POST", CANCEL) == 1; }));
  EXPECT_EQ(bodyOf(CANCEL), "{}");
  EXPECT_EQ(host.syncs, 1);
  EXPECT_FALSE(publisher.running());
}

TEST_F(StationPublisherTest, ACancelBeforeTheJobIsNamedIsSentOnceItIs) {
  responder.answer("GET", JOB, json(R"({"status":"running","phase":"warming"})"));
  // The task is not awaited yet: the call runs up to its first wait and hands control back, which
  // leaves room to cancel in between. The empty callback means no progress is reported.
  auto publishing = publisher.publishStationQueue({});
  // The start request is on its way; the service has not named the job yet.
  ASSERT_TRUE(publisher.running());
  publisher.cancelStationPublish();
  const auto result = awaitTask(std::move(publishing));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "Invio annullato.");
  // The cancel needs the job's id, so it waits for the answer to the start and goes out then; the
  // job is never read.
  EXPECT_EQ(requestsTo("POST", CANCEL), 1);
  EXPECT_EQ(requestsTo("GET", JOB), 0);
  // The service did start a job, so the store is reloaded, unlike after a refused start.
  EXPECT_EQ(host.syncs, 1);
  EXPECT_EQ(logged().last(), "Cambia tags: annullato");
}

TEST_F(StationPublisherTest, ACancelThatFailsIsIgnored) {
  responder.answer("POST", CANCEL, json(R"({"error":"Job non trovato"})", 404));
  responder.answer("GET", JOB, json(R"({"status":"running","phase":"warming"})"));
  onReport = [this](std::size_t reports) {
    if (reports == 2) publisher.cancelStationPublish();
  };
  const auto result = publish();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "Invio annullato.");
  EXPECT_TRUE(testing::waitUntil([&] { return requestsTo("POST", CANCEL) == 1; }));
  // Gives the 404 time to come back and be handled; without the wait the log would be checked too
  // early to prove anything.
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(std::any_of(log.entries().begin(), log.entries().end(),
                           [](const auto& entry) { return entry.msg.contains("Job non trovato"); }));
}

TEST_F(StationPublisherTest, OnePublishAtATime) {
  responder.answer("GET", JOB, json(R"({"status":"done","okProductIds":["p1"]})"));
  auto first = publisher.publishStationQueue({});
  // The first publish is still under way, so the second gets no result and sends nothing, as the
  // single start request below confirms.
  EXPECT_EQ(awaitTask(publisher.publishStationQueue({})), std::nullopt);
  const auto result = awaitTask(std::move(first));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "1 tag aggiornato.");
  EXPECT_EQ(requestsTo("POST", JOBS), 1);
}

}  // namespace
}  // namespace lumaro::app::workspace
