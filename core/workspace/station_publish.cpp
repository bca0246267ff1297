/*
 * Turns the raw state of a station job into the Italian texts, counts and log lines shown for it,
 * without doing any I/O or reading a clock. A start is first checked for a refusal, a running job
 * is then read as progress, and a finished, cancelled or failed one becomes a PublishResult paired
 * with its log line. Failures pass through two steps on the way: a numeric code is drawn from the
 * record or from an "error_code=N" message, then looked up in the copy table. The functions share
 * no mutable state, so the caller alone keeps the order: stationJobResult expects a job that has
 * stopped running.
 */
#include "core/workspace/station_publish.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/protocol/iso8601.h"
#include "core/store/price.h"

namespace lumaro::workspace {
namespace {

// Both written into details and log lines and matched on reading, so a change here also changes
// which messages count as bare tokens.
constexpr std::string_view TOKEN_PREFIX = "error_code=";
constexpr std::string_view LOG_PREFIX = "Cambia tags: ";

// Folds ASCII letters only, whatever the locale. The size test must come first, because std::equal
// reads prefix.size() characters from text.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

// The digits after the prefix, when the trimmed text is a token.
std::optional<std::string_view> tokenDigits(std::string_view text) {
  // The result is a view, not a copy, so the text passed in must outlive it. " Error_Code=10 "
  // gives "10", while "error_code=" and "error_code=?" give none.
  const auto trimmed = store::trimWhitespace(text);
  if (!startsWithIgnoringCase(trimmed, TOKEN_PREFIX)) return std::nullopt;
  const auto digits = trimmed.substr(TOKEN_PREFIX.size());
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return digits;
}

std::string count(std::int64_t n) { return std::to_string(n); }

std::string tagsUpdated(std::int64_t n) { return n == 1 ? "1 tag aggiornato." : count(n) + " tag aggiornati."; }

std::string restano(std::int64_t n) { return n == 1 ? "1 resta in coda." : count(n) + " restano in coda."; }

store::LogLine errorLine(std::string_view text) {
  return {store::LogLevel::error, std::string(LOG_PREFIX) + std::string(text)};
}

// Absent, empty and whitespace-only texts count alike, so callers can fall through to their next
// choice with one test.
bool isBlank(const std::optional<std::string>& text) { return !text || store::trimWhitespace(*text).empty(); }

}  // namespace

// Looks at the shape only: a token with twenty nines is still a raw token here, though
// parseErrorCodeToken finds no number in it. eslapWriteErrorCopy relies on this to keep such a
// text from the user.
bool isRawErrorCodeToken(std::string_view text) { return tokenDigits(text).has_value(); }

std::optional<std::int64_t> parseErrorCodeToken(std::string_view text) {
  const auto digits = tokenDigits(text);
  if (!digits) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
  // from_chars reports a number beyond 64 bits through its error value, and that becomes none
  // rather than a clipped code.
  if (error != std::errc() || end != digits->data() + digits->size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> failureCode(const protocol::StationFailure& failure) {
  if (!failure.errorCode) return std::nullopt;
  const double code = *failure.errorCode;
  // Beyond ±2^53 a double no longer tells whole numbers apart.
  constexpr double LIMIT = 9007199254740992.0;
  // These tests also protect the cast below, since converting a NaN, an infinity or an
  // out-of-range double to an integer is undefined. 10.0 gives 10; 10.5 gives none.
  if (!std::isfinite(code) || std::trunc(code) != code || std::abs(code) > LIMIT) return std::nullopt;
  return static_cast<std::int64_t>(code);
}

// The message is used in two ways: as a source for the code when none is given, and as the user's
// text when the table has no entry. A given code wins over the message's token, even if the table
// doesn't know it: code 77 with "error_code=10" ends at the fallback, not at the copy for 10.
ErrorCopy eslapWriteErrorCopy(std::optional<std::int64_t> code, std::optional<std::string_view> errorMsg) {
  const auto message = errorMsg ? store::trimWhitespace(*errorMsg) : std::string_view();
  const auto effective = code ? code : parseErrorCodeToken(message);
  if (effective) {
    const auto* entry = std::find_if(ESLAP_WRITE_ERROR_COPY.begin(), ESLAP_WRITE_ERROR_COPY.end(),
                                     [&](const WriteErrorCopyEntry& e) { return e.code == *effective; });
    if (entry != ESLAP_WRITE_ERROR_COPY.end()) return {std::string(entry->message), std::string(entry->hint)};
  }
  // A bare token would mean nothing to the user, so it goes on to the fallback; other text is
  // shown trimmed and without a hint.
  if (!message.empty() && !isRawErrorCodeToken(message)) return {std::string(message), std::nullopt};
  return {std::string(ESLAP_WRITE_ERROR_FALLBACK_MESSAGE), std::string(ESLAP_WRITE_ERROR_FALLBACK_HINT)};
}

std::int64_t stationPhaseSecondsLeft(const std::optional<std::string>& phaseEndsAt, std::int64_t nowMs) {
  if (!phaseEndsAt) return 0;
  const auto endMs = protocol::parseIso8601(*phaseEndsAt);
  if (!endMs || *endMs <= nowMs) return 0;
  // Adding 999 before the integer division rounds up: 2001 ms left gives 3, 2000 gives 2, and 1
  // gives 1. The countdown therefore reaches 0 only once the end has passed.
  return (*endMs - nowMs + 999) / 1000;
}

// Only warming and rewarming carry a countdown, which disappears at 0 instead of showing "0s". A
// phase not named here gets the general sending message.
std::string stationJobStatusMessage(const protocol::StationJob& job, std::int64_t nowMs) {
  const auto counting = [&](const std::string& text) {
    const auto seconds = stationPhaseSecondsLeft(job.phaseEndsAt, nowMs);
    return seconds > 0 ? text + " " + count(seconds) + "s" : text;
  };
  if (job.phase == "assembling") return std::string(STATION_PREPARING_MESSAGE);
  if (job.phase == "warming") return counting("Attivando tags…");
  if (job.phase == "rewarming") return counting("Nuovo riscaldamento…");
  if (job.phase == "connecting") return "Connessione alla BS…";
  if (job.phase == "saving") return "Salvataggio…";
  return "Invio alla Base Station…";
}

// Counts codes in a small vector rather than a map, because its order of first appearance decides
// ties: codes 5, 10, 10, 5 give 5. Failures without a usable code are left out of the count.
std::optional<std::int64_t> dominantFailureCode(std::span<const protocol::StationFailure> failures) {
  std::vector<std::pair<std::int64_t, std::size_t>> counts;  // in order of first appearance
  for (const auto& failure : failures) {
    const auto code = failureCode(failure);
    if (!code) continue;
    auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == *code; });
    if (found == counts.end()) {
      counts.emplace_back(*code, 1);
    } else {
      ++found->second;
    }
  }
  if (!counts.empty()) {
    // max_element keeps the first of equal counts.
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
  }
  // Reached only when no failure has a usable numeric code. Just the first failure's message is
  // tried, which fits the representative that summarizeStationFailures then falls back to.
  if (!failures.empty() && failures.front().errorMsg) return parseErrorCodeToken(*failures.front().errorMsg);
  return std::nullopt;
}

std::optional<StationFailureSummary> summarizeStationFailures(std::int64_t okCount,
                                                              std::span<const protocol::StationFailure> failures) {
  if (failures.empty()) return std::nullopt;
  const auto code = dominantFailureCode(failures);
  // Picks the failure whose message may be shown. If the dominant code isn't in the table, the
  // text then comes from a failure that carries that code, not from an unrelated one. When the
  // code came from a message token, nothing matches here and the first failure, the token's
  // source, is taken.
  const auto withCode = std::find_if(failures.begin(), failures.end(),
                                     [&](const protocol::StationFailure& f) { return code && failureCode(f) == code; });
  const auto& representative = withCode != failures.end() ? *withCode : failures.front();
  const auto copy = eslapWriteErrorCopy(code ? code : failureCode(representative),
                                        representative.errorMsg ? std::optional<std::string_view>(*representative.errorMsg)
                                                                : std::nullopt);

  const std::string token = std::string(TOKEN_PREFIX) + (code ? count(*code) : "?");
  std::string labels;
  // Looks at the first three failures, not at the first three codes: with "", A, B, C the detail
  // lists "A, B". The cap keeps the line short for long queues.
  for (std::size_t i = 0; i < std::min<std::size_t>(3, failures.size()); ++i) {
    if (failures[i].eslCode.empty()) continue;
    if (!labels.empty()) labels += ", ";
    labels += failures[i].eslCode;
  }
  std::string detail;
  if (failures.size() == 1) {
    detail = token + " · esl=" + (labels.empty() ? "?" : labels);
  } else {
    detail = token + " · " + count(static_cast<std::int64_t>(failures.size())) + " tag";
    if (!labels.empty()) detail += " · esl=" + labels;
  }
  // Filled by position, so the values must follow the field order of StationFailureSummary. The
  // failures are copied because the span doesn't own them.
  return StationFailureSummary{okCount,
                               static_cast<std::int64_t>(failures.size()),
                               copy.message,
                               copy.hint,
                               std::move(detail),
                               {failures.begin(), failures.end()}};
}

std::string stationPartialResultMessage(std::int64_t okCount, std::int64_t leftCount) {
  return tagsUpdated(okCount) + " " + restano(leftCount);
}

std::string stationWhyQuestion(std::int64_t n) {
  return n == 1 ? "Perché questo tag non ha cambiato il prezzo?"
                : "Perché questi " + count(n) + " tags non hanno cambiato il prezzo?";
}

// Builds the sentence with the same helper as stationPartialResultMessage, so both must keep the
// same wording. "4 tag aggiornati. 2 restano in coda." with n = 2 gives "4 tag aggiornati." and
// the sentence; text after the sentence isn't returned.
std::optional<RestanoSplit> splitRestanoMessage(std::string_view message, std::int64_t n) {
  const auto sentence = restano(n);
  const auto at = message.rfind(sentence);
  if (at == std::string_view::npos) return std::nullopt;
  auto before = message.substr(0, at);
  while (!before.empty() && (before.back() == ' ' || before.back() == '\t' || before.back() == '\n')) {
    before.remove_suffix(1);
  }
  return RestanoSplit{std::string(before), sentence};
}

PublishResult stationFailure(std::string message) {
  PublishResult result;
  result.message = std::move(message);
  return result;
}

// The order sets which reason is shown when several apply: the radio's state comes before the
// missing store, and that before the empty queue. The returned views point at constants, so they
// stay valid.
std::optional<std::string_view> stationStartRefusal(const store::StoreMeta& meta, bool hasStoreId,
                                                    std::size_t queueSize) {
  if (meta.stationRadio != store::StationRadio::online) return STATION_OFFLINE_MESSAGE;
  if (!hasStoreId) return STATION_NO_STORE_MESSAGE;
  if (queueSize == 0) return STATION_EMPTY_QUEUE_MESSAGE;
  return std::nullopt;
}

std::string stationStartLogLine(std::size_t queueSize) {
  return std::string(LOG_PREFIX) + count(static_cast<std::int64_t>(queueSize)) + " tag…";
}

std::string stationProgressTitle(std::int64_t current, std::int64_t total) {
  return "Aggiornando " + count(current) + "/" + count(total);
}

StationProgress stationJobProgress(const protocol::StationJob& job, std::size_t queueSize, std::int64_t nowMs) {
  const auto done = static_cast<std::int64_t>(job.okProductIds.size() + job.failures.size());
  // A count the service sends that is not a sensible whole number reads as absent.
  const bool queuedUsable = job.queued && std::isfinite(*job.queued) && *job.queued >= 0 && *job.queued < 1e15;
  const auto total = queuedUsable ? static_cast<std::int64_t>(*job.queued) : static_cast<std::int64_t>(queueSize);
  return {done, total, stationJobStatusMessage(job, nowMs)};
}

// Any status other than "error" is judged by its counts: nothing written is a failure, some failed
// is a partial success, and none failed is a full one. A job still running would be misread as
// ended.
FinishedJob stationJobResult(const protocol::StationJob& job) {
  if (job.status == STATION_ERROR) {
    std::string message = job.error == STATION_JOB_CANCELLED_ERROR ? std::string(STATION_CANCELLED_MESSAGE)
                          : !isBlank(job.error)                   ? *job.error
                                                                  : std::string(STATION_PUBLISH_FAILED_MESSAGE);
    // The line is built before the message is moved into the result; the other order would log an
    // emptied string.
    auto line = errorLine(message);
    return {stationFailure(std::move(message)), std::move(line)};
  }
  const auto written = static_cast<std::int64_t>(job.okProductIds.size());
  const auto failed = static_cast<std::int64_t>(job.failures.size());
  // Also taken when the job lists no failures at all. Then the message is the fallback, there is
  // no alert, restanoCount stays 0 and the log ends in "error_code=?".
  if (written == 0) {
    const auto* first = job.failures.empty() ? nullptr : &job.failures.front();
    const auto code = first ? failureCode(*first) : std::nullopt;
    const auto errorMsg = first ? first->errorMsg : std::nullopt;
    const auto copy = eslapWriteErrorCopy(code, errorMsg ? std::optional<std::string_view>(*errorMsg) : std::nullopt);
    PublishResult result;
    result.message = copy.message;
    result.hint = copy.hint;
    result.showRiprova = true;
    result.stationAlert = summarizeStationFailures(0, job.failures);
    if (failed > 0) {
      result.restanoCount = failed;
      result.whyQuestion = stationWhyQuestion(failed);
    }
    // The log keeps the station's own text where the user gets the friendlier copy. Without such
    // text it names the code, as in "Cambia tags: error_code=10".
    auto line = errorLine(!isBlank(errorMsg) ? *errorMsg : std::string(TOKEN_PREFIX) + (code ? count(*code) : "?"));
    return {std::move(result), std::move(line)};
  }
  if (failed > 0) {
    PublishResult result;
    result.success = true;
    result.message = stationPartialResultMessage(written, failed);
    result.showRiprova = true;
    result.stationAlert = summarizeStationFailures(written, job.failures);
    result.restanoCount = failed;
    result.whyQuestion = stationWhyQuestion(failed);
    // stationAlert can be dereferenced because summarizeStationFailures returns none only for an
    // empty list, and failed is above 0 here.
    auto line = errorLine(result.message + " (" + result.stationAlert->technicalDetail + ")");
    return {std::move(result), std::move(line)};
  }
  PublishResult result;
  result.success = true;
  result.message = tagsUpdated(written);
  store::LogLine line{store::LogLevel::ok, std::string(LOG_PREFIX) + result.message};
  return {std::move(result), std::move(line)};
}

// Logged at info level, unlike the failures that go through errorLine.
FinishedJob stationCancelled() {
  return {stationFailure(std::string(STATION_CANCELLED_MESSAGE)),
          {store::LogLevel::info, std::string(STATION_CANCELLED_LOG)}};
}

// The cancel is tested first, so an error text that arrives with it isn't shown.
FinishedJob stationRequestFailure(std::string_view errorMessage, bool cancelRequested) {
  std::string message = cancelRequested                                  ? std::string(STATION_CANCELLED_MESSAGE)
                        : !store::trimWhitespace(errorMessage).empty() ? std::string(errorMessage)
                                                                         : std::string(STATION_PUBLISH_FAILED_MESSAGE);
  auto line = errorLine(message);
  return {stationFailure(std::move(message)), std::move(line)};
}

}  // namespace lumaro::workspace
