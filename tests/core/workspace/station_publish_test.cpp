// The texts and outcomes of "Cambia": label failure copy, phase messages,
// the failure summary and the result of a finished job.
#include "core/workspace/station_publish.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/protocol/iso8601.h"

namespace lumaro::workspace {
namespace {

using protocol::StationFailure;
using protocol::StationJob;

// Follows a station job from the check before it starts, through its phases and progress, to the
// message, explanation and log line it ends with. The tests climb in layers: copy for a single
// error code, the choice of one code among many failures, the summary built around that code, then
// the result of a whole job. This helper builds the failures that the upper layers take, with the
// label's code first; a failure may lack its numeric code, its message or both. The clock is
// passed in as a value, so no test depends on the real time.
StationFailure failure(std::string code, std::optional<double> errorCode, std::optional<std::string> msg = {}) {
  return {std::move(code), errorCode, std::move(msg)};
}

TEST(EslapWriteErrorCopy, TableThenMessageThenFallback) {
  struct Case {
    std::optional<std::int64_t> code;
    std::optional<std::string_view> msg;
    const char* message;
    // Absent means the copy has no hint, which happens when the station's own message is shown.
    std::optional<const char*> hint;
  };
  // A listed code ignores the message, as 10 with "whatever" shows. Code 7 is not listed, so its
  // trimmed message is shown if it has one. A token with an unlisted number, error_code=77, leads
  // to the fallback instead of being shown to the user.
  const Case cases[] = {
      {1, {}, "L'etichetta è occupata.", "Attendi qualche secondo e riprova Cambia."},
      {5, {}, "L'etichetta non ha risposto in tempo.", "Avvicina il tag e riprova Cambia."},
      {6, {}, "L'etichetta non è pronta a ricevere l'aggiornamento.", "Riprova Cambia tra qualche secondo."},
      {9, {}, "La scrittura sull'etichetta non è andata a buon fine.", "Avvicina il tag e riprova Cambia."},
      {10, "whatever", "La stazione non riesce a contattare l'etichetta.",
       "Avvicina il tag (circa 15 m) e riprova Cambia."},
      {200, {}, "Troppe richieste alla stazione.", "Attendi qualche secondo e riprova Cambia."},
      {201, {}, "L'immagine dell'etichetta non è valida.", "Contatta il supporto Lumaro."},
      // no code: the message's token
      {{}, "error_code=5", "L'etichetta non ha risposto in tempo.", "Avvicina il tag e riprova Cambia."},
      {{}, "  ERROR_CODE=10 ", "La stazione non riesce a contattare l'etichetta.",
       "Avvicina il tag (circa 15 m) e riprova Cambia."},
      // an unknown code: the message without a hint, or the fallback
      {7, "timeout", "timeout", std::nullopt},
      {7, "  timeout  ", "timeout", std::nullopt},
      {7, {}, "Non siamo riusciti ad aggiornare l'etichetta.", "Riprova Cambia tra qualche secondo."},
      {7, "   ", "Non siamo riusciti ad aggiornare l'etichetta.", "Riprova Cambia tra qualche secondo."},
      {{}, "error_code=77", "Non siamo riusciti ad aggiornare l'etichetta.", "Riprova Cambia tra qualche secondo."},
      {{}, {}, "Non siamo riusciti ad aggiornare l'etichetta.", "Riprova Cambia tra qualche secondo."},
      // the given code wins over the message's token
      {9, "error_code=5", "La scrittura sull'etichetta non è andata a buon fine.",
       "Avvicina il tag e riprova Cambia."},
  };
  for (const auto& c : cases) {
    const auto copy = eslapWriteErrorCopy(c.code, c.msg);
    // The -1 and "-" only label a failed check; the function itself receives the empty optionals.
    EXPECT_EQ(copy.message, c.message) << c.code.value_or(-1) << " " << c.msg.value_or("-");
    // The expected hint becomes an optional string so that the characters are compared, not
    // pointers.
    EXPECT_EQ(copy.hint, c.hint ? std::optional<std::string>(*c.hint) : std::nullopt) << copy.message;
  }
}

TEST(ErrorCodeToken, DigitsAfterThePrefixInAnyCase) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> code;
  };
  // Blanks around the token are accepted, but not inside it, and nothing may follow the digits.
  // The digits are decimal even with a leading zero: 010 is 10, not octal 8.
  const Case cases[] = {
      {"error_code=5", 5},         {" Error_Code=010 ", 10}, {"ERROR_CODE=200", 200},
      {"error_code=", {}},         {"error_code=5a", {}},    {"error_code= 5", {}},
      {"error_code=-5", {}},       {"xerror_code=5", {}},    {"timeout", {}},
      {"", {}},                    {"error_code=1.5", {}},   {"error code=5", {}},
  };
  // For these texts both functions must agree: a token is recognised exactly when it yields a
  // code.
  for (const auto& c : cases) {
    EXPECT_EQ(isRawErrorCodeToken(c.text), c.code.has_value()) << c.text;
    EXPECT_EQ(parseErrorCodeToken(c.text), c.code) << c.text;
  }
  // A token too long for a number is still a token, but names no code.
  EXPECT_TRUE(isRawErrorCodeToken("error_code=99999999999999999999999"));
  // The number does not fit std::int64_t, so the result is empty instead of a wrapped or clamped
  // code that could match a listed one.
  EXPECT_EQ(parseErrorCodeToken("error_code=99999999999999999999999"), std::nullopt);
}

