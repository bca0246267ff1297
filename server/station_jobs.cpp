/*
 * Runs each store's latest station job as a function of elapsed time rather than as a worker.
 * start() fixes the planned writes, and each later look calls advance(), which raises the number
 * of reported outcomes and calls end() once the last phase is over. end() stores the effects of
 * the reported writes in one transaction and then publishes the event; describe() turns the same
 * state into the client's JSON. Whoever reads or replaces a job must advance it first, or it would
 * be judged by an old state.
 */
#include "server/station_jobs.h"

#include <array>
#include <boost/json/parse.hpp>

#include "core/protocol/iso8601.h"
#include "core/store/price.h"
#include "server/credentials.h"
#include "server/service_data.h"
#include "server/service_texts.h"
#include "server/store_commit.h"

namespace lumaro::server {
namespace http = boost::beast::http;
namespace json = boost::json;

namespace {

constexpr std::array<std::string_view, 5> PHASES{"assembling", "warming", "connecting", "sending", "saving"};
// The index of "sending" in PHASES; advance() counts outcomes from it, so the two must change
// together.
constexpr std::int64_t SENDING = 3;

struct StationState {
  bool hasBaseStation = false;
  std::string radio = "never";
};

StationState stationState(const std::string& metaJson) {
  StationState state;
  boost::system::error_code error;
  const auto meta = json::parse(metaJson, error);
  // Metadata that cannot be parsed keeps the defaults, which makes start() refuse the store for
  // having no base station.
  if (error || !meta.is_object()) return state;
  if (const auto* has = meta.as_object().if_contains("hasBaseStation"); has && has->is_bool()) {
    state.hasBaseStation = has->get_bool();
  }
  if (const auto* radio = meta.as_object().if_contains("stationRadio"); radio && radio->is_string()) {
    state.radio = std::string(radio->get_string());
  }
  return state;
}

// The written products that are still queued at the price written: a price
// queued again meanwhile stays for the next write.
std::vector<store::StoreOp> queueEffects(const store::StoreSnapshot& snapshot, const std::vector<StationWrite>& written) {
  std::vector<store::StoreOp> ops;
  for (const auto& write : written) {
    const auto* queued = snapshot.enqueuedPrices ? snapshot.enqueuedPrices->find(write.productId) : nullptr;
    // The snapshot here is read when the job ends, not when it started. If 250 cents were written
    // and 300 are queued by now, the product is left alone.
    if (!queued || *queued != write.cents) continue;
    // Only prices a label can show are written, so the written cents are whole.
    const auto cents = write.cents.whole().value_or(0);
    json::object patch{{"priceOriginal", store::formatCentsForDisplay(cents)}, {"priceChangedAt", nullptr}};
    ops.emplace_back(store::ops::PatchProduct{write.productId, std::nullopt, std::move(patch)});
    ops.emplace_back(store::ops::DequeuePrice{write.productId});
  }
  return ops;
}

}  // namespace

// `stepMs` must be above zero, since describe() divides by it.
StationJobs::StationJobs(ServiceContext& context, std::int64_t stepMs) : context_(context), stepMs_(stepMs) {}

std::variant<std::string, Refusal> StationJobs::start(const std::string& storeId, const std::string& userId,
                                                      std::string clientId) {
  if (auto found = lastJobOf_.find(storeId); found != lastJobOf_.end()) {
    // A job whose time has run out but that nobody has looked at is ended here, so it does not
    // block the new one.
    advance(found->second);
    if (!found->second.ended) return Refusal{http::status::conflict, std::string(texts::STATION_BUSY)};
  }
  const auto record = context_.data.store(storeId);
  const auto stored = context_.data.snapshot(storeId);
  if (!record || !stored) return Refusal{http::status::not_found, std::string(texts::STORE_NOT_FOUND)};
  const auto station = stationState(record->metaJson);
  if (!station.hasBaseStation) return Refusal{http::status::conflict, std::string(texts::NO_BASE_STATION)};
  if (station.radio != "online") return Refusal{http::status::conflict, std::string(texts::STATION_OFFLINE)};
  // The queue is planned once: prices queued after this point are not part of the job.
  auto writes = planStationWrites(readStoredSnapshot(storeId, *stored, context_.nowMs()));
  if (writes.empty()) return Refusal{http::status::conflict, std::string(texts::QUEUE_EMPTY)};

  Job job{newUuid(), storeId, userId, std::move(clientId), context_.nowMs(), std::move(writes), 0, false, std::nullopt};
  const auto id = job.id;
  // Replaces the store's ended job, whose id is unknown to job() and cancel() from now on.
  lastJobOf_.insert_or_assign(storeId, std::move(job));
  if (context_.schedule) {
    // One millisecond after the last phase: with steps of 1000 ms it fires at 5001, when the job
    // is due. The callback holds `this`, so this object must outlive it.
    context_.schedule(stepMs_ * static_cast<std::int64_t>(PHASES.size()) + 1, [this] {
      // Off any request: a failure is logged, and the next look at the job tries again.
      try {
        advanceAll();
      } catch (const std::exception& error) {
        context_.log << "station jobs: " << error.what() << '\n';
      }
    });
  }
  return id;
}

std::optional<json::object> StationJobs::job(const std::string& storeId, const std::string& jobId) {
  const auto found = lastJobOf_.find(storeId);
  if (found == lastJobOf_.end() || found->second.id != jobId) return std::nullopt;
  advance(found->second);
  return describe(found->second);
}

bool StationJobs::cancel(const std::string& storeId, const std::string& jobId) {
  const auto found = lastJobOf_.find(storeId);
  if (found == lastJobOf_.end() || found->second.id != jobId) return false;
  // Brings the reported writes up to the present, since end() stores just those. A job already due
  // ends normally here, and the cancel then changes nothing but still answers true.
  advance(found->second);
  if (!found->second.ended) end(found->second, std::string(texts::STATION_CANCELLED));
  return true;
}

void StationJobs::advanceAll() {
  for (auto& [storeId, job] : lastJobOf_) advance(job);
}

void StationJobs::advance(Job& job) {
  if (job.ended) return;
  const auto elapsed = context_.nowMs() - job.startedAt;
  const auto total = static_cast<std::int64_t>(job.writes.size());
  if (elapsed >= (SENDING + 1) * stepMs_) {
    job.reported = job.writes.size();
  } else if (elapsed >= SENDING * stepMs_) {
    // Outcomes appear evenly during the sending phase, rounded down. With 10 writes and steps of
    // 1000 ms, 3450 ms after the start gives 10 * 450 / 1000 = 4; from 4000 ms on, all 10 are
    // reported.
    job.reported = static_cast<std::size_t>(total * (elapsed - SENDING * stepMs_) / stepMs_);
  }
  if (elapsed >= stepMs_ * static_cast<std::int64_t>(PHASES.size())) end(job, std::nullopt);
}

void StationJobs::end(Job& job, std::optional<std::string> error) {
  // The job counts as ended once its effects are stored, so a failed write is tried again.
  const auto finish = [&] {
    job.ended = true;
    job.error = std::move(error);
  };
  std::vector<StationWrite> written;
  std::int64_t labels = 0;
  for (std::size_t i = 0; i < job.reported; ++i) {
    // A product with one failed label is skipped whole: neither its price nor its other labels
    // count.
    if (!job.writes[i].written()) continue;
    labels += static_cast<std::int64_t>(job.writes[i].eslCodes.size());
    written.push_back(job.writes[i]);
  }
  // With nothing written there is no transaction, no new revision and no event.
  if (written.empty()) return finish();

  auto& data = context_.data;
  const auto now = context_.nowMs();
  // The label count and the snapshot are stored together, so when one fails both are rolled back
  // and a retry does not count the labels twice.
  Database::Transaction transaction(data.db());
  data.addSyncCount(job.userId, labels);
  std::optional<StoreCommit> commit;
  // If the store has no snapshot any more, or each price was queued anew, the labels are still
  // counted but no revision is made.
  if (const auto stored = data.snapshot(job.storeId)) {
    auto ops = queueEffects(readStoredSnapshot(job.storeId, *stored, now), written);
    if (!ops.empty()) commit = writeStoreOps(data, job.storeId, *stored, ops, now);
  }
  transaction.commit();
  finish();
  // Published after the commit, so that listeners do not hear of a revision that could still be
  // rolled back.
  if (commit) context_.hub.publish(commitEvent(job.storeId, job.userId, job.clientId, std::move(*commit)));
}

json::object StationJobs::describe(const Job& job) const {
  const auto elapsed = context_.nowMs() - job.startedAt;
  const auto index = std::min<std::int64_t>(elapsed / stepMs_, static_cast<std::int64_t>(PHASES.size()) - 1);
  json::array okProductIds;
  json::array failures;
  for (std::size_t i = 0; i < job.reported; ++i) {
    const auto& write = job.writes[i];
    if (write.written()) okProductIds.emplace_back(write.productId);
    for (const auto& failure : write.failures) {
      json::object entry{{"eslCode", failure.eslCode}, {"errorMsg", failure.errorMsg}};
      if (failure.errorCode) entry["errorCode"] = *failure.errorCode;
      failures.push_back(std::move(entry));
    }
  }
  // Past the end the index stays on "saving", and a clock set back cannot push it below the first
  // phase. With steps of 1000 ms, 3450 ms gives "sending", ending 4000 ms after the start.
  json::object answer{{"jobId", job.id},
                      {"status", job.ended ? (job.error ? "error" : "done") : "running"},
                      {"phase", PHASES[static_cast<std::size_t>(std::max<std::int64_t>(index, 0))]},
                      {"queued", job.writes.size()},
                      {"okProductIds", std::move(okProductIds)},
                      {"failures", std::move(failures)}};
  if (!job.ended) answer["phaseEndsAt"] = protocol::formatIso8601(job.startedAt + (index + 1) * stepMs_);
  if (job.error) answer["error"] = *job.error;
  return answer;
}

}  // namespace lumaro::server
