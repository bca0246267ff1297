// "Cambia": the texts and outcomes of a station job. The program starts the
// job, polls it and reloads the store; everything it shows or logs about the
// job comes from here. The time is passed in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/wire_records.h"
#include "core/store/log_line.h"
#include "core/store/store_meta.h"

namespace lumaro::workspace {

inline constexpr std::string_view STATION_OFFLINE_MESSAGE =
    "Base Station offline. Apri Devices → Base Station (Radio) o contatta Lumaro.";
inline constexpr std::string_view STATION_OFFLINE_LOG = "Cambia tags: Base Station offline";
inline constexpr std::string_view STATION_NO_STORE_MESSAGE = "Negozio non trovato";
inline constexpr std::string_view STATION_EMPTY_QUEUE_MESSAGE = "Nessun prezzo in coda";
inline constexpr std::string_view STATION_CANCELLED_MESSAGE = "Invio annullato.";
inline constexpr std::string_view STATION_CANCELLED_LOG = "Cambia tags: annullato";
inline constexpr std::string_view STATION_JOB_CANCELLED_ERROR = "Annullato";  // the job's `error` when cancelled
inline constexpr std::string_view STATION_PUBLISH_FAILED_MESSAGE = "Invio alla Base Station non riuscito.";
inline constexpr std::string_view STATION_PREPARING_MESSAGE = "Preparazione immagini…";
inline constexpr std::string_view STATION_SUCCESS_TITLE = "Tag aggiornati";
inline constexpr std::string_view STATION_FAILED_TITLE = "Cambio non riuscito";
inline constexpr std::string_view STATION_RUNNING = "running";
inline constexpr std::string_view STATION_ERROR = "error";

// What the user reads about a label that was not written.
struct ErrorCopy {
  std::string message;
  std::optional<std::string> hint;
  friend bool operator==(const ErrorCopy&, const ErrorCopy&) = default;
};

struct WriteErrorCopyEntry {
  std::int64_t code;
  std::string_view message;
  std::string_view hint;
};

// The station's label write error codes that have their own copy.
inline constexpr std::array<WriteErrorCopyEntry, 7> ESLAP_WRITE_ERROR_COPY{{
    {1, "L'etichetta è occupata.", "Attendi qualche secondo e riprova Cambia."},
    {5, "L'etichetta non ha risposto in tempo.", "Avvicina il tag e riprova Cambia."},
    {6, "L'etichetta non è pronta a ricevere l'aggiornamento.", "Riprova Cambia tra qualche secondo."},
    {9, "La scrittura sull'etichetta non è andata a buon fine.", "Avvicina il tag e riprova Cambia."},
    {10, "La stazione non riesce a contattare l'etichetta.", "Avvicina il tag (circa 15 m) e riprova Cambia."},
    {200, "Troppe richieste alla stazione.", "Attendi qualche secondo e riprova Cambia."},
    {201, "L'immagine dell'etichetta non è valida.", "Contatta il supporto Lumaro."},
}};
inline constexpr std::string_view ESLAP_WRITE_ERROR_FALLBACK_MESSAGE = "Non siamo riusciti ad aggiornare l'etichetta.";
inline constexpr std::string_view ESLAP_WRITE_ERROR_FALLBACK_HINT = "Riprova Cambia tra qualche secondo.";

// True when the trimmed text is "error_code=" (any case) followed by decimal digits.
bool isRawErrorCodeToken(std::string_view text);
// The number of such a token; none for other text or a number too large to hold.
std::optional<std::int64_t> parseErrorCodeToken(std::string_view text);
// The failure's code when it is a whole number; a fractional or huge one counts as none.
std::optional<std::int64_t> failureCode(const protocol::StationFailure& failure);

// The code (else the message's token) from the table; else the trimmed
// message when it is not a bare token, without a hint; else the fallback.
ErrorCopy eslapWriteErrorCopy(std::optional<std::int64_t> code, std::optional<std::string_view> errorMsg);

// Whole seconds until the phase ends, rounded up, never below 0; 0 without a readable end.
std::int64_t stationPhaseSecondsLeft(const std::optional<std::string>& phaseEndsAt, std::int64_t nowMs);
// The message of the job's phase ("Attivando tags… 3s").
std::string stationJobStatusMessage(const protocol::StationJob& job, std::int64_t nowMs);

// The most frequent numeric code (the first met among equals); without
// numeric codes the first failure's message token; else none.
std::optional<std::int64_t> dominantFailureCode(std::span<const protocol::StationFailure> failures);

// The station alert kept for the queue's notices.
struct StationFailureSummary {
  std::int64_t okCount = 0;
  std::int64_t failCount = 0;
  std::string userMessage;
  std::optional<std::string> userHint;
  std::string technicalDetail;  // "error_code=10 · 2 tag · esl=A, B"
  std::vector<protocol::StationFailure> failures;
  friend bool operator==(const StationFailureSummary&, const StationFailureSummary&) = default;
};

// None for no failures.
std::optional<StationFailureSummary> summarizeStationFailures(std::int64_t okCount,
                                                              std::span<const protocol::StationFailure> failures);

// "4 tag aggiornati. 2 restano in coda."
std::string stationPartialResultMessage(std::int64_t okCount, std::int64_t leftCount);
// "Perché questo tag non ha cambiato il prezzo?" / "Perché questi {n} tags non hanno cambiato il prezzo?"
std::string stationWhyQuestion(std::int64_t n);

struct RestanoSplit {
  std::string before;    // the text before the sentence, trailing blanks removed
  std::string sentence;  // "2 restano in coda."
  friend bool operator==(const RestanoSplit&, const RestanoSplit&) = default;
};
// Splits at the last "1 resta in coda." (n = 1) or "{n} restano in coda."; none when absent.
std::optional<RestanoSplit> splitRestanoMessage(std::string_view message, std::int64_t n);

// What "Cambia" ends with.
struct PublishResult {
  bool success = false;
  std::string message;
  std::optional<std::string> hint;
  bool showRiprova = false;
  std::optional<StationFailureSummary> stationAlert;
  std::int64_t restanoCount = 0;  // labels left in the queue
  std::optional<std::string> whyQuestion;
  friend bool operator==(const PublishResult&, const PublishResult&) = default;
};

// A plain failure with its message.
PublishResult stationFailure(std::string message);

// Why "Cambia" cannot start, checked before anything is sent: none when it
// can. A store without a Base Station is not a failure (the caller returns
// nothing); test `hasBaseStation` first.
std::optional<std::string_view> stationStartRefusal(const store::StoreMeta& meta, bool hasStoreId,
                                                    std::size_t queueSize);

// "Cambia tags: 1 tag…" / "Cambia tags: {n} tag…"
std::string stationStartLogLine(std::size_t queueSize);
// "Aggiornando {current}/{total}"
std::string stationProgressTitle(std::int64_t current, std::int64_t total);

struct StationProgress {
  std::int64_t current = 0;
  std::int64_t total = 0;
  std::string message;
  friend bool operator==(const StationProgress&, const StationProgress&) = default;
};
// Labels done (written plus failed) of the job's count, else of the queue's size.
StationProgress stationJobProgress(const protocol::StationJob& job, std::size_t queueSize, std::int64_t nowMs);

// A job that is no longer "running", with the line the log keeps of it.
struct FinishedJob {
  PublishResult result;
  store::LogLine log;
  friend bool operator==(const FinishedJob&, const FinishedJob&) = default;
};
FinishedJob stationJobResult(const protocol::StationJob& job);

// A cancel noticed between polls: "Invio annullato.", logged as "Cambia tags: annullato".
FinishedJob stationCancelled();

// A request that failed: "Invio annullato." after a cancel, else the error's
// message, else the generic one; with its log line.
FinishedJob stationRequestFailure(std::string_view errorMessage, bool cancelRequested);

}  // namespace lumaro::workspace