TEST(StationPhase, SecondsLeftAndMessages) {
  // The dereference relies on this literal being a valid timestamp. All end times below are
  // measured against it.
  const std::int64_t now = *protocol::parseIso8601("2026-12-18T10:00:00.000Z");
  struct Case {
    std::optional<std::string> endsAt;
    std::int64_t seconds;
  };
  // Part of a second counts as a whole one: 2100 ms left gives 3, 2000 ms gives 2 and 1 ms still
  // gives 1. A past, unreadable or missing end gives 0, never a negative number.
  const Case cases[] = {
      {"2026-12-18T10:00:02.100Z", 3}, {"2026-12-18T10:00:02.000Z", 2}, {"2026-12-18T10:00:00.001Z", 1},
      {"2026-12-18T10:00:00.000Z", 0}, {"2026-12-18T09:59:50.000Z", 0}, {"not a time", 0},
      {std::nullopt, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(stationPhaseSecondsLeft(c.endsAt, now), c.seconds) << c.endsAt.value_or("-");

  struct Phase {
    const char* phase;
    std::optional<std::string> endsAt;
    const char* message;
  };
  // The countdown appears only while seconds remain, so a warming phase whose end has passed reads
  // the same as one without an end. Phase names that are not known, the empty one included, use
  // the sending text.
  const Phase phases[] = {
      {"assembling", {}, "Preparazione immagini…"},
      {"warming", "2026-12-18T10:00:02.100Z", "Attivando tags… 3s"},
      {"warming", {}, "Attivando tags…"},
      {"warming", "2026-12-18T09:00:00Z", "Attivando tags…"},
      {"rewarming", "2026-12-18T10:00:05Z", "Nuovo riscaldamento… 5s"},
      {"rewarming", {}, "Nuovo riscaldamento…"},
      {"connecting", {}, "Connessione alla BS…"},
      {"sending", {}, "Invio alla Base Station…"},
      {"saving", {}, "Salvataggio…"},
      {"calibrating", {}, "Invio alla Base Station…"},
      {"", {}, "Invio alla Base Station…"},
  };
  for (const auto& p : phases) {
    // A fresh job for each phase keeps one case's end time from leaking into the next.
    StationJob job;
    job.status = "running";
    job.phase = p.phase;
    job.phaseEndsAt = p.endsAt;
    EXPECT_EQ(stationJobStatusMessage(job, now), p.message) << p.phase;
  }
}

TEST(DominantFailureCode, MostFrequentFirstMetThenTheFirstToken) {
  struct Case {
    std::vector<StationFailure> failures;
    std::optional<std::int64_t> code;
  };
  // In the first case 5 and 9 both occur twice, and 5 wins because it was met first. A numeric
  // code beats a token even from a later failure. Without numeric codes only the first failure's
  // message is read, so "timeout" hides the token behind it. Fractions and infinity are not codes;
  // they have to be rejected before any conversion, since converting infinity to an integer is
  // undefined.
  const Case cases[] = {
      {{failure("a", 5), failure("b", 9), failure("c", 9), failure("d", 5)}, 5},
      {{failure("a", 5), failure("b", 9), failure("c", 9)}, 9},
      {{failure("a", {}, "error_code=6"), failure("b", 1)}, 1},
      {{failure("a", {}, "error_code=6"), failure("b", {}, "error_code=1")}, 6},
      {{failure("a", {}, "timeout"), failure("b", {}, "error_code=1")}, std::nullopt},
      {{failure("a", 10.5), failure("b", std::numeric_limits<double>::infinity())}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dominantFailureCode(c.failures), c.code);
}

TEST(SummarizeStationFailures, CopyOfTheDominantCodeAndTheTechnicalDetail) {
  // Without failures there is nothing to explain, however many tags were written.
  EXPECT_EQ(summarizeStationFailures(3, {}), std::nullopt);

  struct Case {
    std::vector<StationFailure> failures;
    const char* message;
    std::optional<const char*> hint;
    const char* detail;
  };
  // The tag count appears from two failures on. The label list takes the first three failures and
  // then drops empty codes: A, "", C, D becomes "A, C", without D. A single failure lacking a
  // label code shows "esl=?", while several lacking one leave that part out.
  const Case cases[] = {
      {{failure("ESL-1", 10)}, "La stazione non riesce a contattare l'etichetta.",
       "Avvicina il tag (circa 15 m) e riprova Cambia.", "error_code=10 · esl=ESL-1"},
      {{failure("", {}, "timeout")}, "timeout", std::nullopt, "error_code=? · esl=?"},
      {{failure("A", 10), failure("B", 10)}, "La stazione non riesce a contattare l'etichetta.",
       "Avvicina il tag (circa 15 m) e riprova Cambia.", "error_code=10 · 2 tag · esl=A, B"},
      {{failure("A", 9), failure("", 5), failure("C", 5), failure("D", 5)}, "L'etichetta non ha risposto in tempo.",
       "Avvicina il tag e riprova Cambia.", "error_code=5 · 4 tag · esl=A, C"},
      {{failure("", 7), failure("", 7)}, "Non siamo riusciti ad aggiornare l'etichetta.",
       "Riprova Cambia tra qualche secondo.", "error_code=7 · 2 tag"},
      // the representative is the first with the dominant code: its message explains an unknown code
      {{failure("A", 3, "first"), failure("B", 7, "offline"), failure("C", 7, "later")}, "offline", std::nullopt,
       "error_code=7 · 3 tag · esl=A, B, C"},
  };
  for (const auto& c : cases) {
    const auto summary = summarizeStationFailures(2, c.failures);
    // The checks below dereference the summary, so an empty one has to end the test here.
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->okCount, 2);
    // The count is signed and size() is not, so the cast keeps the comparison between equal types.
    EXPECT_EQ(summary->failCount, static_cast<std::int64_t>(c.failures.size()));
    EXPECT_EQ(summary->userMessage, c.message);
    EXPECT_EQ(summary->userHint, c.hint ? std::optional<std::string>(*c.hint) : std::nullopt);
    EXPECT_EQ(summary->technicalDetail, c.detail);
    EXPECT_EQ(summary->failures, c.failures);
  }
}

TEST(StationResultTexts, PartialWhyAndSplit) {
  EXPECT_EQ(stationPartialResultMessage(4, 2), "4 tag aggiornati. 2 restano in coda.");
  EXPECT_EQ(stationPartialResultMessage(1, 1), "1 tag aggiornato. 1 resta in coda.");
  EXPECT_EQ(stationWhyQuestion(1), "Perché questo tag non ha cambiato il prezzo?");
  EXPECT_EQ(stationWhyQuestion(2), "Perché questi 2 tags non hanno cambiato il prezzo?");

  struct Case {
    const char* message;
    std::int64_t n;
    std::optional<RestanoSplit> split;
  };
  // The number builds the sentence to look for, so 3 finds nothing in a message about 2. The split
  // is at the last match, which keeps an earlier identical sentence in the first half. Blanks
  // between the halves are dropped, and the first half may be empty.
  const Case cases[] = {
      {"4 tag aggiornati. 2 restano in coda.", 2, RestanoSplit{"4 tag aggiornati.", "2 restano in coda."}},
      {"1 tag aggiornato.   1 resta in coda.", 1, RestanoSplit{"1 tag aggiornato.", "1 resta in coda."}},
      {"2 restano in coda. Poi 2 restano in coda.", 2, RestanoSplit{"2 restano in coda. Poi", "2 restano in coda."}},
      {"4 tag aggiornati. 2 restano in coda.", 3, std::nullopt},
      {"1 resta in coda.", 1, RestanoSplit{"", "1 resta in coda."}},
      {"Tutto fatto.", 1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(splitRestanoMessage(c.message, c.n), c.split) << c.message;
}

TEST(StationStart, RefusalsAndTexts) {
  using store::StationRadio;
  struct Case {
    StationRadio radio;
    bool hasStoreId;
    std::size_t queued;
    std::optional<std::string_view> refusal;
  };
  // Each refused row breaks a single condition, so the table ties each message to its condition
  // but does not fix which one wins when several fail. A radio never seen is refused like one that
  // is offline.
  const Case cases[] = {
      {StationRadio::offline, true, 3, STATION_OFFLINE_MESSAGE},
      {StationRadio::never, true, 3, STATION_OFFLINE_MESSAGE},
      {StationRadio::online, false, 3, "Negozio non trovato"},
      {StationRadio::online, true, 0, "Nessun prezzo in coda"},
      {StationRadio::online, true, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stationStartRefusal({true, c.radio}, c.hasStoreId, c.queued), c.refusal);
  }
  EXPECT_EQ(STATION_OFFLINE_MESSAGE, "Base Station offline. Apri Devices → Base Station (Radio) o contatta Lumaro.");
  // The noun is "tag" for one and for many in this log line, unlike the "tags" of the partial
  // result's question.
  EXPECT_EQ(stationStartLogLine(1), "Cambia tags: 1 tag…");
  EXPECT_EQ(stationStartLogLine(6), "Cambia tags: 6 tag…");
  EXPECT_EQ(stationProgressTitle(0, 6), "Aggiornando 0/6");
}

TEST(StationJobProgress, DoneOfTheJobsCountElseTheQueue) {
  const std::int64_t now = 0;
  // The same job is used throughout, and from here on only its queued count changes between
  // checks.
  StationJob job;
  job.phase = "sending";
  job.okProductIds = {"p1", "p2"};
  job.failures = {failure("x", 10)};
  // Failures count as done: two written products and one failure give 3. The job has no count of
  // its own yet, so the total is the 6 passed in.
  EXPECT_EQ(stationJobProgress(job, 6, now), (StationProgress{3, 6, "Invio alla Base Station…"}));
  job.queued = 4;
  EXPECT_EQ(stationJobProgress(job, 6, now).total, 4);
  // Every ordered comparison with NaN is false, so a bare test for negative values would let it
  // through. Like the -2 below, it must fall back to the queue's size.
  job.queued = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(stationJobProgress(job, 6, now).total, 6);
  job.queued = -2;
  EXPECT_EQ(stationJobProgress(job, 6, now).total, 6);
}

TEST(StationJobResult, EachWayAJobEnds) {
  using store::LogLevel;
  // Expected summaries come from the function tested earlier, so this test checks that a result
  // carries the right summary, not how the summary is worded.
  const auto alert = [](std::int64_t ok, std::vector<StationFailure> failures) {
    return summarizeStationFailures(ok, failures);
  };
  // Result and log line are listed separately because they can differ: the user reads the copy,
  // while the log may hold the raw code.
  struct Case {
    const char* name;
    StationJob job;
    PublishResult result;
    store::LogLine log;
  };
  // Sets only the status, the written products, the failures and the error; the other fields keep
  // their defaults.
  const auto job = [](std::string status, std::vector<std::string> ok, std::vector<StationFailure> failures,
                      std::optional<std::string> error = {}) {
    StationJob j;
    j.status = std::move(status);
    j.okProductIds = std::move(ok);
    j.failures = std::move(failures);
    j.error = std::move(error);
    return j;
  };
  const std::vector<StationFailure> one10{failure("ESL-9", 10)};
  const std::vector<StationFailure> two10{failure("A", 10), failure("B", 10)};
  // An error status fails the whole job even with a product written, as in the cancelled case.
  // Otherwise one written product is enough for success, but a partial job still logs at error
  // level, with the technical detail in brackets. If nothing was written, the log gets the code
  // when the message comes from the table, and the message itself when the station sent its own. A
  // job with no products and no failures is a failure too. PublishResult is filled by position, so
  // its field order matters here.
  const Case cases[] = {
      {"cancelled", job("error", {"p"}, {}, "Annullato"), stationFailure("Invio annullato."),
       {LogLevel::error, "Cambia tags: Invio annullato."}},
      {"job-wide error", job("error", {}, {}, "Radio guasta"), stationFailure("Radio guasta"),
       {LogLevel::error, "Cambia tags: Radio guasta"}},
      {"error without text", job("error", {}, {}, " "), stationFailure("Invio alla Base Station non riuscito."),
       {LogLevel::error, "Cambia tags: Invio alla Base Station non riuscito."}},
      {"all written", job("done", {"p1", "p2"}, {}), PublishResult{true, "2 tag aggiornati.", {}, false, {}, 0, {}},
       {LogLevel::ok, "Cambia tags: 2 tag aggiornati."}},
      {"one written", job("done", {"p1"}, {}), PublishResult{true, "1 tag aggiornato.", {}, false, {}, 0, {}},
       {LogLevel::ok, "Cambia tags: 1 tag aggiornato."}},
      {"partial", job("done", {"p1", "p2"}, one10),
       PublishResult{true, "2 tag aggiornati. 1 resta in coda.", {}, true, alert(2, one10), 1,
                     "Perché questo tag non ha cambiato il prezzo?"},
       {LogLevel::error, "Cambia tags: 2 tag aggiornati. 1 resta in coda. (error_code=10 · esl=ESL-9)"}},
      {"none written", job("done", {}, two10),
       PublishResult{false, "La stazione non riesce a contattare l'etichetta.",
                     "Avvicina il tag (circa 15 m) e riprova Cambia.", true, alert(0, two10), 2,
                     "Perché questi 2 tags non hanno cambiato il prezzo?"},
       {LogLevel::error, "Cambia tags: error_code=10"}},
      {"none written, token message", job("done", {}, {failure("A", {}, "error_code=5")}),
       PublishResult{false, "L'etichetta non ha risposto in tempo.", "Avvicina il tag e riprova Cambia.", true,
                     alert(0, {failure("A", {}, "error_code=5")}), 1, "Perché questo tag non ha cambiato il prezzo?"},
       {LogLevel::error, "Cambia tags: error_code=5"}},
      {"none written, own message", job("done", {}, {failure("A", 7, "timeout")}),
       PublishResult{false, "timeout", {}, true, alert(0, {failure("A", 7, "timeout")}), 1,
                     "Perché questo tag non ha cambiato il prezzo?"},
       {LogLevel::error, "Cambia tags: timeout"}},
      {"nothing at all", job("done", {}, {}),
       PublishResult{false, "Non siamo riusciti ad aggiornare l'etichetta.", "Riprova Cambia tra qualche secondo.",
                     true, {}, 0, {}},
       {LogLevel::error, "Cambia tags: error_code=?"}},
      {"any other status finishes", job("whatever", {"p"}, {}),
       PublishResult{true, "1 tag aggiornato.", {}, false, {}, 0, {}}, {LogLevel::ok, "Cambia tags: 1 tag aggiornato."}},
  };
  for (const auto& c : cases) {
    // One call gives both the result and the log line, so they are checked from the same outcome.
    const auto finished = stationJobResult(c.job);
    EXPECT_EQ(finished.result, c.result) << c.name << ": " << finished.result.message;
    EXPECT_EQ(finished.log, c.log) << c.name << ": " << finished.log.text;
  }
}

TEST(StationRequestFailure, CancelThenMessageThenGeneric) {
  using store::LogLevel;
  // The flag for a cancelled send outranks the error text, since a request cut off by the user may
  // also report a lost connection.
  EXPECT_EQ(stationRequestFailure("Connessione persa", true).result.message, "Invio annullato.");
  EXPECT_EQ(stationRequestFailure("Connessione persa", false),
            (FinishedJob{stationFailure("Connessione persa"), {LogLevel::error, "Cambia tags: Connessione persa"}}));
  // An empty message would leave the user with a blank error, so the generic text takes its place.
  EXPECT_EQ(stationRequestFailure("", false).result.message, "Invio alla Base Station non riuscito.");
  // The user reads the same text as for a job that ended with "Annullato", but this path logs at
  // info level with a shorter line.
  EXPECT_EQ(stationCancelled(),
            (FinishedJob{stationFailure("Invio annullato."), {LogLevel::info, "Cambia tags: annullato"}}));
}

}  // namespace
}  // namespace lumaro::workspace
